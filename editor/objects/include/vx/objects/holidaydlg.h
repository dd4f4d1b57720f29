// The calendar settings dialog (template 18050 in editor/resources/datetime.vxrc): weekly days
// off and their colour, the first day of the week, the days off of every month (the holiday
// file) and their colour, and the circle switch. The platform has no check-list box: a day or
// weekday is checked when it is selected in its multiple-selection list.
#pragma once
#include "vx/document/proppages.h"
#include "vx/document/vxdlg.h"
#include "vx/objects/holiday.h"

class CHoliColorDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CHoliColorDlg)
public:
    explicit CHoliColorDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Takes the lists, rewrites the holiday file (a failed save is reported and the dialog
    // stays open), then the colours, first day and circle switch.
    void OnOK() override;

    BOOL m_readOnly = FALSE;
    int m_year = 0;
    int m_month = 1;
    COLORREF m_weekColor = 0;
    COLORREF m_holidayColor = 0;
    int m_circle = 0;
    int m_firstDay = -1;
    int m_weekdays[7]{};
    vx::CHolidayTable m_table;
    std::string m_path;

private:
    void FillDays();
    void StoreDays();

    CColorSelectButton m_weekButton;
    CColorSelectButton m_holidayButton;
    int m_shownMonth = 0;
};
