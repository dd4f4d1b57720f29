// What the label document asks of the application frame and the application object. The
// frame installs itself through vx::SetFrameServices; without one every notice is dropped, as
// before the main frame exists (tests run without one).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/msg.h"

struct CRuntimeClass;
class CVxPanel;
class CVxView;
class CVxDoc;

// Messages to the property bars, the side bar and the text box bar.
constexpr UINT VXM_SIDEBAR_MEDIA = 1136;
constexpr UINT VXM_SIDEBAR_RELOAD = 1137;
constexpr UINT VXM_SIDEBAR_ORIENT = 1138;
constexpr UINT VXM_PAPER_CHANGED = 1145;
constexpr UINT VXM_FONT_STATUS = 1146;
constexpr UINT VXM_TEXT_STATUS = 1148;
constexpr UINT VXM_DEFAULT_COLOR = 1149;
constexpr UINT VXM_OBJECT_CHANGED = 1150;
constexpr UINT PBM_DATABASE = 1151;

class IVxFrameServices {
public:
    virtual ~IVxFrameServices() = default;
    // 0 Snap, 1 Express, 2 Professional.
    virtual int GetEditorMode() = 0;
    virtual bool AreBarsCreated() = 0;
    virtual BOOL PostToPropertyBars(UINT message, WPARAM w, LPARAM l) = 0;
    virtual LRESULT SendToPropertyBars(UINT message, WPARAM w, LPARAM l) = 0;
    virtual BOOL PostToTextBoxBar(UINT message, WPARAM w, LPARAM l) = 0;
    virtual LRESULT SendToTextBoxBar(UINT /*message*/, WPARAM /*w*/, LPARAM /*l*/) { return 0; }
    virtual void RefreshPropertyBars() = 0;
    // The mode bar shows the active page's printer again.
    virtual void UpdateModeBarState() {}
    // The side bar; false when it has no window.
    virtual bool HasObjectDock() = 0;
    virtual BOOL PostToObjectDock(UINT message, WPARAM w, LPARAM l) = 0;
    virtual LRESULT SendToObjectDock(UINT message, WPARAM w, LPARAM l) = 0;
    virtual int GetObjectDockTab() = 0;
    virtual void RefreshObjectDockTab(int tab, BOOL force) = 0;
    // Page tabs of the active child frame.
    virtual void SelectPageTab(LPCTSTR name) = 0;
    virtual void RemovePageTab(LPCTSTR name) = 0;
    // The main frame: a command sent to it (57607 print with the dialog, 57608 print
    // directly, 57637 paste, 3833 fit the selection), its top-level window shown (-1) or
    // hidden (0) and brought forward, and its state.
    virtual BOOL SendCommandToMainFrame(UINT /*id*/) { return FALSE; }
    virtual BOOL PostCommandToMainFrame(UINT /*id*/) { return FALSE; }
    virtual void ActivateMainFrame(int /*showCode*/) {}
    virtual bool IsInPrintPreview() { return false; }
    virtual bool IsMainWindowEnabled() { return true; }
    // Whether typed characters are inserted (the Insert key's toggle); false overwrites.
    virtual bool IsInsertMode() { return true; }
    // The document offered to other programs while its frame is shown: a non-zero cookie
    // for a registration, which is revoked with it.
    virtual DWORD RegisterRunningDocument(CVxDoc* /*doc*/) { return 0; }
    virtual void RevokeRunningDocument(DWORD /*cookie*/) {}
    // The page tabs beside a label view show the document's pages again (pageName: the tab
    // to select, null for the active page's).
    virtual void RefreshPageTabs(CVxView* /*view*/, LPCTSTR /*pageName*/) {}
    // Both zoom boxes of the main frame show the zoom (an activated label view's).
    virtual void ShowZoom(int /*zoom*/) {}
};

namespace vx {
void SetFrameServices(IVxFrameServices* frame);
IVxFrameServices* FrameServices();

// Application state read by the document model.
struct VxAppState {
    bool rightToLeftEnabled = false;
    // When 2, the AdjustDraw default is 2.
    int adjustDrawValue = 0;
    // Without it the property sheet's extras page is not filled.
    bool extraPageInSheet = true;
    // How the application was started.
    bool startedByAutomation = false;
    bool startedByAddIn = false;
    // The office add-ins' hand-over mode of the command line (0 none); mode changes are
    // remembered only while it is 0.
    int addInMode = 0;
};
VxAppState& AppState();

// The application's panel list: at most one per class; saved and deleted at exit.
void AddPanel(CVxPanel* panel);
CVxPanel* FindPanel(const CRuntimeClass* cls);
// The panel of exactly that class, or nullptr.
CVxPanel* FindPanelExact(const CRuntimeClass* cls);
int GetPanelCount();
CVxPanel* GetPanelAt(int index);
// Saves every panel's defaults, deletes it and empties the list (application exit).
void SaveAndDeletePanels();
// Deletes every panel unsaved and empties the list: the next use starts from the defaults.
void DeletePanels();

// The label view of the active child frame, or none; the frame sets it.
void SetActiveVxView(CVxView* view);
} // namespace vx

CVxView* GetActiveVxView();

// System colours the object model asks for.
constexpr int VX_COLOR_WINDOW = 5;
constexpr int VX_COLOR_WINDOWTEXT = 8;
constexpr int VX_COLOR_3DDKSHADOW = 21;
COLORREF VxGetSysColor(int index);
