/*
 * Two modal dialogs built round a list whose rows carry check boxes: one puts the import formats
 * in order and switches them on or off, the other picks registration rows. Both attach the list in
 * OnInitDialog, build the rows in Fill from a value held in the dialog, and turn the rows back
 * into that value in OnOK. The list raises m_bSetting while code changes rows, so its owner hears
 * of a check only when the user makes it.
 */
#include "vx/launcher/optiondialogs.h"

#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <QtWidgets/QListWidget>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vx::launcher {

namespace {

constexpr UINT kFormatList = 1160;
constexpr UINT kStackerList = 1180;
// The strings naming formats 1..7.
constexpr UINT kFormatNames[] = {2502, 2500, 61591, 61582, 2504, 2506, 2505};
// The registration rows, bit n for row n.
constexpr UINT kStackerRows[] = {29502, 29503, 29504};

// Gives null when the Qt widget is no list or the row is outside it, so callers can pass a failed
// selection such as -1.
QListWidgetItem* Item(const CListBox* list, int row)
{
    auto* widget = qobject_cast<QListWidget*>(const_cast<CListBox*>(list)->GetWidget());
    return widget && row >= 0 && row < widget->count() ? widget->item(row) : nullptr;
}

} // namespace

CString ImportFormatName(int format)
{
    if (format < 1 || format > 7)
        return CString();
    const CString text = vx::LoadStringOrEmpty(kFormatNames[format - 1]);
    const int end = text.Find(u'\n');
    return end < 0 ? text : text.Left(end);
}

// ---- the check list ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COptionCheckList, CListBox)

QWidget* COptionCheckList::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    QWidget* widget = CListBox::CreateWidget(cs, parentWidget);
    // itemChanged also fires for text, flags and check states set by code, hence the test of
    // m_bSetting.
    if (auto* list = qobject_cast<QListWidget*>(widget))
        QObject::connect(list, &QListWidget::itemChanged, list, [this](QListWidgetItem*) {
            if (!m_bSetting)
                Notify(kCheckListChanged);
        });
    return widget;
}

LRESULT COptionCheckList::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Rows made or changed by messages are not the user's checks.
    const bool was = m_bSetting;
    m_bSetting = true;
    const LRESULT result = CListBox::DefWindowProc(message, wParam, lParam);
    m_bSetting = was;
    // A new row comes without a check box. Adding one raises itemChanged again, so the flag,
    // restored above, has to go up once more.
    if ((message == LB_ADDSTRING || message == LB_INSERTSTRING) && result >= 0)
        if (QListWidgetItem* item = Item(this, int(result))) {
            m_bSetting = true;
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_bSetting = was;
        }
    return result;
}

int COptionCheckList::GetCheck(int row) const
{
    const QListWidgetItem* item = Item(this, row);
    return item && item->checkState() == Qt::Checked ? BST_CHECKED : BST_UNCHECKED;
}

// Silent towards the owner, which lets OnCheckChanged correct a row without calling itself again.
void COptionCheckList::SetCheck(int row, int check)
{
    if (QListWidgetItem* item = Item(this, row)) {
        m_bSetting = true;
        item->setCheckState(check == BST_CHECKED ? Qt::Checked : Qt::Unchecked);
        m_bSetting = false;
    }
}

// ---- import-format priority --------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptionImport2, CDialogHelp)
    ON_BN_CLICKED(1161, OnUp)
    ON_BN_CLICKED(1162, OnDown)
    ON_BN_CLICKED(1163, OnDefault)
    ON_CONTROL(kCheckListChanged, kFormatList, OnCheckChanged)
END_MESSAGE_MAP()

COptionImport2::COptionImport2(FormatOrder& order, CWnd* pParent)
    : CDialogHelp(kIddOptionImport2, pParent), m_order(order)
{
}

BOOL COptionImport2::OnInitDialog()
{
    const BOOL result = CDialogHelp::OnInitDialog();
    m_list.SubclassDlgItem(kFormatList, this);
    Fill(m_order);
    return result;
}

// The sign holds the check and 0 ends the list: {3, -1, 0} gives format 3 checked, then format 1
// unchecked. The item data keeps the bare number, by which OnOK knows a row after it has moved.
void COptionImport2::Fill(const FormatOrder& order)
{
    m_list.ResetContent();
    for (int i = 0; i < 7 && order[std::size_t(i)] != 0; ++i) {
        const int format = order[std::size_t(i)];
        const int row = m_list.AddString(ImportFormatName(std::abs(format)));
        m_list.SetItemData(row, DWORD_PTR(std::abs(format)));
        m_list.SetCheck(row, format > 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
}

// The target counts rows after the deletion: moving 0 to 2 in A B C leaves B C, then gives B C A.
// Data and check are read first because the deletion loses them and the inserted row starts
// unchecked.
void COptionImport2::MoveRow(int from, int to)
{
    CString text;
    m_list.GetText(from, text);
    const DWORD_PTR data = m_list.GetItemData(from);
    const int check = m_list.GetCheck(from);
    m_list.DeleteString(UINT(from));
    const int row = m_list.InsertString(to, text);
    m_list.SetItemData(row, data);
    m_list.SetCheck(row, check);
    m_list.SetCurSel(row);
}

void COptionImport2::OnUp()
{
    const int row = m_list.GetCurSel();
    const int count = m_list.GetCount();
    if (row < 0 || count < 2)
        return;
    // Up from the top goes round to the bottom.
    MoveRow(row, row == 0 ? count - 1 : row - 1);
}

void COptionImport2::OnDown()
{
    const int row = m_list.GetCurSel();
    const int count = m_list.GetCount();
    if (row < 0 || count < 2)
        return;
    MoveRow(row, row == count - 1 ? 0 : row + 1);
}

// Refills the list only; m_order stays as it was until OK.
void COptionImport2::OnDefault() { Fill(FormatOrder{1, 2, 3, 4, 5, 6, 7, 0}); }

void COptionImport2::OnCheckChanged()
{
    // At least one format stays in use.
    for (int row = 0; row < m_list.GetCount(); ++row)
        if (m_list.GetCheck(row) == BST_CHECKED)
            return;
    // The last check was just removed, so it goes back on the selected row, or on the first when
    // none is selected.
    const int row = m_list.GetCurSel();
    m_list.SetCheck(row >= 0 ? row : 0, BST_CHECKED);
}

void COptionImport2::OnOK()
{
    // Entries beyond the last row stay 0, which ends the list for Fill. An unchecked format 3 is
    // stored as -3.
    FormatOrder order{};
    const int count = std::min(m_list.GetCount(), 7);
    for (int row = 0; row < count; ++row) {
        const int format = int(m_list.GetItemData(row));
        order[std::size_t(row)] = m_list.GetCheck(row) == BST_CHECKED ? format : -format;
    }
    m_order = order;
    EndDialog(IDOK);
}

// ---- registration in the label library ---------------------------------------------------

BEGIN_MESSAGE_MAP(COptionStacker, CDialogHelp)
    ON_BN_CLICKED(1181, OnReset)
END_MESSAGE_MAP()

COptionStacker::COptionStacker(DWORD value, CWnd* pParent) : CDialogHelp(kIddOptionStacker, pParent), m_value(value) {}

BOOL COptionStacker::OnInitDialog()
{
    const BOOL result = CDialogHelp::OnInitDialog();
    m_list.SubclassDlgItem(kStackerList, this);
    Fill();
    return result;
}

void COptionStacker::Fill()
{
    m_list.ResetContent();
    for (int n = 0; n < 3; ++n) {
        const int row = m_list.AddString(vx::LoadStringOrEmpty(kStackerRows[n]));
        m_list.SetItemData(row, kStackerRows[n]);
        m_list.SetCheck(row, (m_value >> n) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void COptionStacker::OnReset()
{
    // Binary 11: the first two rows checked, the third clear. The caller takes m_value only after
    // IDOK.
    m_value = 3;
    Fill();
}

void COptionStacker::OnOK()
{
    std::array<bool, 3> rows{};
    for (int n = 0; n < 3; ++n)
        rows[std::size_t(n)] = m_list.GetCheck(n) == BST_CHECKED;
    // The value is rebuilt from the three rows, so no bit above bit 2 survives.
    m_value = RegStackerFromRows(rows);
    EndDialog(IDOK);
}

} // namespace vx::launcher
