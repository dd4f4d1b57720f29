// The label view's input: mouse, keys and the auto-scroll timer go to the current editing tool;
// the tool commands, the properties commands, select all, the web page and the OLE insert that
// this platform does not have.
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtGui/QInputMethodEvent>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

std::function<void(const CString&)>& UrlOpener()
{
    // Empty until SetUrlOpener is called; OnShowWebPage then falls back to the desktop's own way
    // of opening an address.
    static std::function<void(const CString&)> opener;
    return opener;
}

// There may be no current tool, so each handler tests the pointer before using it.
CVxTool* Tool() { return CVxTool::Current(); }

// The high bit says the key is down. The low bit holds the toggle state and is masked out.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

} // namespace

void CVxView::SetUrlOpener(std::function<void(const CString&)> opener) { UrlOpener() = std::move(opener); }

// ---- routing -------------------------------------------------------------------------------

void CVxView::OnLButtonDown(UINT flags, CPoint point)
{
    // An inactive view does not pass its input to the tool, which is shared by all views and may
    // be working in another one.
    if (!m_bActive)
        return;
    // Focus is taken before the tool runs, so the keys that follow a click come to this view.
    SetFocus();
    if (CVxTool* tool = Tool()) {
        tool->OnLButtonDown(this, flags, point);
        // The rulers are told after the tool, so they see the state this event has led to.
        CVxTool::NotifyRulers(this, flags, point);
    }
}

void CVxView::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_bActive)
        return;
    if (CVxTool* tool = Tool()) {
        tool->OnLButtonUp(this, flags, point);
        CVxTool::NotifyRulers(this, flags, point);
    }
}

void CVxView::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (!m_bActive)
        return;
    if (CVxTool* tool = Tool())
        tool->OnLButtonDblClk(this, flags, point);
}

void CVxView::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_bActive) {
        // The tools set the cursor, but none runs for an inactive view, and OnSetCursor changes
        // nothing. It therefore has to be reset here.
        CVxTool::ShowCursor(0);
        return;
    }
    if (CVxTool* tool = Tool()) {
        tool->OnMouseMove(this, flags, point);
        CVxTool::NotifyRulers(this, flags, point);
    }
}

void CVxView::OnRButtonDown(UINT flags, CPoint point)
{
    if (!m_bActive)
        return;
    if (CVxTool* tool = Tool())
        tool->OnRButtonDown(this, flags, point);
}

void CVxView::OnChar(UINT ch, UINT repeat, UINT keyFlags)
{
    // Typing is dropped while the mouse is captured, so a character cannot change an object in the
    // middle of a drag. The two key handlers below keep to the same rule.
    if (!m_bActive || GetCapture())
        return;
    if (CVxTool* tool = Tool())
        tool->OnChar(this, ch, repeat, keyFlags);
}

void CVxView::OnKeyDown(UINT key, UINT repeat, UINT keyFlags)
{
    // The character of the key follows as WM_CHAR.
    Default();
    // Default has already run, so the character is produced even when the tool does not get the
    // key; OnChar then applies its own test.
    if (!m_bActive || GetCapture())
        return;
    if (CVxTool* tool = Tool())
        tool->OnKeyDown(this, key, repeat, keyFlags);
}

void CVxView::OnKeyUp(UINT key, UINT repeat, UINT keyFlags)
{
    if (!m_bActive || GetCapture())
        return;
    if (CVxTool* tool = Tool())
        tool->OnKeyUp(this, key, repeat, keyFlags);
}

void CVxView::OnTimer(UINT_PTR id)
{
    if (id == VX_TOOL_TIMER) {
        CPoint point;
        GetCursorPos(&point);
        ScreenToClient(&point);
        CRect inner;
        GetClientRect(&inner);
        // The outermost pixel counts as outside, so scrolling also works where the pointer cannot
        // leave the view, as at the edge of the screen. In a client area 400 wide, x = 0 scrolls
        // left and x = 399 scrolls right.
        inner.DeflateRect(1, 1);
        // A timer message carries no mouse flags, so they are put together here. The left button
        // is reported as held, because the timer serves a drag.
        const UINT flags = (KeyDown(VK_SHIFT) ? MK_SHIFT : 0) | MK_LBUTTON;
        CVxTool* tool = Tool();
        if (tool && !inner.PtInRect(point)) {
            // SB_LINELEFT and SB_LINEUP are 0, so -1 has to stand for no scrolling and the tests
            // below use >= 0. At -5, 100 in a client area of 400 by 300, h is 0 and v is -1.
            const int h = point.x < inner.left ? SB_LINELEFT : point.x >= inner.right ? SB_LINERIGHT : -1;
            const int v = point.y < inner.top ? SB_LINEUP : point.y >= inner.bottom ? SB_LINEDOWN : -1;
            // A reference to the shared state, so the feedback call after the scroll reads
            // lastPoint as it is by then.
            VxToolState& s = CVxTool::State();
            tool->DrawFeedback(this, s.lastPoint.x, s.lastPoint.y);
            // One line step: the view scrolls itself (its splitter only keeps the panes in step).
            if (h >= 0)
                SendMessage(WM_HSCROLL, WPARAM(MAKELONG(WORD(WORD(h)), WORD(0))), 0);
            if (v >= 0)
                SendMessage(WM_VSCROLL, WPARAM(MAKELONG(WORD(WORD(v)), WORD(0))), 0);
            tool->DrawFeedback(this, s.lastPoint.x, s.lastPoint.y);
            // A pointer resting outside the view sends no moves of its own. This call carries the
            // drag on into the part that has just scrolled into view.
            tool->OnMouseMove(this, flags, point);
        }
    }
    Default();
}

BOOL CVxView::OnSetCursor(CWnd*, UINT, UINT)
{
    // The tools set the cursor with every move.
    return TRUE;
}

void CVxView::CancelTool()
{
    CVxDoc* doc = GetVxDoc();
    if (CVxTool* tool = Tool()) {
        // The views are updated both before and after the cancel, each time without a sender, so
        // this view takes part as well.
        if (doc)
            doc->UpdateAllViews(nullptr, VX_HINT_LIST, nullptr);
        tool->OnCancel(this);
        if (doc)
            doc->UpdateAllViews(nullptr, VX_HINT_LIST, nullptr);
    }
}

// ---- input method --------------------------------------------------------------------------

BOOL CVxView::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    auto* event = static_cast<QEvent*>(qevent);
    // Only events of the view's own widget are handled here, and only while its window exists; all
    // others go to the base class.
    if (watched == GetWidget() && GetSafeHwnd()) {
        if (event->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(event);
            // A composition under way hides the caret; its result arrives as characters.
            if (!im->preeditString().isEmpty())
                HideViewCaret(this);
            const QString commit = im->commitString();
            if (!commit.isEmpty()) {
                // The text is passed on in UTF-16 units, so a character outside the basic plane
                // makes two calls. OnChar still applies its own tests for an inactive view and a
                // captured mouse.
                for (QChar c : commit)
                    OnChar(c.unicode(), 1, 0);
                m_selectText.ActivateEdit(this, FALSE);
            }
            im->accept();
            return TRUE;
        }
        if (event->type() == QEvent::InputMethodQuery) {
            auto* q = static_cast<QInputMethodQueryEvent*>(event);
            auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
            // Each value is answered only if the query asks for it. Without an edited text the
            // input method is reported as disabled, so no composition starts.
            if (q->queries() & Qt::ImEnabled)
                q->setValue(Qt::ImEnabled, text != nullptr);
            if (text && (q->queries() & Qt::ImCursorRectangle)) {
                const QRectF box = text->InputMethodQuery(Qt::ImCursorRectangle).toRectF();
                CRect r(int(box.left()), int(box.top()), int(box.right()), int(box.bottom()));
                DocToClientRect(r);
                // The mapping from document to client can turn an axis round, and the size and
                // clamping below need the top-left corner first.
                r.NormalizeRect();
                // The composition window keeps 5 pixels from the client area's edges.
                CRect client;
                GetClientRect(&client);
                const CSize size = r.Size();
                CPoint at = r.TopLeft();
                // In a client area 400 wide, a caret 10 wide at x = 398 moves to 385. The left
                // limit is applied last, so it wins when the area is too narrow for both.
                at.x = std::max(std::min(at.x, client.right - 5 - size.cx), client.left + 5);
                at.y = std::max(std::min(at.y, client.bottom - 5 - size.cy), client.top + 5);
                q->setValue(Qt::ImCursorRectangle, QRect(int(at.x), int(at.y), int(size.cx), int(size.cy)));
            }
            if (text && (q->queries() & Qt::ImFont)) {
                // The object sizes its font in document units; the composition is in pixels.
                QFont font = text->InputMethodQuery(Qt::ImFont).value<QFont>();
                // A rectangle as high as the font carries the size through the view's mapping: 40
                // units at half scale become 20 pixels. Both ends are held to at least 1, because
                // QFont needs a pixel size above zero, and abs covers a reversed axis.
                CRect height(0, 0, 0, std::max(1, font.pixelSize()));
                DocToClientRect(height);
                font.setPixelSize(std::max(1, int(std::abs(height.Height()))));
                q->setValue(Qt::ImFont, font);
            }
            q->accept();
            return TRUE;
        }
    }
    return CScrollView::TranslateWidgetEvent(watched, qevent);
}

// ---- tool commands -------------------------------------------------------------------------

void CVxView::SetToolFromCommand(UINT command)
{
    // The cancel must come first, while the old tool is still the current one and can end its own
    // work.
    CancelTool();
    // RecordToolCommand returns the command to apply, which need not be the one passed in.
    CVxTool::ApplyToolCommand(vx::RecordToolCommand(this, command));
}

void CVxView::OnToolCommand(UINT command) { SetToolFromCommand(command); }

void CVxView::OnUpdateToolCommand(CCmdUI* cmd)
{
    const int tool = vx::CurrentTool();
    switch (cmd->m_nID) {
    case VX_ID_TOOL_SELECT:
        // The select button also needs the tool to be locked before it shows as checked; the
        // drawing tools below depend on the current tool alone.
        cmd->SetCheck(tool == VX_TOOL_SELECT && vx::ToolLocked() ? 1 : 0);
        break;
    case VX_ID_TOOL_LINE: cmd->SetCheck(tool == VX_TOOL_LINE); break;
    case VX_ID_TOOL_RECT: cmd->SetCheck(tool == VX_TOOL_RECT); break;
    case VX_ID_TOOL_ROUNDRECT: cmd->SetCheck(tool == VX_TOOL_ROUNDRECT); break;
    case VX_ID_TOOL_ELLIPSE: cmd->SetCheck(tool == VX_TOOL_ELLIPSE); break;
    case VX_ID_TOOL_CURVE: cmd->SetCheck(tool == VX_TOOL_CURVE); break;
    case VX_ID_TOOL_POLYGON: cmd->SetCheck(tool == VX_TOOL_POLYGON); break;
    case VX_ID_TOOL_FRAME: cmd->SetCheck(tool == VX_TOOL_FRAME); break;
    default: break;
    }
}

void CVxView::OnTextEntry(UINT command)
{
    command = vx::RecordToolCommand(this, command);
    // The text group's last tool may be an insert command.
    if (command != VX_ID_TOOL_TEXT && command != VX_ID_TOOL_VTEXT && command != VX_ID_TEXT_ENTRY) {
        OnInsertCommand(command);
        return;
    }
    const int tool = vx::CurrentTool();
    // Changing between the horizontal and the vertical text tool cancels nothing; only leaving
    // another kind of tool does.
    if (tool != VX_TOOL_TEXT && tool != VX_TOOL_VTEXT)
        CancelTool();
    vx::ToolLocked() = TRUE;
    // CurrentTool and ToolLocked return references, so these assignments switch the tool. The
    // general text entry command selects the horizontal tool but does not begin an entry below.
    vx::CurrentTool() = command == VX_ID_TOOL_VTEXT ? VX_TOOL_VTEXT : VX_TOOL_TEXT;
    if (command != VX_ID_TEXT_ENTRY)
        if (auto* text = dynamic_cast<CTextTool*>(CVxTool::Current()))
            text->BeginTextEntry(this, command == VX_ID_TOOL_VTEXT);
    // The first text entry only clears the flag; later ones post command 765 to the main window.
    // Posting lets this handler finish before that command runs.
    if (m_bUntouched) {
        m_bUntouched = FALSE;
    } else if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, 765, 0);
    }
}

void CVxView::OnUpdateTextEntry(CCmdUI* cmd)
{
    const int tool = vx::CurrentTool();
    cmd->SetCheck(cmd->m_nID == VX_ID_TOOL_TEXT ? tool == VX_TOOL_TEXT : tool == VX_TOOL_VTEXT);
}

void CVxView::OnProperties(UINT command)
{
    if (CVxTool* tool = Tool())
        tool->OnProperties(this, command);
}

void CVxView::OnUpdateProperties(CCmdUI* cmd)
{
    const int tool = vx::CurrentTool();
    // An edited text is enough by itself. Otherwise exactly one object must be selected, and the
    // current tool must be the select or the table tool.
    cmd->Enable(m_selectText.m_pTextObj || (m_selection.GetCount() == 1 && (tool == VX_TOOL_SELECT || tool == VX_TOOL_TABLE)));
}

void CVxView::OnSelectAll()
{
    // While a text is being edited the command stays inside it, and the objects of the page are
    // not selected.
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj)) {
        text->SetCaretFromPoint(this, 0, 0x7FFFFFFF);
        OnUpdate(nullptr, VX_HINT_EDITED_TEXT, nullptr);
        return;
    }
    CancelTool();
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    // The loop walks the page's own list and not the selection it is building, so adding to the
    // selection does not disturb it.
    for (POSITION pos = objs.GetHeadPosition(); pos;)
        Select(objs.GetNextObj(pos), TRUE);
}

void CVxView::OnUpdateSelectAll(CCmdUI* cmd)
{
    CVxDoc* doc = GetVxDoc();
    cmd->Enable(m_selectText.m_pTextObj || (doc && doc->GetActivePage() && !doc->GetActivePage()->m_objects.IsEmpty()));
}

// ---- no OLE on this platform ---------------------------------------------------------------

void CVxView::OnInsertOleObject() {}

void CVxView::OnCloseInPlaceItem()
{
    // Only a capture held by this view is released. The timer goes with it, or OnTimer would go on
    // scrolling and moving after the drag has ended.
    if (GetCapture() == GetSafeHwnd()) {
        ReleaseCapture();
        KillTimer(VX_TOOL_TIMER);
    }
    SetToolFromCommand(VX_ID_TOOL_SELECT_UNLOCK);
}

void CVxView::OnUpdateDisabled(CCmdUI* cmd) { cmd->Enable(FALSE); }

LRESULT CVxView::OnInsertOleClass(WPARAM, LPARAM) { return 0; }

// ---- text style ----------------------------------------------------------------------------

LRESULT CVxView::OnFontStatus(WPARAM parts, LPARAM status)
{
    // -1 is the bars' own "read the selection" notice, never a change.
    if (parts == WPARAM(-1) || !status)
        return 0;
    // The message parameter carries the address of the bars' panel, which is used only until this
    // call returns.
    auto* panel = reinterpret_cast<CVxPanel*>(status);
    // The bars' choice becomes the default of new texts.
    {
        CTextObj sample;
        // The stored font settings are loaded first and the bars' changed parts over them, so the
        // parts that were not touched keep their defaults. In the reverse order the stored values
        // would overwrite the user's choice.
        sample.LoadStyleFromPanel(VX_TEXT_PART_FONT, 0, nullptr);
        sample.LoadStyleFromPanel(VX_TEXT_PART_FONT, int(parts), panel);
        sample.SaveStyleToPanel(VX_TEXT_PART_FONT, 0, GetFontPanel());
        GetFontPanel()->SetFontInfo(sample.m_font);
    }
    // The edited text first, else the selection.
    if (!ApplyTextStyleToEditedText(0x108, int(parts), panel))
        ApplyTextStyleToSelection(0x108, int(parts), panel);
    // Both bars read the result back.
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
    return 0;
}

// ---- web page ------------------------------------------------------------------------------

CString CVxView::GetWebPageAddress()
{
    CString address;
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj)) {
        // An edited text gives only its selected range. With nothing selected the address stays
        // empty and the search goes on with the document's subject.
        if (text->m_selStart != text->m_selEnd)
            text->GetText(address, 1);
    } else if (m_selection.GetCount() == 1) {
        static_cast<CVxObj*>(m_selection.GetHead())->GetText(address, 0);
    }
    // Trimmed before the test, so a text made only of spaces counts as no address.
    address.Trim();
    if (address.IsEmpty()) {
        CString subject;
        if (auto* doc = DYNAMIC_DOWNCAST(CVeDoc, GetDocument()); doc && doc->GetSummaryInfo())
            subject = doc->GetSummaryInfo()->GetSubject();
        subject.Trim();
        // The lower-case copy serves only the comparison; the address returned keeps the subject's
        // own spelling. Find has to give 0, so a subject that merely mentions an address further
        // on is not taken for one.
        CString lower = subject;
        lower.MakeLower();
        const bool isAddress = lower.Find(u"http://") == 0 || lower.Find(u"file://") == 0 || lower.Find(u"www.") == 0;
        if (isAddress) {
            address = subject;
        } else {
            CString fallback;
            vx::LoadString(fallback, 452);
            CWinApp* app = AfxGetApp();
            // The stored profile entry comes before the built-in string, which is used when the
            // entry or the application object does not exist.
            address = app ? app->GetProfileString(u"Path", u"URL", fallback) : fallback;
            address.Trim();
        }
    }
    return address;
}

void CVxView::OnShowWebPage()
{
    const CString address = GetWebPageAddress();
    if (address.IsEmpty())
        return;
    // An installed opener takes over completely, and the desktop is then not asked to open
    // anything.
    if (UrlOpener()) {
        UrlOpener()(address);
        return;
    }
    const QString text = QString::fromUtf16(address.GetString(), address.GetLength());
    QDesktopServices::openUrl(QUrl::fromUserInput(text));
}
