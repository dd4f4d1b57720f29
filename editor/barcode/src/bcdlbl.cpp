// The barcode's lbl record (through the binary archive) and the oldest record layout.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdoc.h"
#include "vx/object/archive.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returning the value lets a read stand inside an expression; the order of the calls is then the
// order of the fields in the record.
DWORD GetDword(CArchive& ar)
{
    DWORD v = 0;
    ar >> v;
    return v;
}

int GetInt(CArchive& ar)
{
    int v = 0;
    ar >> v;
    return v;
}

// The bytes of a block whose reader is not here; a block running past the file is an error.
void SkipBytes(CArchive& ar, DWORD count)
{
    BYTE buf[4096];
    while (count > 0) {
        // The fixed buffer keeps memory use independent of a count taken from the file: 10000
        // bytes are passed over as 4096, 4096 and 1808.
        const UINT n = UINT(std::min<DWORD>(count, sizeof buf));
        if (ar.Read(buf, n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
        count -= n;
    }
}

[[noreturn]] void ThrowBadSchema(CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.GetString());
}

// Low byte first: the bytes 34 12 (hex) give 0x1234. There is no bounds check, so the caller must
// have compared the record size first.
WORD Word(const BYTE* p, size_t at) { return WORD(p[at] | (p[at + 1] << 8)); }
// The low word comes first, and four bytes from the offset must be present.
DWORD Dword(const BYTE* p, size_t at) { return DWORD(Word(p, at)) | (DWORD(Word(p, at + 2)) << 16); }

// The zero-terminated bytes of [begin, end).
std::string TerminatedBytes(const BYTE* p, size_t begin, size_t end)
{
    // Stops at end even without a zero byte, so a completely filled field is still read correctly.
    std::string out;
    for (size_t i = begin; i < end && p[i] != 0; ++i)
        out.push_back(char(p[i]));
    return out;
}

int ProtocolMaximum(int protocol)
{
    // Postal codes have a set maximum of 99 and do not ask the encoder.
    if (protocol == BCD_POSTAL)
        return 99;
    int lo = 0, hi = 0;
    vx::bcenc::LinearEncoder().GetProtocolLimit(protocol, &lo, &hi);
    return hi;
}

} // namespace

// Writes or reads the record. Fields have no tags, so both halves must keep the same order and the
// same conditions on archive version and data version; a field added to one half alone shifts
// everything after it.
void CBcdObj::Serialize(CArchive& ar)
{
    const bool isNew = GetArchiveVersion() >= 80;
    BarcodeSettings& s = m_settings;
    if (ar.IsStoring()) {
        // The object's tag is written already: refusing here fails the whole save, so the old
        // file stays rather than getting an entry without its record.
        if (!isNew && (m_protocol == BCD_RSS || m_protocol == TDX_MAXICODE))
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName.GetString());
        CVxObj::Serialize(ar);
        // Kept in a local because m_dataVersion becomes 2 further down, while the fields of this
        // record must follow the version number written at its start.
        const int version = m_dataVersion;
        ar << WORD(m_dataVersion);
        // Without the plug-in there is no block to write for it.
        s.extprotocolNO = -1;
        ar << DWORD(m_protocol & 0xFFF) << int(s.lengths);
        // Version 1 and later store widths 0, 1, 2, 3 as 6, 8, 12, 16. Version 0 stores 0 and 2
        // both as 1, and the low half of the start/stop word tells them apart.
        if (version >= 1)
            ar << int(s.barWidth == 0 ? 6 : 4 * s.barWidth + 4);
        else
            ar << int(s.barWidth == 0 ? 1 : s.barWidth - 1);
        ar << int(s.barRatio) << int(s.humanReadableAlignment) << int(s.humanReadable) << int(s.checkDigit);
        // New archives share one word: autoLengths in the low half, zeroFill in the high half.
        // Older ones have no place for zeroFill, and reading them sets it to 0.
        if (isNew)
            ar << DWORD((s.autoLengths & 0xFFFF) | (DWORD(s.zeroFill & 0xFFFF) << 16));
        else
            ar << int(s.autoLengths);
        const DWORD low = version >= 1 ? 0 : s.barWidth == 0 ? 2 : 1;
        ar << DWORD((DWORD(s.startstopCode & 0xFFFF) << 16) | low);
        if (isNew)
            ar << int(s.sameLengthBar) << int(s.bearerBar);
        if (version >= 1)
            ar << int(s.margin) << int(s.removeParentheses);
        Serialize2DSettings(ar, version);
        m_dataVersion = 2;
        ar << DWORD(m_numberAreaCount);
        for (int i = 0; i < m_numberAreaCount; ++i)
            ar << int(m_numberAreas[size_t(i)].first) << int(m_numberAreas[size_t(i)].second);
        // The length is passed explicitly, so zero bytes inside the data are kept.
        ar << CStringA(m_bytes.c_str(), int(m_bytes.size()));
        return;
    }

    CVxObj::Serialize(ar);
    WORD version = 0;
    ar >> version;
    if (version > 2)
        return;
    if (m_mergeField || version == 0)
        s.extprotocolNO = -1;
    const DWORD word = GetDword(ar);
    m_protocol = int(word & 0xFFF);
    s.protocol = m_protocol;
    // The four bits above the protocol hold the block level plus one: 0x2003 is protocol 3 with
    // level 1, and 0x0003 gives -1, meaning no block. The writing half leaves these bits clear.
    const int level = int((word >> 12) & 0xF) - 1;
    s.lengths = GetInt(ar);
    const int width = GetInt(ar);
    s.barRatio = GetInt(ar);
    s.humanReadableAlignment = GetInt(ar);
    s.humanReadable = GetInt(ar);
    s.checkDigit = GetInt(ar);
    const DWORD lengthMode = GetDword(ar);
    s.autoLengths = isNew ? int(lengthMode & 0xFFFF) : int(lengthMode);
    s.zeroFill = isNew ? int(lengthMode >> 16) : 0;
    const DWORD startStop = GetDword(ar);
    s.startstopCode = int(startStop >> 16);
    s.sameLengthBar = isNew ? GetInt(ar) : 0;
    s.bearerBar = isNew ? GetInt(ar) : 0;
    if (version >= 1) {
        s.margin = GetInt(ar);
        s.removeParentheses = GetInt(ar);
        // Undoes the 4 * n + 4 coding of the writer: 6 is 0, 8 is 1, 16 is 3, and 12 or anything
        // else becomes 2.
        s.barWidth = width == 6 ? 0 : width == 8 ? 1 : width == 16 ? 3 : 2;
        if (level < 0) {
            s.extprotocolNO = -1;
        } else if (level == 0) {
            // A level-1 block has no byte count: without the plug-in it cannot be passed over.
            ThrowBadSchema(ar);
        } else {
            s.extprotocolNO = GetInt(ar);
        }
    } else {
        // Version 0 records do not hold these two fields, so both are set to 1.
        s.margin = 1;
        s.removeParentheses = 1;
        // A stored 1 means width 0 if the low half is 2, otherwise width 2.
        s.barWidth = width == 1 && (startStop & 0xFFFF) == 2 ? 0 : width + 1;
    }
    // The branch depends on m_protocol, which must have been read by now.
    Serialize2DSettings(ar, version);
    m_dataVersion = 2;

    // Pairs past the object's 250 are read and dropped so that the data is read in its place.
    const DWORD count = GetDword(ar);
    std::vector<std::pair<int, int>> areas;
    for (DWORD i = 0; i < count; ++i) {
        // The two declarators are evaluated left to right, so begin is read before end.
        const int begin = GetInt(ar), end = GetInt(ar);
        if (areas.size() < size_t(kMaxNumberAreas))
            areas.emplace_back(begin, end);
    }
    CStringA data;
    ar >> data;
    SetData(std::string(data.GetString(), size_t(data.GetLength())));
    ClearNumberAreas();
    const int size = int(m_bytes.size());
    // The pairs come before the data in the record, so they can be checked against its size only
    // now. Empty, reversed or overlong ranges are dropped.
    for (const auto& [begin, end] : areas)
        if (begin >= 0 && end <= size && begin < end)
            AddNumberArea(begin, end);

    if (s.extprotocolNO >= 0) {
        // A level-2 block of a plug-in that is not here: passed over by its byte count.
        BYTE classId[16];
        if (ar.Read(classId, sizeof classId) != sizeof classId)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
        const int bytes = GetInt(ar);
        if (bytes <= 0)
            ThrowBadSchema(ar);
        SkipBytes(ar, DWORD(bytes));
        s.extprotocolNO = -1;
    }
    RefuseWithoutBarcodePrinter(dynamic_cast<CVxDoc*>(ar.m_pDocument));
    // Built last, when settings, data and number areas are all in place.
    BuildSymbol();
}

// Serves both directions. Protocols without settings of their own leave through the default case,
// and m_symbolCount is then untouched.
void CBcdObj::Serialize2DSettings(CArchive& ar, int version)
{
    switch (m_protocol) {
    case TDX_QR:
        m_qr.Serialize(ar, version, GetArchiveVersion() >= 80);
        break;
    case TDX_DATAMATRIX:
        m_dataMatrix.Serialize(ar);
        break;
    case TDX_PDF417:
        m_pdf417.Serialize(ar);
        break;
    case TDX_MAXICODE:
        m_maxi.Serialize(ar);
        break;
    case BCD_RSS:
        m_rss.Serialize(ar);
        break;
    default:
        return;
    }
    // A read record has its joint count worked out again.
    if (!ar.IsStoring())
        m_symbolCount = 0;
}

// Reads one record of the oldest layout and returns the bytes used, so the caller can step to the
// next; 0 means the record is cut short. The first word is the kind, and offsets into p count from
// after it.
size_t CBcdObj::ReadLegacy(const BYTE* data, size_t size, int recordVersion)
{
    if (size < 2)
        return 0;
    const int kind = Word(data, 0);
    const BYTE* p = data + 2;
    const size_t left = size - 2;
    BarcodeSettings& s = m_settings;
    ClearNumberAreas();
    if (kind == 64) {
        if (left < 20)
            return 0;
        const size_t n = Word(p, 10);
        if (left - 20 < n)
            return 0;
        m_protocol = TDX_QR;
        s.protocol = m_protocol;
        QrCodeSettings& c = m_qr;
        c.model = 0;
        const int level = Word(p, 2);
        // The stored levels 1, 2 and 3 become 0, 2 and 3; any other value becomes 1.
        c.eccLevel = level == 1 ? 0 : level == 2 ? 2 : level == 3 ? 3 : 1;
        const int module = Word(p, 0);
        c.cellSize = module <= 1 ? 2 : module <= 3 ? 4 : 6;
        c.joint = 0;
        c.jointCount = 16;
        c.jointSpace = 2;
        c.versionAuto = 1;
        m_symbolCount = 0;
        SetData(std::string(reinterpret_cast<const char*>(p + 20), n));
            BuildSymbol();
        // Two bytes of kind, 20 of header and n of data.
        return 22 + n;
    }

    const bool short54 = recordVersion == 1;
    const size_t recordSize = short54 ? 54 : 113;
    if (left < recordSize)
        return 0;
    int protocol = kind;
    // In the long record, outside code page 932, kinds 6 and 7 stand for 11 and 12, and those from
    // 8 on move down by two, so 8 becomes 6.
    if (!short54 && vx::GetAnsiCodePage() != 932)
        protocol = kind <= 5 ? kind : kind == 6 ? 11 : kind == 7 ? 12 : kind - 2;
    m_protocol = protocol;
    s.protocol = protocol;
    // A stored length of 0 means automatic, with the protocol's maximum as the length.
    if (const int fixedLength = Word(p, 4)) {
        s.lengths = fixedLength;
        s.autoLengths = 0;
    } else {
        s.lengths = ProtocolMaximum(protocol);
        s.autoLengths = 1;
    }
    s.barWidth = Word(p, 0) + 1;
    s.barRatio = Word(p, 14);
    s.humanReadableAlignment = Word(p, 10);
    // The stored flag has the opposite sense: 0 means the text is shown.
    s.humanReadable = Word(p, 8) == 0 ? 1 : 0;
    s.checkDigit = Word(p, 12);

    std::vector<std::pair<int, int>> areas;
    std::string bytes;
    if (short54) {
        bytes = TerminatedBytes(p, 18, recordSize);
        // The short record has one flag for numbering, so the area covers the whole data or there
        // is none.
        if (Word(p, 16) != 0 && !bytes.empty())
            areas.emplace_back(0, int(bytes.size()));
    } else if (Dword(p, 109) != 0) {
        // With this flag set, 213 and 214 are ordinary data bytes.
        bytes = TerminatedBytes(p, 18, 109);
    } else {
        // 213 opens a number area and 214 closes it, at the data collected so far.
        int open = -1;
        // The markers are left out of the data, so positions count data bytes only: A 213 1 2 214
        // B gives "A12B" with the area 1 to 3. An area that is empty or never closed is dropped.
        for (size_t i = 18; i < 109 && p[i] != 0; ++i) {
            if (p[i] == 213) {
                open = int(bytes.size());
            } else if (p[i] == 214) {
                if (open >= 0 && open < int(bytes.size()))
                    areas.emplace_back(open, int(bytes.size()));
                open = -1;
            } else {
                bytes.push_back(char(p[i]));
            }
        }
    }
    SetData(std::move(bytes));
    for (const auto& [begin, end] : areas)
        if (!AddNumberArea(begin, end))
            break;
    BuildSymbol();
    return recordSize + 2;
}
