/*
 * Holds the process-wide state that document code shares: the frame services, the active view, the
 * application state and the list of panels. The frame and view are bare pointers that are not
 * deleted here. Panels added to the list belong to it until one of the two delete functions
 * empties it.
 */
#include "vx/document/frameservices.h"

#include "vx/document/objstyle.h"

#include <vector>

namespace {
IVxFrameServices* g_frame = nullptr;
CVxView* g_activeView = nullptr;
std::vector<CVxPanel*>& Panels()
{
    // Panels live as long as the process (the frame saves and deletes them at exit), so the
    // list is never destroyed under them.
    static auto* panels = new std::vector<CVxPanel*>;
    return *panels;
}
} // namespace

namespace vx {

void SetFrameServices(IVxFrameServices* frame) { g_frame = frame; }
IVxFrameServices* FrameServices() { return g_frame; }

VxAppState& AppState()
{
    static VxAppState state;
    return state;
}

// Ownership passes to the list, so a panel must be added only once or it would be deleted twice.
void AddPanel(CVxPanel* panel)
{
    if (panel)
        Panels().push_back(panel);
}

// Derived classes match too, the earliest added wins, and a null class returns the first panel.
CVxPanel* FindPanel(const CRuntimeClass* cls)
{
    for (CVxPanel* p : Panels())
        if (!cls || p->IsKindOf(cls))
            return p;
    return nullptr;
}

CVxPanel* FindPanelExact(const CRuntimeClass* cls)
{
    for (CVxPanel* p : Panels())
        if (p->GetRuntimeClass() == cls)
            return p;
    return nullptr;
}

int GetPanelCount() { return int(Panels().size()); }

CVxPanel* GetPanelAt(int index)
{
    return index >= 0 && index < GetPanelCount() ? Panels()[std::size_t(index)] : nullptr;
}

void SaveAndDeletePanels()
{
    std::vector<CVxPanel*> list;
    // Emptying the shared list first means that lookups made while panels save or die find none of
    // them, and additions cannot disturb the loop.
    list.swap(Panels());
    for (CVxPanel* p : list) {
        p->SaveDefaults();
        delete p;
    }
}

void DeletePanels()
{
    std::vector<CVxPanel*> list;
    list.swap(Panels());
    for (CVxPanel* p : list)
        delete p;
}

void SetActiveVxView(CVxView* view) { g_activeView = view; }

} // namespace vx

CVxView* GetActiveVxView() { return g_activeView; }

// Returns fixed colours, so drawing does not depend on the desktop settings.
COLORREF VxGetSysColor(int index)
{
    switch (index) {
    case VX_COLOR_WINDOW:
        return 0xFFFFFF;
    case VX_COLOR_WINDOWTEXT:
        return 0x000000;
    case VX_COLOR_3DDKSHADOW:
        return 0x696969;
    default:
        return 0xC0C0C0;
    }
}
