/*
 * Connects the library with the separate label editor program, which does the thumbnails, exports
 * and printing. LaunchEditor starts the editor if none is running and gives a proxy to it;
 * CreateEditorObject turns that into a shared reference or a reason for failure. CEditorLink keeps
 * one such connection for repeated work, while printing creates its own. Pids of editors started
 * here are kept in a list under a mutex, so that they can be ended later. Pictures come back as
 * packed DIBs and leave as BMP file bytes.
 */
#include "vx/archive/editorlink.h"

#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/file.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/gdi/dib.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/designer5.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/spawn.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using vx::ipc::CDesigner5Proxy;
using vx::ipc::DataObject;

namespace {

std::string g_editorFolder;
int g_startTimeoutMs = 30000;
int g_callTimeoutMs = 120000;

// A picture's decoded rows may take at most this much: far beyond any thumbnail.
constexpr std::uint64_t kMaxPictureBytes = 64ull << 20;

// The format is registered on the first call and its id kept for the later ones.
UINT HtmlFormat()
{
    static const UINT cf = RegisterClipboardFormatW(u"HTML Format");
    return cf;
}

// The data object's formats by value, registered ones by name.
DataObject ToWire(COleDataObject& data)
{
    DataObject object;
    for (UINT cf : data.GetFormats()) {
        DataObject::Format f;
        WCHAR name[256] = {};
        if (GetClipboardFormatNameW(cf, name, 256) > 0)
            f.name = name;
        else
            f.number = cf;
        // A format whose bytes cannot be read is left out and does not count towards
        // kMaxDataFormats.
        if (!data.GetBytes(cf, f.bytes))
            continue;
        object.formats.push_back(std::move(f));
        if (object.formats.size() >= vx::ipc::kMaxDataFormats)
            break;
    }
    return object;
}

// LastError belongs to the latest call on the proxy, so ask before making the next one.
bool CallFailed(const CDesigner5Proxy& editor) { return editor.LastError() != 0; }

// The editors this program started for its own work, ended when it ends.
std::mutex g_startedMutex;
// Guarded by g_startedMutex. A pid is taken out before its editor is ended, so two callers cannot
// both end it.
std::vector<pid_t> g_startedEditors;

// Signal 0 delivers nothing and only checks that the process can be signalled. The pid > 0 test
// matters because kill takes 0 and negative values as process groups.
bool IsAlive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// Still the editor that was started (its program, given /Automation): a pid taken again by
// another program is left alone.
bool IsStartedEditor(pid_t pid)
{
    // For a process that is gone the file does not open, the list stays empty and the answer is
    // false. The arguments in it are separated by zero bytes.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');)
        args.push_back(arg);
    // Any argument may name the program, not just the first, and only the part after the last
    // slash counts: "/opt/x/VxDesigner" matches.
    const bool program = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        const size_t slash = a.rfind('/');
        return (slash == std::string::npos ? a : a.substr(slash + 1)) == "VxDesigner";
    });
    return program && !args.empty() && args.back() == "/Automation";
}

// The editor with what it started: it leads a session of its own.
void Signal(pid_t pid, int sig)
{
    // A negative pid addresses the whole process group, which is right only if the editor leads
    // it; otherwise just the one process is signalled.
    if (::getpgid(pid) == pid)
        ::kill(-pid, sig);
    else
        ::kill(pid, sig);
}

// Asks the editors to end, waits up to about three seconds for them and kills those left. The
// caller is blocked meanwhile.
void EndEditors(std::vector<pid_t> pids)
{
    pids.erase(std::remove_if(pids.begin(), pids.end(), [](pid_t p) { return !IsAlive(p) || !IsStartedEditor(p); }),
               pids.end());
    for (pid_t p : pids)
        Signal(p, SIGTERM);
    // A moment to close its files; what still runs then is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::any_of(pids.begin(), pids.end(), IsAlive) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Checked again, because a pid may have passed to another program during the wait.
    for (pid_t p : pids)
        if (IsAlive(p) && IsStartedEditor(p))
            Signal(p, SIGKILL);
}


// Lets the contents code reach the main CEditorLink through its own interface. It holds no state;
// byte counts and BOOLs become bool, and the last argument of ExportDataObject is ignored.
class EditorLinkHook : public vx::contents::IEditorLink {
public:
    bool MakeThumbnail(const CString& path, int size, std::vector<BYTE>& bmp) override
    {
        return GetMainEditorLink().MakeThumbnail(path, size, size, 0, bmp) > 0;
    }
    bool ExportDataObject(COleDataObject* data, const CString& path, int fileType, int) override
    {
        return GetMainEditorLink().ExportDataObject(data, path, DWORD(fileType)) != FALSE;
    }
    bool IsSingleImageHtml(COleDataObject* data, CString& url) override
    {
        return GetMainEditorLink().IsSingleImageHtml(data, url) != FALSE;
    }
    CString GetUrlFromHtml(COleDataObject* data) override { return GetMainEditorLink().GetUrlFromHtml(data); }
};

} // namespace

void SetEditorFolder(const std::string& folder) { g_editorFolder = folder; }

std::string EditorFolder() { return g_editorFolder.empty() ? vx::ProgramFolder() : g_editorFolder; }

// Both times are in milliseconds. LaunchEditor copies them when it begins, so a change affects
// later launches only.
void SetEditorTimeouts(int startMs, int callMs)
{
    g_startTimeoutMs = startMs;
    g_callTimeoutMs = callMs;
}

bool IsEditorInstalled()
{
    const std::string folder = EditorFolder();
    return !folder.empty() && access((folder + "/VxDesigner").c_str(), X_OK) == 0;
}

// Gives a proxy to the running editor, starting one if needed. If the start fails, times out or is
// stopped, the proxy is made for an empty role name, so callers must test IsConnected. *started is
// -1 unless this call started a process; the pid stays set after a failed wait, so the caller can
// still pass it to EndStartedEditor.
CDesigner5Proxy LaunchEditor(pid_t* started, const std::atomic<bool>* stop)
{
    const int startMs = g_startTimeoutMs, callMs = g_callTimeoutMs;
    using namespace vx::ipc;
    if (started)
        *started = -1;
    if (!IsRoleRunning(kEditorRole)) {
        const pid_t pid = StartProgram(EditorFolder(), "VxDesigner", {"/Automation"});
        if (pid < 0)
            return CDesigner5Proxy::Create(std::string_view());
        {
            // Recorded before the wait, so an editor that never answers can still be ended.
            std::lock_guard lock(g_startedMutex);
            g_startedEditors.push_back(pid);
        }
        if (started)
            *started = pid;
        // Waited for only while it runs: an editor that ends at once (no printer) is not
        // waited for to the end of the start time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startMs);
        // The short wait per pass lets the stop flag, the end of the process and the deadline be
        // checked in between.
        while (!WaitForRole(kEditorRole, 50)) {
            if (!IsAlive(pid) || (stop && *stop) || std::chrono::steady_clock::now() >= deadline)
                return CDesigner5Proxy::Create(std::string_view());
        }
    }
    return CDesigner5Proxy::Create(kEditorRole, callMs);
}

void EndStartedEditor(pid_t pid)
{
    {
        // The lock covers only the list, not the ending, which can take seconds. A pid that is not
        // listed was not started here or is already being ended, and is left alone.
        std::lock_guard lock(g_startedMutex);
        auto it = std::find(g_startedEditors.begin(), g_startedEditors.end(), pid);
        if (it == g_startedEditors.end())
            return;
        g_startedEditors.erase(it);
    }
    EndEditors({pid});
}

void EndStartedEditors()
{
    std::vector<pid_t> pids;
    {
        std::lock_guard lock(g_startedMutex);
        // Swapping empties the shared list in one step, so editors started after this are not
        // touched by this call.
        pids.swap(g_startedEditors);
    }
    EndEditors(std::move(pids));
}

// Returns null on failure; the optional how then tells a failed transport from a program that
// refused the document.
EditorRef CreateEditorObject(EditorCreate* how)
{
    auto editor = std::make_shared<CDesigner5Proxy>(LaunchEditor());
    if (editor->IsConnected()) {
        if (how)
            *how = EditorCreate::Ok;
        return editor;
    }
    // A transport failure is the creation's error; an answer that refused the document means
    // the running program offers no automation interface.
    if (how)
        *how = editor->LastError() == vx::ipc::kStatusFailed ? EditorCreate::Failed : EditorCreate::NoInterface;
    return nullptr;
}

CEditorLink::CEditorLink() = default;
CEditorLink::~CEditorLink() = default;

void CEditorLink::Disconnect() { m_editor.reset(); }

// Makes the connection on first need and keeps it in m_editor. A failed attempt clears m_bUsable,
// and Disconnect does not set it again, so later calls return FALSE at once instead of starting
// the editor each time. bReport silences only the message about a failed start; a failure of
// SetModifiedFlag is reported regardless.
BOOL CEditorLink::ConnectEditor(BOOL bReport)
{
    if (m_editor)
        return TRUE;
    const auto& links = vx::contents::GetShelverLinks();
    if (!m_bInstalled || (links.app && links.app->IsEmbedded()) || !m_bUsable)
        return FALSE;
    EditorCreate how = EditorCreate::Failed;
    EditorRef editor = CreateEditorObject(&how);
    if (how == EditorCreate::Failed) {
        if (bReport)
            vx::contents::RtlMessageBoxId(kIdsEditorNotStarted, MB_OK);
        m_bUsable = false;
        return FALSE;
    }
    if (!editor) {
        m_bUsable = false;
        return FALSE;
    }
    editor->SetModifiedFlag(FALSE);
    if (CallFailed(*editor)) {
        vx::contents::RtlMessageBoxId(kIdsEditorFailed, MB_OK);
        m_bUsable = false;
        return FALSE;
    }
    m_editor = std::move(editor);
    return TRUE;
}

BOOL CEditorLink::IsSingleImageHtml(COleDataObject* data, CString& url)
{
    if (!ConnectEditor(TRUE) || !data)
        return FALSE;
    if (!data->IsDataAvailable(HtmlFormat()))
        return FALSE;
    const DataObject object = ToWire(*data);
    CString answer;
    if (!m_editor->IsSingleImageHtml(&object, &answer))
        return FALSE;
    // The caller's url is written only on success and otherwise keeps its value.
    url = answer;
    return TRUE;
}

CString CEditorLink::GetUrlFromHtml(COleDataObject* data)
{
    if (!ConnectEditor(TRUE) || !data)
        return CString();
    const DataObject object = ToWire(*data);
    const CString url = m_editor->GetUrlFromHtml(&object);
    return CallFailed(*m_editor) ? CString() : url;
}

BOOL CEditorLink::ExportDataObject(COleDataObject* data, const CString& path, DWORD fileType)
{
    if (!ConnectEditor(TRUE) || !data)
        return FALSE;
    CDesigner5Proxy& editor = *m_editor;
    editor.ShowFrame(FALSE);
    if (CallFailed(editor))
        return FALSE;
    const DataObject object = ToWire(*data);
    // Closes whatever document is open, so that the import does not meet one left from earlier
    // work.
    editor.Close();
    if (!editor.ImportDataObject2(&object, 2))
        return FALSE;
    const BOOL ok = editor.Export(fileType, path, 0);
    editor.Close();
    return ok;
}

// Returns the number of BMP bytes put in out, or 0 with out empty. A failed editor start gives no
// message here.
int CEditorLink::MakeThumbnail(const CString& path, int width, int height, int, std::vector<BYTE>& out)
{
    out.clear();
    CWaitCursor wait;
    if (width <= 0 || height <= 0 || !ConnectEditor(FALSE))
        return 0;
    return DrawThroughEditor(*m_editor, path, ThumbnailImageType(path), width, height, out);
}

// Chooses the image type by extension, then lets a selected printer settings folder replace it
// with its printer id. A .lbl file gives 0, an unlisted extension 2. The -1 for .csv, .tdx and
// .msq returns before the folder is looked at, and DrawThroughEditor draws nothing for it. The
// result therefore depends on the tree selection as well as on the path.
int ThumbnailImageType(const CString& path)
{
    const CString ext = vx::contents::GetFileExtensionLower(path);
    int type = 2;
    if (ext == u".lbl" || ext == u".lbx" || ext == u".mbl")
        type = 0;
    else if (ext == u".csv" || ext == u".tdx" || ext == u".msq")
        return -1;
    CFolderView* tree = GetFolderView();
    CShelverDoc* doc = GetShelverDoc();
    if (tree && doc) {
        if (FolderNode* node = tree->GetSelectedFolder())
            if (doc->GetFolderKind(node) == vx::contents::kKindPrinterConfig)
                type = doc->GetFolderPrinterId(node);
    }
    return type;
}

int DrawThroughEditor(CDesigner5Proxy& editor, const CString& path, int type, int width, int height,
                      std::vector<BYTE>& out)
{
    out.clear();
    if (!editor.OpenDocument(path, FALSE)) {
        editor.Close();
        return 0;
    }
    editor.ShowFrame(FALSE);
    if (CallFailed(editor)) {
        editor.Close();
        return 0;
    }
    if (type < 0)
        return 0;
    DataObject picture;
    if (!editor.GetImage(type, &picture, kThumbnailDpi, width, height)) {
        editor.Close();
        return 0;
    }
    // An answer without a CF_DIB format leaves out empty, so the caller gets 0 as for a failure.
    const DataObject::Format* dib = picture.Find(CF_DIB);
    if (dib)
        out = FitEditorPicture(dib->bytes, width, height);
    editor.Close();
    return int(out.size());
}

CEditorLink& GetMainEditorLink()
{
    // Both statics are set on the first call. The installed test is not repeated, so
    // SetEditorFolder has to be called before that to have a say in it.
    static CEditorLink link;
    static const bool installed = (link.SetInstalled(IsEditorInstalled()), true);
    (void)installed;
    return link;
}

vx::contents::IEditorLink& GetEditorLink()
{
    static EditorLinkHook hook;
    return hook;
}

// Returns a complete BMP file, or an empty vector when the sizes or the picture cannot be used.
std::vector<BYTE> FitEditorPicture(const std::vector<BYTE>& packedDib, int width, int height)
{
    if (width <= 0 || height <= 0 || packedDib.size() < sizeof(BITMAPINFOHEADER))
        return {};
    // The editor answers in its own process: its header is taken only for what its bytes hold.
    vx::Dib dib;
    if (dib.ReadPacked(packedDib.data(), packedDib.size(), kMaxPictureBytes) != vx::DibError::None || dib.IsNull())
        return {};
    std::vector<BYTE> packed;
    // The height of a DIB is negative when its rows run from the top down, so its absolute value
    // is compared.
    if (dib.Width() == width && std::abs(dib.Height()) == height) {
        packed = packedDib;
        // A header that claims more rows or colours than the bytes give has been refused above;
        // trailing bytes past the rows are dropped.
        const std::vector<BYTE> clean = dib.ToPacked();
        if (clean.size() < packed.size())
            packed = clean;
    } else {
        // Fitted into the size asked for, its aspect kept.
        const QImage source = dib.ToImage();
        // The result may be smaller than asked for in one direction and is not padded: 200 by 100
        // fitted into 50 by 50 gives 50 by 25.
        const QImage fitted = source.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (fitted.isNull())
            return {};
        // One-bit pictures stay one-bit; other depths become 24-bit.
        packed = vx::Dib::FromImage(fitted, dib.BitCount() == 1 ? 1 : 24).ToPacked();
    }
    if (packed.size() < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER h{};
    std::memcpy(&h, packed.data(), sizeof h);
    DWORD colors = vx::DibNumColors(h);
    // The pixels start after the file header, the info header, four bytes per colour and, for bit
    // fields with a 40-byte header, three masks of four bytes. A 24-bit picture without colours
    // gives 14 + 40 = 54, a two-colour one 14 + 40 + 8 = 62.
    DWORD offBits = 14 + h.biSize + colors * 4 + (h.biCompression == 3 && h.biSize == 40 ? 12 : 0);
    std::vector<BYTE> bmp(14 + packed.size());
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = DWORD(bmp.size());
    fh.bfOffBits = offBits;
    // Copying 14 bytes relies on BITMAPFILEHEADER being packed, with no padding after bfType.
    std::memcpy(bmp.data(), &fh, 14);
    std::memcpy(bmp.data() + 14, packed.data(), packed.size());
    return bmp;
}

// Uses the caller's editor and closes the document before returning, so the same editor can take
// the next label.
BOOL ExportLabelThroughEditor(const CString& labelPath, const CString& printerName, const CString& destination,
                              EditorRef editor)
{
    if (!editor)
        return FALSE;
    editor->ShowFrame(FALSE);
    if (CallFailed(*editor)) {
        editor->Close();
        return FALSE;
    }
    BOOL ok = FALSE;
    // The printer travels in the document argument: "a.lbl" with printer "P1" is opened as "a.lbl
    // /DP1".
    if (editor->OpenDocument(labelPath + u" /D" + printerName, FALSE))
        ok = editor->Export(kExportTemplate, destination, 0) ? TRUE : FALSE;
    editor->Close();
    return ok;
}

// Returns the index in paths of the last label tried, -1 if there was none, or one of the two
// kPrint error codes. Empty paths are passed over but keep their index, so "a", "" and "c" give 2.
int PrintLabelsThroughEditor(const std::vector<CString>& paths, DWORD option)
{
    EditorRef editor = CreateEditorObject();
    if (!editor)
        return kPrintNoEditor;
    editor->SetModifiedFlag(FALSE);
    int last = -1;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].IsEmpty())
            continue;
        // Set before the attempt, so a label that fails to open or print also counts as the last
        // one.
        last = int(i);
        editor->ShowFrame(FALSE);
        if (CallFailed(*editor)) {
            editor->Close();
            return kPrintFrameFailed;
        }
        if (editor->OpenDocument(paths[i], TRUE))
            editor->DoPrint(option, u"dummy");
        // The editor gone: the rest cannot print either.
        if (editor->LastError() == vx::ipc::kStatusFailed)
            break;
        editor->Close();
    }
    return last;
}

namespace {

void PrintSelectedLabels(DWORD option)
{
    CShelverView* list = GetShelverView();
    if (!list || !GetFolderView())
        return;
    // Printing with the dialog is left out whenever the transfer bit is set.
    if (option == kpoDialog && (GetViewMode() & VX_VIEW_TRANSFER))
        return;
    std::vector<CString> paths;
    std::vector<int> indexes;
    for (int n = 0; n < list->GetItemCount(); ++n)
        if (list->IsItemSelected(n)) {
            paths.push_back(list->GetItemPath(n));
            indexes.push_back(n);
        }
    const int last = PrintLabelsThroughEditor(paths, option);
    if (last == kPrintNoEditor || last == kPrintFrameFailed)
        return;
    // The result is an index into paths, and indexes turns it back into a list row: with rows 3
    // and 7 selected, 1 means row 7.
    list->RefreshItems(last >= 0 ? indexes[size_t(last)] : -1, false, false);
}

} // namespace

void OnPrintLabelsDirect() { PrintSelectedLabels(kpoDirect); }

void OnPrintLabelsWithDialog() { PrintSelectedLabels(kpoDialog); }
