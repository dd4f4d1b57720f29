// What the document's commands tell the main frame, recorded for the tests that run them
// over a label view.
#pragma once
#include "vx/document/frameservices.h"

#include <string>
#include <vector>

namespace viewdoctest {

struct FrameMessage {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string target;
};

// The frame the commands tell about the text status, ask whether the preview shows and tell
// to refresh the bars.
class RecordingFrame : public IVxFrameServices {
public:
    RecordingFrame() { vx::SetFrameServices(this); }
    ~RecordingFrame() override { vx::SetFrameServices(nullptr); }

    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-bars"); }
    LRESULT SendToPropertyBars(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "send-bars"); }
    BOOL PostToTextBoxBar(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-textbox"); }
    void RefreshPropertyBars() override { ++refreshes; }
    bool HasObjectDock() override { return true; }
    BOOL PostToObjectDock(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "post-dock"); }
    LRESULT SendToObjectDock(UINT m, WPARAM w, LPARAM l) override { return Add(m, w, l, "send-dock"); }
    int GetObjectDockTab() override { return 2; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}

    int Count(UINT m, const char* target) const
    {
        int n = 0;
        for (const auto& x : messages)
            if (x.message == m && x.target == target)
                ++n;
        return n;
    }

    int refreshes = 0;
    std::vector<FrameMessage> messages;

private:
    BOOL Add(UINT m, WPARAM w, LPARAM l, const char* target)
    {
        messages.push_back({m, w, l, target});
        return TRUE;
    }
};

} // namespace viewdoctest
