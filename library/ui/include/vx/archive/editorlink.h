// The library program's link to the editor: thumbnails, exports and prints through the
// editor's automation interface.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/contents/shelverlinks.h"
#include "vx/ui/cmdids.h"

#include <atomic>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class COleDataObject;
namespace vx::ipc {
class CDesigner5Proxy;
}

// Print options of DoPrint and the export file types the library asks for.
constexpr DWORD kpoDirect = 0;
constexpr DWORD kpoDialog = 0x20000000;
constexpr DWORD kExportTemplate = 4;
constexpr DWORD kExportDataObject = 3;
// The editor's picture for thumbnails is drawn at this resolution.
constexpr LONG kThumbnailDpi = 96;

constexpr UINT kIdsEditorNotStarted = 3012;
constexpr UINT kIdsEditorFailed = 3013;
// The frame's commands the print handlers serve, with ID_FILE_PRINT.
constexpr UINT ID_FILE_PRINT_WITH_DIALOG = 20037;

// A counted reference to an editor automation object; released when the last copy goes.
using EditorRef = std::shared_ptr<vx::ipc::CDesigner5Proxy>;

// How an attempt to create an editor object ended.
enum class EditorCreate {
    Ok,
    Failed,      // the editor could not be started or reached (the COM error)
    NoInterface, // it answered but offered no automation document
};

// Whether VxDesigner is in the program folder (or the folder given for tests).
bool IsEditorInstalled();
// The folder the editor is started from; empty: the program folder.
void SetEditorFolder(const std::string& folder);
std::string EditorFolder();
// Waits (ms) for a started editor to take its role, and for each call's answer.
void SetEditorTimeouts(int startMs, int callMs);

// An editor object of its own for one command: the editor started when none runs.
EditorRef CreateEditorObject(EditorCreate* how = nullptr);

// The running editor's automation object, else one of `VxDesigner /Automation` started from the
// editor folder, waited for (the start time at most) only while that program runs and stop is
// not set; its calls wait the call time (SetEditorTimeouts).
// The started program's pid goes to started (-1 when none was started). A failure answers an
// object that is not connected.
vx::ipc::CDesigner5Proxy LaunchEditor(pid_t* started = nullptr, const std::atomic<bool>* stop = nullptr);
// Ends an editor that LaunchEditor started (a terminate, a kill after 3 s), or every one still
// running: the program's own work leaves none behind.
void EndStartedEditor(pid_t pid);
void EndStartedEditors();
// The picture type GetImage is asked for the file: 0 labels, 2 other files, the printer's id in
// a printer's settings folder, -1 for files that have none (databases, templates, messages).
int ThumbnailImageType(const CString& path);
// The file drawn by the editor to fit width x height (type as ThumbnailImageType gives it) as a
// .bmp file image in out; its length, 0 when there is none.
int DrawThroughEditor(vx::ipc::CDesigner5Proxy& editor, const CString& path, int type, int width, int height,
                      std::vector<BYTE>& out);

class CEditorLink {
public:
    CEditorLink();
    ~CEditorLink();
    CEditorLink(const CEditorLink&) = delete;
    CEditorLink& operator=(const CEditorLink&) = delete;

    // The frame's creation sets it from IsEditorInstalled.
    void SetInstalled(bool installed) { m_bInstalled = installed; }
    bool IsInstalled() const { return m_bInstalled; }
    bool IsUsable() const { return m_bUsable; }
    bool IsConnected() const { return m_editor != nullptr; }

    BOOL ConnectEditor(BOOL bReport);
    BOOL IsSingleImageHtml(COleDataObject* data, CString& url);
    CString GetUrlFromHtml(COleDataObject* data);
    BOOL ExportDataObject(COleDataObject* data, const CString& path, DWORD fileType);
    // A .bmp file image (14-byte file header and the packed picture) of the file drawn by the
    // editor to fit width x height; its length, 0 when there is none.
    int MakeThumbnail(const CString& path, int width, int height, int reserved, std::vector<BYTE>& out);
    // Drops the connection; a later call connects again while the link is usable.
    void Disconnect();

private:
    EditorRef m_editor;
    bool m_bInstalled = false;
    bool m_bUsable = true;
};

// The main frame's link (one per process, made on first use).
CEditorLink& GetMainEditorLink();

// The process's one link, handed to the document's hooks at start.
vx::contents::IEditorLink& GetEditorLink();

// Exports the label as a template for the named printer into destination; the reference
// handed in is released.
BOOL ExportLabelThroughEditor(const CString& labelPath, const CString& printerName, const CString& destination,
                              EditorRef editor);

// Prints the files in one editor object of its own, directly (kpoDirect) or through the print
// dialog; a file that does not open is skipped. The index of the last handled file, -1 none,
// or why nothing could be printed.
constexpr int kPrintNoEditor = -3;
constexpr int kPrintFrameFailed = -2;
int PrintLabelsThroughEditor(const std::vector<CString>& paths, DWORD option);
// Handlers of commands 57607 and 20037 on the selected items of the file list.
void OnPrintLabelsDirect();
void OnPrintLabelsWithDialog();

// The picture the editor returned (a packed device-independent bitmap) checked and fitted
// into width x height, as a .bmp file image; empty when it does not hold what it claims.
std::vector<BYTE> FitEditorPicture(const std::vector<BYTE>& packedDib, int width, int height);
