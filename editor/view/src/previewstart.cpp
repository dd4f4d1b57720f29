#include "vx/view/previewstart.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/view/printcontext.h"
#include "vx/view/vxview.h"

IMPLEMENT_DYNAMIC(CVxPreviewWnd, CVxPreviewView)

BEGIN_MESSAGE_MAP(CVxPreviewWnd, CVxPreviewView)
    ON_COMMAND_RANGE(VX_ID_PREVIEW_FIRST, VX_ID_PREVIEW_LAST, OnRecordCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PREVIEW_FIRST, VX_ID_PREVIEW_LAST, OnUpdateRecordCommand)
    ON_COMMAND(VX_ID_PREVIEW_PRINT, OnPrintDirect)
    ON_COMMAND(VX_ID_PREVIEW_CLOSE, OnClosePreview)
    ON_COMMAND(VX_ID_PREVIEW_CLOSE_BAR, OnClosePreview)
END_MESSAGE_MAP()

namespace {

constexpr UINT kPrintDirect = 57608;
// The status line's idle text.
constexpr UINT kSetMessageString = 866;
constexpr UINT kIdleMessage = 57345;
// The bar's initial state message.
constexpr UINT kBarInit = 867;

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

void ApplyCurrentRecord(CVxDoc* doc, BOOL fieldNames)
{
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    CVxObjList* list = merge ? doc->GetObjectList() : nullptr;
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->QueryState(15))
            obj->ApplyMergeRecord(merge, fieldNames);
    }
}

int MaxCopies(const CLayoutSheet& sheet)
{
    const CVXPrinter* printer = sheet.GetPrinter();
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    return media ? media->wMaxCopies : 0;
}

} // namespace

CVxPreviewWnd::~CVxPreviewWnd() { delete m_state; }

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

void CVxPreviewWnd::OnPrintDirect()
{
    // The main frame prints the active label when the label view leaves the command.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, kPrintDirect, 0);
    else if (m_printView)
        m_printView->PostMessage(WM_COMMAND, kPrintDirect, 0);
}

void CVxPreviewWnd::OnClosePreview() { vx::preview::OnEndPrintPreview(m_printView, this); }

void CVxPreviewWnd::OnDraw(CDC* dc)
{
    CVxPreviewView::OnDraw(dc);
    ShowRecordPosition();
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
    auto* bar = new CDialogBar;
    if (!bar->Create(frame, barTemplate, CBRS_TOP, VX_ID_PREVIEW_BAR)) {
        delete bar;
        return FALSE;
    }
    auto* preview = new CVxPreviewWnd;
    CRect client;
    frame->GetClientRect(&client);
    if (!preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, frame, VX_ID_PREVIEW_WINDOW)) {
        // A view that fails deletes itself.
        delete bar;
        return FALSE;
    }
    state->bar = bar;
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
    if (!preview->SetPrintView(view->GetVxDoc(), kind, recordNav)) {
        // The preview closes at once; the caller gets success, as the preview did start.
        OnEndPrintPreview(view, preview);
        return TRUE;
    }
    frame->SetActiveView(preview);
    preview->SetFocus();
    bar->SendMessage(kBarInit, 1, 0);
    frame->RecalcLayout();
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
        delete state->bar;
    delete state;
    if (frame) {
        frame->RecalcLayout();
        frame->SendMessage(kSetMessageString, kIdleMessage, 0);
        frame->UpdateWindow();
    }
    if (CVxDoc* doc = view ? view->GetVxDoc() : nullptr) {
        ApplyCurrentRecord(doc, doc->IsFieldNameDisplay());
        doc->UpdateAllViews(nullptr, 0);
    }
}

} // namespace vx::preview
