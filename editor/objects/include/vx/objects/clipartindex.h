// The clip-art library's categories: one XML index file a category (root ClipArtFile, the
// BaseData values Title, Type, Order and ThumbnailList, the FilePath entries of the list named
// FileList) and a ".vxi" thumbnail file beside it.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/object/object.h"
#include "vx/ui/imagelist.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {
class XmlDocument;
class XmlElement;
} // namespace vx

// The first field of a built-in entry ("ZRB,<key>,<shape>,<name>").
inline constexpr char16_t kClipArtBuiltInPrefix[] = u"ZRB";
constexpr int kClipArtThumbnailSize = 64;

// Field n (1-based) of a comma-separated text: n - 1 fields dropped (while commas remain), the
// rest cut at its first comma.
CString GetCsvField(const CString& text, int n);
int GetBuiltInShapeParam(const CString& entry);
bool IsBuiltInClipArtEntry(const CString& entry);
// Field 4 of a built-in entry; of a picture path its file title.
CString GetClipArtEntryName(const CString& entry);
// Both built-in and equal up to their last comma.
bool IsSameBuiltInGroup(const CString& a, const CString& b);
// The index path with every ".xml" replaced by ".vxi".
CString ClipArtThumbnailPathFor(const CString& indexPath);
// Category titles are written into the index as text: control characters are refused.
bool IsValidClipArtTitle(const CString& title);

// One index file.
class CClipArtCtrl {
public:
    CClipArtCtrl();
    virtual ~CClipArtCtrl();
    CClipArtCtrl(const CClipArtCtrl&) = delete;
    CClipArtCtrl& operator=(const CClipArtCtrl&) = delete;

    BOOL Init();
    BOOL Load(const CString& path);
    // Empty path: the index path. Written as UTF-8 with the declaration
    // "version='1.0' encoding='UTF-8'", through a temporary file beside it.
    BOOL Save(const CString& path = CString());
    void ClearDocument();
    BOOL Open(const CString& path);
    BOOL NewDocument(const CString& path, const CString& rootName);
    BOOL CreateRoot(const CString& name);
    // No root: FALSE. Appended to the file list (toList) or the root; it becomes the current
    // element.
    BOOL CreateElement(const CString& elementName, const CString& nameAttribute, BOOL toList = FALSE);
    BOOL FindBaseData(const CString& name);
    CString GetTitle();
    CString GetThumbnailList();
    // The typed value ("i4" or "int"); 0 for anything else or a missing element.
    int GetType();
    int GetOrder();
    BOOL SetTitle(const CString& text);
    BOOL SetThumbnailList(const CString& text);
    BOOL SetType(int value);
    BOOL SetOrder(int value);
    // -1 without a file list.
    int GetFileCount();
    BOOL GetFileName(int index, CString& out);
    // Entries are found by comparing their name attributes, so that any file name (quotes,
    // brackets) is found.
    BOOL FindFilePath(const CString& name);
    BOOL RemoveFilePath(const CString& name);
    BOOL AddFilePath(const CString& name);
    BOOL CreateIndex(const CString& path, const CString& title, int type, int order, const CString& thumbnailPath);

    const CString& GetIndexPath() const { return m_indexPath; }

private:
    CString GetBaseDataText(const CString& name);
    int GetBaseDataInt(const CString& name);
    BOOL SetBaseDataText(const CString& name, const CString& text);
    BOOL SetBaseDataInt(const CString& name, const char16_t* type, int value);

    CString m_indexPath;
    std::unique_ptr<vx::XmlDocument> m_document;
    struct Nodes;
    std::unique_ptr<Nodes> m_nodes; // root, file list, current element
};

// One category in memory.
class CClipArtCategory : public CObject {
    DECLARE_DYNAMIC(CClipArtCategory)
public:
    CClipArtCategory();
    // Writes the category back when it was changed (types 0 and 3) and remembers its
    // selection (all but type 2).
    ~CClipArtCategory() override;

    void Open(const CString& indexPath);
    BOOL Prepare(BOOL builtInOnly);
    // 0 header, 1 entries and thumbnails, 2 entries, 3 write, 4 built-in entries only.
    void Exchange(int mode);
    // Adds picture files (the list is consumed); duplicates and failures are named in
    // messages 19309 and 19310. FALSE when the thumbnails cannot be resized.
    BOOL AddFiles(std::vector<CString>& paths, int count);
    void RemoveEntry(int index);
    CString GetEntry(int index) const;
    BOOL IsIndexReadable() const;
    void RestoreSelection() { m_selection = m_savedSelection; }
    int GetBuiltInCount() const;
    int GetPictureCount() const;
    int GetPictureIndex(int index) const { return index - GetBuiltInCount(); }
    BOOL ResizeThumbnails(int capacity);
    BOOL BuildThumbnails();
    BOOL AddThumbnail(const CString& path);
    BOOL LoadThumbnailFile();
    BOOL WriteThumbnailFile() const;

    int m_order = -1;
    CString m_indexPath;
    int m_selection = -1;
    int m_savedSelection = -1;
    int m_count = 0;
    CString m_title;
    CString m_thumbnailPath;
    std::unique_ptr<CImageList> m_thumbnails;
    CStringArray m_entries;
    int m_loaded = 0;
    int m_modified = 0;
    int m_type = 0;

private:
    BOOL NewThumbnailList(int grow);
};

// The page's categories in their sorted order; the list owns them.
using CClipArtCategoryList = std::vector<std::unique_ptr<CClipArtCategory>>;

namespace vx {
// The ".vxi" thumbnail file: "VXI1", the image count (32-bit little-endian), then each 64 x 64
// image as rows of blue, green, red bytes from the top. A count the file's length does not
// hold, or another header, is refused.
bool WriteClipArtThumbnails(const std::string& path, const CImageList& list);
bool ReadClipArtThumbnails(const std::string& path, CImageList& list);
// Profile names of the clip-art settings.
inline constexpr char16_t kClipartSection[] = u"ClipartSection";
// The clip-art folder: the machine-wide "ClipArtFolderPath"; where none was ever written, the
// clip-art folder the program ships in its data folder.
CString ClipArtFolderSetting();
} // namespace vx
