// The clip-art category dialogs: arranging the categories (template 19101: add, rename,
// delete) and the rename box (template 2210); also the turning of installed picture folders
// into categories.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/clipartindex.h"
#include "vx/ui/ctl.h"

class CCategoryRename : public CDialogHelp {
    DECLARE_DYNAMIC(CCategoryRename)
public:
    static constexpr UINT kTemplate = 2210;
    static constexpr int kName = 2221;

    explicit CCategoryRename(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CString m_name;
};

class CCategoryArrange : public CDialogHelp {
    DECLARE_DYNAMIC(CCategoryArrange)
public:
    static constexpr UINT kTemplate = 19101;
    static constexpr int kList = 19141;
    static constexpr int kAdd = 19142;
    static constexpr int kRename = 19143;
    static constexpr int kDelete = 19144;
    static constexpr int kClose = 19145;

    CCategoryArrange(CWnd* parent, CClipArtCategoryList& categories, const CString& selectedName);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void FillList();
    void UpdateButtons();
    void UpdateDeleteButton(const CString& name);
    void OnSelChange();
    void OnAdd();
    void OnRename();
    void OnDelete();

    // Makes categories of the picture folders the installation listed ("InstalledCategory<i>"
    // of "ClipartSection\FileBaseInstalled"); TRUE.
    BOOL InstallFileBase(int count);
    // A free "<string 19313><n>.xml" in the clip-art folder; empty without a folder.
    CString MakeNewIndexPath() const;
    // The name, or the name followed by 1, 2, ... that no category has (ignoring case).
    CString MakeUniqueTitle(const CString& name) const;
    // Not empty, no control characters, and no other list item of exactly that text.
    BOOL IsNameUnique(const CString& name);
    CClipArtCategory* FindCategoryByTitle(const CString& title) const;
    CString GetNeighbourTitle(const CClipArtCategory* category) const;
    // Appends the folder's picture files; their number, -1 when the folder cannot be read.
    static int ListPictureFiles(const CString& folder, std::vector<CString>& out);

    CString m_selectedName;
    CClipArtCategoryList& m_categories;

private:
    CListBox* List();
    // The rename box, replaceable for tests: IDOK with the edited name, or IDCANCEL.
    INT_PTR RunRename(CString& name);
};

namespace vx {
// The rename box of the arrangement dialog (tests); null shows the dialog.
using CategoryRenameRunner = INT_PTR (*)(CString& name);
void SetCategoryRenameRunner(CategoryRenameRunner runner);
} // namespace vx
