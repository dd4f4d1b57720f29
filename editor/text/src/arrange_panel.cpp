// The arranged-text defaults panel and the single settings applied to selected objects.
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arrangepanel.h"

IMPLEMENT_DYNCREATE(CArrangePanel, CFontPanel)
IMPLEMENT_DYNCREATE(CArrangeTxtStatus, CVxPanel)

namespace {

constexpr char16_t kSection[] = u"Objects\\Arrange";

} // namespace

// Each value falls back to the default in its call when the profile has no entry: width 100, range
// 0 to 100, both alignments 1 and the rest 0.
void CArrangePanel::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    m_showGuide = int(p.GetProfileIntW(kSection, u"ShowGuideline", 0));
    m_category = int(p.GetProfileIntW(kSection, u"Category", 0));
    m_charWidth = int(p.GetProfileIntW(kSection, u"CharWidth", 100));
    // The key is spelled the same way in SaveDefaults. Changing it in one place only would lose
    // the stored gap.
    m_charGap = int(p.GetProfileIntW(kSection, u"CharCap", 0));
    m_orient = int(p.GetProfileIntW(kSection, u"Orient", 0));
    m_baseline = int(p.GetProfileIntW(kSection, u"Baseline", 0));
    m_rangeBegin = int(p.GetProfileIntW(kSection, u"BgnRange", 0));
    m_rangeEnd = int(p.GetProfileIntW(kSection, u"EndRange", 100));
    m_alignment = int(p.GetProfileIntW(kSection, u"Alignment", 1));
    m_vAlignment = int(p.GetProfileIntW(kSection, u"VAlignment", 1));
    m_reverse = int(p.GetProfileIntW(kSection, u"Reverse", 0));
    // The font part is taken from the font panel. It has no entries in this section, and
    // SaveDefaults writes none.
    AssignFonts(GetFontPanel());
    CVxPanel::LoadDefaults();
}

void CArrangePanel::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"ShowGuideline", m_showGuide);
    p.WriteProfileInt(kSection, u"Category", m_category);
    p.WriteProfileInt(kSection, u"CharWidth", m_charWidth);
    p.WriteProfileInt(kSection, u"CharCap", m_charGap);
    p.WriteProfileInt(kSection, u"Orient", m_orient);
    p.WriteProfileInt(kSection, u"Baseline", m_baseline);
    p.WriteProfileInt(kSection, u"BgnRange", m_rangeBegin);
    p.WriteProfileInt(kSection, u"EndRange", m_rangeEnd);
    p.WriteProfileInt(kSection, u"Alignment", m_alignment);
    p.WriteProfileInt(kSection, u"VAlignment", m_vAlignment);
    p.WriteProfileInt(kSection, u"Reverse", m_reverse);
}

// Finds the shared panel or makes it on first use, so callers need no null check. The defaults are
// loaded before the panel is added, so a panel found later already holds them.
CArrangePanel* GetArrangePanel()
{
    if (auto* panel = static_cast<CArrangePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CArrangePanel))))
        return panel;
    auto* panel = new CArrangePanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// Returns the alignment. As in the three functions below, a null panel means the shared one, which
// this call may create.
int GetArrangePanelSetting(CArrangePanel* panel)
{
    return (panel ? panel : GetArrangePanel())->m_alignment;
}

int GetArrangePanelCharGap(CArrangePanel* panel)
{
    return (panel ? panel : GetArrangePanel())->m_charGap;
}

int GetArrangePanelBaseline(CArrangePanel* panel)
{
    return (panel ? panel : GetArrangePanel())->m_baseline;
}

int GetArrangePanelVAlignment(CArrangePanel* panel)
{
    return (panel ? panel : GetArrangePanel())->m_vAlignment;
}

// This is the panel that a null argument stands for when a style is loaded or saved.
CVxPanel* CArrangeObj::GetPanel()
{
    return GetArrangePanel();
}

BOOL CArrangeObj::LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel)
{
    for (CVxObj* shape : {m_pGuide, m_pSubLine})
        if (shape)
            shape->CopyStyleFrom(this, 0xFFFFFFFF);
    // The status panel carries single settings: only those named in flags are taken, and the early
    // return keeps the font and the other arrangement values as they are.
    if (panel && panel->IsKindOf(RUNTIME_CLASS(CArrangeTxtStatus))) {
        const auto* st = static_cast<CArrangeTxtStatus*>(panel);
        if (flags & VX_ARRANGE_ALIGNMENT)
            m_nAlignment = st->m_alignment;
        if (flags & VX_ARRANGE_VALIGNMENT)
            m_nVAlignment = st->m_vAlignment;
        if (flags & VX_ARRANGE_CHARGAP)
            m_nCharGap = st->m_charGap;
        if (flags & VX_ARRANGE_BASELINE)
            m_nBaselineOffset = st->m_baseline;
        return TRUE;
    }
    CFontObj::LoadStyleFromPanel(mask, flags, panel);
    if ((mask & 0x100) && (flags & (1 | 4)))
        ShapeText();
    CVxPanel* used = panel ? panel : GetPanel();
    // The sign test looks at the top bit of the mask: UINT(-1) loads the whole arrangement, while
    // 0x100 alone leaves it untouched. The class check guards the cast, since a caller may pass
    // another kind of panel.
    if (int(mask) < 0 && used && used->IsKindOf(RUNTIME_CLASS(CArrangePanel))) {
        const auto* p = static_cast<CArrangePanel*>(used);
        m_nCategory = p->m_category;
        m_nCharWidth = p->m_charWidth;
        m_nCharGap = p->m_charGap;
        m_nOrient = p->m_orient;
        m_nBaselineOffset = p->m_baseline;
        m_nRangeBegin = p->m_rangeBegin;
        m_nRangeEnd = p->m_rangeEnd;
        m_nAlignment = p->m_alignment;
        m_nVAlignment = p->m_vAlignment;
        m_bReverse = p->m_reverse;
    }
    return TRUE;
}

// The font part is saved by the base class first, and its result is returned only when the
// arrangement is not saved. Here bit 0x800 selects the arrangement, not the top bit used for
// loading. The guide checkbox is not written here; it goes through ExchangePageText.
BOOL CArrangeObj::SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel)
{
    const BOOL result = CFontObj::SaveStyleToPanel(mask, flags, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if ((mask & 0x800) && used && used->IsKindOf(RUNTIME_CLASS(CArrangePanel))) {
        auto* p = static_cast<CArrangePanel*>(used);
        p->m_category = m_nCategory;
        p->m_charWidth = m_nCharWidth;
        p->m_charGap = m_nCharGap;
        p->m_orient = m_nOrient;
        p->m_baseline = m_nBaselineOffset;
        p->m_rangeBegin = m_nRangeBegin;
        p->m_rangeEnd = m_nRangeEnd;
        p->m_alignment = m_nAlignment;
        p->m_vAlignment = m_nVAlignment;
        p->m_reverse = m_bReverse;
        return TRUE;
    }
    return result;
}
