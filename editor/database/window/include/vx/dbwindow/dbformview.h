// The record form: the current record of the database document as one row per field, a label
// and the one input control that suits the field's type (an edit, a check box or a list of the
// column's values). The rows are built at run time from the samples of dialog template 11104;
// a value goes back to the database as soon as its control loses the focus or changes.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/dlg.h"
#include "vx/ui/view.h"

#include <memory>
#include <vector>

class CDBDoc;
class CButton;
class CComboBox;
class CEdit;
class CStatic;

constexpr UINT IDD_DB_FORM = 11104;
constexpr UINT IDC_FORM_LABEL1 = 11220;
constexpr UINT IDC_FORM_EDIT = 11221;
constexpr UINT IDC_FORM_LABEL2 = 11222;
constexpr UINT IDC_FORM_CHECK = 11223;
constexpr UINT IDC_FORM_COMBO = 11224;
constexpr UINT IDC_FORM_FIRST_ROW = 12201;
constexpr UINT IDR_DB_CONTEXT_MENU = 11081;
// The label view's command that closes an in-place active object.
constexpr UINT ID_CLOSE_IN_PLACE_ITEM = 700;

// Messages the field controls send to the form.
constexpr UINT VXM_FORM_FOCUS_BY_KEY = 0x0C13; // wParam field, lParam letter
constexpr UINT VXM_FORM_NAVIGATE = 0x0C35;     // wParam 1 focus gained, 0 move on, 2 move back; lParam field
constexpr UINT VXM_FORM_COMMIT_EDIT = 0x0C36;  // wParam field
constexpr UINT VXM_FORM_COMMIT_CHECK = 0x0C37; // wParam field
constexpr UINT VXM_FORM_COMMIT_COMBO = 0x0C38; // wParam field

namespace vx::dbwindow {
// The database menu of the pane's views (2004, the radio mark on checkedView) as the label
// window's menu while one of them is active; the label menu again when activate is FALSE.
void SwapDatabaseMenu(CView* view, BOOL activate, CView* deactivated, UINT checkedView);
// Switching between the pane's views: the activated one takes the other's place as the label
// window's active view; FALSE when the pane was not active there (the view is not either).
BOOL FollowPaneSwitch(CView* view, BOOL activate, CView* deactivated);
// The label windows' shared menu in the view's label window, shown.
void RestoreLabelMenu(CView* view);
} // namespace vx::dbwindow

class CDBFormView : public CScrollView {
    DECLARE_DYNCREATE(CDBFormView)
public:
    CDBFormView();
    ~CDBFormView() override;

    // Attaches the view to the document and makes its window (a child of parent).
    BOOL CreateForDocument(CDBDoc* doc, CWnd* parent, const RECT& rect);
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Activated, the form brings the document's database menu (its own radio mark on the form
    // command) and becomes its frame's active view; deactivated, the label menu comes back.
    // Switching to or from the grid view changes no menu.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Copy (57634) and its update: the focused edit's selection; next and previous pane
    // (57680, 57681, always enabled) through the label window's splitter; 11952 as the grid.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnEditCopy();

    // The grid whose columns the form follows; the form keeps its redraw off until rebuilt.
    void SetGridView(CView* grid);
    void RebuildForm(BOOL labelList);
    BOOL RefreshFieldValues();
    void CommitModifiedEdits();
    void SetEditsRightToLeft(BOOL on);
    void DestroyFieldControls();
    void FocusFirstField();
    void FocusLastField();
    // Scrolls the form so that the row's edit is wholly in view: its top at the client top when
    // it lies above, its bottom at the client bottom when it lies below.
    void ScrollEditIntoView(int row);
    // The database menu's first popup without cut and paste, the form command marked, tracked
    // at the point (screen) with the main frame as owner.
    void ShowContextMenu(POINT screen);

    // Keyboard navigation: kind 1 records the focused field; 0 moves on to the next row (after
    // the last row, to the next record), backward to the previous one.
    void OnNavigateField(int kind, int field, BOOL backward = FALSE);
    void OnFocusFieldByKey(int currentField, int letter);
    void OnCommitEdit(int field);
    void OnCommitCheck(int field);
    void OnCommitCombo(int field);

    // The row's label text: name + "(&" + key + "):", the name shortened with "..." to fit
    // width pixels as textWidth measures, padded with blanks to 64 characters.
    template <class Measure>
    static CString BuildFieldLabel(const CString& name, char16_t key, int width, BOOL rtl, Measure textWidth);

    // What the form shows.
    int GetRowCount() const { return int(m_rows.size()); }
    int GetCurrentField() const { return m_nCurrentField; }
    int GetFieldOfRow(int row) const;
    CStatic* GetLabel(int row) const;
    CEdit* GetEdit(int row) const;
    CButton* GetCheck(int row) const;
    CComboBox* GetCombo(int row) const;
    // The row that has the (logical) focus, -1 for none.
    int GetFocusRow() const { return m_nFocusRow; }
    BOOL IsEditModified(int row) const;

protected:
    CDBDoc* GetDBDocument() const;
    BOOL CaptureSamples();
    void BuildFieldControls(BOOL labelList);
    int RowOfField(int field) const;
    // The field columns the grid shows (binary fields have none), and the recordset field of a
    // row's field index; the recordset's own without a filled grid.
    long FieldColumnCount(BOOL labelList) const;
    int RecordsetField(int field) const;
    int RowOfControl(HWND hwnd) const;
    void FocusRow(int row, BOOL allowCombo);
    // The edit with the focus (the form's focused row when the window system names none), or
    // null; its selected text in selection.
    CEdit* FocusedEdit(CString* selection) const;
    CString LabelText(const CString& name, int row, int width) const;
    // The rows are children of the view, so a scroll moves them by what the position moved.
    void ScrollFormTo(POINT pt);
    void MoveRowsBy(int dx, int dy);

    struct Row {
        int field = -1;
        std::unique_ptr<CStatic> label;
        std::unique_ptr<CEdit> edit;
        std::unique_ptr<CButton> check;
        std::unique_ptr<CComboBox> combo;
        CString shownText;
        BOOL modified = FALSE;
        BOOL editEnabled = FALSE;
    };
    std::vector<Row> m_rows;

    struct Sample {
        DWORD style = 0;
        DWORD exStyle = 0;
        RECT rect{0, 0, 0, 0};
    };
    Sample m_labelSample, m_editSample, m_checkSample, m_comboSample;
    int m_nPitch = 0;
    BOOL m_bFirstUpdate = TRUE;
    BOOL m_bControlsBuilt = FALSE;
    BOOL m_bActive = FALSE;
    BOOL m_bLabelList = FALSE;
    int m_nCurrentField = 0;
    int m_nFocusRow = -1;
    CView* m_pGridView = nullptr;
    std::unique_ptr<CDialog> m_samples;
    // Set while the form itself writes a control, so the change is not taken as the user's.
    BOOL m_bFilling = FALSE;
};

template <class Measure>
CString CDBFormView::BuildFieldLabel(const CString& name, char16_t key, int width, BOOL rtl, Measure textWidth)
{
    CString keyText = rtl ? CString(u"\u200F") : CString();
    keyText += CString(std::u16string(1, key));
    CString text = name + u"(&" + keyText + u"):";
    if (textWidth(text) > width) {
        CString part = name;
        while (!part.IsEmpty() && textWidth(part + u"...(" + keyText + u"):") > width)
            part = part.Left(part.GetLength() - 1);
        text = part + u"...(&" + keyText + u"):";
    }
    while (text.GetLength() < 64)
        text += u" ";
    return text;
}
