// The search dialog: files of the library by name, type, date and size, into the document's
// found list that "~FindFolder" shows. Modeless; it stays open after a search.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include <vector>

namespace vx::contents {
class CShelverDoc;
}

class CFindDlg : public CDialog {
public:
    explicit CFindDlg(CWnd* pParent = nullptr);
    ~CFindDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    void UpdateControls();
    void TickAndUpdate(int nIDCheck);
    void Search();
    void RunSearch();
    void AddFoundRecord();
    static bool MatchText(const CString& text, int condition, const CString& words, bool ignoreCase);
    static bool MatchFileType(const CString& path, int condition, const CString& patterns);
    static bool IsDateInRange(DATE date, DATE from, DATE to);
    // The file's size in KB: 1 below 1024 bytes and for a missing file, else rounded down.
    static int GetFileSizeKB(const CString& path);

    // The document searched (the program's by default).
    void SetDocument(vx::contents::CShelverDoc* doc) { m_pDoc = doc; }

    int m_bDate = 0;
    int m_bName = 0;
    int m_bType = 0;
    int m_bSize = 0;
    int m_nNameCondition = 1;
    CString m_strName;
    int m_nTypeCondition = 1;
    int m_nFileType = 0;
    COleDateTime m_dateFrom;
    int m_nCombination = 0;
    COleDateTime m_dateTo;
    CSpinButtonCtrl m_spinMin;
    CSpinButtonCtrl m_spinMax;
    int m_nMinSize = 0;
    int m_nMaxSize = 0;
    CString m_strFolder;

    void OnControlCommand();
    void OnNameChange();
    void OnTypeChange();
    void OnMinChange();
    void OnMaxChange();
    void OnDateChange(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    vx::contents::CShelverDoc* Document() const;
    std::vector<CString> m_patterns;
    vx::contents::CShelverDoc* m_pDoc = nullptr;
};
