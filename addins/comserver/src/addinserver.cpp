/*
 * Connects a host application's add-in notices to a hook library loaded at run time. A ServerBuild
 * names the library, its entry points and the host class it serves. Start-up classifies the host
 * by name and, on a match, loads the library and passes its initialise entry to the host; shutdown
 * calls the library's own shutdown entry and unloads it. The methods share the library handle, and
 * while it is null there is nothing to look up or free.
 */
#include "vx/comserver/addinserver.h"

#include "vx/base/codepage.h"

#include <dlfcn.h>

namespace vx::comserver {

const ServerBuild& DocServerBuild()
{
    static const ServerBuild b{"libVellixDocCOM.so", "VellixAddin50.ComAddinWord", u"Word", "libVxDocHook.so",
                               "WordInitialize", "VxDocHookClick", "VxDocHookShutdown",
                               u"Word initlialize error in COM", kHostWord};
    return b;
}

const ServerBuild& MailServerBuild()
{
    static const ServerBuild b{"libVellixCOM.so", "VellixAddin50.ComAddin", u"Outlook", "libVxMailHook.so",
                               "OutLInitialize", "VxMailHookGather", "VxMailHookShutdown",
                               u"OutLook initlialize error in COM", kHostOutlook};
    return b;
}

const ServerBuild& SheetServerBuild()
{
    static const ServerBuild b{"libVellixSheetCOM.so", "VellixAddin50.ComAddinExcel", u"Excel", "libVxSheetHook.so",
                               "ExcelInitialize", "VxSheetHookClick", "VxSheetHookShutdown",
                               u"Excel initlialize error in COM", kHostExcel};
    return b;
}

// Compares whole names, so Thunderbird gives kHostOutlook, while a listed name with anything added
// falls through to kHostOther.
int ClassifyHost(const CString& name)
{
    static const struct {
        const char16_t* name;
        int hostClass;
    } kNames[] = {
        {u"Microsoft FrontPage", kHostFrontPage}, {u"FrontPage Explorer", kHostFrontPage},
        {u"Microsoft Word", kHostWord},           {kWriterModule, kHostWord},
        {u"Microsoft EXCEL", kHostExcel},         {u"Microsoft Excel", kHostExcel},
        {u"Excel", kHostExcel},                   {kCalcModule, kHostExcel},
        {u"Microsoft OUTLOOK", kHostOutlook},     {u"Outlook", kHostOutlook},
        {u"Microsoft Outlook", kHostOutlook},     {u"Thunderbird", kHostOutlook},
    };
    for (const auto& n : kNames)
        if (name == CString(n.name))
            return n.hostClass;
    return kHostOther;
}

AddinServer::AddinServer(const ServerBuild& build, vx::addin::AddinUi* ui, std::string folder)
    : build_(build), ui_(ui), folder_(std::move(folder))
{
}

AddinServer::~AddinServer()
{
    Free();
}

long AddinServer::OnConnection(HostApplication* host, int connectMode, void* custom)
{
    if (!host)
        return kEPointer;
    // Stored before start-up runs, because OnStartupComplete refuses a null host_. Connect mode 1
    // stops here and leaves the loading to a later OnStartupComplete call.
    host_ = host;
    if (connectMode != 1)
        OnStartupComplete(custom);
    return kSOk;
}

long AddinServer::OnDisconnection(int removeMode, void* custom)
{
    // Remove mode 0 frees nothing here; the library then stays until OnBeginShutdown or the
    // destructor.
    if (removeMode != 0)
        OnBeginShutdown(custom);
    host_ = nullptr;
    return kSOk;
}

std::string AddinServer::HookPath() const
{
    return folder_ + "/" + build_.hookLibrary;
}

long AddinServer::OnStartupComplete(void* custom)
{
    if (!host_)
        return kEPointer;
    CString name;
    if (!host_->ReadName(name))
        return kSFalse;
    // A second start-up notice keeps the library that is loaded.
    if (ClassifyHost(name) != build_.hostClass || library_)
        return kSOk;
    // The slash in the path makes dlopen open that very file instead of searching the library
    // directories.
    const std::string path = HookPath();
    // The hook library's entries stay its own: it carries its copy of the add-in core.
    library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load still returns kSOk, with a message if there is a ui_. The handle stays null,
    // so another start-up notice tries again.
    if (!library_) {
        if (ui_)
            ui_->MessageBox(CString(vx::FromUtf8(path)), kErrorCaption, vx::addin::kMbOk);
        return kSOk;
    }
    void* init = ::dlsym(library_, build_.initExport);
    if (!init) {
        if (ui_)
            ui_->MessageBox(build_.initError, kErrorCaption, vx::addin::kMbOk);
        return kSOk;
    }
    host_->Initialize(init, custom);
    return kSOk;
}

long AddinServer::OnBeginShutdown(void* /*custom*/)
{
    Free();
    return kSOk;
}

void* AddinServer::Entry(const char* name) const
{
    return library_ ? ::dlsym(library_, name) : nullptr;
}

void AddinServer::Free()
{
    if (!library_)
        return;
    // The library closes its hand-over block before it goes.
    if (auto shutdown = reinterpret_cast<void (*)()>(::dlsym(library_, build_.shutdownExport)))
        shutdown();
    ::dlclose(library_);
    // Makes a second call a no-op, as when the destructor follows OnBeginShutdown.
    library_ = nullptr;
}

} // namespace vx::comserver
