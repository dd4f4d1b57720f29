/*
 * Holds a stretch of text in one font, or a single inner object behind a marker character, and
 * edits, queries and stores it. The characters are the base array itself; metrics, advances,
 * offsets and glyphs lie in parallel arrays that editing has to keep in step. Insert, CopyPiece
 * and an unmeasured Append mark the run as unshaped, while the cluster queries rely on m_logClust.
 * The run owns its inner object and frees it on deletion, assignment, loading and destruction.
 * Serialize picks the Unicode or the older code-page form by the archive version.
 */
#include "vx/textobj/vxstring.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/fontobj.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxobj.h"
#include "vx/object/archive.h"
#include "vx/objects/symbolobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/textobj/oldformtext.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

IMPLEMENT_SERIAL(CVxString, CObject, VERSIONABLE_SCHEMA | 2)

int g_nFontPixelUnit = 64;
// Stays a plain space until the first run is constructed; Init then sets it.
WCHAR g_chWideSpace = 0x20;

namespace {

// A short read throws, so callers never go on with a partly filled buffer.
void ReadExactly(CArchive& ar, void* buf, UINT n)
{
    if (ar.Read(buf, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

DWORD ReadDword(CArchive& ar)
{
    std::uint32_t v = 0;
    ar >> v;
    return v;
}

// Reads in pieces because the length comes from the archive: 600 bytes go as 256, 256 and 88. A
// length beyond the end of the data ends in the exception of ReadExactly.
void Skip(CArchive& ar, DWORD bytes)
{
    BYTE buf[256];
    while (bytes) {
        const UINT n = UINT(std::min<DWORD>(bytes, sizeof buf));
        ReadExactly(ar, buf, n);
        bytes -= n;
    }
}

// The bytes of one UTF-16 unit in a code page, at most two.
std::string BytesOf(UINT codePage, WCHAR ch)
{
    char buf[2];
    // The call returns zero when the character needs more than two bytes, as a three-byte UTF-8
    // character does; a question mark then takes its place.
    const int n = WideCharToMultiByte(codePage, 0, &ch, 1, buf, 2, nullptr, nullptr);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string("?");
}

bool IsFarEast(WCHAR c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsThaiConsonant(WCHAR c) { return c >= 0x0E01 && c <= 0x0E2F; }
// The range runs past the four tone marks to 0x0E4C, the cancellation mark, which sits in the same
// place.
bool IsThaiTone(WCHAR c) { return c >= 0x0E48 && c <= 0x0E4C; }
bool IsThaiUpperLower(WCHAR c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || c == 0x0E47 || c == 0x0E4D; }

// An inner object that the old form cannot hold: a date/time field or a database-bound one.
bool IsOldFormSpace(const CVxObj* inner)
{
    return inner && (inner->IsKindOf(RUNTIME_CLASS(CDateTimeObj)) || inner->m_mergeField != nullptr);
}

// The old form keeps a symbol as its character in the symbol's font, not as an object.
const CSymbolObj* OldFormSymbol(const CVxObj* inner)
{
    // A symbol bound to a merge field yields null here, because IsOldFormSpace claims it and it is
    // written as a space. The const is cast away only for the macro; the result is const again.
    return inner && !inner->m_mergeField ? DYNAMIC_DOWNCAST(CSymbolObj, const_cast<CVxObj*>(inner)) : nullptr;
}

} // namespace

CVxString::CVxString() { Init(); }

CVxString::CVxString(const CVxFontInfo& font) : m_font(font) { Init(); }

// The owner counts whole degrees and a run tenths: 450 degrees becomes 4500 and then 900.
CVxString::CVxString(CTextObj* owner)
{
    m_font = owner->m_font;
    m_nAngle = (owner->m_angle * 10) % 3600;
    m_bVertical = owner->m_vertical != 0;
    m_nCharSpacing = owner->m_charSpace;
    Init();
    TakeBackColor(owner);
}

// Takes ownership of inner. A null inner still leaves the marker character, but without glyph or
// metrics, and GetText then yields an empty text.
CVxString::CVxString(CVxObj* inner)
{
    Init();
    m_pInner = inner;
    if (inner) {
        InitInnerBox();
        m_glyphs.Add(VX_INNER_OBJECT_GLYPH);
    }
    Add(VX_INNER_OBJECT_CHAR);
}

// Copies the characters and settings, but neither the inner object nor glyphs or measurements.
// Assignment is the way to get those as well.
CVxString::CVxString(const CVxString& src) : CObject(), CWordArray()
{
    Init();
    CWordArray::Copy(src);
    m_font = src.m_font;
    m_nTextAlign = src.m_nTextAlign;
    m_nAngle = src.m_nAngle;
    m_bVertical = src.m_bVertical;
    m_nCharSpacing = src.m_nCharSpacing;
    m_bLineEnd = src.m_bLineEnd;
    m_bLineEndHold = src.m_bLineEndHold;
    m_crBack = src.m_crBack;
}

// The test for self-assignment is essential, since the inner object is deleted before the source's
// is cloned. The result is a separate value made by the copy constructor, so it has no inner
// object, and changes made through it do not reach this run.
CVxString CVxString::operator=(const CVxString& src)
{
    if (this != &src) {
        CopyAttributes(src);
        // The target's inner object, of whatever kind, gives way to a copy of the source's.
        delete m_pInner;
        m_pInner = src.m_pInner ? src.m_pInner->Clone() : nullptr;
        m_extraSpace.Copy(src.m_extraSpace);
        m_nExtraBefore = src.m_nExtraBefore;
        m_glyphs.Copy(src.m_glyphs);
        m_advance.Copy(src.m_advance);
        m_glyphOffset.Copy(src.m_glyphOffset);
        m_logClust.Copy(src.m_logClust);
        m_nItem = src.m_nItem;
        m_item = src.m_item;
    }
    return CVxString(*this);
}

// Takes the measured position and size along with the text and settings, but leaves the inner
// object and the glyph arrays other than the metrics to the caller.
void CVxString::CopyAttributes(const CVxString& src)
{
    CWordArray::Copy(src);
    m_font = src.m_font;
    m_nTextAlign = src.m_nTextAlign;
    m_nAngle = src.m_nAngle;
    m_bVertical = src.m_bVertical;
    m_crBack = src.m_crBack;
    m_bLineEnd = src.m_bLineEnd;
    m_bLineEndHold = src.m_bLineEndHold;
    m_ptPos = src.m_ptPos;
    m_cx = src.m_cx;
    m_cy = src.m_cy;
    m_nAscent = src.m_nAscent;
    m_nInkLeft = src.m_nInkLeft;
    m_nInkRight = src.m_nInkRight;
    m_nMaxAscent = src.m_nMaxAscent;
    m_nMaxDescent = src.m_nMaxDescent;
    m_nLineShift = src.m_nLineShift;
    m_nCharSpacing = src.m_nCharSpacing;
    m_glyphMetrics.Copy(src.m_glyphMetrics);
    m_nEffectWidth = src.m_nEffectWidth;
    m_bBreakMark = src.m_bBreakMark;
    m_bBreakMarkHold = src.m_bBreakMarkHold;
    m_bEmbedded = src.m_bEmbedded;
}

CVxString::~CVxString() { delete m_pInner; }

// Runs for every new run and sets two globals, so a changed profile value takes effect for the
// whole program with the next run constructed. The pixel unit is held between 1 and 64, which
// rules out zero.
void CVxString::Init()
{
    const int unit = int(vx::CurrentProfile().GetProfileIntW(u"Font", u"FontPixelUnit", 64));
    g_nFontPixelUnit = std::clamp(unit, 1, 64);
    // Looked up once per program: a resource string of two or more characters selects the
    // ideographic space, anything else the plain one.
    static const WCHAR wide = [] {
        CString s;
        return vx::LoadString(s, 14607) && s.GetLength() >= 2 ? WCHAR(0x3000) : WCHAR(0x20);
    }();
    g_chWideSpace = wide;
}

// Treats the object as one glyph standing on the baseline, its full height being ascent. Needs
// m_pInner to be set. The entries are added at the end, so they match the marker character only if
// the arrays were empty before.
void CVxString::InitInnerBox()
{
    const int w = m_pInner->m_rect.right - m_pInner->m_rect.left;
    const int h = m_pInner->m_rect.bottom - m_pInner->m_rect.top;
    GLYPHMETRICS gm{};
    gm.gmBlackBoxX = UINT(int(short(w)));
    gm.gmBlackBoxY = UINT(h);
    gm.gmCellIncX = short(w);
    m_glyphMetrics.Add(gm);
    m_advance.Add(UINT(w));
    m_glyphOffset.Add(GOFFSET{0, 0});
    m_cx = w;
    m_cy = h;
    m_nAscent = h;
    m_nInkLeft = m_nInkRight = 0;
    m_nExtraBefore = 0;
}

void CVxString::Insert(int pos, const WCHAR* chars, int count)
{
    if (count <= 0)
        return;
    // The four parallel arrays grow at the same position as the characters. The largest possible
    // box width marks a glyph as not yet measured.
    GLYPHMETRICS unmeasured{};
    unmeasured.gmBlackBoxX = 0xFFFFFFFFu;
    m_glyphMetrics.InsertAt(pos, unmeasured, count);
    m_advance.InsertAt(pos, 0, count);
    m_glyphOffset.InsertAt(pos, GOFFSET{0, 0}, count);
    m_glyphs.InsertAt(pos, VX_UNSHAPED_GLYPH, count);
    // One insertion of the whole piece: a merge sets every field's text this way per record.
    CWordArray::InsertAt(pos, 0, count);
    // The insertion may have moved the buffer, so chars must not point into this run.
    std::copy(chars, chars + count, GetData() + pos);
    m_bUnshaped = TRUE;
}

// A negative count deletes to the end, and a range past the end is cut: with 10 characters,
// position 7 and count 5 remove three. Any actual deletion also frees the inner object.
void CVxString::Delete(int pos, int count)
{
    pos = std::max(pos, 0);
    const int length = int(GetSize());
    const int rest = std::max(length - pos, 0);
    const int n = count < 0 ? rest : std::min(count, rest);
    if (n <= 0)
        return;
    delete m_pInner;
    m_pInner = nullptr;
    RemoveAt(pos, n);
    // A glyph array may be shorter than the text, so each is cut only if it reaches the end of the
    // range.
    const INT_PTR end = pos + n;
    if (m_glyphMetrics.GetSize() >= end)
        m_glyphMetrics.RemoveAt(pos, n);
    if (m_glyphOffset.GetSize() >= end)
        m_glyphOffset.RemoveAt(pos, n);
    if (m_advance.GetSize() >= end)
        m_advance.RemoveAt(pos, n);
    if (m_glyphs.GetSize() >= end)
        m_glyphs.RemoveAt(pos, n);
    if (m_logClust.GetSize() >= end) {
        // Glyph numbers from pos on move down by n, but not below pos - 1. With pos 3 and n 2, 6
        // becomes 4 and 3 becomes 2. This comes before the removal, so it covers the whole array.
        for (INT_PTR i = 0; i < m_logClust.GetSize(); ++i)
            if (m_logClust[i] >= pos)
                m_logClust[i] = WORD(std::max(int(m_logClust[i]) - n, pos - 1));
        m_logClust.RemoveAt(pos, n);
    }
}

// The joined run ends where other ended and so takes its line-end state. The inner object and
// m_logClust of other are not taken over; without measuring, the run is marked as unshaped.
void CVxString::Append(const CVxString& other, BOOL measure)
{
    m_glyphMetrics.Append(other.m_glyphMetrics);
    m_advance.Append(other.m_advance);
    m_glyphs.Append(other.m_glyphs);
    m_glyphOffset.Append(other.m_glyphOffset);
    CWordArray::Append(other);
    m_bLineEnd = other.m_bLineEnd;
    m_bLineEndHold = other.m_bLineEndHold;
    if (measure)
        CalcMetrics();
    else
        m_bUnshaped = TRUE;
}

// The caller owns the new run. The range is clamped: from 3 with count 9 in a run of five gives
// two characters. Glyphs and the inner object stay behind, so the piece has to be shaped afresh.
CVxString* CVxString::CopyPiece(int from, int count) const
{
    from = std::clamp(from, 0, int(GetSize()));
    count = std::clamp(count, 0, int(GetSize()) - from);
    auto* piece = new CVxString();
    piece->SetSize(count);
    if (count > 0)
        std::copy_n(GetData() + from, count, piece->GetData());
    piece->m_font = m_font;
    piece->m_nTextAlign = m_nTextAlign;
    piece->m_nAngle = m_nAngle;
    piece->m_bVertical = m_bVertical;
    piece->m_nCharSpacing = m_nCharSpacing;
    piece->m_crBack = m_crBack;
    piece->m_bEmbedded = m_bEmbedded;
    piece->m_item = m_item;
    piece->m_nItem = m_nItem;
    piece->m_bUnshaped = TRUE;
    return piece;
}

// Ordinary characters are appended to out, so texts of several runs can be collected in one
// string; an empty run leaves out alone. A marker without its object empties out instead.
void CVxString::GetText(CString& out) const
{
    if (IsEmpty())
        return;
    if (GetAt(0) == VX_INNER_OBJECT_CHAR) {
        if (m_pInner)
            m_pInner->GetText(out, 0);
        else
            out.Empty();
        return;
    }
    for (INT_PTR i = 0; i < GetSize(); ++i)
        out += WCHAR(GetAt(i));
}

// Date/time and text objects are judged by the text they yield; any other inner object counts as
// Far Eastern.
BOOL CVxString::HasFarEastChars() const
{
    if (!IsEmpty() && GetAt(0) == VX_INNER_OBJECT_CHAR && m_pInner) {
        if (m_pInner->IsKindOf(RUNTIME_CLASS(CDateTimeObj)) || m_pInner->IsKindOf(RUNTIME_CLASS(CTextObj))) {
            CString text;
            m_pInner->GetText(text, 0);
            for (int i = 0; i < text.GetLength(); ++i)
                if (IsFarEast(text[i]))
                    return TRUE;
            return FALSE;
        }
        return TRUE;
    }
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (IsFarEast(GetAt(i)))
            return TRUE;
    return FALSE;
}

// Spaces and the carriage return do not count as visible. 0x3000 is ignored only while
// g_chWideSpace holds it.
BOOL CVxString::HasVisibleChars() const
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const WCHAR c = GetAt(i);
        if (c != 0x20 && c != g_chWideSpace && c != 0x0D)
            return TRUE;
    }
    return FALSE;
}

// A character is inside a cluster if it shares its glyph number with the character before it.
// Unless logical is set, i counts display positions, which are mirrored in a right-to-left run.
BOOL CVxString::IsInsideCluster(int i, BOOL logical) const
{
    const int length = int(GetSize());
    if (i < 0 || i >= length)
        return FALSE;
    // A character without an entry gets a negative number of its own, -1, -2 and so on, so
    // unshaped characters never appear to share a cluster.
    auto clust = [&](int k) { return k < m_logClust.GetSize() ? int(m_logClust[k]) : -1 - k; };
    if (!logical && IsRightToLeft()) {
        // With five characters, display position 1 is character 3, compared with character 4;
        // position 0 is the last character and has no partner.
        const int j = length - i - 1;
        if (j >= length - 1)
            return FALSE;
        return clust(j) == clust(j + 1);
    }
    if (i < 1)
        return FALSE;
    return clust(i) == clust(i - 1);
}

// Tells whether the characters on both sides of position i belong together: in horizontal
// right-to-left text when neither is a space, otherwise when both are Thai.
BOOL CVxString::IsJoinedPair(int i, BOOL logical) const
{
    const int length = int(GetSize());
    if (i <= 0 || i >= length)
        return FALSE;
    if (IsRightToLeft()) {
        if (m_bVertical)
            return FALSE;
        const int a = logical ? i - 1 : length - i - 1;
        const int b = logical ? i : length - i;
        return GetAt(a) != 0x20 && GetAt(b) != 0x20;
    }
    auto thai = [](WCHAR c) { return c >= 0x0E00 && c <= 0x0E7F; };
    return thai(GetAt(i - 1)) && thai(GetAt(i));
}

// Goes from character to glyph through m_logClust, because the two need not correspond one to one.
// Missing shaping data and vertical text give FALSE.
BOOL CVxString::IsZeroAdvance(int i) const
{
    if (m_bVertical || i < 0 || i >= GetSize() || i >= m_logClust.GetSize())
        return FALSE;
    const INT_PTR glyph = m_logClust[i];
    return glyph < m_advance.GetSize() && m_advance[glyph] == 0;
}

// Judges ch by the character before it. A tone may follow a consonant or an upper or lower vowel,
// a vowel only a consonant, so a second tone directly after a first is refused. At the start of
// the run anything is accepted, since the text before it is not known here.
BOOL CVxString::CanInsertThai(int pos, WCHAR ch) const
{
    if (pos < 1)
        return TRUE;
    if (pos > GetSize())
        return TRUE;
    const WCHAR p = GetAt(pos - 1);
    const bool tone = IsThaiTone(ch), upperLower = IsThaiUpperLower(ch);
    if ((tone || upperLower) && p == 0x20)
        return FALSE;
    if (tone)
        return IsThaiConsonant(p) || IsThaiUpperLower(p);
    if (upperLower)
        return IsThaiConsonant(p);
    // This vowel may also follow a consonant that already carries a tone: 0x0E01, 0x0E48, 0x0E33
    // is accepted.
    if (ch == 0x0E33) {
        if (IsThaiConsonant(p))
            return TRUE;
        return pos >= 2 && IsThaiTone(p) && IsThaiConsonant(GetAt(pos - 2));
    }
    return TRUE;
}

// 1 is a carriage return in the text, 2 a line end without one, 0 no break. The carriage return
// wins when both apply.
int CVxString::GetBreakKind() const
{
    if (!IsEmpty() && GetAt(GetSize() - 1) == 0x0D)
        return 1;
    return m_bLineEnd > 0 ? 2 : 0;
}

// Forward finds the next start after pos, or the last index if there is none, which is -1 for an
// empty run. Backward accepts pos itself if it is a start, and falls back to 0.
int CVxString::FindClusterStart(int pos, BOOL forward) const
{
    const int length = int(GetSize());
    if (forward) {
        for (int i = std::max(pos + 1, 0); i < length; ++i)
            if (!IsInsideCluster(i, TRUE))
                return i;
        return length - 1;
    }
    if (pos < 0)
        return 0;
    for (int i = std::min(pos, length - 1); i >= 0; --i)
        if (!IsInsideCluster(i, TRUE))
            return i;
    return 0;
}

// Joined characters share one stop, so a run of five Thai letters counts 1. Five horizontal
// right-to-left characters with a space in the middle, each a cluster of its own, count 3: the
// first, the space and the one after it.
int CVxString::CountCaretStops() const
{
    int stops = 0;
    for (int i = 0; i < int(GetSize()); ++i)
        if (!IsInsideCluster(i, TRUE) && !IsJoinedPair(i, TRUE))
            ++stops;
    return stops;
}

void CVxString::SetFont(const CVxFontInfo& font, int mask)
{
    const bool faceMayChange = mask == -1 || (mask & 0x2) || (mask & 0x10);
    const bool namesDiffer = std::u16string_view(m_font.m_fullName) != std::u16string_view(font.m_fullName) ||
                             std::u16string_view(m_font.m_styleName) != std::u16string_view(font.m_styleName);
    // If the new face cannot show this run's characters, the run keeps its face and takes over
    // only size, weight, effects and colours. Otherwise the whole font is replaced, whatever the
    // mask.
    if (faceMayChange && namesDiffer && !CanDisplay(font)) {
        m_font.m_logFont.lfHeight = font.m_logFont.lfHeight;
        m_font.m_logFont.lfWidth = font.m_logFont.lfWidth;
        m_font.m_logFont.lfWeight = font.m_logFont.lfWeight;
        m_font.m_size = font.m_size;
        m_font.m_orgSize = font.m_orgSize;
        m_font.m_effect = font.m_effect;
        m_font.m_underline = font.m_underline;
        m_font.m_strikeout = font.m_strikeout;
        m_font.m_textColor = font.m_textColor;
    } else {
        m_font = font;
    }
    if (auto* inner = dynamic_cast<CFontObj*>(m_pInner))
        inner->SetFontSettings(m_font);
}

void CVxString::SetFontSize(int width, int size)
{
    m_font.SetPoint(size, 0);
    m_font.m_logFont.lfWidth = width;
}

int CVxString::SetLayoutOption(int value) { return m_nCharSpacing = value; }

void CVxString::SetOffset(int x, int y)
{
    m_ptPos = POINT{x, y};
    if (m_pInner)
        m_pInner->MoveBy(x, y);
}

void CVxString::MoveBy(int dx, int dy)
{
    m_ptPos.x += dx;
    m_ptPos.y += dy;
    if (m_pInner)
        m_pInner->MoveBy(dx, dy);
}

// The run keeps tenths and the inner object gets whole degrees: 3700 is stored as 100 and passed
// on as 10. Without an inner object the result is FALSE.
BOOL CVxString::SetAngle(int angle)
{
    m_nAngle = angle % 3600;
    return m_pInner ? m_pInner->SetAngle(m_nAngle / 10) : FALSE;
}

void CVxString::SetVertical(BOOL flag)
{
    m_bVertical = flag != 0;
    if (auto* dateTime = dynamic_cast<CDateTimeObj*>(m_pInner))
        dateTime->m_settings.vertical = flag ? 1 : 0;
}

void CVxString::SetDocument(CVxDoc* doc)
{
    if (m_pInner)
        m_pInner->SetDocument(doc);
}

void CVxString::TakeBackColor(CVxObj* obj) { m_crBack = obj->GetColor(3); }

// The array covers a longer stretch in which this run begins at start. With start 4 and three
// characters, entries 4 to 6 are taken and entry 3 becomes m_nExtraBefore. A null array or missing
// entries give zero.
void CVxString::SetExtraSpacing(const CUIntArray* spaces, int start)
{
    const INT_PTR length = GetSize();
    m_extraSpace.SetSize(length);
    for (INT_PTR i = 0; i < length; ++i) {
        const INT_PTR at = start + i;
        m_extraSpace[i] = spaces && at >= 0 && at < spaces->GetSize() ? (*spaces)[at] : 0;
    }
    m_nExtraBefore = spaces && start >= 1 && start <= spaces->GetSize() ? int((*spaces)[start - 1]) : 0;
}

void CVxString::Serialize(CArchive& ar)
{
    const bool current = GetArchiveVersion() >= 80;
    if (ar.IsStoring()) {
        if (current) {
            ar.WriteCount(DWORD_PTR(GetSize()));
            for (INT_PTR i = 0; i < GetSize(); ++i)
                ar << std::uint16_t(GetAt(i));
            BYTE record[CVxFontInfo::kRecordSize];
            m_font.CopyTo(record);
            ar.Write(record, UINT(sizeof record));
        } else {
            WriteOldForm(ar);
        }
        // The order must match the reads further down: old spacing, alignment, angle, direction,
        // count of extra words, spacing, layout version, the text colour twice, back colour.
        ar << std::uint32_t(0) << std::uint32_t(m_nTextAlign) << std::uint32_t(m_nAngle)
           << std::uint32_t(m_bVertical) << std::uint32_t(0) << std::uint32_t(m_nCharSpacing)
           << std::uint32_t(VX_RUN_LAYOUT_VERSION) << std::uint32_t(m_font.m_textColor)
           << std::uint32_t(m_font.m_textColor) << std::uint32_t(m_crBack);
        // In the old form WriteOldForm has already turned date/time, merge and symbol objects into
        // words, so a null object is written for them.
        const CVxObj* inner = current || (!IsOldFormSpace(m_pInner) && !OldFormSymbol(m_pInner)) ? m_pInner : nullptr;
        ar.WriteObject(inner);
        // The second write of the same object stores only a reference, which the reader expects; a
        // null object is written once.
        if (inner)
            ar.WriteObject(inner);
        // A block of four bytes with its length in front, which a reader passes over with Skip.
        ar << std::uint32_t(4) << std::uint32_t(0);
        return;
    }

    if (current) {
        const DWORD_PTR n = ar.ReadCount(2);
        SetSize(INT_PTR(n));
        for (DWORD_PTR i = 0; i < n; ++i) {
            std::uint16_t c = 0;
            ar >> c;
            SetAt(INT_PTR(i), c);
        }
        BYTE record[CVxFontInfo::kRecordSize];
        ReadExactly(ar, record, UINT(sizeof record));
        m_font.AssignFromArchive(record);
    } else {
        ReadOldForm(ar);
    }
    if (m_font.IsItalic())
        m_font.m_flags |= VX_FONT_ITALIC;
    if (m_font.IsBold())
        m_font.m_flags |= VX_FONT_BOLD;
    const DWORD oldSpacing = ReadDword(ar);
    m_nTextAlign = ReadDword(ar);
    m_nAngle = int(ReadDword(ar));
    m_bVertical = BOOL(ReadDword(ar));
    const DWORD extraWords = ReadDword(ar);
    m_nCharSpacing = int(ReadDword(ar));
    const DWORD version = ReadDword(ar);
    // Runs of layout version 0 stored the spacing as a step: 1 stands for 50 and 2 for 100.
    if (version == 0 && (oldSpacing == 1 || oldSpacing == 2))
        m_nCharSpacing = oldSpacing == 1 ? 50 : 100;
    // The pointer is cleared before more is read, so an exception on the way does not leave it
    // pointing at a freed object.
    delete m_pInner;
    m_pInner = nullptr;
    if (version >= 102) {
        m_font.m_textColor = ReadDword(ar);
        m_font.m_textColor = ReadDword(ar);
        m_crBack = ReadDword(ar);
        if (CObject* first = ar.ReadOwnedObject(RUNTIME_CLASS(CVxObj))) {
            m_pInner = static_cast<CVxObj*>(first);
            // The second one only refers back to the first: a new object there would be owned
            // by nobody.
            UINT schema = 0;
            DWORD tag = 0;
            if (ar.ReadClass(RUNTIME_CLASS(CVxObj), &schema, &tag))
                AfxThrowArchiveException(CArchiveException::badIndex);
            InitInnerBox();
            // The object is given the address of m_pInner and can put another in its place, so the
            // pointer must be read again after this call.
            m_pInner->QueryState(VxQuery::ConvertLegacy, LPARAM(&m_pInner));
        }
    }
    if (version >= 200)
        Skip(ar, ReadDword(ar));
    // The extra words lie behind the block although their count came earlier. They must be
    // consumed, or the next object would be read from the wrong place.
    for (DWORD i = 0; i < extraWords; ++i)
        ReadDword(ar);
    // Only the low 16 bits count, taken as signed: 64636 becomes -900.
    m_nAngle = int(short(m_nAngle));
    m_bVertical &= 1;
}

// Writes the characters as code-page words and then the old font record. A symbol becomes its
// character code, a date/time or merge object a single space.
void CVxString::WriteOldForm(CArchive& ar) const
{
    std::vector<WORD> words;
    const CSymbolObj* symbol = OldFormSymbol(m_pInner);
    // The words are in the code page of the character set stored with them.
    BYTE charSet = m_font.m_logFont.lfCharSet;
    if (symbol) {
        words.push_back(symbol->m_charCode);
    } else if (IsOldFormSpace(m_pInner)) {
        words.push_back(0x20);
    } else {
        std::u16string text;
        for (INT_PTR i = 0; i < GetSize(); ++i)
            text += char16_t(GetAt(i));
        // A text that needs several code pages was cut into runs by its text object.
        charSet = vx::OldFormCharSetFor(text, charSet);
        const UINT codePage = vx::OldFormCodePage(charSet);
        for (const char16_t c : text) {
            // A two-byte character has its first byte on top: 0x82 and 0xA0 give 0x82A0, while
            // 0x41 stays 0x0041. Each UTF-16 unit makes exactly one word, so the length is kept.
            const std::string b = BytesOf(codePage, c);
            words.push_back(b.size() == 2 ? WORD(BYTE(b[0]) << 8 | BYTE(b[1])) : WORD(BYTE(b[0])));
        }
    }
    ar.WriteCount(words.size());
    for (WORD w : words)
        ar << std::uint16_t(w);

    BYTE old[CVxFontInfo::kOldRecordSize];
    if (symbol) {
        CVxFontInfo font = m_font;
        font.m_logFont.lfCharSet = vx::SYMBOL_CHARSET;
        vx::SetFaceName(font.m_logFont, std::u16string_view(symbol->m_faceName));
        font.CopyToOldRecord(old);
    } else {
        // The record must name the character set used for the words, since ReadOldForm decodes
        // them by it. The change is made on a copy and leaves the run's font alone.
        CVxFontInfo font = m_font;
        font.m_logFont.lfCharSet = charSet;
        font.CopyToOldRecord(old);
    }
    ar.Write(old, UINT(sizeof old));
}

void CVxString::ReadOldForm(CArchive& ar)
{
    const DWORD_PTR n = ar.ReadCount(2);
    // The words wait here undecoded until the font record has supplied the code page.
    std::vector<std::uint16_t> words(n);
    for (std::uint16_t& w : words)
        ar >> w;
    BYTE old[CVxFontInfo::kOldRecordSize];
    ReadExactly(ar, old, UINT(sizeof old));
    m_font.AssignFromOldRecord(old, sizeof old);
    // The words follow the character set of the font record after them.
    const UINT codePage = vx::OldFormCodePage(m_font.m_logFont.lfCharSet);
    SetSize(INT_PTR(n));
    for (DWORD_PTR i = 0; i < n; ++i) {
        const std::uint16_t w = words[i];
        char bytes[2];
        std::size_t len = 0;
        // A word above 0xFF is split back into lead and trail byte; a smaller one is a single
        // byte.
        if (w > 0xFF)
            bytes[len++] = char(w >> 8);
        bytes[len++] = char(w & 0xFF);
        const std::u16string wide = vx::MultiByteToWide(codePage, std::string_view(bytes, len));
        // Only the first unit of a conversion is kept and a failed one becomes a question mark, so
        // the run keeps its n characters.
        SetAt(INT_PTR(i), wide.empty() ? WORD('?') : WORD(wide[0]));
    }
}

// Exchanges the font, the length and the inner object, but not the characters; after loading, the
// run is only sized for them. FALSE means that the file or the element was missing.
BOOL CVxString::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL save)
{
    if (!file || !element)
        return FALSE;
    m_font.XmlExchange(file, element, save);
    if (save) {
        XmlSetAttrInt(u"charLen", int(GetSize()), element);
        if (m_pInner) {
            vx::XmlElement container = file->CreateChildElement(u"text:innerObject", element);
            const CString name = LbxElementNameForObject(m_pInner);
            const CString uri = LbxNamespaceForObject(m_pInner);
            // An object without a known name or namespace leaves the container empty, and loading
            // then sets no marker for it.
            if (container && !name.IsEmpty() && !uri.IsEmpty())
                if (vx::XmlElement e = file->CreateChildElement(name, container, uri))
                    m_pInner->XmlExchange(file, e, TRUE);
        }
        return TRUE;
    }
    // The characters come from the item's text, which the XML limit bounds.
    const long n = XmlGetAttrInt(u"charLen", element, 0);
    SetSize(n > 0 && std::uint64_t(n) <= kLbxMaxXmlBytes ? INT_PTR(n) : 0);
    delete m_pInner;
    m_pInner = nullptr;
    if (vx::XmlElement container = XmlGetChildElement(element, u"text:innerObject", 0)) {
        vx::XmlNode child = container.FirstChild();
        // Passes over text and comments in front of the object's element.
        while (child && child.NodeType() != vx::XmlNodeType::Element)
            child = child.NextSibling();
        if (child) {
            if (CVxObj* obj = LbxCreateObjectForElement(child)) {
                obj->XmlExchange(file, child.AsElement(), FALSE);
                m_pInner = obj;
            }
            // The marker needs a place even if the stored length was zero. It is also set when no
            // object could be created, and the run then yields an empty text.
            if (IsEmpty())
                SetSize(1);
            SetAt(0, VX_INNER_OBJECT_CHAR);
        }
    }
    return TRUE;
}
