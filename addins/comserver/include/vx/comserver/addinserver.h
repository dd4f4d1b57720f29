// The add-in server that an office host loads: one source built once per host with the
// constants of its build. It holds no feature of its own: when the host has started and is
// the build's host, it loads the build's hook library from the server's own folder and calls
// its initialise export with the host's objects; at shutdown it frees it again.
//
// Usable by any host layer: the office extensions (over UNO) and the mail client's native
// messaging host. The host layer implements HostApplication and drives AddinServer with the
// connection events of its host.
#pragma once
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <string>

namespace vx::comserver {

// What the host classifier answers for a host's name.
enum HostClass : int {
    kHostOther = 0,
    kHostFrontPage = 1, // no build acts on it
    kHostWord = 2,
    kHostExcel = 3,
    kHostOutlook = 4,
};

// The constants of one build.
struct ServerBuild {
    const char* server;          // "libVellixDocCOM.so"
    const char* progId;          // "VellixAddin50.ComAddinWord"
    const char16_t* hostKey;     // "Word"
    const char* hookLibrary;     // "libVxDocHook.so", in the server's own folder
    const char* initExport;      // "WordInitialize"
    const char* clickExport;     // "VxDocHookClick"
    const char* shutdownExport;  // "VxDocHookShutdown"
    const char16_t* initError;   // "Word initlialize error in COM"
    int hostClass;               // kHostWord
};

const ServerBuild& DocServerBuild();   // libVellixDocCOM.so, Writer
const ServerBuild& MailServerBuild();  // libVellixCOM.so, the mail client
const ServerBuild& SheetServerBuild(); // libVellixSheetCOM.so, Calc

inline constexpr char16_t kFriendlyName[] = u"Quillon Vellix Addin";
inline constexpr char16_t kErrorCaption[] = u"error";

// The office's module ids that stand for the word processor and the spreadsheet.
inline constexpr char16_t kWriterModule[] = u"com.sun.star.text.TextDocument";
inline constexpr char16_t kCalcModule[] = u"com.sun.star.sheet.SpreadsheetDocument";

// Exact, case-sensitive: the host names of the table and the office's module ids; 0 else.
int ClassifyHost(const CString& name);

// Results, as the host's connection interface has them.
constexpr long kSOk = 0;
constexpr long kSFalse = 1;
constexpr long kEPointer = long(0x80004003);

// What the server asks of its host.
class HostApplication {
public:
    virtual ~HostApplication() = default;
    // The host's "Name" (an office module id will do); false when it cannot be read.
    virtual bool ReadName(CString& name) = 0;
    // Calls the build's initialise export at entry with custom and the host's objects (the
    // signature is the build's: WordInitialize(custom, DocHost*, AddinUi*), ...); its result.
    virtual long Initialize(void* entry, void* custom) = 0;
};

// The add-in object: one per host connection.
class AddinServer {
public:
    // ui shows the server's own errors (null: none shown); folder is the server's own folder
    // (vx::addin::ModuleFolder of the server's code), where the hook library is looked for.
    AddinServer(const ServerBuild& build, vx::addin::AddinUi* ui, std::string folder);
    ~AddinServer(); // frees the hook library when still loaded
    AddinServer(const AddinServer&) = delete;
    AddinServer& operator=(const AddinServer&) = delete;

    // Keeps the host (not owned; null: kEPointer); unless connectMode is 1 (the host is
    // starting and calls OnStartupComplete itself) runs OnStartupComplete now.
    long OnConnection(HostApplication* host, int connectMode, void* custom = nullptr);
    // Unless removeMode is 0 (host shutdown, which calls OnBeginShutdown itself) runs
    // OnBeginShutdown; then forgets the host.
    long OnDisconnection(int removeMode, void* custom = nullptr);
    // kEPointer without a host, kSFalse when its name cannot be read; else, for the build's
    // host, loads the hook library (its path shown when it cannot) and calls the initialise
    // export (the build's error text when it is missing); kSOk.
    long OnStartupComplete(void* custom = nullptr);
    // Calls the hook library's shutdown export and frees the library; kSOk.
    long OnBeginShutdown(void* custom = nullptr);

    bool IsConnected() const { return host_ != nullptr; }
    bool IsLoaded() const { return library_ != nullptr; }
    // An export of the loaded hook library (the click entry, ...); null when not loaded.
    void* Entry(const char* name) const;
    // The hook library's full path.
    std::string HookPath() const;
    const ServerBuild& Build() const { return build_; }

private:
    void Free();
    const ServerBuild& build_;
    vx::addin::AddinUi* ui_;
    std::string folder_;
    HostApplication* host_ = nullptr;
    void* library_ = nullptr;
};

} // namespace vx::comserver
