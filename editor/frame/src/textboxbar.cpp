/*
 * Keeps an edit and an ID list in step with the label's current text object. Reports from the
 * label view lead to a lookup of that object and a fresh display of it, while typing and list
 * choices travel the other way, through an undo record into the object. The lookup also stores the
 * active document in m_pDoc, which writing, stepping and the button states rely on, so it has to
 * run before them. A flag set while the bar fills its own edit keeps the two directions from
 * feeding each other.
 */
#include "vx/frame/textboxbar.h"

#include "vx/base/profile.h"
#include "vx/document/fontobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/app.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>
#include <vector>

namespace {

// String id and value of each built-in ID, in list order.
constexpr struct {
    UINT string;
    int value;
} kBuiltIn[27] = {
    {309, 0},   {1400, 1},  {1401, 10}, {1402, 11}, {1403, 12}, {1404, 13}, {1405, 14},
    {1406, 37}, {1407, 2},  {1408, 3},  {1409, 4},  {1410, 30}, {1411, 41}, {1412, 42},
    {1413, 43}, {1414, 40}, {1415, 44}, {1416, 45}, {1417, 46}, {1418, 36}, {1419, 35},
    {1425, 38}, {1420, 34}, {1421, 31}, {1422, 32}, {1423, 33}, {1424, 32767},
};

} // namespace

// Each row carries its ID value as item data, because the row number says nothing reliable: a
// string that does not load or an unset user name leaves its row out.
void CAutoText::FillIdList(CComboBox* list)
{
    if (!list)
        return;
    list->ResetContent();
    for (const auto& id : kBuiltIn) {
        CString text;
        if (!vx::LoadString(text, id.string))
            continue;
        const int at = list->AddString(text.GetString());
        if (at >= 0)
            list->SetItemData(at, DWORD_PTR(id.value));
    }
    // User names get the values 100 to 109. UserID3 is stored as 102 even when UserID1 and UserID2
    // are empty and skipped, so a value stays tied to its profile entry.
    for (int n = 1; n <= 10; ++n) {
        CString entry;
        entry.Format(u"UserID%d", n);
        const std::u16string name = vx::CurrentProfile().GetProfileStringW(u"Settings\\AutoFormat", entry.GetString());
        if (name.empty())
            continue;
        const int at = list->AddString(name.c_str());
        if (at >= 0)
            list->SetItemData(at, DWORD_PTR(99 + n));
    }
}

// Row 0 is the fallback, both for a null textId and for a value that no row carries. The loop does
// not stop at a match, so the last of several equal values would win.
void CAutoText::SelectId(CComboBox* list, const int* textId)
{
    if (!list)
        return;
    int chosen = 0;
    if (textId) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemData(i) == DWORD_PTR(*textId))
                chosen = i;
    }
    list->SetCurSel(chosen);
}

// ---- the bar --------------------------------------------------------------------------------

namespace {

constexpr UINT kIdsCaption = 14601;
constexpr UINT kIdsChangeText = 405;
constexpr BYTE kUndoChange = 3;
constexpr UINT kIdSelectTool = 821;
constexpr UINT kReadingDirection = 0x492;
// Reading-order commands of the edit (EN_ALIGN_LTR_EC, EN_ALIGN_RTL_EC).
constexpr UINT kAlignLtr = 0x0700;
constexpr UINT kAlignRtl = 0x0701;
constexpr DWORD kExRight = 0x00001000; // WS_EX_RIGHT

bool TextBearing(CVxObj* obj) { return obj && obj->QueryState(VxQuery::TextEditable) != 0; }

// The edit reports a change the user made, not one the bar wrote.
bool EditModified(CEdit* edit)
{
    // The edit may sit on a multi-line or a one-line Qt widget, and each keeps its modified flag
    // in a different place.
    QWidget* w = edit ? edit->GetWidget() : nullptr;
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->document()->isModified();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isModified();
    // A missing edit counts as unmodified, which lets OnTextChanged leave before it uses the
    // pointer.
    return false;
}

// Runs after each transfer in either direction, so that the flag afterwards stands only for typing
// not yet stored in the object.
void ClearModified(CEdit* edit)
{
    QWidget* w = edit ? edit->GetWidget() : nullptr;
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->document()->setModified(false);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setModified(false);
}

// The page's objects in list order, the cells of tables in place of the tables.
std::vector<CVxObj*> PageTexts(CVxDoc* doc)
{
    std::vector<CVxObj*> out;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return out;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CVxObj*>(page->m_objects.GetNext(pos));
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            // No range is given here, whereas FindCurrentTextObj passes the table's cell selection
            // to get just the chosen cells.
            table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                if (auto* cell = static_cast<CVxObj*>(cells.GetNext(c)); TextBearing(cell))
                    out.push_back(cell);
        } else if (TextBearing(obj)) {
            out.push_back(obj);
        }
    }
    return out;
}

} // namespace

BOOL CAutoText::Create(CWnd* pParentWnd)
{
    if (!CDialogBar::Create(pParentWnd, kTemplate, CBRS_BOTTOM, kBarId))
        return FALSE;
    CString caption;
    if (vx::LoadString(caption, kIdsCaption))
        SetWindowText(caption.GetString());
    // The rows must exist before ShowObject runs, since it selects row 0 for the empty state and
    // disables both controls.
    FillIdList(GetIdList());
    ShowObject(nullptr);
    return TRUE;
}

// The cast yields null when the control is absent or of another class, so callers test the result.
CEdit* CAutoText::GetEdit() const { return dynamic_cast<CEdit*>(GetDlgItem(int(kEdit))); }

CComboBox* CAutoText::GetIdList() const { return dynamic_cast<CComboBox*>(GetDlgItem(int(kIdList))); }

// The object being edited in the view comes first, then the last text-bearing object of the
// selection. m_pDoc is renewed on each call, even when the result is null.
CVxObj* CAutoText::FindCurrentTextObj()
{
    m_pDoc = vx::GetActiveVxDoc();
    CVxView* view = m_pDoc ? m_pDoc->GetFirstLabelView() : nullptr;
    if (!view)
        return nullptr;
    if (CVxObj* edited = view->m_selectText.m_pTextObj)
        return edited;
    CVxObj* found = nullptr;
    if (!view->m_selection.IsEmpty()) {
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, view->m_selection.GetHead())) {
            CVxObjList cells;
            table->GetRangeRect(cells, table->GetCellSelection());
            for (POSITION pos = cells.GetHeadPosition(); pos;)
                if (auto* cell = static_cast<CVxObj*>(cells.GetNext(pos)); TextBearing(cell))
                    found = cell;
            // With a table at the head of the selection only its cells count. If none of them
            // bears text the result is null, and the rest of the selection is not searched.
            return found;
        }
    }
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
        if (auto* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos)); TextBearing(obj))
            found = obj;
    return found;
}

void CAutoText::ShowObject(CVxObj* obj)
{
    CEdit* edit = GetEdit();
    CComboBox* ids = GetIdList();
    if (!edit || !ids)
        return;
    CString text;
    if (obj && obj->IsKindOf(RUNTIME_CLASS(CFontObj)))
        obj->GetText(text);
    CString shown;
    edit->GetWindowText(shown);
    // Equal text is left alone, because setting it again would reset the caret while the user
    // types.
    if (shown != text) {
        // Setting the text raises EN_CHANGE. The flag makes OnTextChanged return at once, so
        // showing an object does not record an undo step or mark the document as changed.
        m_bShowing = true;
        edit->SendMessage(WM_SETREDRAW, FALSE);
        edit->SetWindowText(text.GetString());
        edit->SendMessage(WM_SETREDRAW, TRUE);
        m_bShowing = false;
    }
    ClearModified(edit);
    const int id = TextBearing(obj) ? int(obj->m_attributeId) : 0;
    SelectId(ids, TextBearing(obj) ? &id : nullptr);
    // The list needs only an object, while the edit also needs one whose text is not locked and
    // that holds no inner objects.
    ids->EnableWindow(obj != nullptr);
    edit->EnableWindow(obj && !(obj->m_lock & VX_LOCK_TEXT) && obj->QueryState(VxQuery::HasInnerObjects) == 0);
    edit->Invalidate();
    UpdateStepButtons(obj);
}

// A hidden bar does no lookup, so its contents and m_pDoc may be out of date until the next
// refresh while it is visible.
void CAutoText::Refresh()
{
    if (GetSafeHwnd() && IsVisible())
        ShowObject(FindCurrentTextObj());
}

void CAutoText::SetRtlReading(BOOL on)
{
    if (CEdit* edit = GetEdit()) {
        const DWORD bits = kExRight | WS_EX_RTLREADING;
        // The same two bits are passed either as the styles to remove or as the styles to add, so
        // switching on and off are exact opposites.
        edit->ModifyStyleEx(on ? 0 : bits, on ? bits : 0);
    }
}

// Reached from EN_CHANGE and from Step. The modified flag decides whether there is anything to
// store, so a second call without new typing does nothing.
void CAutoText::OnTextChanged()
{
    if (m_bShowing)
        return;
    CEdit* edit = GetEdit();
    CVxObj* obj = FindCurrentTextObj();
    if (!obj || !m_pDoc || !EditModified(edit))
        return;
    // The undo record is taken while the object still holds its old text.
    m_pDoc->RecordUndo(obj, kUndoChange, int(kIdsChangeText));
    m_pDoc->SetModifiedFlag(TRUE);
    // Invalidated before and after the change, as the new text may cover a different area than the
    // old one.
    obj->Invalidate(nullptr);
    CString text;
    edit->GetWindowText(text);
    obj->SetText(text.GetString());
    obj->Invalidate(nullptr);
    obj->QueryState(VxQuery::Recalc);
    ClearModified(edit);
}

void CAutoText::OnIdChosen()
{
    CComboBox* ids = GetIdList();
    CVxObj* obj = FindCurrentTextObj();
    const int sel = ids ? ids->GetCurSel() : -1;
    if (!obj || !m_pDoc || sel < 0)
        return;
    const WORD value = WORD(ids->GetItemData(sel));
    // Picking the ID the object already has leaves no undo step and does not mark the document as
    // changed.
    if (value == obj->m_attributeId)
        return;
    m_pDoc->RecordUndo(obj, kUndoChange, int(kIdsChangeText));
    m_pDoc->SetModifiedFlag(TRUE);
    m_pDoc->NoteChangedObject(obj);
    obj->m_attributeId = value;
    ShowObjectInExtraPane(obj);
}

// Stepping does not wrap around. With texts A, B, C and B current, the results are A and C; before
// A and after C there is null. Without a current object, or with one not on the page, before gives
// C and after gives A.
CVxObj* CAutoText::Neighbour(CVxObj* current, bool before) const
{
    const std::vector<CVxObj*> texts = PageTexts(m_pDoc);
    if (texts.empty())
        return nullptr;
    auto at = current ? std::find(texts.begin(), texts.end(), current) : texts.end();
    if (before) {
        // From the list's end when there is no current object.
        const auto from = at == texts.end() ? texts.end() : at;
        // The list is not empty here, so one step back from its end is the last text.
        return from == texts.begin() ? nullptr : *(from - 1);
    }
    if (at == texts.end())
        return texts.front();
    return at + 1 == texts.end() ? nullptr : *(at + 1);
}

// Asks Neighbour the same question as Step does, so a button is enabled only while there is a text
// to go to.
void CAutoText::UpdateStepButtons(CVxObj* current)
{
    const bool hasView = m_pDoc && m_pDoc->GetFirstLabelView();
    if (CWnd* b = GetDlgItem(int(kStepBefore)))
        b->EnableWindow(hasView && Neighbour(current, true));
    if (CWnd* b = GetDlgItem(int(kStepAfter)))
        b->EnableWindow(hasView && Neighbour(current, false));
}

void CAutoText::Step(bool before)
{
    // Typing not yet stored goes into the old object before the edit is filled with the next one.
    OnTextChanged();
    CVxObj* current = FindCurrentTextObj();
    CVxView* view = m_pDoc ? m_pDoc->GetFirstLabelView() : nullptr;
    CVxObj* next = view ? Neighbour(current, before) : nullptr;
    // Also runs for null, which empties and disables the controls when there is nowhere to go.
    ShowObject(next);
    if (!next)
        return;
    if (CEdit* edit = GetEdit())
        edit->SetFocus();
    // Sent rather than posted, so the tool command has been handled before the object is selected.
    // The view cannot be null here, since next is found only with a view.
    view->SendMessage(WM_COMMAND, kIdSelectTool);
    view->SelectAndShow(next, TRUE);
    UpdateStepButtons(next);
}

LRESULT CAutoText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The label view reports every selection change with its text status (arranged text too).
    if (message == kRefreshMessage || message == VXM_ARRANGED_STYLE) {
        Refresh();
        return 1;
    }
    if (message == WM_COMMAND) {
        // The low word of wParam holds the control's ID, the high word its notification code.
        const UINT id = LOWORD(DWORD(wParam)), code = HIWORD(DWORD(wParam));
        if (id == kEdit && code == EN_CHANGE) {
            OnTextChanged();
            return 0;
        }
        if (id == kEdit && (code == kAlignRtl || code == kAlignLtr)) {
            // The bar does not switch its own reading direction here; it passes the choice to the
            // main window, 1 for right to left and 0 for left to right.
            if (CWnd* main = AfxGetMainWnd())
                main->SendMessage(kReadingDirection, code == kAlignRtl ? 1 : 0);
            return 0;
        }
        if (id == kIdList && code == CBN_SELCHANGE) {
            OnIdChosen();
            return 0;
        }
        if (id == kIdList && code == CBN_CLOSEUP) {
            // Once the list closes, the keyboard goes back to the label, whether or not a row was
            // chosen.
            if (CVxView* view = m_pDoc ? m_pDoc->GetFirstLabelView() : nullptr)
                view->SetFocus();
            return 0;
        }
        if ((id == kStepBefore || id == kStepAfter) && code == BN_CLICKED) {
            Step(id == kStepBefore);
            return 0;
        }
    }
    return CDialogBar::WindowProc(message, wParam, lParam);
}
