// The defaults of new arranged texts (profile section "Objects\Arrange", shared with art
// text) and the record that carries single settings from the docks to selected objects.
#pragma once
#include "vx/textobj/fontpanel.h"

class CArrangePanel : public CFontPanel {
    DECLARE_DYNCREATE(CArrangePanel)
public:
    // The eleven keys, then the fonts of the shared font panel and the common style.
    void LoadDefaults() override;
    void SaveDefaults() override;
    UINT Supports(UINT mask) override { return mask & 8; }

    int m_showGuide = 0;
    int m_category = 0;
    int m_charWidth = 100;
    int m_charGap = 0;
    int m_orient = 0;
    int m_baseline = 0;
    int m_rangeBegin = 0;
    int m_rangeEnd = 100;
    int m_alignment = 1;
    // BOTTOM here, CENTER from a profile that never held the key.
    int m_vAlignment = 2;
    int m_reverse = 0;
};

// Bits of the settings a status record carries.
constexpr int VX_ARRANGE_ALIGNMENT = 1;
constexpr int VX_ARRANGE_VALIGNMENT = 2;
constexpr int VX_ARRANGE_CHARGAP = 4;
constexpr int VX_ARRANGE_BASELINE = 8;

class CArrangeTxtStatus : public CVxPanel {
    DECLARE_DYNCREATE(CArrangeTxtStatus)
public:
    int m_alignment = 0;
    int m_vAlignment = 0;
    int m_charGap = 0;
    int m_baseline = 0;
};

// The shared panel, made and loaded on first use.
CArrangePanel* GetArrangePanel();
// One setting of the panel given, or of the shared one.
int GetArrangePanelSetting(CArrangePanel* panel = nullptr);
int GetArrangePanelCharGap(CArrangePanel* panel = nullptr);
int GetArrangePanelBaseline(CArrangePanel* panel = nullptr);
int GetArrangePanelVAlignment(CArrangePanel* panel = nullptr);
