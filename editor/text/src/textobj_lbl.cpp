// The text object's lbl record (version 300, older records by the archive and record
// versions) and the import of the old chunked record.
#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/object/archive.h"
#include "vx/textobj/oldformtext.h"
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes and reads a text object's archive record, and fills a text object from an older chunked
// block of bytes. CTextObj::Serialize stores with one field order that differs slightly below
// archive version 80. Loading reads the fields itself or through SerializeOldRecord, then the
// number areas and the runs, and ends in FinishLoad, which works out length, caret, plain text and
// layout from the runs. ReadLegacy collects its chunks in locals and changes the object once the
// end tag is found. The archived fields carry no tags, so writer and reader must agree on the
// width and place of each one.
constexpr WORD kRecordVersion = 300;
// Text objects being written as inner objects of another text (archives below version 80).
thread_local int g_innerDepth = 0;

// The destructor gives the depth back even when writing a run throws. Without that, the next outer
// text written on this thread to an old archive would be taken for an inner one and lose its pen
// and brush.
struct InnerScope {
    InnerScope() { ++g_innerDepth; }
    ~InnerScope() { --g_innerDepth; }
    // A copy would lower the depth a second time without having raised it.
    InnerScope(const InnerScope&) = delete;
    InnerScope& operator=(const InnerScope&) = delete;
};

// Turns a short read into an exception, so callers never go on with a half-filled buffer.
void ReadExactly(CArchive& ar, void* buf, UINT n)
{
    if (ar.Read(buf, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

int ReadInt(CArchive& ar)
{
    int v = 0;
    ar >> v;
    return v;
}

// Puts the bytes together lowest first, whatever the machine's own order: 78 56 34 12 gives
// 0x12345678. The shifts are done unsigned so that a high top byte does not overflow a signed int.
int ReadRaw4(CArchive& ar)
{
    BYTE b[4];
    ReadExactly(ar, b, 4);
    return int(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
}

void WriteRaw4(CArchive& ar, int v)
{
    const auto u = std::uint32_t(v);
    const BYTE b[4] = {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
    ar.Write(b, 4);
}

// Reads and drops the bytes in pieces of up to 256. A count larger than the rest of the archive
// ends in the end-of-file exception.
void Skip(CArchive& ar, std::uint32_t bytes)
{
    BYTE buf[256];
    while (bytes) {
        const UINT n = UINT(std::min<std::uint32_t>(bytes, sizeof buf));
        ReadExactly(ar, buf, n);
        bytes -= n;
    }
}

// Bounds far beyond any label (tenths of a point) and far below where the layout's sums of
// sizes, margins and frames overflow.
constexpr long long kFrameLimit = 1 << 28;
// 1 << 14 is 16384, so the largest size accepted is 1638.4 points. The negative side is allowed as
// well.
constexpr long long kSizeLimit = 1 << 14;
bool InLayoutRange(long long v) { return v >= -kFrameLimit && v <= kFrameLimit; }
bool IsLayoutSize(long long v) { return v >= -kSizeLimit && v <= kSizeLimit; }

// Reads low byte first and needs no alignment. The caller must have checked that the bytes are
// there.
unsigned Get16(const BYTE* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
std::uint32_t Get32(const BYTE* p) { return std::uint32_t(Get16(p)) | std::uint32_t(Get16(p + 2)) << 16; }

// The runs in the old form, where a run's characters are words of one code page: a run whose
// text needs several is written as one run for each, with the character set of its page.
void WriteOldFormRuns(CArchive& ar, CObList& runs)
{
    // Two passes are needed because the count stands before the runs, and splitting can raise it.
    // Runs that split into 0, 1 and 3 parts give a count of 1 + 1 + 3 = 5.
    std::vector<std::pair<const CVxString*, std::vector<vx::OldFormPart>>> written;
    std::size_t count = 0;
    for (POSITION pos = runs.GetHeadPosition(); pos;) {
        const auto* run = static_cast<const CVxString*>(runs.GetNext(pos));
        std::vector<vx::OldFormPart> parts;
        // A null entry or a run with an inner object gets no parts, so it is written whole by
        // WriteObject and still counts as one.
        if (run && !run->m_pInner) {
            std::u16string text;
            for (INT_PTR i = 0; i < run->GetSize(); ++i)
                text += char16_t(run->GetAt(i));
            parts = vx::OldFormParts(text, run->m_font.m_logFont.lfCharSet);
        }
        count += std::max<std::size_t>(parts.size(), 1);
        written.emplace_back(run, std::move(parts));
    }
    // The segments live only while they are written: they are mapped under one key that no
    // object of the archive has, so that the objects' numbers still follow the reader's.
    static const char segmentKey = 0;
    // Must equal the number of objects the loop below writes, or the reader would take the wrong
    // bytes for the next field.
    ar.WriteCount(count);
    for (const auto& [run, parts] : written) {
        if (parts.size() <= 1) {
            ar.WriteObject(run);
            continue;
        }
        for (const vx::OldFormPart& part : parts) {
            // The part's range is in characters of the run. The piece belongs to this loop and is
            // freed after it is written, so the document's own run stays unsplit.
            std::unique_ptr<CVxString> segment(run->CopyPiece(int(part.begin), int(part.end - part.begin)));
            segment->m_font.m_logFont.lfCharSet = part.charSet;
            // Class, number and contents are written by hand in the order WriteObject uses.
            // WriteObject would record the segment's address, and a later object allocated at the
            // same address would then be written as a mere reference to it.
            ar.WriteClass(RUNTIME_CLASS(CVxString));
            ar.MapObject(reinterpret_cast<const CObject*>(&segmentKey));
            segment->Serialize(ar);
        }
    }
}

} // namespace

void CTextObj::Serialize(CArchive& ar)
{
    const bool current = GetArchiveVersion() >= 80;
    if (ar.IsStoring()) {
        // An inner text of an old archive carries no pen and a hollow brush.
        const bool asInner = !current && g_innerDepth > 0;
        // The members are changed for the time of the base class call only, because that call
        // writes them. Both ways out of it put the saved values back, so saving leaves the object
        // as it was.
        const LOGPEN pen = m_logPen;
        const LOGBRUSH brush = m_logBrush;
        if (asInner) {
            m_logPen = CVxObj::DefaultLogPen();
            m_logPen.lopnStyle = 5;
            m_logBrush = CVxObj::DefaultLogBrush();
            m_logBrush.lbStyle = 1;
        }
        try {
            CFontObj::Serialize(ar);
        } catch (...) {
            m_logPen = pen, m_logBrush = brush;
            throw;
        }
        m_logPen = pen, m_logBrush = brush;
        // Also written to archives below version 80, whose reader then takes the branch for 210
        // and later in SerializeOldRecord. It goes out as a WORD and must be read as one.
        ar << kRecordVersion;
        // The two zeros fill the places where SerializeOldRecord finds the line and character
        // pitch codes, which it uses for versions below 101 only.
        WriteRaw4(ar, 0);
        WriteRaw4(ar, 0);
        ar << int(m_vertical) << int(0);
        WriteRaw4(ar, m_horizontalAlignment);
        WriteRaw4(ar, m_verticalAlignment);
        ar << m_caretPos << m_textLength;
        WriteRaw4(ar, GetLegacyControlCode());
        // The 8 is a byte count to the old reader: four bytes for the width scale after it and
        // four for the int 0 written below for old archives.
        ar << m_charSpace << m_lineSpace << int(m_clipFrame) << int(m_avoidImage) << int(m_nullBlock) << m_orgPoint
           << int(m_combinedChars) << int(m_aspectNormal) << int(8) << m_widthScale;
        if (current)
            ar << m_plainText << m_inLineAlignment;
        else
            ar << int(0);
        ar.WriteCount(DWORD_PTR(m_numAreas.GetSize()));
        for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
            ar << m_numAreas[i].bgn << m_numAreas[i].end;
        {
            InnerScope inner;
            if (current)
                vx::Serialize(ar, m_runs);
            else
                WriteOldFormRuns(ar, m_runs);
        }
        // Stands for the object list that the loader reads after the runs of an old record from
        // version 110 on. Leaving it out would shift everything that follows in the archive.
        if (!current)
            ar.WriteCount(0);
        return;
    }

    CFontObj::Serialize(ar);
    // The layout works in ints on the frame and the pen: a damaged record is refused, not
    // laid out.
    if (!InLayoutRange(m_rect.left) || !InLayoutRange(m_rect.top) || !InLayoutRange(m_rect.right) ||
        !InLayoutRange(m_rect.bottom) || !IsLayoutSize(m_logPen.lopnWidth.x) || !IsLayoutSize(m_font.m_size))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    int version = kRecordVersion;
    if (current) {
        m_orgPoint = m_font.m_size;
        WORD v = 0;
        ar >> v;
        version = v;
        // The layout of a later record is unknown here, so it is refused before any of its fields
        // is read.
        if (version > kRecordVersion)
            AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.GetString());
        ReadRaw4(ar);
        ReadRaw4(ar);
        m_vertical = ReadInt(ar) != 0;
        ReadInt(ar);
        m_horizontalAlignment = ReadRaw4(ar);
        m_verticalAlignment = ReadRaw4(ar);
        m_caretPos = ReadInt(ar);
        m_textLength = ReadInt(ar);
        // Kept aside and applied by SetLegacyControlCode once the other fields of the record are
        // in.
        const int code = ReadRaw4(ar);
        m_charSpace = ReadInt(ar);
        m_lineSpace = ReadInt(ar);
        m_clipFrame = ReadInt(ar) != 0;
        m_avoidImage = ReadInt(ar) != 0;
        m_nullBlock = ReadInt(ar) != 0;
        m_orgPoint = ReadInt(ar);
        m_combinedChars = ReadInt(ar) != 0;
        m_aspectNormal = ReadInt(ar) != 0;
        const int extension = ReadInt(ar);
        // The width scale is present only when the extension is longer than 4. Otherwise 10000,
        // the full width, is taken.
        m_widthScale = extension > 4 ? ReadInt(ar) : 10000;
        ar >> m_plainText;
        m_inLineAlignment = ReadInt(ar);
        m_frameFollowsText = FALSE;
        if (m_horizontalAlignment < VX_HALIGN_LEFT || m_horizontalAlignment > VX_HALIGN_EQUALLEN)
            m_horizontalAlignment = VX_HALIGN_LEFT;
        SetLegacyControlCode(code);
    } else {
        int code = 0;
        version = SerializeOldRecord(ar, code);
    }
    // The layout indexes by these and bounds the line pitch.
    if (m_verticalAlignment < VX_VALIGN_TOP || m_verticalAlignment > VX_VALIGN_BOTTOM)
        m_verticalAlignment = VX_VALIGN_TOP;
    if (m_inLineAlignment < VX_INLINE_BASELINE || m_inLineAlignment > VX_INLINE_BOTTOM)
        m_inLineAlignment = VX_INLINE_BASELINE;
    m_lineSpace = ClampLineSpace(m_lineSpace);
    m_charSpace = ClampCharSpace(m_charSpace);
    // The layout only ever condenses.
    if (m_widthScale < 1 || m_widthScale > 10000)
        m_widthScale = 10000;
    // Checked here because both branches can have replaced the value since the font size was
    // tested above.
    if (!IsLayoutSize(m_orgPoint))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());

    m_numAreas.RemoveAll();
    const DWORD_PTR areas = ar.ReadCount(8);
    for (DWORD_PTR i = 0; i < areas; ++i) {
        VXNUMAREA a;
        a.bgn = ReadInt(ar);
        a.end = ReadInt(ar);
        m_numAreas.Add(a);
    }
    DeleteRuns();
    vx::Serialize(ar, m_runs, RUNTIME_CLASS(CVxString));
    // A null object tag stands for no run.
    bool sized = true;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is kept for RemoveAt. FinishLoad uses
        // the runs without a null test and relies on this loop.
        const POSITION at = pos;
        if (const auto* run = static_cast<const CVxString*>(m_runs.GetNext(pos)))
            sized = sized && IsLayoutSize(run->m_font.m_size) && IsLayoutSize(run->m_font.m_logFont.lfWidth);
        else
            m_runs.RemoveAt(at);
    }
    // Thrown after the loop, so that the list left in the object holds no null entries even when
    // the load fails.
    if (!sized)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    if (!current && version >= 110) {
        // An object list of the old record: always empty, never kept.
        CObList discarded;
        // The list does not own its objects, so those read before a failure are deleted here too.
        try {
            vx::Serialize(ar, discarded, RUNTIME_CLASS(CVxObj));
        } catch (...) {
            for (POSITION pos = discarded.GetHeadPosition(); pos;)
                delete discarded.GetNext(pos);
            throw;
        }
        for (POSITION pos = discarded.GetHeadPosition(); pos;)
            delete discarded.GetNext(pos);
    }
    FinishLoad(ar);
}

int CTextObj::SerializeOldRecord(CArchive& ar, int& code)
{
    WORD v = 0;
    ar >> v;
    const int version = v;
    // The two pitch codes matter for versions below 101 only, but they must be read in any case to
    // reach the fields behind them.
    const int linePitch = ReadRaw4(ar);
    const int charPitch = ReadRaw4(ar);
    m_vertical = ReadInt(ar) != 0;
    ReadInt(ar);
    m_horizontalAlignment = ReadRaw4(ar);
    m_verticalAlignment = ReadRaw4(ar);
    m_caretPos = ReadInt(ar);
    m_textLength = ReadInt(ar);
    code = ReadRaw4(ar);
    // The default for versions below 110, which store no such value. Later ones overwrite it.
    m_orgPoint = m_font.m_size;
    if (version < 210) {
        m_logPen.lopnStyle = 5;
        m_logBrush.lbStyle = 1;
    }
    if (version >= 110) {
        m_charSpace = ReadInt(ar);
        m_lineSpace = ReadInt(ar);
        m_clipFrame = ReadInt(ar) != 0;
        m_avoidImage = ReadInt(ar) != 0;
        m_nullBlock = ReadInt(ar) != 0;
        m_orgPoint = ReadInt(ar);
        if (version >= 120) {
            m_combinedChars = ReadInt(ar) != 0;
            m_aspectNormal = ReadInt(ar) != 0;
        }
        if (version >= 210) {
            // A count of bytes. With 8, the width scale takes 4 and the remaining 4 are skipped;
            // below 5 there is no width scale. A negative count turns into a huge one, and Skip
            // then stops at the end of the archive.
            std::uint32_t n = std::uint32_t(ReadInt(ar));
            if (n >= 5) {
                m_widthScale = ReadInt(ar);
                n -= 4;
            } else {
                m_widthScale = 10000;
            }
            if (GetArchiveVersion() < 80) {
                Skip(ar, n);
            } else {
                ar >> m_plainText;
                ReadInt(ar);
            }
        } else {
            // Proportional shrinking needs a size to return to.
            if (code == 2 && m_orgPoint < 1)
                code = 4;
            else if (code == 4 && m_orgPoint >= 1)
                code = 2;
        }
    } else if (version < 101) {
        ReadInt(ar);
        ReadInt(ar);
        // These versions have pitch codes in place of spacings. Line code 0 gives -25, 2 gives 25
        // and others 0; character code 1 gives 50, 2 gives 100 and others 0.
        m_lineSpace = linePitch == 0 ? -25 : linePitch == 2 ? 25 : 0;
        m_charSpace = charPitch == 1 ? 50 : charPitch == 2 ? 100 : 0;
    } else {
        m_charSpace = ReadInt(ar);
        m_lineSpace = ReadInt(ar);
        m_clipFrame = ReadInt(ar) != 0;
        m_avoidImage = ReadInt(ar) != 0;
    }
    m_frameFollowsText = FALSE;
    if (m_horizontalAlignment < VX_HALIGN_LEFT || m_horizontalAlignment > VX_HALIGN_EQUALLEN)
        m_horizontalAlignment = VX_HALIGN_LEFT;
    // Tests the code after the exchange above: a version 150 record with code 4 and an m_orgPoint
    // of 120 now has code 2 and keeps the m_aspectNormal it stored.
    if (version < 210 && (code == 0 || code == 4))
        m_aspectNormal = FALSE;
    SetLegacyControlCode(code);
    return version;
}

void CTextObj::FinishLoad(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    // Old archives do not store the plain text, so it is put together from the runs before the
    // inner texts are expanded below.
    if (GetArchiveVersion() < 80) {
        m_plainText.Empty();
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            CString text;
            static_cast<CVxString*>(m_runs.GetNext(pos))->GetText(text);
            m_plainText += text;
        }
    }
    // The runs are the text: the stored length and positions are only trusted within them.
    int length = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        auto* run = static_cast<CVxString*>(m_runs.GetNext(pos));
        length += int(run->GetSize());
        if (run->m_pInner)
            run->m_pInner->SetDocument(m_document);
        CVxFontInfo font = run->m_font;
        font.ResolveFace();
        run->SetFont(font, -1);
        run->m_bEmbedded = m_combinedChars;
        // Each run overwrites this, so the object ends up with the font of its last run. A text
        // without runs keeps the font it loaded.
        m_font = font;
    }
    m_textLength = length;
    // A stored caret of 40 in a text of 12 characters becomes 12. The layout and the colour lookup
    // at the end use the corrected value.
    m_caretPos = std::clamp(m_caretPos, 0, length);
    m_selStart = m_selEnd = m_caretPos;
    // Goes backwards so that a removal does not shift entries still to be checked. With a length
    // of 10, an area from 4 to 12 is dropped, as is one whose end is not after its beginning.
    for (INT_PTR i = m_numAreas.GetSize() - 1; i >= 0; --i) {
        const VXNUMAREA& a = m_numAreas[i];
        if (a.bgn < 0 || a.end > length || a.bgn >= a.end)
            m_numAreas.RemoveAt(i);
    }
    m_editing = FALSE;
    // Inner texts stand in the plain text by their own text.
    CString expanded;
    // Kept across the whole loop, so the first placeholder gets the first inner object, the second
    // the next, and so on. "A", placeholder, "B" with an inner text "xy" becomes "AxyB".
    POSITION runPos = m_runs.GetHeadPosition();
    for (int i = 0; i < m_plainText.GetLength(); ++i) {
        const WCHAR c = m_plainText[i];
        if (c != VX_INNER_OBJECT_CHAR) {
            expanded += c;
            continue;
        }
        CVxObj* inner = nullptr;
        while (runPos && !inner) {
            const auto* run = static_cast<CVxString*>(m_runs.GetNext(runPos));
            if (run->GetSize() == 1 && run->GetAt(0) == VX_INNER_OBJECT_CHAR)
                inner = run->m_pInner;
        }
        // A placeholder without an object, or with one that is not a text, stays in the plain text
        // as it is.
        if (inner && inner->IsKindOf(RUNTIME_CLASS(CTextObj))) {
            CString text;
            inner->GetText(text, 0);
            expanded += text;
        } else {
            expanded += c;
        }
    }
    m_plainText = expanded;
    // The text's place is not stored: it starts at the frame, as in a new object.
    m_textRect = m_rect;
    RecalcLayout(1, 1, 0);
    // The colour comes from the character before the caret, or from the first one when the caret
    // is at 0. An empty text may have no run there, hence the test.
    if (CVxString* run = GetRunAt(m_caretPos > 0 ? m_caretPos - 1 : 0))
        m_font.m_textColor = run->m_font.m_textColor;
}

std::size_t CTextObj::ReadLegacy(const BYTE* data, std::size_t size, int version, UINT recordFlags)
{
    // Version 1 has a header 6 bytes shorter, and the font and caret offsets below move by the
    // same 6. The fields up to byte 15 are in the same place in both.
    const std::size_t header = version == 1 ? 204 : 210;
    if (!data || size < header)
        return 0;
    const std::size_t fontAt = version == 1 ? 18 : 24;
    const std::size_t caretAt = version == 1 ? 172 : 178;
    const BYTE linePitch = data[11];
    const bool vertical = Get16(data + 12) != 0;
    const unsigned align = Get16(data + 14);
    // Nothing of the object changes unless the whole record reads.
    const CVxFontInfo saved = m_font;
    auto fail = [&]() -> std::size_t {
        m_font = saved;
        return 0;
    };
    // The import goes into m_font, which is why fail has to put the saved font back.
    ImportLegacyRecord(data + fontAt, kVxLegacyFontRecordSize);

    // The chunks, each bounded by what the record still holds.
    std::string text;
    std::vector<BYTE> fontIndex;
    bool haveIndex = false;
    struct LegacyFont {
        int index;
        CVxFontInfo font;
    };
    std::vector<LegacyFont> fonts;
    std::vector<std::pair<unsigned, unsigned>> areas;
    const CVxFontInfo objectFont = m_font;
    std::size_t pos = header;
    for (;;) {
        // pos never passes size, so this subtraction cannot wrap. Comparing what is left, instead
        // of adding to pos, also keeps a huge chunk length from overflowing.
        if (size - pos < 4)
            return fail();
        const std::uint32_t tag = Get32(data + pos);
        pos += 4;
        // The end tag has no length after it. It is the only way out that succeeds, and data that
        // stops before it makes the whole import fail.
        if (tag == 0x80000002)
            break;
        if (size - pos < 4)
            return fail();
        const std::uint32_t length = Get32(data + pos);
        pos += 4;
        if (length > size - pos)
            return fail();
        const BYTE* chunk = data + pos;
        pos += length;
        switch (tag) {
        case 0x80000011:
            text.assign(reinterpret_cast<const char*>(chunk), length);
            break;
        case 0x80000012:
            fontIndex.assign(chunk, chunk + length);
            haveIndex = true;
            break;
        case 0x80000014:
            // Byte 8 is the index the text bytes refer to, and the font record follows it. A chunk
            // too short for both is passed over without failing the import.
            if (length >= 9 + kVxLegacyFontRecordSize) {
                ImportLegacyRecord(chunk + 9, kVxLegacyFontRecordSize);
                // 720 / 180 makes the width four times as large: 45 becomes 180. The product is
                // formed in 64 bits because it could overflow a 32-bit LONG.
                m_font.m_logFont.lfWidth = LONG(std::int64_t(m_font.m_logFont.lfWidth) * 720 / 180);
                fonts.push_back({chunk[8], m_font});
                // m_font serves as scratch space for the import, so the header's font is put back
                // before the next chunk.
                m_font = objectFont;
            }
            break;
        case 0x80000015:
            if (length >= 12)
                areas.emplace_back(Get16(chunk + 8), Get16(chunk + 10));
            break;
        // An unknown tag costs nothing, since pos has already moved past its data.
        default:
            break;
        }
    }

    // These codes are not those of SerializeOldRecord: here 1 gives -25, 2 gives 0 and the rest, 0
    // included, give 25.
    m_lineSpace = linePitch == 1 ? -25 : linePitch == 2 ? 0 : 25;
    m_vertical = vertical;
    m_horizontalAlignment = align == 2 ? VX_HALIGN_LEFT : align == 1 ? VX_HALIGN_CENTER : VX_HALIGN_RIGHT;
    m_charSpace = 0;
    m_verticalAlignment = VX_VALIGN_TOP;
    const bool turned = (recordFlags & 0x10) != 0;
    m_angle = vertical ? (turned ? 180 : 270) : (turned ? 270 : 0);
    m_textRect = m_rect;
    m_editing = FALSE;
    // Taken as stored; it is limited further down, once the length of the converted text is known.
    m_caretPos = int(Get16(data + caretAt));

    DeleteRuns();
    int converted = 0;
    if (haveIndex) {
        // Bytes without an index byte take the object's font.
        auto indexAt = [&](std::size_t i) { return i < fontIndex.size() ? int(fontIndex[i]) : -1; };
        for (std::size_t from = 0; from < text.size();) {
            const int index = indexAt(from);
            std::size_t to = from;
            // A run ends where the index changes or just after a carriage return: "ab\rc" under
            // one index gives "ab\r" and "c". The first byte matches its own index, so each pass
            // moves on by at least one.
            while (to < text.size() && indexAt(to) == index) {
                ++to;
                if (text[to - 1] == '\r')
                    break;
            }
            const std::u16string chars = vx::FromAnsi(std::string_view(text).substr(from, to - from));
            auto* run = new CVxString(this);
            CVxFontInfo font = objectFont;
            // The search does not stop at a match, so the last font chunk with this index wins.
            for (const LegacyFont& f : fonts)
                if (f.index == index)
                    font = f.font;
            run->SetFont(font, -1);
            run->Insert(0, reinterpret_cast<const WCHAR*>(chars.data()), int(chars.size()));
            run->TakeBackColor(this);
            AppendRun(run);
            converted += int(chars.size());
            from = to;
        }
    }
    SyncPlainText();
    m_textLength = converted;
    m_numAreas.RemoveAll();
    for (const auto& [bgnByte, endByte] : areas) {
        // Areas outside the text are dropped.
        if (bgnByte >= endByte || endByte > text.size())
            continue;
        // Areas are stored as byte offsets, so the text before each offset is converted and its
        // characters counted. After two double-byte characters, offset 4 becomes position 2.
        const int bgn = int(vx::FromAnsi(std::string_view(text).substr(0, bgnByte)).size());
        const int end = int(vx::FromAnsi(std::string_view(text).substr(0, endByte)).size());
        m_selStart = bgn;
        m_selEnd = end;
        SetNumbering(TRUE, bgn, end);
    }
    // Replaces the selection that the numbering loop moved from area to area.
    m_selStart = m_selEnd = std::clamp(m_caretPos, 0, m_textLength);
    m_caretPos = m_selStart;
    m_frameFollowsText = FALSE;
    // Flag 4 goes before flag 1: with both set the code is 0. With neither it is 2.
    const int code = (recordFlags & 4) ? 0 : (recordFlags & 1) ? 1 : 2;
    SetLegacyControlCode(code);
    m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
    RecalcLayout(code == 0 ? 1 : 0, 1, 0);
    // The number of bytes used, end tag included, so that a caller can go on behind the record. 0
    // means that it was not read.
    return pos;
}
