// Art text of older labels: its archive record and its conversion into arranged text.
#include "vx/textobj/arttext.h"

#include <algorithm>
#include <string>

#include "vx/base/codepage.h"
#include "vx/document/vxobj.h"

#include "vx/textobj/arrange.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

// Holds the state of an art text object, moves it to and from an archive, and on request replaces
// it with an arranged text object. Text from loading and from editing both passes through
// AssignText, which limits it and sets m_layoutDirty so that the next Draw lays the characters out
// again; SetText may then also resize the frame. A separate reader walks old group records and
// lists the items it can read.
IMPLEMENT_SERIAL(CArtObj, CFontObj, 0)

void CArtObj::DefaultGuideParams(int style, int out[6])
{
    // One row per guide style, in percent. GuidePoint takes the values of styles 2 and 3 as width
    // and height pairs, and those of the others as heights above the frame's bottom: 65 in a frame
    // 200 high lies 130 up, 70 below the top. -1 fills slots the style has no handle for.
    static const int kParams[6][6] = {
        {65, 95, 5, 35, -1, -1}, {95, 65, 95, 5, 35, 5},   {95, 95, 40, 40, -1, -1},
        {95, 95, 40, 40, -1, -1}, {50, 95, 50, 5, 50, 5}, {70, 95, 70, 30, 55, 30},
    };
    const int s = style >= 0 && style <= 5 ? style : 0;
    std::copy(kParams[s], kParams[s] + 6, out);
}

CArtObj::CArtObj()
{
    m_lock = 0;
    DefaultGuideParams(m_guideStyle, m_guideParams);
}

// The laid-out characters are not copied: Draw builds them for the copy, whose m_cells start
// empty.
CVxObj* CArtObj::Clone()
{
    auto* copy = new CArtObj;
    static_cast<CFontObj&>(*copy) = *this;
    copy->m_guideStyle = m_guideStyle;
    copy->m_orient = m_orient;
    copy->m_space = m_space;
    copy->m_distance = m_distance;
    copy->m_sqFont = m_sqFont;
    copy->m_fitFont = m_fitFont;
    copy->m_guideEnable = m_guideEnable;
    copy->m_text = m_text;
    std::copy(m_guideParams, m_guideParams + 6, copy->m_guideParams);
    copy->m_resizeOnTextChange = m_resizeOnTextChange;
    return copy;
}

void CArtObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The order of the fields is the format, so the loading half below must change with it.
        // m_resizeOnTextChange is not stored.
        const std::string ansi = vx::ToAnsi(std::u16string_view(m_text.GetString(), size_t(m_text.GetLength())));
        ar << std::int32_t(1) << CStringA(ansi.c_str()) << BYTE(m_guideStyle) << std::int32_t(m_orient) << std::int32_t(m_guideEnable) << std::int32_t(m_sqFont)
           << std::int32_t(m_fitFont) << std::int32_t(m_space) << std::int32_t(m_distance);
        for (int v : m_guideParams)
            ar << std::int32_t(v);
        return;
    }
    std::int32_t version = 0;
    ar >> version;
    CString text;
    ar >> text;
    BYTE style = 0;
    std::int32_t orient = 0, enable = 0, sq = 0, fit = 0, space = 0, distance = 0;
    ar >> style >> orient >> enable >> sq >> fit >> space >> distance;
    for (int& v : m_guideParams) {
        std::int32_t p = 0;
        ar >> p;
        // -1 must survive as the mark of an unused slot.
        v = std::clamp<int>(p, -1, 100);
    }
    m_guideStyle = style <= 5 ? style : 0;
    m_orient = orient;
    m_guideEnable = enable;
    m_sqFont = sq;
    m_fitFont = fit;
    m_space = space;
    m_distance = distance;
    // Version 0 rings are turned a quarter and their orientation stepped back to match, which
    // leaves the characters' own rotation as it was. Orientation 2 at angle 0 gives -1800 + 900 =
    // -900 in LayoutGuide; orientation 1 at angle 90 gives -900 - 900 + 900, the same.
    if (version == 0 && m_guideStyle == 2) {
        m_angle += 90;
        switch (m_orient) {
        case 1: m_orient = 4; break;
        case 2: m_orient = 1; break;
        case 3: m_orient = 2; break;
        case 4: m_orient = 3; break;
        default: break;
        }
    }
    // The stored frame stays: a loaded text is not given the default size.
    AssignText(text);
}

void CArtObj::GetTypeName(CString& text)
{
    CString s = vx::LoadStringOrEmpty(IDS_VX_ARRANGE_TYPE);
    // The part after the line break is the name; a string without one is used whole.
    const int nl = s.Find(u'\n');
    text = nl >= 0 ? s.Mid(nl + 1) : s;
}

UINT CArtObj::HasStyle(UINT mask)
{
    return mask & 0x312D;
}

BOOL CArtObj::EditProperties()
{
    return FALSE;
}

INT_PTR CArtObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::TextEditable: return (m_lock & VX_LOCK_TEXT) == 0;
    case VxQuery::FieldTypes: return VX_FIELDS_TEXT;
    case VxQuery::StyleKind: return 197;
    case VxQuery::ConvertLegacy: {
        // The argument carries the address of a pointer that receives the new object; with a null
        // address nothing is converted.
        auto** slot = reinterpret_cast<CVxObj**>(arg);
        if (!slot)
            return 1;
        auto* arranged = new CArrangeObj(this);
        arranged->CreateGuidesAndFit();
        if (arranged->m_pSubLine)
            arranged->m_pSubLine->CopyStyleFrom(this, 0xFFFFFFFF);
        else
            arranged->FitAroundGuide();
        *slot = arranged;
        // Comes last, because the steps above still read this object.
        Delete();
        return 1;
    }
    default: return CFontObj::QueryState(code, arg, out);
    }
}

void CArtObj::GetText(CString& text, int)
{
    text = m_text;
}

void CArtObj::AssignText(LPCTSTR text)
{
    CString s(text ? text : u"");
    // The character cells hold 100 characters: a longer text (a damaged file) is cut.
    if (s.GetLength() > kMaxChars)
        s = s.Left(kMaxChars);
    m_text = s;
    m_layoutDirty = 3;
}

BOOL CArtObj::SetText(LPCTSTR text, int)
{
    // Must be read before AssignText replaces the text, while the default size below needs the new
    // text.
    const bool wasEmpty = m_text.IsEmpty();
    AssignText(text);
    const bool locked = m_lock != 0;
    if ((wasEmpty && !locked) || (m_resizeOnTextChange == 1 && locked)) {
        // A first text (or the first after locking) gives the frame its default size, the
        // top-left corner kept.
        const CSize size = GetDefaultSize();
        if (size.cx > 0 && size.cy > 0) {
            CRect r(m_rect);
            r.NormalizeRect();
            CFontObj::SetRect(RECT{r.left, r.top, r.left + int(size.cx), r.top + int(size.cy)});
        }
        // Cleared even when an empty text gave no size, so later edits of a locked object keep the
        // frame.
        m_resizeOnTextChange = 0;
    }
    return TRUE;
}

namespace {

constexpr size_t kArtGroupSkip = 26;
constexpr size_t kArtGroupHeader = 44;
constexpr size_t kArtGroupCount = 10;
int g_artItemsAsked = 0;

} // namespace

int CArtObj::ReadLegacy(const BYTE*, size_t, int, int)
{
    ++g_artItemsAsked;
    return 0;
}

int LegacyArtItemsAsked()
{
    return g_artItemsAsked;
}

void ReadLegacyArtGroup(const BYTE* record, size_t size, int version, CVxDoc* doc, CVxObjList& list)
{
    // At least 70 bytes are required, which covers the count at bytes 36 and 37.
    if (!record || size < kArtGroupSkip + kArtGroupHeader)
        return;
    const BYTE* header = record + kArtGroupSkip;
    // Low byte first: 2 then 1 gives 258.
    const int count = header[kArtGroupCount] | (header[kArtGroupCount + 1] << 8);
    for (int i = 0; i < count; ++i) {
        auto* art = new CArtObj;
        if (art->ReadLegacy(record, size, version, i) <= 0) {
            // The items follow one another: none after a failed one can be found, and a
            // lying count must not make thousands of objects for nothing.
            art->Delete();
            break;
        }
        list.AddTail(art);
        if (doc)
            art->SetDocument(doc);
    }
}
