// The calendar page of the calendar's property sheet (template 18051 in
// editor/resources/datetime.vxrc): format, first month, months shown and their arrangement.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/datetimedraw.h"

class CCalendarDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CCalendarDlg)
public:
    CCalendarDlg();
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The settings being edited (kind 2); the calendar fills it before the sheet opens.
    CDateTimeDraw m_settings;

    // Enables the multi-month choices for the grid formats and keeps the arrangement valid
    // for the months shown.
    void UpdateLayoutControls();
    // The calendar settings dialog; after OK its choices come back into the settings.
    void OnHolidays();

private:
    void FillFormatCombo();
};
