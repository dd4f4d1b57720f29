/*
 * Shows the extra properties of one object in a side bar pane and carries edits back to that
 * object. A page structure, m_page, sits between the two: InitExtraPage fills it from the object
 * or writes it back, and the dialog window displays it. Control notifications reach OnControl
 * through the window's OnCommand, and most become a change with its own undo step. Some changes
 * are written at once; others wait under m_bPending until the idle call of ExchangeWithObject.
 * When nothing waits, that call compares the object with the m_shown snapshot and reloads the pane
 * if they differ.
 */
#include "vx/frame/sidebarextras.h"

#include "renderedwidget.h"

#include "vx/frame/sidebardock.h"
#include "vx/frame/textboxbar.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "vx/document/frameservices.h"
#include "vx/document/proppages.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/tmpldlg.h"
#include "vx/ui/app.h"
#include "vx/ui/ctl.h"
#include "vx/view/vxview.h"

namespace {

constexpr BYTE kUndoKindChange = 3;
constexpr int kName = 3510, kAttribute = 3513, kNoEdit = 3514, kNoMove = 3515, kStyles = 3517;
constexpr int kTarget = 3519, kEntry = 3521, kEditEntry = 3522, kRemoveEntry = 3523, kField = 3528;
// What the list's menu holds that is not the bar's: the list's commands and view styles, the
// order and property commands of the other menus.
constexpr UINT kNotOnThePage[] = {VX_ID_SBLIST_INSERT, VX_ID_SBLIST_DELETE, VX_ID_SBLIST_RENAME,
                                  VX_ID_SBLIST_CLEARHISTORY, 8750, 8751, 8752, 8753, 2374, 701};
// What enabling the page enables (the head texts and the labels without a partner stay).
constexpr int kEnabledWithPage[] = {3528, 3510, 3511, 3512, 3513, 3514, 3515, 3517, 3518, 3519, 3520, 3521, 3522, 3523};

// The template dialog in the order the extras page hands it its data: the offered names, the
// selected user template (empty for another entry), the label and whether a template is added.
int RunJointDialog(const CStringArray& names, CString& text, CVxDoc* doc, BOOL newEntry)
{
    // The caller's text is both input and output: it seeds the dialog and is replaced only on
    // IDOK, so any other result leaves it as it was.
    CJointDlg dlg(AfxGetMainWnd());
    dlg.SetFieldNames(names);
    dlg.SetTemplate(text);
    dlg.SetContext(doc, newEntry);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK)
        text = dlg.GetTemplate();
    return int(result);
}


constexpr int kHeads[] = {3526, 3524, 3525};
constexpr IconButtonEntry kLockButtons[] = {{kNoEdit, 0, CIconButton::GlossyOutline},
                                            {kNoMove, 1, CIconButton::GlossyOutline}};
constexpr int kEntryButtons[] = {kEditEntry, kRemoveEntry};

} // namespace

BOOL CHeadSignStaticText::SubclassOwnerDraw(UINT id, CWnd* parent)
{
    // The widget paints only the square and the text: what lies under it shows through.
    return parent && vx::ReplaceDlgItem(*this, int(id), parent);
}

// The colour is stored even before a widget exists, so it can be set at any time. A repaint is
// requested only once there is something to paint.
void CHeadSignStaticText::SetColor(DWORD argb)
{
    m_color = argb;
    if (m_pWidget)
        m_pWidget->update();
}

void CHeadSignStaticText::Render(QImage& image) const
{
    // Both sizes are kept at one pixel or more, because QPainter cannot paint on an empty image.
    const int w = m_pWidget ? std::max(1, m_pWidget->width()) : 1;
    const int h = m_pWidget ? std::max(1, m_pWidget->height()) : 1;
    image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (m_pWidget)
        p.setFont(m_pWidget->font());
    const QFontMetrics metrics(p.font());
    // The square follows the font height. With a height of 16 the inset is 1, the square is 14 by
    // 14 pixels at (1, 1), and the text starts at x = 21.
    const int side = metrics.height();
    const int inset = side / 10;
    // Red, green and blue come from the low three bytes and the top byte is ignored: 0x00FF8000
    // gives 255, 128, 0.
    p.fillRect(QRect(inset, inset, side - 2 * inset, side - 2 * inset),
               QColor(int((m_color >> 16) & 0xFF), int((m_color >> 8) & 0xFF), int(m_color & 0xFF)));
    CString text;
    GetWindowText(text);
    QString shown;
    // Mnemonic markers are dropped because the text is drawn directly: "&Name" appears as "Name".
    for (const char16_t c : text.View())
        if (c != u'&')
            shown += QChar(c);
    p.setPen(Qt::black);
    p.drawText(QRect(side + 5, 0, std::max(0, w - side - 5), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
}

QWidget* CHeadSignStaticText::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    return new RenderedWidget<const CHeadSignStaticText>(this, parentWidget);
}

// The new text is not needed here, since Render fetches the current one through GetWindowText; a
// repaint is enough.
void CHeadSignStaticText::ApplyText(const CString&)
{
    if (m_pWidget)
        m_pWidget->update();
}

void VxInstallJointDialog() { vx::SetJointDialogHandler(&RunJointDialog); }

CSideBarExtraWnd::CSideBarExtraWnd(CSideBarExtraDlg& owner) : m_owner(owner)
{
    m_bInSheet = FALSE;
}

// The owner sees each command first. A FALSE from OnControl means it was not consumed, and the
// base dialog then handles it.
BOOL CSideBarExtraWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_owner.OnControl(wParam, lParam))
        return TRUE;
    return CVxObjExDlg::OnCommand(wParam, lParam);
}

LRESULT CSideBarExtraWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        // The halves of lParam are read as signed values, since a monitor left of the primary one
        // has negative coordinates: a low word of 0xFFF6 is -10, not 65526.
        m_owner.ShowMenu(CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam)));
        return 0;
    }
    return CVxObjExDlg::WindowProc(message, wParam, lParam);
}

CSideBarExtraDlg::CSideBarExtraDlg()
{
    m_page.inSheet = FALSE;
    vx::SetExtraPane(this);
}

CSideBarExtraDlg::~CSideBarExtraDlg()
{
    // Unregisters only itself. If another pane has registered in the meantime, that registration
    // must survive this destructor.
    if (vx::GetExtraPane() == this)
        vx::SetExtraPane(nullptr);
}

// Loads the page from the object, takes the snapshot for later comparison, then fills the
// controls, in that order. A change still waiting in m_page is discarded, so it has to be written
// by ExchangeWithObject beforehand if it is to be kept.
void CSideBarExtraDlg::ShowObject(CVxObj* obj)
{
    if (!obj) {
        Enable(FALSE);
        return;
    }
    m_page.object = obj;
    m_page.inSheet = FALSE;
    m_bEnabled = TRUE;
    m_bPending = FALSE;
    // Filled anew from the object, the page holds no change of its own.
    m_page.changed = FALSE;
    obj->InitExtraPage(&m_page, FALSE);
    m_shown = TakeShown(obj, m_page);
    FillControls();
}

// Unlike ShowObject, this takes m_page as it stands and does not ask the object to fill it again.
// The snapshot is renewed from the same values, so the next idle comparison starts from what is
// displayed.
void CSideBarExtraDlg::RefreshPane()
{
    if (CVxObj* obj = m_page.object) {
        m_bEnabled = TRUE;
        m_bPending = FALSE;
        m_shown = TakeShown(obj, m_page);
    }
    FillControls();
}

// Besides the page values, the snapshot holds the field types, the database path and the number of
// fields. These can change while the object's own values stay the same.
CSideBarExtraDlg::Shown CSideBarExtraDlg::TakeShown(CVxObj* obj, const CExtraPage& values) const
{
    Shown shown;
    shown.values = values;
    shown.fieldKinds = obj->QueryState(VxQuery::FieldTypes);
    if (CDBMerge* merge = obj->m_document ? obj->m_document->GetMergeBinding() : nullptr) {
        merge->GetDatabasePath(shown.databasePath);
        // The fields are counted by probing until GetFieldAt returns null: with three fields,
        // indexes 0 to 2 succeed and index 3 ends the loop.
        while (merge->GetFieldAt(shown.fieldCount))
            ++shown.fieldCount;
    }
    return shown;
}

void CSideBarExtraDlg::Enable(BOOL enable)
{
    if (enable) {
        m_bEnabled = TRUE;
        EnableControls(TRUE);
        return;
    }
    if (!m_bEnabled)
        return;
    m_bEnabled = FALSE;
    m_bPending = FALSE;
    // The object is dropped before the controls are emptied, so a notification raised by the
    // emptying finds no object and ApplyChange refuses it.
    m_page.object = nullptr;
    m_page.name.Empty();
    m_page.attributeId = 0;
    m_page.field = nullptr;
    m_page.noEdit = FALSE;
    m_page.noMove = FALSE;
    m_page.modifyDataInStyles = FALSE;
    m_wnd.m_targets.SetObject(nullptr);
    if (!m_wnd.GetSafeHwnd())
        return;
    EnableControls(FALSE);
    for (int id : {kField, kAttribute, kTarget, kEntry})
        if (auto* combo = static_cast<CComboBox*>(m_wnd.GetDlgItem(id)))
            combo->SetCurSel(-1);
    m_wnd.SetDlgItemText(kName, u"");
    for (int id : {kNoEdit, kNoMove, kStyles})
        m_wnd.CheckDlgButton(id, BST_UNCHECKED);
}

BOOL CSideBarExtraDlg::CreatePage(CWnd* parent, const RECT& rect)
{
    // A second call keeps the existing window and does not apply the new rectangle.
    if (m_wnd.GetSafeHwnd())
        return TRUE;
    if (!m_wnd.Create(VX_IDD_SIDEBAR_EXTRAS, parent))
        return FALSE;
    for (int i = 0; i < 3; ++i)
        if (m_heads[i].SubclassOwnerDraw(UINT(kHeads[i]), &m_wnd))
            m_heads[i].SetColor(VX_SIDEBAR_HEAD_COLOR);
    m_lockButtons.Attach(&m_wnd, kLockButtons, 2, VX_IDB_SIDEBAR_EXTRAS_LOCKS, 2);
    for (int i = 0; i < 2; ++i)
        if (m_wnd.GetDlgItem(kEntryButtons[i]))
            m_entryButtons[i].Setup(UINT(kEntryButtons[i]), &m_wnd, nullptr, -1,
                                    CIconButton::ShowCaption | CIconButton::GlossyOutline);
    m_wnd.MoveWindow(&rect);
    // An object may have been shown before the window existed, when FillControls had to return
    // early. Its values are put into the controls now.
    if (m_bEnabled && m_page.object)
        FillControls();
    else
        EnableControls(FALSE);
    return TRUE;
}

void CSideBarExtraDlg::EnableControls(BOOL enable)
{
    if (!m_wnd.GetSafeHwnd())
        return;
    for (int id : kEnabledWithPage)
        if (CWnd* w = m_wnd.GetDlgItem(id))
            w->EnableWindow(enable);
}

void CSideBarExtraDlg::FillControls()
{
    if (!m_wnd.GetSafeHwnd() || !m_page.object)
        return;
    // The page was disabled while nothing was shown; the extras page's filling then disables
    // what the object does not offer.
    EnableControls(TRUE);
    // Called directly to refill the controls, so the initialisation runs again for every object
    // shown and must tolerate repetition.
    m_wnd.OnInitDialog();
}

void CSideBarExtraDlg::ReadControls()
{
    if (!m_wnd.GetSafeHwnd() || !m_page.object)
        return;
    m_wnd.UpdateData(TRUE);
}

BOOL CSideBarExtraDlg::OnControl(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control and the high word the notification: 0x02000DB6 is EN_KILLFOCUS
    // (0x0200) from control 3510, the name edit.
    const UINT id = LOWORD(DWORD(wParam));
    const UINT code = HIWORD(DWORD(wParam));
    // The extras page's own handler of this notification, inside the change's undo step.
    const auto handler = [&](CExtraPage&) { m_wnd.RunPageHandler(wParam, lParam); };
    switch (id) {
    case kNoEdit:
    case kStyles:
        if (code != BN_CLICKED)
            return FALSE;
        ApplyChange(handler, FALSE);
        return TRUE;
    case kNoMove:
        if (code != BN_CLICKED)
            return FALSE;
        if (CVxView* view = m_page.object ? GetActiveVxView() : nullptr)
            view->SetFocus();
        ApplyChange(handler, FALSE);
        return TRUE;
    case kName: {
        // Typing changes nothing until the edit loses the focus; an unchanged name is no change.
        if (code != EN_KILLFOCUS || !m_page.object)
            return code == EN_CHANGE;
        CString typed;
        m_wnd.GetDlgItemText(kName, typed);
        if (typed == m_page.name)
            return TRUE;
        ApplyChange(
            [this](CExtraPage&) {
                // The name has no page handler to run, so the page is marked and read here. This
                // happens inside the callback so that the undo record is taken before m_page.name
                // changes.
                m_wnd.MarkChanged();
                ReadControls();
            },
            TRUE);
        return TRUE;
    }
    case kAttribute:
        if (code != CBN_SELCHANGE)
            return FALSE;
        // The change is written at once because the text box bar is then set from the object's
        // attribute id, which must already be the new one.
        if (ApplyChange(handler, TRUE))
            ShowAttributeInTextBoxBar();
        return TRUE;
    case kField:
    case kTarget:
    case kEntry:
        if (code != CBN_SELCHANGE)
            return FALSE;
        ApplyChange(handler, FALSE);
        return TRUE;
    case kEditEntry:
    case kRemoveEntry:
        // The entry buttons change the label's own entries and the page, without a step of
        // their own; the object takes the page at the next idle.
        if (code != BN_CLICKED)
            return FALSE;
        if (!m_page.object || !m_page.object->m_document)
            return TRUE;
        m_wnd.RunPageHandler(wParam, lParam);
        // Only a handler that marked the page as changed schedules a write. Otherwise m_bPending
        // keeps its value, since an earlier change may still be waiting.
        if (m_page.changed)
            m_bPending = TRUE;
        return TRUE;
    default: return FALSE;
    }
}

void CSideBarExtraDlg::PrepareMenu(CMenu& popup)
{
    for (UINT id : kNotOnThePage)
        popup.DeleteMenu(id, MF_BYCOMMAND);
    // The first sub-menu that remains goes too.
    for (UINT i = 0; i < popup.GetMenuItemCount(); ++i)
        if (popup.GetSubMenu(int(i))) {
            popup.DeleteMenu(i, MF_BYPOSITION);
            break;
        }
    // Separators left at an end or next to each other go.
    for (UINT i = 0; i < popup.GetMenuItemCount();) {
        // After a deletion the index stays, as the next item has moved into its place. Separator,
        // A, separator, separator, B, separator ends up as A, separator, B.
        const bool separator = (popup.GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
        const bool follows = i == 0 || (popup.GetMenuState(i - 1, MF_BYPOSITION) & MF_SEPARATOR);
        if (separator && (follows || i + 1 == popup.GetMenuItemCount()))
            popup.DeleteMenu(i, MF_BYPOSITION);
        else
            ++i;
    }
    auto* bar = m_wnd.GetSafeHwnd() ? dynamic_cast<CControlBar*>(m_wnd.GetParent()) : nullptr;
    const bool docked = bar && !bar->IsFloating();
    popup.CheckMenuItem(VX_ID_SBLIST_DOCK, MF_BYCOMMAND | (docked ? MF_CHECKED : MF_UNCHECKED));
    popup.EnableMenuItem(VX_ID_SBLIST_SETTINGS, MF_BYCOMMAND | (GetActiveVxView() ? MF_ENABLED : MF_GRAYED));
}

void CSideBarExtraDlg::ShowMenu(CPoint screen)
{
    CWnd* bar = m_wnd.GetSafeHwnd() ? m_wnd.GetParent() : nullptr;
    CMenu menu;
    if (!bar || !menu.LoadMenu(VX_IDM_SIDEBAR_LIST))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    PrepareMenu(*popup);
    // The bar owns the popup while it is tracked, so the chosen command goes to the bar and not to
    // the page window.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, bar);
}

void CSideBarExtraDlg::ShowAttributeInTextBoxBar()
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    auto* bar = frame ? dynamic_cast<CAutoText*>(frame->GetControlBar(CAutoText::kBarId)) : nullptr;
    CComboBox* ids = bar && bar->GetSafeHwnd() ? bar->GetIdList() : nullptr;
    if (!ids || !m_page.object)
        return;
    const int id = int(m_page.object->m_attributeId);
    CAutoText::SelectId(ids, &id);
}

// Works in one direction per call: a waiting change goes to the object, otherwise the object's
// state is checked against the pane.
void CSideBarExtraDlg::ExchangeWithObject()
{
    CVxObj* obj = m_page.object;
    if (!obj)
        return;
    // This must come before the comparison, because a reload through ShowObject would overwrite
    // the waiting edit with the object's old values.
    if (m_bPending) {
        ReadControls();
        m_page.changed = TRUE;
        m_wnd.ShareChosenField();
        obj->InitExtraPage(&m_page, TRUE);
        // The snapshot is left as it was, so if the write altered a compared value, the next idle
        // call sees the difference and reloads the pane.
        m_bPending = FALSE;
        return;
    }
    // The frame asks at every idle: the lists are built again only after a change.
    CExtraPage now;
    now.inSheet = FALSE;
    // The object fills a separate page, so m_page and the controls stay untouched until a
    // difference is found.
    if (!obj->InitExtraPage(&now, FALSE))
        return;
    const Shown current = TakeShown(obj, now);
    const CExtraPage& a = current.values;
    const CExtraPage& b = m_shown.values;
    // A merge source growing from 4 to 5 fields is enough to reload the pane, even when all page
    // values are equal.
    if (a.name == b.name && a.noEdit == b.noEdit && a.noMove == b.noMove &&
        a.modifyDataInStyles == b.modifyDataInStyles && a.templateMerge == b.templateMerge &&
        a.attributeId == b.attributeId && a.field == b.field && current.fieldKinds == m_shown.fieldKinds &&
        current.databasePath == m_shown.databasePath && current.fieldCount == m_shown.fieldCount)
        return;
    ShowObject(obj);
}

// Returns FALSE, with nothing recorded or changed, when there is no object or it belongs to no
// document.
BOOL CSideBarExtraDlg::ApplyChange(const std::function<void(CExtraPage&)>& change, BOOL writeNow)
{
    CVxObj* obj = m_page.object;
    CVxDoc* doc = obj ? obj->m_document : nullptr;
    if (!obj || !doc)
        return FALSE;
    // The undo record has to precede the callback and the write, since it must capture the object
    // before the change.
    doc->RecordUndo(obj, kUndoKindChange, VX_IDS_OBJECT_CHANGE_UNDO);
    if (change)
        change(m_page);
    m_page.changed = TRUE;
    // Writing now takes along what the controls changed before.
    if (writeNow) {
        m_wnd.ShareChosenField();
        obj->InitExtraPage(&m_page, TRUE);
    }
    // A deferred change waits for the next idle call. An immediate one also clears the flag, as
    // the whole page, earlier edits included, has just been written.
    m_bPending = !writeNow;
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}
