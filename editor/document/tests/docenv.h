// Shared set-up of the document model tests: a private settings folder, a resource library
// with the texts the model formats, and a frame that records what it was told.
#pragma once
#include "vx/document/frameservices.h"
#include "vx/ui/res.h"

#include <string>
#include <vector>

namespace doctest {

// The texts the tests rely on (fixture strings: the shipped library has its own).
std::shared_ptr<vx::ResourceLibrary> MakeStrings();

// Installs the strings (once per process) and resets the process-wide model state.
void Prepare();

struct Message {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string target;
};

class RecordingFrame : public IVxFrameServices {
public:
    RecordingFrame() { vx::SetFrameServices(this); }
    ~RecordingFrame() override { vx::SetFrameServices(nullptr); }

    int GetEditorMode() override { return mode; }
    bool AreBarsCreated() override { return barsCreated; }
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-bars"); }
    LRESULT SendToPropertyBars(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "send-bars"); }
    BOOL PostToTextBoxBar(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-textbox"); }
    void RefreshPropertyBars() override { ++refreshes; }
    bool HasObjectDock() override { return dock; }
    BOOL PostToObjectDock(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-dock"); }
    LRESULT SendToObjectDock(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "send-dock"); }
    int GetObjectDockTab() override { return tab; }
    void RefreshObjectDockTab(int t, BOOL force) override { dockRefreshes.push_back(t * 10 + (force ? 1 : 0)); }
    void SelectPageTab(LPCTSTR name) override { selectedTabs.push_back(name ? name : u""); }
    void RemovePageTab(LPCTSTR name) override { removedTabs.push_back(name ? name : u""); }

    int Count(UINT m, const char* target = nullptr) const
    {
        int n = 0;
        for (const auto& x : messages)
            if (x.message == m && (!target || x.target == target))
                ++n;
        return n;
    }

    int mode = 2;
    bool barsCreated = true;
    bool dock = true;
    int tab = 2;
    int refreshes = 0;
    std::vector<Message> messages;
    std::vector<int> dockRefreshes;
    std::vector<std::u16string> selectedTabs;
    std::vector<std::u16string> removedTabs;

private:
    BOOL Add(UINT m, WPARAM w, LPARAM l, const char* target)
    {
        messages.push_back({m, w, l, target});
        return TRUE;
    }
};

} // namespace doctest
