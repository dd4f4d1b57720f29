// The editor among the suite's programs: its role socket, on which other programs hand it a
// file to open (0x48C), tell it that the label list changed (1169) and drive its documents
// through IVxDesigner5; and the programs the editor starts from its folder.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <cstdint>
#include <functional>
#include <memory>

class CVeDoc;

// The role of a running editor: the name of the window property others looked for.
inline constexpr char VX_DESIGNER_ROLE[] = "VxDesignerProp";

// Requests on the editor's socket.
constexpr UINT VX_REQ_OPEN_FILE = 0x48C;
constexpr UINT VX_REQ_LABEL_LIST_CHANGED = 0x491;

// Hands a file to the editor that holds the role; false when none runs, it refused the request
// or the path is empty. A relative path is made absolute first.
bool VxSendFileToRunningEditor(LPCTSTR path);
// Posts 1169 (wParam, lParam) to every running editor except this program; the number reached.
int VxNotifyOtherEditors(WPARAM wParam, LPARAM lParam);

// The editor's side: started in InitInstance, stopped at exit. Requests arrive on a thread of
// the server; every callback runs where post puts it (the UI thread), never on that thread.
class CVxRequestServer {
public:
    struct Callbacks {
        // Runs a task on the UI thread, later. Without it tasks go to the event loop of the
        // Qt application object (Start fails when there is none).
        std::function<void(std::function<void()>)> post;
        // 0x48C: a path to open (absolute, no NUL).
        std::function<void(const CString& path)> openFile;
        // 1169 with its two values.
        std::function<void(WPARAM wParam, LPARAM lParam)> labelListChanged;
        // 0x4F1: an office add-in's hand-over block (the callee takes the descriptor over)
        // and the byte length of its text.
        std::function<void(int blockFd, std::uint64_t byteLength)> addinTransfer;
        // An automation client asks for a document (as creating the class did): a new one
        // the server drives until the client lets go. Null refuses the client.
        std::function<CVeDoc*()> createAutomationDocument;
        // The client let go of its document (it disconnected); the application closes it and
        // may end when it was started for automation and nothing else holds it.
        std::function<void(CVeDoc* doc)> releaseAutomationDocument;
    };

    CVxRequestServer();
    ~CVxRequestServer();
    CVxRequestServer(const CVxRequestServer&) = delete;
    CVxRequestServer& operator=(const CVxRequestServer&) = delete;

    // Opens the editor's sockets; false when no socket could be made (the editor then runs
    // alone). The first editor of the user takes the role; later ones are still reached by
    // VxNotifyOtherEditors.
    bool Start(Callbacks callbacks);
    // On the UI thread: a request posted before and not yet run is dropped.
    void Stop();
    bool IsRunning() const;
    // Whether this editor holds the role (is the one VxSendFileToRunningEditor reaches).
    bool HoldsRole() const;
    // The number of automation documents clients hold now.
    int AutomationClientCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The programs the editor starts from its own folder; each answers whether it started.
// The label library program with "/lib".
bool VxStartLibraryProgram();
// The information collector, without arguments.
bool VxStartCollector();
// The add-in setup program (Addins/OfficeLinker) with "/noadd", working in the current
// folder's "Addins".
bool VxStartOfficeLinker();
// Commands 806 and 840: the program started, or "%1 nem található." (61858) with its name.
void VxStartProgramOrSay(bool (*start)(), const char16_t* name);
