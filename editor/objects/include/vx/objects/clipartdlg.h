// The clip-art page (template 19100): the categories of the clip-art folders in a combo box,
// their entries in a grid of 64 x 64 cells; adding and deleting pictures, arranging the
// categories, and handing the chosen entry to a picture or clip-art object.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/clipartindex.h"
#include "vx/ui/cellgrid.h"

#include <functional>

class CImageObj;

class CClipArtDialog : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CClipArtDialog)
public:
    static constexpr UINT kTemplate = 19100;
    static constexpr int kCombo = 19121;
    static constexpr int kArrange = 19122;
    static constexpr int kGridLabel = 19123;
    static constexpr int kGrid = 19124;
    static constexpr int kItemLabel = 19125;
    static constexpr int kAddPictures = 19126;
    static constexpr int kDelete = 19127;
    enum { kGallery = 0, kAddMode = 1, kBuiltInOnly = 2 };

    CClipArtDialog(int flags, CImageObj* object);
    // Writes the selected category's name to the profile and destroys the categories.
    ~CClipArtDialog() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;

    // init: the object's entry becomes the pending selection; else the chosen entry goes
    // into the object.
    void ApplyToObject(CImageObj* object, BOOL init, BOOL keepSize);
    CString GetSelectedEntry();

    BOOL Refresh();
    BOOL PrepareCategories();
    void LoadAllCategories();
    void LoadCategoryFolder(const CString& folder);
    void SortCategories();
    CClipArtCategory* FindCategory(const CString& title, BOOL prepare);
    void FillCategoryCombo();
    void ShowCategory(CClipArtCategory* category);
    void UpdateItemLabel();
    void UpdateButtons();
    void SelectFromObject(const CString& entry, const CString& categoryName);
    void AddPictures();
    void DeleteEntry();
    void OnArrange();
    // Stores the object's picture bytes as "Bmp<n>.bmp" (or Wmf, Emf) in "<folder>/Extend".
    CString StoreObjectPicture();
    // The chosen folder on a fixed drive becomes the clip-art folder (machine-wide).
    BOOL BrowseClipArtFolder();

    CClipArtCategoryList m_categories;
    int m_flags = 0;
    CImageObj* m_object = nullptr;
    CString m_clipArtFolder;
    CString m_installedFolder;
    CString m_selectedName;
    CString m_initialName;
    int m_pending = 0;
    int m_pendingIndex = -1;
    CMultiCell m_grid;

private:
    void DrawCell(VXDRAWITEM* item);
    void DeleteCategories() { m_categories.clear(); }
};

namespace vx {
// A local file system that is not removable (QStorageInfo): where a clip-art folder may live.
bool IsFixedDrive(const CString& folder);
// Dialogs the page opens, replaceable for tests: the folder browser (empty: refused) and the
// open dialog for pictures (the chosen paths).
using ClipArtFolderBrowser = std::function<CString()>;
void SetClipArtFolderBrowser(ClipArtFolderBrowser browser);
using ClipArtPictureChooser = std::function<std::vector<CString>()>;
void SetClipArtPictureChooser(ClipArtPictureChooser chooser);
} // namespace vx
