// The filter dialog and the text it builds: up to three rows of field, value and condition,
// each turned into a condition of the engine's filter syntax and joined by " AND ". The data
// layer reads the text itself; names go through its bracketing helper, and values that could
// break out of a literal are refused before anything is built.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"

class CDBView;
class CDBDoc;

constexpr UINT IDD_DB_FILTER = 11111;
constexpr UINT IDS_DB_FILTER_TEXT_CONDITIONS = 11769;
constexpr UINT IDS_DB_FILTER_NUMBER_CONDITIONS = 11770;
constexpr UINT IDS_DB_FILTER_YESNO_CONDITIONS = 11771;

namespace vx::dbwindow {

// Value kinds of a filter row.
enum FilterValueKind { kFilterNumber = 0, kFilterCurrency = 1, kFilterDate = 2, kFilterText = 3, kFilterYesNo = 4 };
int FilterKindOfType(long adoType);

// A value holding '"', '|', '[', ']', '\'', '_' or U+FF3B cannot be filtered for.
bool IsRefusedFilterValue(const CString& value);

// The condition of one row after its field name; FALSE when the value does not fit its kind
// (message 11723 shown when messages is set). An empty value gives an empty text.
BOOL BuildFilterCondition(const CString& value, int kind, int condition, BOOL messages, CString& out);

struct FilterRow {
    CString fieldName; // empty: the row has no field
    int kind = kFilterText;
    int condition = 0;
    CString value;
};
// The rows joined by " AND ", each as the bracketed name and its condition. FALSE after the
// first failing row (only its message is shown) or a refused value (11723).
BOOL BuildFilterText(const FilterRow (&rows)[3], CString& out);

} // namespace vx::dbwindow

class CDBAutoFilterDlg : public CDialog {
public:
    explicit CDBAutoFilterDlg(CDBView* view, CDBDoc* doc);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    const CString& GetFilterText() const { return m_strFilter; }

    int m_field[3] = {-1, -1, -1};
    int m_kind[3] = {vx::dbwindow::kFilterText, vx::dbwindow::kFilterText, vx::dbwindow::kFilterText};
    CString m_value[3];

private:
    void FillRow(int row);
    void UpdateOK();
    CDBView* m_pView = nullptr;
    CDBDoc* m_pDoc = nullptr;
    CString m_strFilter;
};
