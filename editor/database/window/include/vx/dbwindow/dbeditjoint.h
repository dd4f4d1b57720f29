// The joined-field editor: the joined fields of the table on view, added, edited, deleted and
// reordered; OK writes them into the binding's joined-field table after the table's plain fields.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"

#include <memory>
#include <vector>

class CListBox;
class CVxDoc;
struct CDBJointFld;

constexpr UINT IDD_DB_EDIT_JOINT = 11107;
constexpr UINT IDC_JOINT_HINT = 11270;
constexpr UINT IDC_JOINT_LIST = 11271;
constexpr UINT IDC_JOINT_DOWN = 11272;
constexpr UINT IDC_JOINT_UP = 11273;
constexpr UINT IDC_JOINT_ADD = 11274;
constexpr UINT IDC_JOINT_DELETE = 11275;
constexpr UINT IDC_JOINT_EDIT = 11276;

namespace vx::dbwindow {
// The add-joined-field dialog of the merge binding: adding (a new entry at the end of list) or
// editing (the selected entry replaced); number is the joined field's number; option the
// empty-line option in and out. IDOK when the list was changed.
using AddJointRunner = INT_PTR (*)(CWnd* parent, CVxDoc* doc, BOOL adding, int number, CListBox* list, int& option);
void SetAddJointRunner(AddJointRunner run);
// The icon buttons live in a module above this one, which installs the maker: it makes the
// dialog's control an icon button showing the bitmap with the pixels of the transparent colour
// left out, and returns it (the dialog keeps it while it lives); null when it cannot. Without
// a maker the arrows are plain buttons showing the pictures.
using IconButtonMaker = std::shared_ptr<void> (*)(CWnd* dialog, UINT id, UINT bitmapId, COLORREF transparent);
void SetIconButtonMaker(IconButtonMaker make);
bool HasIconButtonMaker();
} // namespace vx::dbwindow

class CDBEditJointDlg : public CDialogHelp {
public:
    explicit CDBEditJointDlg(CWnd* pParent = nullptr);
    ~CDBEditJointDlg() override;

    void SetLabelDocument(CVxDoc* doc) { m_pLabelDoc = doc; }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnMoveDown();
    void OnMoveUp();
    void UpdateButtons();

    // The entries' empty-line options, one per list entry.
    const std::vector<int>& GetOptions() const { return m_options; }
    int GetPlainFieldCount() const { return m_nPlainFields; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CListBox* List() const;
    void Move(int step);

    CVxDoc* m_pLabelDoc = nullptr;
    std::vector<int> m_options;
    int m_nPlainFields = 0;
    // The definitions deleted while the dialog is open.
    std::vector<const CDBJointFld*> m_removed;
    // The move buttons as icon buttons, when the maker made them.
    std::shared_ptr<void> m_upButton;
    std::shared_ptr<void> m_downButton;
};
