// The grid view's search dialog, which stays open while the user steps from match to match and
// hands each search to the view, and the sort dialog's three keys with their directions.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"

#include <vector>

class CDBView;

constexpr UINT IDD_DB_SEARCH = 11102;
constexpr UINT IDD_DB_SORT = 11103;
constexpr UINT IDS_DB_SORT_NONE = 309;

namespace vx::dbwindow {
// A text holding '"', '|', '[', ']', '\'' or U+FF3B cannot be searched for.
bool IsRefusedSearchText(const CString& text);
// Whether the text (mapped to half-width first) reads as a number or a date of the user's
// locale: it holds only the locale's digits, decimal, grouping, monetary, date and time signs
// and its minus sign, or it converts as a decimal, double, long, unsigned long, currency or
// date without being part of the currency symbol or the AM and PM designators.
bool IsNumericSearchText(const CString& text);
// Whether one of the data types is a number, currency or date (2 to 7, 14, 16 to 21, 131,
// 133 to 135).
bool HasNumericField(const std::vector<long>& types);
} // namespace vx::dbwindow

class CDBSearchDlg : public CDialog {
public:
    explicit CDBSearchDlg(CDBView* view);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

    // First row, first column, last row, last column of the searched range.
    long m_range[4] = {0, 0, 0, 0};
    int m_bWhole = 0;
    int m_bMatchCase = 0;
    int m_bSelectedOnly = 0;
    CString m_strText;
    int m_bMarkFound = 0;
    int m_nRestart = 1;
    // The rows a search painted in the highlight colours (a row selection it replaced).
    std::vector<long> m_highlightRows;

private:
    // The range, clamped to the record rows and field columns, and the painted rows in the
    // normal colours again; the selection in the colours of an active or inactive grid.
    void RestoreColors();
    void TextRule();
    void Run(BOOL restart, BOOL collectAll);
    void TakeControls();
    void HandBack();
    CDBView* m_pView = nullptr;
};

class CDBSortDlg : public CDialog {
public:
    explicit CDBSortDlg(CDBView* view);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableRule();
    CDBView* m_pView = nullptr;
    CStringArray m_names[3];
};
