/*
 * Keeps the default text settings in the profile, general ones and a set for each of five modes,
 * together with the characters that may not start or end a line. GetTextPanel makes the panel on
 * first use and loads it, which also fills both character sets. The sets are shared by the whole
 * program and do not belong to a panel. The two lookup functions do not load them, so a lookup
 * made before anything has filled a set finds nothing prohibited.
 */
#include "vx/textobj/textpanel.h"

#include "vx/base/profile.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/frameservices.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CTextStatus, CObject)
IMPLEMENT_DYNCREATE(CTextPanel, CFontPanel)

namespace {

constexpr const char16_t* kSection = u"Objects\\Text";
constexpr const char16_t* kModeSections[5] = {
    u"Objects\\Text\\DefOption0", u"Objects\\Text\\DefOption1", u"Objects\\Text\\DefOption2",
    u"Objects\\Text\\DefOption3", u"Objects\\Text\\DefOption4",
};
// The keys of a mode's five defaults, in the order of m_modeDefaults.
constexpr const char16_t* kModeKeys[5] = {u"Text Shrink", u"AutoLF", u"Font Aspect", u"Avoid Image", u"Clip Frame"};

// Returns the shared set itself, so changes made through the reference last.
std::vector<WCHAR>& ProhibitionSet(BOOL lineStart)
{
    static std::vector<WCHAR> start, end;
    return lineStart ? start : end;
}

// An empty set counts as not loaded. A set that already has characters is kept, so loading the
// defaults again does not overwrite a change made through SetLineBreakProhibition.
void FillProhibitionSet(BOOL lineStart)
{
    std::vector<WCHAR>& set = ProhibitionSet(lineStart);
    if (!set.empty())
        return;
    const CString fallback = vx::LoadStringOrEmpty(lineStart ? 14612 : 14613);
    // The resource string serves only when the profile has no entry of its own.
    const std::u16string text = vx::CurrentProfile().GetProfileStringW(
        kSection, lineStart ? u"Top Prohibition" : u"End Prohibition", fallback);
    set.assign(text.begin(), text.end());
}

} // namespace

CTextPanel::CTextPanel() = default;
CTextPanel::~CTextPanel() = default;

// The base class must load first: pen width, the pen and brush colours and the hatch fall back on
// the values it leaves behind.
void CTextPanel::LoadDefaults()
{
    CFontPanel::LoadDefaults();
    const auto& p = vx::CurrentProfile();
    // Texts have no frame line and no fill unless asked.
    m_logPen.lopnStyle = p.GetProfileIntW(kSection, u"PenStyle", 5);
    const int width = int(p.GetProfileIntW(kSection, u"PenWidth", int(m_logPen.lopnWidth.x)));
    m_logPen.lopnWidth = POINT{width, width};
    m_logPen.lopnColor = GetProfileColor(kSection, u"PenColor", m_logPen.lopnColor);
    m_logBrush.lbStyle = p.GetProfileIntW(kSection, u"BrushStyle", 1);
    m_logBrush.lbColor = GetProfileColor(kSection, u"BrushColor", m_logBrush.lbColor);
    m_logBrush.lbHatch = p.GetProfileIntW(kSection, u"BrushHatch", UINT(m_logBrush.lbHatch));
    m_backColor = GetProfileColor(kSection, u"BkColor", 0xFFFFFF);
    m_ropMode = int(p.GetProfileIntW(kSection, u"ROPMode", 13));

    m_horizontalAlignment = int(p.GetProfileIntW(kSection, u"Horizontal Alignment", 0));
    m_verticalAlignment = int(p.GetProfileIntW(kSection, u"Vertical Alignment", 1));
    m_inLineAlignment = int(p.GetProfileIntW(kSection, u"InLine Alignment", 0));
    m_vertical = 0; // written, never read back
    m_avoidImage = int(p.GetProfileIntW(kSection, u"Avoid Images", 0));
    m_aspectNormal = int(p.GetProfileIntW(kSection, u"Aspect Normal", 0));
    m_clipFrame = int(p.GetProfileIntW(kSection, u"Adjust Frame", 0));
    // The placement divides by 100 / lineSpace: a pitch beyond 100 percent would make it zero.
    m_lineSpace = std::clamp(int(p.GetProfileIntW(kSection, u"Line Pitch", 0)), -100, 100);
    m_charSpace = int(p.GetProfileIntW(kSection, u"Char Pitch", 0));
    // Mode, shrink and automatic line feed have no general key; they start from fixed values here.
    m_control = VX_FREE;
    m_shrink = 0;
    m_autoLF = 0;

    auto read = [&](int mode, int key, int fallback) {
        return int(p.GetProfileIntW(kModeSections[mode], kModeKeys[key], fallback));
    };
    // Only the cells with a key are read; the others are fixed by the mode.
    const int modes[5][5] = {
        {read(0, 0, 1), read(0, 1, 0), read(0, 2, 1), 0, read(0, 4, 0)},
        {0, 1, 1, read(1, 3, 1), 0},
        {1, 0, 1, 0, 0},
        {0, 0, read(3, 2, 0), 0, 0},
        {1, 1, 1, 0, 0},
    };
    std::copy(&modes[0][0], &modes[0][0] + 25, &m_modeDefaults[0][0]);
    FillProhibitionSet(TRUE);
    FillProhibitionSet(FALSE);
}

void CTextPanel::SaveDefaults()
{
    CFontPanel::SaveDefaults();
    const auto& p = vx::CurrentProfile();
    WriteCommonStyle(kSection);

    p.WriteProfileInt(kSection, u"Horizontal Alignment", m_horizontalAlignment);
    p.WriteProfileInt(kSection, u"Vertical Alignment", m_verticalAlignment);
    p.WriteProfileInt(kSection, u"InLine Alignment", m_inLineAlignment);
    p.WriteProfileInt(kSection, u"Orientation", m_vertical);
    p.WriteProfileInt(kSection, u"Avoid Images", m_avoidImage);
    p.WriteProfileInt(kSection, u"Aspect Normal", m_aspectNormal);
    p.WriteProfileInt(kSection, u"Adjust Frame", m_clipFrame);
    p.WriteProfileInt(kSection, u"Line Pitch", m_lineSpace);
    p.WriteProfileInt(kSection, u"Char Pitch", m_charSpace);
    // All 25 cells are written, also those that LoadDefaults fixes by the mode and does not read.
    for (int mode = 0; mode < 5; ++mode)
        for (int key = 0; key < 5; ++key)
            p.WriteProfileInt(kModeSections[mode], kModeKeys[key], m_modeDefaults[mode][key]);
    CString start, end;
    // The getter fills an empty set first, so saving does not depend on an earlier load of the
    // sets.
    GetLineBreakProhibition(TRUE, start);
    GetLineBreakProhibition(FALSE, end);
    p.WriteProfileStringW(kSection, u"Top Prohibition", start);
    p.WriteProfileStringW(kSection, u"End Prohibition", end);
}

CVxPanel* CTextPanel::CopyFrom(CVxPanel* src) { return CFontPanel::CopyFrom(src); }

// A mode outside the range is treated as VX_FREE, which keeps the index within the table.
VxTextFlags CTextPanel::GetModeSettings(int mode) const
{
    if (mode < VX_FIXEDFRAME || mode > VX_LONGTEXTFIXED)
        mode = VX_FREE;
    const int* d = m_modeDefaults[mode];
    VxTextFlags f;
    f.shrink = d[0];
    f.autoLF = d[1];
    f.aspectNormal = d[2];
    f.avoidImage = d[3];
    // A fixed frame that may not shrink its text clips it; the stored clip word plays no part.
    f.clipFrame = mode == VX_FIXEDFRAME && d[0] == 0 ? 1 : 0;
    return f;
}

// The defaults are loaded before the panel is registered, so later callers find it ready.
CTextPanel* GetTextPanel()
{
    if (auto* panel = static_cast<CTextPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CTextPanel))))
        return panel;
    auto* panel = new CTextPanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

BOOL IsLineStartProhibited(WCHAR ch)
{
    const std::vector<WCHAR>& set = ProhibitionSet(TRUE);
    return std::find(set.begin(), set.end(), ch) != set.end();
}

BOOL IsLineEndProhibited(WCHAR ch)
{
    const std::vector<WCHAR>& set = ProhibitionSet(FALSE);
    return std::find(set.begin(), set.end(), ch) != set.end();
}

// The text passes through a zero-terminated string, so a zero character in the set would end it
// early.
void GetLineBreakProhibition(BOOL lineStart, CString& out)
{
    FillProhibitionSet(lineStart);
    const std::vector<WCHAR>& set = ProhibitionSet(lineStart);
    out = CString(std::u16string(set.begin(), set.end()).c_str());
}

// Replaces the whole set in memory; the profile changes only when SaveDefaults runs.
void SetLineBreakProhibition(BOOL lineStart, const CString& text)
{
    std::vector<WCHAR>& set = ProhibitionSet(lineStart);
    set.clear();
    for (int i = 0; i < text.GetLength(); ++i)
        set.push_back(text[i]);
}

// A break is possible at a space, a hyphen or an East Asian character: 0x3042 qualifies, the
// letter 0x41 does not. Apart from 0x20 and 0x2D the ranges equal those of IsFarEast in
// vxstring.cpp, so a change to one concerns the other.
BOOL IsBreakableChar(WCHAR ch)
{
    return ch == 0x20 || ch == 0x2D || (ch >= 0x2E80 && ch <= 0xA71F) || (ch >= 0xA840 && ch <= 0xD7FF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFFEF);
}
