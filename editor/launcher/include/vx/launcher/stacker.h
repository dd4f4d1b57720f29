// The editor's link to the label library: its contents database "library.idx" in the
// library's base folder (written in ContentsLibrary only, one transaction per registration),
// the library program beside the editor, and the refresh request to its running instance.
#pragma once
#include "vx/base/cstring.h"
#include "vx/document/libreg.h"
#include "vx/gdi/thumbnail.h"

#include <map>
#include <memory>
#include <vector>

class QImage;

namespace vx::data {
class Connection;
class Variant;
}

namespace vx::launcher {

// The library program's role (the window property it is found by) and its refresh request.
inline constexpr char kLibraryRole[] = "LabelManagerWindow";
constexpr unsigned kReqLibraryChanged = 1165;
constexpr UINT kIdpIndexNotOpened = 29509;
constexpr UINT kIdpDatabaseInit = 62128;
constexpr int kThumbnailEdge = 96;
constexpr int kFolderIdLabels = 1;
constexpr int kFolderIdTrash = 6;

// The thumbnail square and its BMP file are platform/gdi's.
using vx::MakeThumbnailBmp;
using vx::ThumbnailRect;

class CStacker : public IVxLabelLibrary {
public:
    CStacker();
    ~CStacker() override;
    CStacker(const CStacker&) = delete;
    CStacker& operator=(const CStacker&) = delete;

    // IVxLabelLibrary
    bool IsAvailable() override { return IsLibraryProgramAvailable(); }
    CString GetNewContentsFolder() override;
    bool FindRecordByPath(LPCTSTR path) override { return IsFileRegistered(path); }
    BOOL AddLabelToLibrary(LPCTSTR path, int folderId, LPCTSTR displayName, LPCTSTR url, LPCTSTR title,
                           LPCTSTR keywords, double date, int printed, CBitmap* thumbnail) override;
    void NotifyLibraryChanged() override;
    CString GetLibraryProgramPath() override { return GetProgramPath(); }
    CString GetKnownFolder(int kind) override;
    // The save dialog over the main window, starting in the folder (stackerdialogs.cpp).
    BOOL ChooseSaveFile(CString& path, LPCTSTR defaultExt, LPCTSTR filter, LPCTSTR title, LPCTSTR folder) override;

    // The same registration with the thumbnail as a picture (none: BITMAP stays as it is).
    BOOL AddLabel(LPCTSTR path, int folderId, LPCTSTR displayName, LPCTSTR url, LPCTSTR title, LPCTSTR keywords,
                  double date, bool printed, const QImage* thumbnail, bool monochrome = false);
    bool IsFileRegistered(LPCTSTR path);

    void LocateLibraryProgram();
    bool IsLibraryProgramAvailable() const { return !m_programPath.IsEmpty(); }
    CString GetProgramPath() const { return m_programPath; }
    // Tests and the start-up code may place the program elsewhere.
    void SetProgramPath(const CString& path) { m_programPath = path; }
    // The folder that holds library.idx (created).
    CString GetBaseFolder();
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }

private:
    bool OpenDatabase(const CString& path);
    void LoadDeletedFolders();
    bool IsLiveFolder(const vx::data::Variant& id) const;
    // A name not yet in the folder: a given name takes " (2)", " (3)", ... before its
    // extension; a name made from the file's title takes "[1]", "[2]", ... at its end.
    CString UniqueDisplayName(const CString& name, int folderId, bool fromTitle = false);

    CString m_productName;
    std::map<int, CString> m_deletedFolders;
    std::shared_ptr<vx::data::Connection> m_connection;
    CString m_programPath;
    CString m_openBaseFolder;
};

// The running library program's socket, empty when none runs.
std::string FindLibraryWindow();

} // namespace vx::launcher
