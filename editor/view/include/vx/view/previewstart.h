// Starting and ending the print preview of a label view: the preview takes the label view's
// place in its frame, with the preview bar above it, until it is closed again.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/cmdids.h"
#include "vx/view/preview.h"
#include "vx/view/viewhandlers.h"

class CCmdUI;
class CComboBox;
class CDialogBar;
class CFrameWnd;
class CView;
class CVxView;
class CWnd;

constexpr UINT VX_ID_TEMPLATE_PREVIEW = 661;
// The preview bar's template and window ids, the preview window's id.
constexpr UINT VX_IDD_PREVIEW_BAR = 30723;
// Bar commands: print without dialog, close (two ids), the record counter.
constexpr UINT VX_ID_PREVIEW_PRINT = 5520;
constexpr UINT VX_ID_PREVIEW_CLOSE_BAR = 5524;
constexpr UINT VX_ID_PREVIEW_RECORD_TEXT = 11953;
// Template transfer (the print button's id in the template preview), media query, help, hide
// the program, the rulers' unit changed.
constexpr UINT VX_ID_PREVIEW_TRANSFER = 5529;
constexpr UINT VX_ID_PREVIEW_MEDIA = 5521;
constexpr UINT VX_ID_PREVIEW_HELP = 5525;
constexpr UINT VX_ID_PREVIEW_HIDE = 5526;
constexpr UINT VX_ID_PREVIEW_UNIT = 5650;
// The background menu, the layout style, the check box of registering printed labels in the
// label library.
constexpr UINT VX_ID_PREVIEW_BACKGROUND = 5522;
constexpr UINT VX_ID_PREVIEW_LAYOUT_STYLE = 5523;
constexpr UINT VX_ID_PREVIEW_REGISTER = 5527;
constexpr UINT VX_IDS_PREVIEW_FAILED = 61705;

// What a running preview must give back when it closes.
struct VxPreviewState {
    CView* previousView = nullptr;
    // The frame's child that holds the label view (the view or its splitter), hidden while the
    // preview shows.
    CWnd* hiddenPane = nullptr;
    CDialogBar* bar = nullptr;
};

// The preview as it lives in the frame: the bar's commands and the way back to the label view.
class CVxPreviewWnd : public CVxPreviewView {
    DECLARE_DYNAMIC(CVxPreviewWnd)
public:
    CVxPreviewWnd() = default;
    ~CVxPreviewWnd() override;

    void OnRecordCommand(UINT id);
    void OnUpdateRecordCommand(CCmdUI* cmd);
    void OnPrintDirect();
    void OnClosePreview();
    void OnDraw(CDC* dc) override;
    // The bar's record counter shows the binding's position.
    void ShowRecordPosition();
    void OnPageCommand(UINT id);
    void OnUpdatePageCommand(CCmdUI* cmd);
    // The bar's page caption shows the page shown.
    void ShowPagePosition();

    void SetZoom(int zoom) override;
    void OnZoomStep(UINT id);
    void OnUpdateZoomStep(CCmdUI* cmd);
    void OnZoomBoxChange();
    void OnTransfer();
    void OnUpdateTransfer(CCmdUI* cmd);
    void OnMediaQuery();
    void OnHelp();
    void OnHideProgram();
    void OnRulerUnit();
    void OnBackground();
    void OnUpdateBackground(CCmdUI* cmd);
    void OnLayoutStyle();
    void OnRegisterFlag();
    // The scroll ranges, and the check box shows the register flag again.
    void UpdateScrollSizes() override;
    // The bar's zoom box filled with the steps, actual size and fit, showing the preview zoom.
    void SetUpZoomBox();
    CComboBox* ZoomBox() const;

    CVxView* m_printView = nullptr;
    VxPreviewState* m_state = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};

namespace vx::preview {

// 57609 (print preview) and 661 (template preview).
void OnFilePrintPreview(CVxView* view, UINT command);
// 57609 while the sheet's media flags have bit 15 clear, 661 while they have bit 0x4000.
void OnUpdateFilePrintPreview(CVxView* view, CCmdUI* cmd);
// The preview of kind in the view's frame in the view's place; FALSE (with everything undone)
// when it cannot be made. The state passes to the preview.
BOOL DoPrintPreviewEx(CVxView* view, UINT barTemplate, VxPreviewState* state, BOOL recordNav, int kind);
// The preview closed: the label view back in its place, the current record applied again.
void OnEndPrintPreview(CVxView* view, CVxPreviewWnd* preview);
// The frame's running preview, or null.
CVxPreviewWnd* ActivePreview(CFrameWnd* frame);

} // namespace vx::preview

// Map entries of the view for the two preview commands.
#define VX_ON_PRINT_PREVIEW_COMMANDS                                                               \
    VX_ON_VIEW_COMMAND_ID(VX_ID_TEMPLATE_PREVIEW, VX_ID_TEMPLATE_PREVIEW, vx::preview::OnFilePrintPreview) \
    VX_ON_VIEW_COMMAND_ID(ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW, vx::preview::OnFilePrintPreview)
#define VX_ON_PRINT_PREVIEW_UPDATES                                                                \
    VX_ON_VIEW_UPDATE(VX_ID_TEMPLATE_PREVIEW, VX_ID_TEMPLATE_PREVIEW, vx::preview::OnUpdateFilePrintPreview) \
    VX_ON_VIEW_UPDATE(ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW, vx::preview::OnUpdateFilePrintPreview)
