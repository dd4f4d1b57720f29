// The date/time page of the field's property sheet (template 18550 in
// editor/resources/datetime.vxrc): mode, format, fixed value or print time with its offset.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/datetimedraw.h"
#include "vx/ui/commctl.h"

class CDC;
class CVxFontInfo;

// An hour or minute as typed: decimal digits only, no leading "0" unless alone, empty is 0,
// at most maximum. FALSE (value unchanged) otherwise.
BOOL VxParseClockField(const CString& text, int maximum, int& value);
// The amount box's signed number limited to -999..999; FALSE when it had to be limited.
BOOL VxLimitAddPeriod(const CString& text, int& value);

class CDateTimeDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CDateTimeDlg)
public:
    CDateTimeDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnKillActive() override;
    // The sample: the settings drawn with the font into an area given in device pixels (720
    // logical units an inch, white, the text as high as the area); monochrome in black on white.
    void DrawSample(CDC* dc, const RECT& pixels, const CVxFontInfo& font, BOOL monochrome) const;

    // The settings being edited; the object fills it before the sheet opens.
    CDateTimeDraw m_settings;
    BOOL m_modified = FALSE;

private:
    void FillFormats();
    void FillDays();
    void FillUnits();
    void UpdateControlStates();
    void TakeYear();
    void ClockEdited(int id, int maximum, int& field);
    void TakeAmount();

    CSpinButtonCtrl m_amountSpin;
    BOOL m_rewriting = FALSE;
};
