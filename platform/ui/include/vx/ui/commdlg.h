// The common dialogs: open and save file, colour, folder browse. Tests script them as they
// script message boxes (vx::ScriptCommonDialogs): each dialog then takes the next answer and
// records what it was asked.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/wnd.h"

#include <vector>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// What a file dialog is given and gives back, in the classic fields.
struct OPENFILENAME {
    DWORD Flags = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    // 1-based index of the filter in effect (0: the first).
    DWORD nFilterIndex = 1;
    // An optional caller buffer that gets the chosen path (multi-select: the folder, then each
    // name, NUL-separated, ending with two NULs); never written past nMaxFile characters.
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
};

class CFileDialog {
public:
    // lpszFilter: "Text files (*.txt)|*.txt|All files (*.*)|*.*||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    OPENFILENAME m_ofn;

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    OPENFILENAME& GetOFN() { return m_ofn; }
    CString GetPathName() const;
    CString GetFileName() const;
    // Without the dot.
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Multi-select: walks the chosen paths.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // The filter as (description, patterns) pairs ("*.txt;*.csv").
    const std::vector<std::pair<CString, CString>>& GetFilters() const { return m_filters; }

private:
    // Checks a choice against the flags (asking the user where the flags say so); the chosen
    // paths with the default extension added.
    bool Accept(std::vector<CString>& paths);
    BOOL m_bOpen;
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strTitle;
    CWnd* m_pParent;
    std::vector<std::pair<CString, CString>> m_filters;
    std::vector<CString> m_results;
};

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLOR {
    COLORREF rgbResult = 0;
    // Sixteen colours the dialog shows and the user may change.
    COLORREF* lpCustColors = nullptr;
    DWORD Flags = 0;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~CColorDialog() = default;

    CHOOSECOLOR m_cc;

    // IDOK (the colour and the custom colours are taken) or IDCANCEL.
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
    // The process's sixteen custom colours (white at start), the default lpCustColors.
    static COLORREF* GetSavedCustomColors();

private:
    CWnd* m_pParent;
};

namespace vx {

// The answer a scripted dialog gives.
struct CommonDialogAnswer {
    int result = IDOK;
    std::vector<CString> paths; // file dialogs: full paths; folder browse: the folder
    int filterIndex = 0;        // 1-based; 0 leaves the dialog's
    COLORREF color = 0;
    std::vector<COLORREF> customColors; // up to 16; empty leaves them
};

// What a dialog was asked to show.
struct CommonDialogCall {
    CString kind; // "open", "save", "color", "folder"
    CString title;
    CString fileName;
    CString initialDir;
    CString defExt;
    CString filter; // as given, "|"-separated
    DWORD flags = 0;
    COLORREF color = 0;
};

// From now on the common dialogs show nothing: each takes the next answer; once the answers
// run out, a dialog is cancelled. A file dialog whose answer its flags refuse (a missing file
// with OFN_FILEMUSTEXIST, No to the overwrite question) takes the next answer, as a user would
// choose again. An empty list with enabled false shows real dialogs again and clears the record.
void ScriptCommonDialogs(std::vector<CommonDialogAnswer> answers, bool enabled = true);
std::vector<CommonDialogCall> CommonDialogRecord();

// The questions and refusals of the file dialogs (%1: the path).
struct CommonDialogTexts {
    CString fileNotFound = u"%1\nA fájl nem található.\nEllenőrizze, hogy jól adta-e meg a fájl nevét.";
    CString replace = u"%1 már létezik.\nSzeretné lecserélni?";
};
CommonDialogTexts& CommonDialogMessages();

// The folder picker: IDOK with the chosen folder in path, IDCANCEL (path emptied). Starts in
// path (the current folder when empty).
int BrowseForFolder(CWnd* pParent, const CString& title, CString& path);

} // namespace vx
