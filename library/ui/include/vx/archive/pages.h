// The library program's property pages: the options sheet's library folders and database
// optimisation, and the file properties of a library item and of a transfer item (name and
// key number). The pages keep no setting of their own: they show and change the document's.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

namespace vx::contents {
class CShelverDoc;
struct FolderNode;
} // namespace vx::contents

// Templates, controls and strings.
constexpr UINT IDD_PAGE_FOLDERS = 192;
constexpr UINT IDD_PAGE_OPTIMIZE = 193;
constexpr UINT IDD_PAGE_FILE_LIB = 3004;
constexpr UINT IDD_PAGE_FILE_TRN = 3005;
constexpr int IDC_PAGE_BROWSE = 1052;
constexpr int IDC_PAGE_FOLDER_LIST = 1117;
constexpr int IDC_PAGE_OPTIMIZE = 1127;
constexpr int IDC_PAGE_NAME = 1120;
constexpr int IDC_PAGE_SIZE = 1121;
constexpr int IDC_PAGE_KIND = 1122;
constexpr int IDC_PAGE_TIME = 1123;
constexpr int IDC_PAGE_PATH = 1124;
constexpr int IDC_PAGE_TITLE = 1125;
constexpr int IDC_PAGE_KEY = 1126;
constexpr UINT IDS_PAGE_BROWSE_TITLE = 3532;
constexpr UINT IDP_PAGE_OPTIMIZE_ASK = 10309;
constexpr UINT IDS_PAGE_FOLDER_COLUMN = 10213;
constexpr UINT IDS_PAGE_PATH_COLUMN = 10214;
constexpr UINT IDS_PAGE_BASE_ROW = 10215;
constexpr UINT IDS_PAGE_CONTENTS_ROW = 10216;

// The item a file page shows: taken from the file list and the folder tree when the page
// opens, unless set before.
struct FilePageItem {
    vx::contents::CShelverDoc* doc = nullptr;
    vx::contents::FolderNode* folder = nullptr;
    CString name;     // the item's name (a transfer item's file name)
    CString title;    // a transfer item's title
    CString filePath;
    int keyIndex = 0; // the view's key index of the item
    // The printer's own files (folder kind 9): the texts come from the list item.
    bool printerContents = false;
    CString sizeText, kindText, timeText, keyName;
};
// The current item of the file list and the selected folder; false without them.
bool GetCurrentFilePageItem(FilePageItem& item);

class CPageFldrSave : public CPropertyPage {
    DECLARE_DYNCREATE(CPageFldrSave)
public:
    CPageFldrSave();
    ~CPageFldrSave() override;
    // The document whose folders the page shows (the application's when not set).
    void SetDocument(vx::contents::CShelverDoc* doc) { m_pDoc = doc; }
    const CString& GetBaseFolder() const { return m_strBaseFolder; }
    const CString& GetContentsFolder() const { return m_strContentsFolder; }
    CListCtrl& GetList() { return m_list; }
    void OnBrowseFolder();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    vx::contents::CShelverDoc* m_pDoc = nullptr;
    CString m_strBaseFolder;
    CString m_strContentsFolder;
    CListCtrl m_list;
};

class CPageOptimize : public CPropertyPage {
    DECLARE_DYNCREATE(CPageOptimize)
public:
    CPageOptimize();
    ~CPageOptimize() override;
    void SetDocument(vx::contents::CShelverDoc* doc) { m_pDoc = doc; }
    void OnOptimize();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    vx::contents::CShelverDoc* m_pDoc = nullptr;
};

class CPageFileLib : public CPropertyPage {
    DECLARE_DYNCREATE(CPageFileLib)
public:
    CPageFileLib();
    ~CPageFileLib() override;
    void SetItem(const FilePageItem& item) { m_item = item, m_bItemSet = true; }
    BOOL OnApply() override;
    CEdit& GetNameEdit() { return m_editName; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    FilePageItem m_item;
    bool m_bItemSet = false;
    CString m_strName;
    CEdit m_editName;
};

class CPageFileTrn : public CPropertyPage {
    DECLARE_DYNCREATE(CPageFileTrn)
public:
    CPageFileTrn();
    ~CPageFileTrn() override;
    void SetItem(const FilePageItem& item) { m_item = item, m_bItemSet = true; }
    BOOL OnApply() override;
    CEdit& GetTitleEdit() { return m_editName; }
    CComboBox& GetKeyList() { return m_keyList; }
    // The longest title the edit takes.
    int GetTitleLimit() const { return m_nTitleLimit; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    FilePageItem m_item;
    bool m_bItemSet = false;
    int m_nFolderKind = 0;
    int m_nDataKind = 0;
    int m_nTitleLimit = 15;
    CString m_strName;
    CEdit m_editName;
    CComboBox m_keyList;
    int m_nKey = 0;
};
