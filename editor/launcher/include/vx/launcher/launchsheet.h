// The launcher: one wizard sheet whose seven pages all derive from CLaunchPropertyPage. Pages 0
// and 1 are the launcher's own (vx/launcher/launchfirst.h, vx/launcher/templates.h), pages 2
// to 6 the database wizard (vx/launcher/dbwiz.h), which the database window's sheets host too.
// The sheet runs modally, carries out what the user chose before DoModal returns and keeps its
// choices in "LaunchSettings" (section "Layout Settings").
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"

#include <memory>

class CDC;
class CVxDoc;
class QImage;
class CVeDoc;
class CVxObjList;

namespace vx::launcher {

// Dialog templates of the pages.
constexpr UINT kIddLaunchFirst = 10100;
constexpr UINT kIddLaunchSample = 10101;
constexpr UINT kIddDbFile = 10102;
constexpr UINT kIddDbCsv = 10103;
constexpr UINT kIddDbSql = 10104;
constexpr UINT kIddDbTable = 10105;
constexpr UINT kIddDbFields = 10106;

// Bits of the launcher settings word.
constexpr DWORD kLaunchMediaChosen = 0x1;
constexpr DWORD kLaunchBit1 = 0x2;
constexpr DWORD kLaunchUseActiveText = 0x4;
constexpr DWORD kLaunchUseCurrentMedia = 0x8;
constexpr DWORD kLaunchTabMask = 0xFF00;

// The sheet's buttons.
constexpr int kIdWizBack = 12323;
constexpr int kIdWizNext = 12324;
constexpr int kIdWizFinish = 12325;

// A wizard sheet that hosts the database-wizard pages: the document they work on.
class CVxWizardSheet : public CVxPropertySheet {
    DECLARE_DYNAMIC(CVxWizardSheet)
public:
    using CVxPropertySheet::CVxPropertySheet;
    virtual CVxDoc* GetWizardDocument() const { return nullptr; }
};

class CLaunchPropertySheet;

// The base of every launcher and wizard page: white background, the sheet's neighbours and
// document, the pass direction the database pages press when they have nothing to do.
class CLaunchPropertyPage : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CLaunchPropertyPage)
public:
    explicit CLaunchPropertyPage(UINT nIDTemplate);
    CLaunchPropertyPage();
    ~CLaunchPropertyPage() override;

    CLaunchPropertySheet* GetLaunchSheet() const;
    CPropertyPage* GetSheetPage(int index) const;
    // The launcher's preview document, or the database window sheet's document; else null.
    CVxDoc* GetSheetDocument() const;
    // The page's index in its sheet (-1 outside one).
    int GetIndex() const;
    void PostSheet(UINT message, WPARAM wParam, LPARAM lParam) const;
    void SendSheet(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Presses the button of the pass direction (1 Next, 0 Back).
    void PassOn() const;
    // Finish reads string 322 ("OK").
    void SetFinishButtonText() const;

    // The placeholder under which the page shows the header picture (bitmap 593): the
    // template page and the database pages; 0 for the other pages.
    static int HeaderPlaceholder(UINT templateId);
    // The header picture at the placeholder's top-left corner, at its size for 96 pixels an
    // inch scaled to the screen's; never shown mirrored. FALSE when there is nothing to draw.
    BOOL DrawHeaderPicture(CDC& dc);
    const QImage* HeaderPicture() const { return m_header.get(); }
    void OnPaint() override;

    // 1 Next, 0 Back.
    int m_passDirection = 1;

private:
    UINT m_templateId = 0;
    // Loaded on the first paint.
    std::unique_ptr<QImage> m_header;
    bool m_headerLoaded = false;
};

class CLaunchDlg;
class CLaunchSelectSampleDlg;
class CDBSelectFileDlg;
class CDBCsvConvDlg;
class CDBSqlServerDlg;
class CDBSelectTableDlg;
class CDBSelectMergeFieldDlg;

class CLaunchPropertySheet : public CVxWizardSheet {
    DECLARE_DYNAMIC(CLaunchPropertySheet)
public:
    explicit CLaunchPropertySheet(BOOL openedAtStart);
    ~CLaunchPropertySheet() override;

    // The whole launcher run: 12325 Finish, 2 Cancel, -1 without a preview document.
    INT_PTR DoModal() override;
    CVxDoc* GetWizardDocument() const override;

    // -1 when the path is the one loaded and Shift is up, 1 loaded, 0 not loaded.
    int LoadPreview(const CString& path);
    // Empties the preview document; 0 without one.
    BOOL ClosePreview();

    // The process-wide settings word, read from and written to the profile.
    static DWORD& Settings();
    static void LoadLaunchSettings();
    static void SaveLaunchSettings();

    // The active document has a tagged object with text on its active page.
    bool ActiveHasTaggedTexts() const;
    // Gives the preview's tagged texts the texts of the active document's objects of the same
    // tag, each source used once.
    void CopyTextsFromActive();

    CLaunchDlg& First() const { return *m_first; }
    CLaunchSelectSampleDlg& Sample() const { return *m_sample; }
    CDBSelectMergeFieldDlg& Fields() const { return *m_fields; }
    BOOL DestroyWindow() override;

    // Hands the preview document over (the caller owns it); tests and the frame.
    CVeDoc* TakePreviewDocument();
    // Where a finished layout goes: the application's template by default. Answers the
    // document when it lives on, null when it was dropped.
    static CVeDoc* (*s_adoptDocument)(CVeDoc* doc);
    // Starts in-place editing, in the document's first label view, of the first text of the
    // active page that is not bound to a database field; FALSE when there is none or no view.
    static BOOL StartTextEdit(CVxDoc* doc);

    CString m_previewPath;
    CVeDoc* m_preview = nullptr;
    CVxDoc* m_activeDoc = nullptr;
    BOOL m_openedAtStart = FALSE;

private:
    std::unique_ptr<CLaunchDlg> m_first;
    std::unique_ptr<CLaunchSelectSampleDlg> m_sample;
    std::unique_ptr<CDBSelectFileDlg> m_file;
    std::unique_ptr<CDBSqlServerDlg> m_sql;
    std::unique_ptr<CDBSelectTableDlg> m_table;
    std::unique_ptr<CDBSelectMergeFieldDlg> m_fields;
    std::unique_ptr<CDBCsvConvDlg> m_csv;
    void FinishLayout(INT_PTR result);
};

// Runs the launcher (opened at start or by command 657).
void RunLauncher(BOOL openedAtStart);

// The sender fields of a loaded template (inside groups and table cells too) take the sender
// text of now; only kinds that offer the layout-style switches are refilled.
void RefillInsertionFields(CVxObjList& list);

} // namespace vx::launcher
