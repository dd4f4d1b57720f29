// Arranged text in the label files: the lbl archive record and the text:arrangetext element.
#include "vx/textobj/arrange.h"

#include <algorithm>
#include <string>

#include "vx/base/codepage.h"
#include "vx/document/fontrecordset.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lblfile.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/oldformtext.h"

namespace {

// XmlExchange hands these lists to the attribute helpers next to the integer settings, so the
// order of the names has to follow the constants. On reading, the result is bounded by SINE,
// JUSTIFY and BOTTOM, the last entry of each list; a new keyword at the end needs that bound moved
// too.
constexpr char16_t kCategories[] = u"LINE,POLYLINE,CIRCLE,RECTANGLE,ARC,SINE";
constexpr char16_t kAlignments[] = u"LEFT,CENTER,RIGHT,JUSTIFY";
constexpr char16_t kVAlignments[] = u"TOP,CENTER,BOTTOM";

// Older files measured the offset of upside-down characters from the top of the cell.
int OldBaselineShift()
{
    // A fresh memory DC holds the system font, so the shift is a property of the machine and not
    // of the object's font. It is a percentage of the cell height: an ascent of 13 without
    // external leading in a cell of 16 gives 81. If the metrics can't be had, tm stays zero and so
    // does the shift.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    TEXTMETRICW tm{};
    dc.GetTextMetrics(&tm);
    return tm.tmHeight != 0 ? int(double(tm.tmAscent - tm.tmExternalLeading) / tm.tmHeight * 100) : 0;
}

std::int32_t ReadInt(CArchive& ar)
{
    // Exactly 32 bits are taken, the counterpart of the std::int32_t casts on the writing side.
    std::int32_t v = 0;
    ar >> v;
    return v;
}

void ReadRect(CArchive& ar, RECT& r)
{
    r.left = ReadInt(ar);
    r.top = ReadInt(ar);
    r.right = ReadInt(ar);
    r.bottom = ReadInt(ar);
}

void WriteRect(CArchive& ar, const RECT& r)
{
    ar << std::int32_t(r.left) << std::int32_t(r.top) << std::int32_t(r.right) << std::int32_t(r.bottom);
}

CVxObj* ReadShape(CArchive& ar)
{
    // Naming the class makes the archive throw on an object of an unrelated class, which is what
    // allows the static_cast. A null pointer in the file comes back as null, meaning that the line
    // is absent.
    return static_cast<CVxObj*>(ar.ReadObject(RUNTIME_CLASS(CVxObj)));
}

} // namespace

void CArrangeObj::Serialize(CArchive& ar)
{
    // Both directions branch on the same test, so any field added to one branch has to appear at
    // the same place in the other.
    const bool current = GetArchiveVersion() >= 80;
    const std::u16string_view wide(m_strText.GetString(), size_t(m_strText.GetLength()));
    // The older form keeps the text in the code page of the font's character set: the font
    // record, written first, takes a set whose code page holds the text.
    const BYTE ownCharSet = m_font.m_logFont.lfCharSet;
    // When reading, and in the current form, this is the font's own set and the assignment below
    // changes nothing.
    const BYTE charSet = ar.IsStoring() && !current ? vx::OldFormCharSetFor(wide, ownCharSet) : ownCharSet;
    m_font.m_logFont.lfCharSet = charSet;
    try {
        // The borrowed character set must not outlast the font record: it is put back when the
        // base call throws as well as when storing succeeds. After a read the set stays as the
        // record gave it.
        CFontObj::Serialize(ar);
    } catch (...) {
        m_font.m_logFont.lfCharSet = ownCharSet;
        throw;
    }
    if (ar.IsStoring())
        m_font.m_logFont.lfCharSet = ownCharSet;
    if (ar.IsStoring()) {
        if (current) {
            ar << CStringW(m_strText);
        } else {
            const UINT codePage = vx::OldFormCodePage(charSet);
            const std::string ansi = vx::WideToMultiByte(codePage, wide);
            // The older form counts characters, not bytes. A double-byte character is one word
            // with its lead byte on top, so the bytes 82 A0 in code page 932 become 0x82A0, while
            // a plain A is 0x0041. A lead byte at the very end has no partner and is written as a
            // word of its own.
            std::vector<WORD> words;
            for (size_t i = 0; i < ansi.size(); ++i) {
                const BYTE b = BYTE(ansi[i]);
                if (i + 1 < ansi.size() && IsDBCSLeadByteEx(codePage, b)) {
                    words.push_back(WORD(b << 8 | BYTE(ansi[i + 1])));
                    ++i;
                } else {
                    words.push_back(b);
                }
            }
            ar.WriteCount(words.size());
            for (WORD w : words)
                ar << w;
        }
        // The shift is taken from a local copy, so that saving leaves the object alone. With a
        // shift of 81 an offset of 0 is written as -81, and reading adds the 81 again.
        int offset = m_nBaselineOffset;
        if (!current && m_nOrient == 1)
            offset -= OldBaselineShift();
        ar << WORD(300) << std::int32_t(m_nCategory) << std::int32_t(m_nAlignment) << std::int32_t(m_nOrient)
           << std::int32_t(m_nRangeBegin) << std::int32_t(m_nRangeEnd) << std::int32_t(m_nCharGap)
           << std::int32_t(m_nCharWidth) << std::int32_t(offset) << std::int32_t(m_bReverse);
        WriteRect(ar, m_rcGuide);
        ar.WriteObject(m_pGuide);
        WriteRect(ar, m_rcSubLine);
        ar.WriteObject(m_pSubLine);
        // Two empty slots of the record; the reader takes two integers here and drops them.
        ar << std::int32_t(0) << std::int32_t(0);
        if (current) {
            ar << std::int32_t(m_nVAlignment);
            WriteRect(ar, m_rcCenterLine);
            ar.WriteObject(m_pCenterLine);
        }
        return;
    }

    // The old shapes have to go before the reads below overwrite the three pointers to them.
    DeleteShapes();
    if (current) {
        CStringW text;
        ar >> text;
        m_strText = text;
    } else {
        const DWORD_PTR n = ar.ReadCount(2);
        // Undoes the packing of the writer: a word above 255 yields two bytes, high byte first,
        // any other word one byte. The bytes are decoded as a whole afterwards, with the character
        // set of the font record that the base call has just read.
        std::string ansi;
        for (DWORD_PTR i = 0; i < n; ++i) {
            WORD w = 0;
            ar >> w;
            if (w > 255)
                ansi.push_back(char(w >> 8));
            ansi.push_back(char(w & 0xFF));
        }
        const std::u16string text = vx::MultiByteToWide(vx::OldFormCodePage(LastReadFontRecordCharSet()), ansi);
        // SetText runs with the lock at 0, and the former value returns afterwards.
        const DWORD lock = m_lock;
        m_lock = 0;
        SetText(CString(text.c_str()));
        m_lock = lock;
    }
    // Read to step over it; the value isn't checked.
    WORD marker = 0;
    ar >> marker;
    m_nCategory = ReadInt(ar);
    m_nAlignment = ReadInt(ar);
    m_nOrient = ReadInt(ar);
    m_nRangeBegin = ReadInt(ar);
    m_nRangeEnd = ReadInt(ar);
    m_nCharGap = ReadInt(ar);
    m_nCharWidth = ReadInt(ar);
    m_nBaselineOffset = ReadInt(ar);
    m_bReverse = ReadInt(ar);
    ReadRect(ar, m_rcGuide);
    m_pGuide = ReadShape(ar);
    ReadRect(ar, m_rcSubLine);
    m_pSubLine = ReadShape(ar);
    ReadInt(ar);
    ReadInt(ar);
    if (current) {
        m_nVAlignment = ReadInt(ar);
        ReadRect(ar, m_rcCenterLine);
        m_pCenterLine = ReadShape(ar);
    } else {
        // The older record ends before the vertical alignment and the centre line. Its text stands
        // on the guide, which is what BOTTOM means to PointOnGuides.
        m_nVAlignment = BOTTOM;
    }
    // The limits come before anything computes with the values read.
    ClampReadSettings();
    ShapeText();
    // Added after the clamping, so the result may pass the 10000 limit by the size of the shift.
    if (!current && m_nOrient == 1)
        m_nBaselineOffset += OldBaselineShift();
    // A text read without a guide takes its category's guides, so that it draws.
    if (!m_pGuide)
        CreateGuides();
    // Comes last, when the shapes read or created above are in place.
    SetDocument(m_document);
}

// Shared by both file forms. The range limits also bound work: the circle layout walks the range
// degree by degree, at most 7200 steps from -3600 to 3600. A range whose begin lies after its end
// is left so, because on a circle it means a run past the top.
void CArrangeObj::ClampReadSettings()
{
    m_nCharWidth = std::clamp(m_nCharWidth, 0, 1000);
    m_nCharGap = std::clamp(m_nCharGap, 0, 1000);
    m_nRangeBegin = std::clamp(m_nRangeBegin, -3600, 3600);
    m_nRangeEnd = std::clamp(m_nRangeEnd, -3600, 3600);
    m_nBaselineOffset = std::clamp(m_nBaselineOffset, -10000, 10000);
    for (RECT* r : {&m_rcGuide, &m_rcSubLine, &m_rcCenterLine}) {
        r->left = std::clamp<LONG>(r->left, -10000, 10000);
        r->top = std::clamp<LONG>(r->top, -10000, 10000);
        r->right = std::clamp<LONG>(r->right, -10000, 10000);
        r->bottom = std::clamp<LONG>(r->bottom, -10000, 10000);
    }
}

// The shape itself supplies the element's name and namespace. When loading, the caller therefore
// has to create the shape first, and the result is FALSE if the parent holds no child of that
// name.
BOOL CArrangeObj::ExchangeGuideXml(CLbxFile* file, vx::XmlElement parent, BOOL storing, CVxObj* shape)
{
    if (!file || !parent || !shape)
        return FALSE;
    const CString name = LbxElementNameForObject(shape);
    const CString uri = LbxNamespaceForObject(shape);
    if (name.IsEmpty() || uri.IsEmpty())
        return FALSE;
    if (storing) {
        vx::XmlElement child = file->CreateChildElement(name, parent, uri);
        return child && shape->XmlExchange(file, child, TRUE);
    }
    vx::XmlElement child = XmlGetChildElement(parent, name, 0);
    return child && shape->XmlExchange(file, child, FALSE);
}

BOOL CArrangeObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CFontObj::XmlExchange(file, element, storing))
        return FALSE;
    // Pointers to the member pointers let one table serve both directions: storing reads the
    // shapes through it, loading puts the new ones in.
    struct Line {
        const char16_t* name;
        CVxObj** shape;
    } lines[] = {{u"text:guideLine", &m_pGuide}, {u"text:subLine", &m_pSubLine}, {u"text:centerLine", &m_pCenterLine}};
    if (storing) {
        file->CreateTextElement(u"vx:data", m_strText, element, CString(), false);
        if (vx::XmlElement e = file->CreateChildElement(u"text:arrangeTextStyle", element)) {
            XmlSetAttrEnum(u"category", m_nCategory, kCategories, e);
            XmlSetAttrEnum(u"alignment", m_nAlignment, kAlignments, e);
            XmlSetAttrEnum(u"verticalAlignment", m_nVAlignment, kVAlignments, e);
            XmlSetAttrInt(u"orient", m_nOrient, e);
            XmlSetAttrBool(u"reverse", m_bReverse != 0, e);
            XmlSetAttrInt(u"charGap", m_nCharGap, e);
            XmlSetAttrInt(u"charWidth", m_nCharWidth, e);
        }
        if (vx::XmlElement e = file->CreateChildElement(u"text:arrangeTextPosition", element)) {
            XmlSetAttrInt(u"beginOfRange", m_nRangeBegin, e);
            XmlSetAttrInt(u"endOfRange", m_nRangeEnd, e);
            XmlSetAttrInt(u"offsetFromBaseline", m_nBaselineOffset, e);
        }
        if (vx::XmlElement e = file->CreateChildElement(u"text:guideLineParam", element)) {
            XmlSetAttrInt(u"baseLeft", m_rcGuide.left, e);
            XmlSetAttrInt(u"baseTop", m_rcGuide.top, e);
            XmlSetAttrInt(u"baseRight", m_rcGuide.right, e);
            XmlSetAttrInt(u"baseBottom", m_rcGuide.bottom, e);
            XmlSetAttrInt(u"subLeft", m_rcSubLine.left, e);
            XmlSetAttrInt(u"subTop", m_rcSubLine.top, e);
            XmlSetAttrInt(u"subRight", m_rcSubLine.right, e);
            XmlSetAttrInt(u"subBottom", m_rcSubLine.bottom, e);
        }
        for (const Line& line : lines) {
            vx::XmlElement e = file->CreateChildElement(line.name, element);
            if (!e)
                continue;
            // Written for an absent line as well, so the element is there with hasLine false. The
            // reader treats a missing element and a false hasLine alike.
            XmlSetAttrBool(u"hasLine", *line.shape != nullptr, e);
            if (*line.shape)
                ExchangeGuideXml(file, e, TRUE, *line.shape);
        }
        return TRUE;
    }

    // A result outside 0 to last falls back to the default, so the layout meets no unknown
    // category or alignment.
    auto keyword = [](const CString& name, vx::XmlElement e, const CString& list, int def, int last) {
        const int v = XmlGetAttrEnum(name, e, list, def);
        return v < 0 || v > last ? def : v;
    };
    // Clamped while still a long, ahead of the cast to int. These bounds are wide;
    // ClampReadSettings narrows them, so a charWidth of 250000 becomes 100000 here and 1000 there.
    auto number = [](const CString& name, vx::XmlElement e, long def, long lo, long hi) {
        return int(std::clamp<long>(XmlGetAttrInt(name, e, def), lo, hi));
    };
    XmlGetChildText(u"vx:data", element, m_strText, 0, false);
    const vx::XmlElement style = XmlGetChildElement(element, u"text:arrangeTextStyle", 0);
    m_nCategory = keyword(u"category", style, kCategories, LINE, SINE);
    m_nAlignment = keyword(u"alignment", style, kAlignments, LEFT, JUSTIFY);
    m_nVAlignment = keyword(u"verticalAlignment", style, kVAlignments, TOP, BOTTOM);
    m_nOrient = number(u"orient", style, 0, -100000, 100000);
    m_bReverse = XmlGetAttrBool(u"reverse", style, false);
    m_nCharGap = number(u"charGap", style, 0, -100000, 100000);
    m_nCharWidth = number(u"charWidth", style, 100, -100000, 100000);
    const vx::XmlElement position = XmlGetChildElement(element, u"text:arrangeTextPosition", 0);
    // On a circle these defaults are degrees clockwise from the top: from 270 at the left over the
    // top to 90 at the right, the upper half.
    m_nRangeBegin = number(u"beginOfRange", position, 270, -100000, 100000);
    m_nRangeEnd = number(u"endOfRange", position, 90, -100000, 100000);
    m_nBaselineOffset = number(u"offsetFromBaseline", position, 0, -100000, 100000);
    const vx::XmlElement param = XmlGetChildElement(element, u"text:guideLineParam", 0);
    const long kLimit = 1L << 20;
    m_rcGuide = RECT{number(u"baseLeft", param, 0, -kLimit, kLimit), number(u"baseTop", param, 0, -kLimit, kLimit),
                     number(u"baseRight", param, 0, -kLimit, kLimit), number(u"baseBottom", param, 0, -kLimit, kLimit)};
    m_rcSubLine = RECT{number(u"subLeft", param, 0, -kLimit, kLimit), number(u"subTop", param, 0, -kLimit, kLimit),
                       number(u"subRight", param, 0, -kLimit, kLimit), number(u"subBottom", param, 0, -kLimit, kLimit)};
    ClampReadSettings();
    // Has to precede the loop, which stores new shapes in the same pointers.
    DeleteShapes();
    for (const Line& line : lines) {
        const vx::XmlElement e = XmlGetChildElement(element, line.name, 0);
        if (!e || !XmlGetAttrBool(u"hasLine", e, false))
            continue;
        CVxObj* shape = MakeGuideShape();
        shape->SetDocument(m_document);
        ExchangeGuideXml(file, e, FALSE, shape);
        *line.shape = shape;
    }
    // A text read without a guide takes its category's guides, so that it draws.
    if (!m_pGuide)
        CreateGuides();
    ShapeText();
    return TRUE;
}
