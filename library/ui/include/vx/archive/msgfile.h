// Message files (.msq) of a printer: the new-message-file command, which writes an empty file
// sized by the printer's converter, and the message file dialog that edits one.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

namespace vx::contents {
class CShelverDoc;
struct FolderNode;
} // namespace vx::contents

// Command ids.
constexpr UINT ID_TOOLS_MESSAGE_FILE = 10106;
constexpr UINT ID_FOLDER_MESSAGE_FILE = 20095;

// Template, controls and strings.
constexpr UINT IDD_MESSAGE_FILE = 200;
constexpr int IDC_MSG_LIST = 2312;
constexpr int IDC_MSG_DISPLAY = 2313;
constexpr int IDC_MSG_PRINT = 2314;
constexpr int IDC_MSG_UP = 2336;
constexpr int IDC_MSG_DOWN = 2337;
constexpr int IDC_MSG_CLEAR = 2338;
constexpr UINT IDS_MSG_DISPLAY_COLUMN = 1034;
constexpr UINT IDS_MSG_PRINT_COLUMN = 1035;
constexpr UINT IDS_MSG_NUMBER_COLUMN = 1051;
constexpr UINT IDS_MSG_FILTER = 3563;
constexpr UINT IDS_MSG_SAVE_BUTTON = 10009;
constexpr UINT IDS_MSG_NEW_NAME = 10450;
constexpr UINT IDP_MSG_COPY_FAILED = 10452;

// The number column holds two digits: a file is shown and written back up to this message.
constexpr int kMaxShownMessages = 99;
// The name of the work file in the transfer folder while a new file is edited.
inline constexpr char16_t kNewMessageFileName[] = u"~NewMsg.msq";

// The frame's handlers: 10106 for the folder selected in the tree, 20095 for the folder under
// the tree's context menu; both enabled by CanMakeMessageFile on that folder.
void OnMessageFile();
void OnFolderMessageFile();
bool CanMakeMessageFile(vx::contents::CShelverDoc& doc, vx::contents::FolderNode* folder);
// The enabling rules of 10106 and 20095 on the application's windows.
bool CanMessageFile();
bool CanFolderMessageFile();
// The command's work: the empty file, the dialog on it, the work file removed afterwards.
void RunNewMessageFile(vx::contents::CShelverDoc& doc, vx::contents::FolderNode* folder);
// Writes the empty message file of the folder's printer; false (nothing written) when the
// folder names no printer.
bool WriteNewMessageFile(vx::contents::CShelverDoc& doc, vx::contents::FolderNode* folder, const CString& path);
// The suggested path of a new file in the folder: "<title>.msq", else "<title><n>.msq".
CString SuggestMessageFilePath(const CString& folder, const CString& title);

class CMsgFileDlg : public CDialog {
public:
    // doc: the library document (the application's when null).
    explicit CMsgFileDlg(CWnd* pParent = nullptr, vx::contents::CShelverDoc* doc = nullptr);
    ~CMsgFileDlg() override;

    void SetFilePath(const CString& path) { m_strFilePath = path; }
    void SetFolderPath(const CString& path) { m_strFolderPath = path; }
    void SetExistingFile(BOOL existing) { m_bExistingFile = existing; }
    const CString& GetFilePath() const { return m_strFilePath; }
    // The file the new message file was saved as (new-file mode, after OK).
    const CString& GetSavedPath() const { return m_strSavedPath; }
    int GetCurrentRow() const { return m_nCurrentRow; }
    int GetDisplayLimit() const { return m_nDispLimit; }
    int GetPrintLimit() const { return m_nPrintLimit; }
    CListCtrl& GetList() { return m_list; }

    // A row whose text the list asks for on display, carrying the value.
    int InsertCallbackRow(int index, LPARAM value);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnUp();
    void OnDown();
    void OnClear();
    void OnEditChange();

    DECLARE_MESSAGE_MAP()

private:
    void ShowRow(int row);
    void CopyEditsToRow(int row);
    void MoveRow(int from, int to);
    bool SaveAsNewFile();

    vx::contents::CShelverDoc* m_pDoc = nullptr;
    BOOL m_bExistingFile = TRUE;
    int m_nCurrentRow = -1;
    CListCtrl m_list;
    CEdit m_editDisp;
    CEdit m_editPrint;
    CString m_strDisp;
    CString m_strPrint;
    int m_nDispLimit = 0;
    int m_nPrintLimit = 0;
    BOOL m_bAllowDbcsDisp = FALSE;
    BOOL m_bAllowDbcsPrint = FALSE;
    CString m_strFilePath;
    CString m_strFolderPath;
    CString m_strSavedPath;
    // While texts are put into the edits, their change notices are not edits of the user.
    bool m_bShowing = false;
};
