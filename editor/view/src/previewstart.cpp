#include "vx/view/previewstart.h"

#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/filehelpers.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/layoutstyledlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/theme.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/printcontext.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview.h"

IMPLEMENT_DYNAMIC(CVxPreviewWnd, CVxPreviewView)

BEGIN_MESSAGE_MAP(CVxPreviewWnd, CVxPreviewView)
    ON_COMMAND_RANGE(VX_ID_PREVIEW_FIRST, VX_ID_PREVIEW_LAST, OnRecordCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PREVIEW_FIRST, VX_ID_PREVIEW_LAST, OnUpdateRecordCommand)
    ON_COMMAND_RANGE(VX_ID_PREVIEW_PAGE_NEXT, VX_ID_PREVIEW_PAGE_PREV, OnPageCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PREVIEW_PAGE_NEXT, VX_ID_PREVIEW_PAGE_PREV, OnUpdatePageCommand)
    ON_COMMAND(VX_ID_PREVIEW_PRINT, OnPrintDirect)
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnClosePreview)
    ON_COMMAND(VX_ID_PREVIEW_CLOSE_BAR, OnClosePreview)
    ON_COMMAND_RANGE(AFX_ID_PREVIEW_ZOOMIN, AFX_ID_PREVIEW_ZOOMOUT, OnZoomStep)
    ON_UPDATE_COMMAND_UI_RANGE(AFX_ID_PREVIEW_ZOOMIN, AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomStep)
    ON_CBN_SELCHANGE(VX_ID_PREVIEW_ZOOM_BOX, OnZoomBoxChange)
    ON_COMMAND(VX_ID_PREVIEW_TRANSFER, OnTransfer)
    ON_UPDATE_COMMAND_UI(VX_ID_PREVIEW_TRANSFER, OnUpdateTransfer)
    ON_COMMAND(VX_ID_PREVIEW_MEDIA, OnMediaQuery)
    ON_COMMAND(VX_ID_PREVIEW_HELP, OnHelp)
    ON_COMMAND(VX_ID_PREVIEW_HIDE, OnHideProgram)
    ON_COMMAND(VX_ID_PREVIEW_UNIT, OnRulerUnit)
    ON_COMMAND(VX_ID_PREVIEW_BACKGROUND, OnBackground)
    ON_UPDATE_COMMAND_UI(VX_ID_PREVIEW_BACKGROUND, OnUpdateBackground)
    ON_COMMAND(VX_ID_PREVIEW_LAYOUT_STYLE, OnLayoutStyle)
    ON_COMMAND(VX_ID_PREVIEW_REGISTER, OnRegisterFlag)
END_MESSAGE_MAP()

namespace {

// The status line's idle text.
constexpr UINT kSetMessageString = 866;
// The bar's initial state message.
constexpr UINT kBarInit = 867;
// Posted or sent to the label view: template transfer, the media query with its message; to
// the main frame: help.
constexpr UINT kTemplateTransfer = 659;
constexpr UINT kMediaQuery = 993;
// The zoom box's texts: the percentage, fit to the window, printer dots one to one.
constexpr UINT kIdsZoomPercent = 304;
constexpr UINT kIdsZoomFit = 8900;
constexpr UINT kIdsZoomActual = 8901;
constexpr int kZoomActual = 1;
constexpr int kZoomFit = -1;
// The database document's notice to the label window that holds its pane: the grid shows the
// current record again.
constexpr UINT kDatabaseChanged = 0x0C12;
// The printed labels go into the label library ("Settings" "RegStacker", after a print).
constexpr int kRegisterAfterPrint = 1;
// The paper taken from the printer again after a cancelled layout style.
constexpr DWORD kSyncAfterStyle = 0xC000061E;

int RegisterFlag() { return int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", 0)); }

CString ZoomText(int value)
{
    if (value == kZoomActual)
        return vx::LoadStringOrEmpty(kIdsZoomActual);
    if (value == kZoomFit)
        return vx::LoadStringOrEmpty(kIdsZoomFit);
    CString format;
    if (!vx::LoadString(format, kIdsZoomPercent))
        format = u"%d %%";
    CString text;
    text.Format(format, value / 10);
    return text;
}

CFrameWnd* FrameOf(CWnd* view)
{
    return view ? view->GetParentFrame() : nullptr;
}

// The frame's direct child that holds the window: the window itself, or its splitter.
CWnd* PaneOf(CWnd* wnd, CFrameWnd* frame)
{
    while (wnd && wnd->GetParent() && wnd->GetParent() != frame)
        wnd = wnd->GetParent();
    return wnd;
}

int MaxCopies(const CLayoutSheet& sheet)
{
    const CVXPrinter* printer = sheet.GetPrinter();
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    return media ? media->wMaxCopies : 0;
}

// The preview bar goes with its window, whichever way the window goes: with the preview, or
// with the frame when the frame closes while the preview shows. The state then forgets it.
class CPreviewBar : public CDialogBar {
public:
    VxPreviewState* m_state = nullptr;

protected:
    void PostNcDestroy() override
    {
        if (m_state && m_state->bar == this)
            m_state->bar = nullptr;
        delete this;
    }
};

// A bar whose window is made deletes itself with it.
void DiscardBar(CDialogBar* bar)
{
    if (bar && bar->GetSafeHwnd())
        bar->DestroyWindow();
    else
        delete bar;
}

} // namespace

CVxPreviewWnd::~CVxPreviewWnd()
{
    // A bar still there goes with its frame, no longer knowing this state.
    if (m_state && m_state->bar)
        static_cast<CPreviewBar*>(m_state->bar)->m_state = nullptr;
    delete m_state;
}

void CVxPreviewWnd::OnRecordCommand(UINT id)
{
    Step(id);
    ShowRecordPosition();
}

void CVxPreviewWnd::ShowRecordPosition()
{
    CWnd* counter = m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_RECORD_TEXT)) : nullptr;
    if (counter && m_doc && m_doc->GetMergeBinding())
        counter->SetWindowText(FormatRecordPosition());
}

void CVxPreviewWnd::OnUpdateRecordCommand(CCmdUI* cmd) { cmd->Enable(CanStep(cmd->m_nID)); }

void CVxPreviewWnd::OnPageCommand(UINT id)
{
    StepPage(id);
    ShowPagePosition();
}

void CVxPreviewWnd::OnUpdatePageCommand(CCmdUI* cmd) { cmd->Enable(CanStepPage(cmd->m_nID)); }

void CVxPreviewWnd::ShowPagePosition()
{
    if (CWnd* caption = m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_PAGE_TEXT)) : nullptr)
        caption->SetWindowText(FormatPagePosition());
}

void CVxPreviewWnd::OnPrintDirect()
{
    // The main frame prints the active label when the label view leaves the command.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
    else if (m_printView)
        m_printView->PostMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
}

void CVxPreviewWnd::OnClosePreview() { vx::preview::OnEndPrintPreview(m_printView, this); }

void CVxPreviewWnd::OnDraw(CDC* dc)
{
    CVxPreviewView::OnDraw(dc);
    ShowRecordPosition();
    ShowPagePosition();
}

CComboBox* CVxPreviewWnd::ZoomBox() const
{
    CWnd* item = m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_ZOOM_BOX)) : nullptr;
    return vx::DynamicDowncast<CComboBox>(item);
}

void CVxPreviewWnd::SetUpZoomBox()
{
    CComboBox* box = ZoomBox();
    if (!box)
        return;
    // Filled once; later only the selection follows the zoom.
    if (box->GetCount() == 0) {
        auto add = [box](int value) { box->SetItemData(box->AddString(ZoomText(value)), DWORD_PTR(LONG_PTR(value))); };
        for (int step : vx::kPreviewZoomSteps)
            add(step);
        add(kZoomActual);
        add(kZoomFit);
    }
    // Fit is any zoom at or below 0.
    const int zoom = vx::PreviewZoom() <= 0 ? kZoomFit : vx::PreviewZoom();
    int chosen = -1;
    for (int i = 0; i < box->GetCount(); ++i)
        if (int(LONG_PTR(box->GetItemData(i))) == zoom)
            chosen = i;
    box->SetCurSel(chosen);
}

void CVxPreviewWnd::SetZoom(int zoom)
{
    CVxPreviewView::SetZoom(zoom);
    SetUpZoomBox();
}

void CVxPreviewWnd::OnZoomStep(UINT id)
{
    const int next = NextZoomStep(id == AFX_ID_PREVIEW_ZOOMIN);
    if (next > 0)
        SetZoom(next);
}

void CVxPreviewWnd::OnUpdateZoomStep(CCmdUI* cmd) { cmd->Enable(NextZoomStep(cmd->m_nID == AFX_ID_PREVIEW_ZOOMIN) > 0); }

void CVxPreviewWnd::OnZoomBoxChange()
{
    CComboBox* box = ZoomBox();
    const int sel = box ? box->GetCurSel() : -1;
    if (sel >= 0)
        SetZoom(int(LONG_PTR(box->GetItemData(sel))));
}

void CVxPreviewWnd::OnTransfer()
{
    if (m_printView)
        m_printView->PostMessage(WM_COMMAND, kTemplateTransfer, 0);
}

void CVxPreviewWnd::OnUpdateTransfer(CCmdUI* cmd) { cmd->Enable(IsLibraryProgramInstalled()); }

void CVxPreviewWnd::OnMediaQuery()
{
    if (m_printView)
        m_printView->SendMessage(WM_COMMAND, kMediaQuery, 0);
    // The answer may change the paper.
    UpdateScrollSizes();
    SyncRulers();
}

void CVxPreviewWnd::OnHelp()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_HELP_FINDER, 0);
}

void CVxPreviewWnd::OnHideProgram()
{
    if (CWnd* main = AfxGetMainWnd())
        main->ShowWindow(SW_HIDE);
    OnClosePreview();
}

void CVxPreviewWnd::OnRulerUnit()
{
    if (vx::IVxPreviewRulers* rulers = vx::PreviewRulers())
        rulers->ReadDisplayUnit();
    SyncRulers();
}

void CVxPreviewWnd::UpdateScrollSizes()
{
    CVxPreviewView::UpdateScrollSizes();
    if (auto* check = vx::DynamicDowncast<CButton>(m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_REGISTER)) : nullptr))
        check->SetCheck((RegisterFlag() & kRegisterAfterPrint) ? BST_CHECKED : BST_UNCHECKED);
}

void CVxPreviewWnd::OnRegisterFlag()
{
    auto* check = vx::DynamicDowncast<CButton>(m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_REGISTER)) : nullptr);
    if (!check)
        return;
    int flags = RegisterFlag();
    flags = check->GetCheck() == BST_CHECKED ? (flags | kRegisterAfterPrint) : (flags & ~kRegisterAfterPrint);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", flags);
}

void CVxPreviewWnd::OnUpdateBackground(CCmdUI* cmd)
{
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    cmd->Enable(page && !page->m_sheet.IsMediaKind10());
}

void CVxPreviewWnd::OnBackground()
{
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    if (!page || page->m_sheet.IsMediaKind10())
        return;
    // One item, which the document's update turns into the sheet's theme list.
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, VX_ID_THEME_ALT_FIRST, u"");
    CMenuItemCmdUI item(menu, 0);
    item.m_nID = VX_ID_THEME_ALT_FIRST;
    item.m_nIndexMax = UINT(GetMenuItemCount(menu));
    item.DoUpdate(m_doc, FALSE);
    CRect under(0, 0, 0, 0);
    if (CWnd* button = m_state && m_state->bar ? m_state->bar->GetDlgItem(int(VX_ID_PREVIEW_BACKGROUND)) : nullptr)
        button->GetWindowRect(&under);
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                            int(under.left), int(under.bottom), 0, GetSafeHwnd(), nullptr));
    DestroyMenu(menu);
    if (chosen)
        m_doc->OnCmdMsg(chosen, 0, nullptr, nullptr);
    UpdateScrollSizes();
    SyncRulers();
    Invalidate(TRUE);
}

void CVxPreviewWnd::OnLayoutStyle()
{
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    if (!page)
        return;
    CString path;
    const auto& choose = LayoutStyleEnv().chooseStyle;
    if (choose ? choose(m_doc, path) : RunLayoutStyleDialog(m_doc, path)) {
        // The style replaces the label: its steps cannot be undone from the preview.
        if (m_doc->ApplyLayoutStyle(path, FALSE, TRUE))
            m_doc->GetActivePage()->m_undo.Clear();
    } else {
        page->m_sheet.UpdateFromPrinter(kSyncAfterStyle);
    }
    UpdateScrollSizes();
    SyncRulers();
    Invalidate(TRUE);
}

namespace vx::preview {

void OnUpdateFilePrintPreview(CVxView* view, CCmdUI* cmd)
{
    CVxDoc* doc = view->GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    const DWORD flags = page ? page->m_sheet.GetMediaFlags() : 0;
    if (cmd->m_nID == VX_ID_TEMPLATE_PREVIEW)
        cmd->Enable(page && (flags & 0x4000) != 0);
    else
        cmd->Enable(page && (flags & 0x8000) == 0);
}

void OnFilePrintPreview(CVxView* view, UINT command)
{
    CVxDoc* doc = view->GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return;
    const int kind = command == VX_ID_TEMPLATE_PREVIEW ? 1 : 0;
    if (page->m_sheet.HasKind10Option())
        vx::PreviewZoom() = 1;
    auto* state = new VxPreviewState;
    CPrintContext context(doc);
    context.ApplyDialogDefaults(doc);
    const BOOL recordNav = context.m_pMerge && MaxCopies(page->m_sheet) >= 2 && context.m_nRecordMax >= 2;
    if (DoPrintPreviewEx(view, VX_IDD_PREVIEW_BAR, state, recordNav, kind)) {
        vx::PairLinkedObjects(doc);
        doc->UpdateAllViews(nullptr, VX_HINT_FIELDS);
        return;
    }
    delete state;
    RtlAwareMessageBoxId(VX_IDS_PREVIEW_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

CVxPreviewWnd* ActivePreview(CFrameWnd* frame)
{
    return frame ? vx::DynamicDowncast<CVxPreviewWnd>(frame->GetActiveView()) : nullptr;
}

BOOL DoPrintPreviewEx(CVxView* view, UINT barTemplate, VxPreviewState* state, BOOL recordNav, int kind)
{
    CFrameWnd* frame = FrameOf(view);
    if (!frame || !state || ActivePreview(frame))
        return FALSE;
    auto* bar = new CPreviewBar;
    if (!bar->Create(frame, barTemplate, CBRS_TOP, AFX_IDW_PREVIEW_BAR)) {
        DiscardBar(bar);
        return FALSE;
    }
    auto* preview = new CVxPreviewWnd;
    CRect client;
    frame->GetClientRect(&client);
    if (!preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, frame, AFX_IDW_PANE_FIRST)) {
        // A view that fails deletes itself.
        DiscardBar(bar);
        return FALSE;
    }
    state->bar = bar;
    bar->m_state = state;
    state->previousView = frame->GetActiveView();
    if (!state->previousView)
        state->previousView = view;
    preview->m_state = state;
    preview->m_printView = view;
    // The preview mode: the label view's pane gives its room to the preview.
    state->hiddenPane = PaneOf(view, frame);
    if (state->hiddenPane)
        state->hiddenPane->ShowWindow(SW_HIDE);
    frame->AddToClient(preview);
    // The record counter and buttons only where records can be stepped.
    const BOOL showRecords = kind == 0 && recordNav;
    for (UINT id : {VX_ID_PREVIEW_FIRST, VX_ID_PREVIEW_PREV, VX_ID_PREVIEW_NEXT, VX_ID_PREVIEW_LAST,
                    VX_ID_PREVIEW_RECORD_TEXT})
        if (CWnd* item = bar->GetDlgItem(int(id)))
            item->ShowWindow(showRecords ? SW_SHOW : SW_HIDE);
    // The page buttons and caption only for a label of several pages.
    const BOOL showPages = kind == 0 && view->GetVxDoc() && view->GetVxDoc()->GetPageList()->GetCount() > 1;
    for (UINT id : {VX_ID_PREVIEW_PAGE_PREV, VX_ID_PREVIEW_PAGE_TEXT, VX_ID_PREVIEW_PAGE_NEXT})
        if (CWnd* item = bar->GetDlgItem(int(id)))
            item->ShowWindow(showPages ? SW_SHOW : SW_HIDE);
    // The template preview transfers the template where the print preview prints.
    if (kind == 1)
        if (CWnd* print = bar->GetDlgItem(int(VX_ID_PREVIEW_PRINT)))
            print->SetDlgCtrlID(int(VX_ID_PREVIEW_TRANSFER));
    preview->SetUpZoomBox();
    if (!preview->SetPrintView(view->GetVxDoc(), kind, recordNav)) {
        // The preview closes at once; the caller gets success, as the preview did start.
        OnEndPrintPreview(view, preview);
        return TRUE;
    }
    frame->SetActiveView(preview);
    preview->SetFocus();
    bar->SendMessage(kBarInit, 1, 0);
    frame->RecalcLayout();
    preview->UpdateScrollSizes();
    preview->SyncRulers();
    preview->ShowPagePosition();
    preview->Invalidate();
    return TRUE;
}

void OnEndPrintPreview(CVxView* view, CVxPreviewWnd* preview)
{
    if (!preview)
        return;
    CFrameWnd* frame = preview->GetParentFrame();
    VxPreviewState* state = preview->m_state;
    preview->m_state = nullptr;
    if (state && state->hiddenPane)
        state->hiddenPane->ShowWindow(SW_SHOW);
    CView* previous = state && state->previousView ? state->previousView : view;
    if (frame) {
        frame->SetActiveView(previous);
        if (frame != AfxGetMainWnd() && previous)
            previous->SetFocus();
    }
    // The view goes with its window.
    preview->DestroyWindow();
    if (state)
        DiscardBar(state->bar);
    delete state;
    if (frame) {
        frame->RecalcLayout();
        frame->SendMessage(kSetMessageString, AFX_IDS_IDLEMESSAGE, 0);
        frame->UpdateWindow();
    }
    if (CVxDoc* doc = view ? view->GetVxDoc() : nullptr) {
        doc->ApplyCurrentRecord(TRUE);
        // The grid follows the record the binding stands on, as after the pane's own moves.
        CDBMerge* merge = doc->GetMergeBinding();
        if (merge && merge->GetDBDoc() && merge->m_frame && merge->m_frame->GetSafeHwnd())
            merge->m_frame->SendMessage(kDatabaseChanged, 0, reinterpret_cast<LPARAM>(merge->GetDBDoc()));
    }
}

} // namespace vx::preview
