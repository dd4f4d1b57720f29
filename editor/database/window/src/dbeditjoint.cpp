/*
 * Lets the user add, edit, delete and reorder the joined fields that the merge binding keeps for
 * the document's path and table. Opening the dialog fills the list box from the binding; the
 * handlers then work on the list and on m_options, which holds one option per list row and has to
 * change in step with it. The binding's field set is replaced only in OnOK, so cancelling leaves
 * it untouched. The add/edit dialog and the icon buttons come through replaceable function
 * pointers, and UpdateButtons runs after each change to match the buttons to the selection.
 */
#include "vx/dbwindow/dbeditjoint.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/joindlg.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>

namespace {
// The merge binding's add-joined-field dialog; tests put their own in its place.
vx::dbwindow::AddJointRunner g_addJoint = &vx::merge::RunAddJointDialog;

// The joined-field table of the document's path and table, or null.
CDBJointCtl* FindJointTable(CDBMerge* binding, const CDBDoc* doc, bool make)
{
    // Matches path and table name exactly. With make set, a missing table is appended and the set
    // stops counting as empty. Use the result at once: it points into m_tables, and adding another
    // table may move the elements.
    if (!binding || !doc)
        return nullptr;
    for (CDBJointCtl& t : binding->m_store.m_joint.m_tables)
        if (t.m_strPath == doc->m_strPath && t.m_strTable == doc->m_strTableName)
            return &t;
    if (!make)
        return nullptr;
    CDBJointCtl t;
    t.m_strPath = doc->m_strPath;
    t.m_strTable = doc->m_strTableName;
    binding->m_store.m_joint.m_tables.push_back(std::move(t));
    binding->m_store.m_joint.m_bEmpty = FALSE;
    return &binding->m_store.m_joint.m_tables.back();
}

// The frame's icon buttons, when it installed them.
vx::dbwindow::IconButtonMaker g_iconButtons = nullptr;

// The move buttons show pictures of the library; the grey around the arrows is left out.
constexpr UINT kIdbJointUp = 11002;
constexpr UINT kIdbJointDown = 11003;
constexpr COLORREF kJointMaskColour = RGB(0xC0, 0xC0, 0xC0);
// The same grey as kJointMaskColour in Qt's form, with the alpha byte on top and opaque.
constexpr QRgb kJointMask = 0xFFC0C0C0;

void ShowPicture(CWnd* button, UINT bitmapId)
{
    auto* b = button ? qobject_cast<QAbstractButton*>(button->GetWidget()) : nullptr;
    CBitmap bitmap;
    // Without the bitmap the button keeps its text, so it stays recognisable.
    if (!b || !vx::LoadBitmapResource(bitmap, bitmapId))
        return;
    // ARGB32 makes each pixel one 32-bit QRgb, which the cast of the scan lines below relies on.
    QImage image = bitmap.ToImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha is forced to opaque before comparing, so 0x00C0C0C0 matches as well as 0xFFC0C0C0;
        // a match becomes 0, fully transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000) == kJointMask)
                line[x] = 0;
    }
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(image.size());
    b->setText(QString());
}
} // namespace

namespace vx::dbwindow {
// A null runner turns Add and Edit into no-ops.
void SetAddJointRunner(AddJointRunner run) { g_addJoint = run; }
void SetIconButtonMaker(IconButtonMaker make) { g_iconButtons = make; }
bool HasIconButtonMaker() { return g_iconButtons != nullptr; }
} // namespace vx::dbwindow

CDBEditJointDlg::CDBEditJointDlg(CWnd* pParent) : CDialogHelp(IDD_DB_EDIT_JOINT, pParent) {}

CDBEditJointDlg::~CDBEditJointDlg() = default;

CListBox* CDBEditJointDlg::List() const { return dynamic_cast<CListBox*>(GetDlgItem(int(IDC_JOINT_LIST))); }

BOOL CDBEditJointDlg::OnInitDialog()
{
    m_upButton = g_iconButtons ? g_iconButtons(this, IDC_JOINT_UP, kIdbJointUp, kJointMaskColour) : nullptr;
    m_downButton = g_iconButtons ? g_iconButtons(this, IDC_JOINT_DOWN, kIdbJointDown, kJointMaskColour) : nullptr;
    // Reached with null both when no maker is installed and when the maker gave no button; the
    // dialog's own button then gets the picture.
    if (!m_upButton)
        ShowPicture(GetDlgItem(int(IDC_JOINT_UP)), kIdbJointUp);
    if (!m_downButton)
        ShowPicture(GetDlgItem(int(IDC_JOINT_DOWN)), kIdbJointDown);
    CDialogHelp::OnInitDialog();
    m_nPlainFields = 0;
    m_options.clear();
    m_removed.clear();
    CListBox* list = List();
    CDBMerge* binding = m_pLabelDoc ? m_pLabelDoc->GetMergeBinding() : nullptr;
    const auto* doc = binding ? dynamic_cast<const CDBDoc*>(binding->GetDBDoc()) : nullptr;
    if (list) {
        list->ResetContent();
        if (const CDBJointCtl* table = FindJointTable(binding, doc, false)) {
            for (const CDBJointFld& f : table->m_fields) {
                if (!f.m_nJoined) {
                    // Plain fields are not listed, only counted. The count turns a list row into a
                    // field index: with 4 plain fields, row 1 is field 5.
                    ++m_nPlainFields;
                    continue;
                }
                const int at = list->AddString(f.m_strFieldName);
                // The item data points at the binding's own definition and holds only while the
                // table's fields stay unchanged. m_options is appended in the same order, so the
                // list must not sort its rows.
                list->SetItemData(at, reinterpret_cast<DWORD_PTR>(&f));
                m_options.push_back(f.m_bRemoveEmptyLine);
            }
        }
        if (list->GetCount() > 0)
            list->SetCurSel(0);
    }
    UpdateButtons();
    return TRUE;
}

// No selection disables all four buttons. Of three rows, row 0 allows Down but not Up, and row 2
// Up but not Down, since 2 < 3 - 1 fails.
void CDBEditJointDlg::UpdateButtons()
{
    CListBox* list = List();
    const int s = list ? list->GetCurSel() : -1;
    const int c = list ? list->GetCount() : 0;
    auto set = [&](UINT id, bool on, bool back) {
        CWnd* w = GetDlgItem(int(id));
        if (!w)
            return;
        // A button about to be disabled hands its focus on first.
        if (!on && CWnd::GetFocus() == w) {
            if (back)
                PrevDlgCtrl();
            else
                NextDlgCtrl();
        }
        w->EnableWindow(on);
    };
    set(IDC_JOINT_DOWN, s >= 0 && s < c - 1, false);
    set(IDC_JOINT_UP, s > 0, true);
    set(IDC_JOINT_DELETE, s >= 0, false);
    set(IDC_JOINT_EDIT, s >= 0, false);
}

void CDBEditJointDlg::OnAdd()
{
    CListBox* list = List();
    if (!list || !g_addJoint)
        return;
    int option = 1;
    // The runner works on the list box itself. The index passed is the place after the last field,
    // plain ones included.
    if (g_addJoint(this, m_pLabelDoc, TRUE, m_nPlainFields + list->GetCount(), list, option) != IDOK)
        return;
    // Brings m_options level with the list for however many rows were added, each with the option
    // chosen.
    while (int(m_options.size()) < list->GetCount())
        m_options.push_back(option);
    UpdateButtons();
}

void CDBEditJointDlg::OnEdit()
{
    CListBox* list = List();
    const int i = list ? list->GetCurSel() : -1;
    if (i < 0 || !g_addJoint || i >= int(m_options.size()))
        return;
    int option = m_options[size_t(i)];
    // The present option goes in and the chosen one comes back in the same variable; it is stored
    // only on IDOK.
    if (g_addJoint(this, m_pLabelDoc, FALSE, m_nPlainFields + i, list, option) != IDOK)
        return;
    m_options[size_t(i)] = option;
    UpdateButtons();
}

void CDBEditJointDlg::OnDelete()
{
    CListBox* list = List();
    const int i = list ? list->GetCurSel() : -1;
    if (i < 0)
        return;
    // Read before DeleteString, after which row i is another one. Rows without data, or with the
    // LB_ERR result, have no definition to note.
    if (auto* f = reinterpret_cast<const CDBJointFld*>(list->GetItemData(i)); f && DWORD_PTR(f) != DWORD_PTR(LB_ERR))
        m_removed.push_back(f);
    list->DeleteString(UINT(i));
    if (i < int(m_options.size()))
        m_options.erase(m_options.begin() + i);
    UpdateButtons();
}

// Takes the row out and puts it in again at its new place, with its option alongside. For a step
// of one the target index is right in both directions: moving A down in A, B, C leaves B, C, and
// inserting at 1 gives B, A, C.
void CDBEditJointDlg::Move(int step)
{
    CListBox* list = List();
    const int i = list ? list->GetCurSel() : -1;
    const int to = i + step;
    if (i < 0 || to < 0 || to >= list->GetCount())
        return;
    CString text;
    list->GetText(i, text);
    const DWORD_PTR data = list->GetItemData(i);
    const int option = i < int(m_options.size()) ? m_options[size_t(i)] : 1;
    list->DeleteString(UINT(i));
    list->InsertString(to, text);
    // The inserted row is a new one, so its pointer has to be set again.
    list->SetItemData(to, data);
    if (i < int(m_options.size())) {
        m_options.erase(m_options.begin() + i);
        m_options.insert(m_options.begin() + to, option);
    }
    // The selection follows the moved row, so repeated clicks carry it further.
    list->SetCurSel(to);
    UpdateButtons();
}

void CDBEditJointDlg::OnMoveDown() { Move(1); }
void CDBEditJointDlg::OnMoveUp() { Move(-1); }

void CDBEditJointDlg::OnOK()
{
    // The texts are copied before the base class ends the dialog, while the list box is sure to
    // exist.
    CListBox* list = List();
    std::vector<CString> texts;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        CString t;
        list->GetText(i, t);
        texts.push_back(t);
    }
    CDialogHelp::OnOK();
    CDBMerge* binding = m_pLabelDoc ? m_pLabelDoc->GetMergeBinding() : nullptr;
    auto* doc = binding ? dynamic_cast<CDBDoc*>(binding->GetDBDoc()) : nullptr;
    if (!doc)
        return;
    // The set is made again: a plain definition per field of the table, then the joined ones in
    // the list's order. The removed definitions go with the old set.
    std::vector<CDBJointFld> fields;
    CDBCtl* ctl = doc->GetDBCtl();
    long plain = ctl->GetFieldCount();
    const auto* ex = dynamic_cast<const CDBDocEx*>(doc);
    // In label list mode the last two fields get no definition: 10 fields give plain ones for 0 to
    // 7.
    if (ex && ex->IsLabelListMode())
        plain -= 2;
    for (long i = 0; i < plain; ++i) {
        CDBJointFld f;
        f.m_strFieldName = ctl->GetFieldName(i);
        f.m_nJoined = 0;
        fields.push_back(f);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        CDBJointFld f;
        f.m_strFieldName = texts[i];
        f.m_nJoined = 1;
        f.m_bRemoveEmptyLine = i < m_options.size() ? m_options[i] : 1;
        fields.push_back(f);
    }
    // These pointers lead into the old field vector, so they are dropped before it is replaced.
    m_removed.clear();
    if (CDBJointCtl* table = FindJointTable(binding, doc, true))
        table->m_fields = std::move(fields);
}

void CDBEditJointDlg::OnCancel()
{
    // Nothing of the binding changed while the dialog was open.
    m_removed.clear();
    CDialogHelp::OnCancel();
}

BOOL CDBEditJointDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_JOINT_LIST && code == LBN_SELCHANGE) {
        UpdateButtons();
        return TRUE;
    }
    // Ids not handled here, OK and Cancel among them, go on to the base class.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_JOINT_EDIT: OnEdit(); return TRUE;
        case IDC_JOINT_DELETE: OnDelete(); return TRUE;
        case IDC_JOINT_ADD: OnAdd(); return TRUE;
        case IDC_JOINT_DOWN: OnMoveDown(); return TRUE;
        case IDC_JOINT_UP: OnMoveUp(); return TRUE;
        default: break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}
