// The options sheet's pages. Each takes its values from the sheet's profile copy when the
// sheet builds it; the document's options command calls Apply only for pages that were shown
// (their dialog was initialised), so a page never shown keeps every value as it was.
#pragma once
#include "vx/document/colorbtn.h"
#include "vx/launcher/optionservices.h"
#include "vx/gdi/gdidefs.h"
#include "vx/launcher/folders.h"

#include <array>

class CFontPanel;
class CLayoutSheet;
class CVXPrinter;

namespace vx::launcher {

// Page templates and the dialogs opened from them.
constexpr UINT kIddOptionGeneral = 1000;
constexpr UINT kIddOptionEdit = 1001;
constexpr UINT kIddOptionView = 1002;
constexpr UINT kIddOptionImport = 1003;
constexpr UINT kIddOptionDatabase = 1004;
constexpr UINT kIddOptionPrint = 1006;
constexpr UINT kIddOptionAddin = 1009;
constexpr UINT kIddOptionPath = 1005;

// Grid width and smallest text size: a length typed in points, in tenths of a point, clamped.
int ParseClampedPoints(LPCTSTR text, int current, int low = 5, int high = 360);
CString FormatPoints(int tenths);

// The print-length correction in tenths of a percent, shown as "2 %" or, with a fraction,
// in the user's number format ("-0,50 %"); read back in the same format, clamped to
// -200..200.
CString FormatLengthCorrection(int tenths);
int ParseLengthCorrection(const CString& text);

// The registration choice of the label-library dialog: bit n for each checked row n (0..2).
DWORD RegStackerFromRows(const std::array<bool, 3>& checked);

// The import-format order ("FormatOrder"): seven format numbers (negative: not used) and a 0.
using FormatOrder = std::array<int, 8>;
// Up to seven numbers; missing, empty or a first 0 gives 1..7.
FormatOrder ParseImportFormatOrder(const CString& text);
// Each number followed by a comma.
CString FormatImportFormatOrder(const FormatOrder& order);

// Fills the application's table with the pages below, in sheet order.
void InstallOptionPages();

class CVxOptionPage : public COptionPage {
    DECLARE_DYNAMIC(CVxOptionPage)
public:
    explicit CVxOptionPage(UINT nIDTemplate) : COptionPage(nIDTemplate) {}
    BOOL OnInitDialog() override;
    void ApplyToProfile(CUserProfile& profile) override;
    // The page's values into the profile copy and to their other owners.
    virtual void Apply(CUserProfile& profile) = 0;
    BOOL IsShown() const { return m_bChanged; }

protected:
    void FillCombo(int id, UINT stringId);
    void Enable(int id, BOOL on);
    int Setting(int field) const { return m_pProfile ? int(m_pProfile->m_settings[std::size_t(field)]) : 0; }
};

class COptionGeneral : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionGeneral)
public:
    COptionGeneral() : CVxOptionPage(kIddOptionGeneral) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;
    void OnStartActionChanged();
    // Button 1023: the layout-style dialog on the chosen style.
    void OnChooseStyle();
    // Button 1029: the registration choice, into the profile copy on OK.
    void OnRegStacker();

    int m_startAction = 0; // the "StartAction" value, not the row
    int m_newSize = 0;
    int m_checkLatest = 0;
    int m_unit = 0;
    UINT m_maxMRU = 0;
    int m_extraProperty = 0;
    CString m_templatePath;
    DECLARE_MESSAGE_MAP()
};

class COptionEdit : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionEdit)
public:
    COptionEdit() : CVxOptionPage(kIddOptionEdit) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;
    void OnGridClicked();
    void OnGridWidthKillFocus();
    // An up-down step: a display step of the length, kept to the range.
    void OnGridWidthDelta(NMHDR* note, LRESULT* result);

    int m_newStartsText = 0;
    int m_clickStartsText = 0;
    int m_autoResize = 0;
    int m_grid = 0;
    int m_gridWidth = 20;
    DECLARE_MESSAGE_MAP()
};

class COptionView : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionView)
public:
    COptionView() : CVxOptionPage(kIddOptionView) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;

    int m_areaBorder = 0;
    int m_attributeIcon = 0;
    int m_oleBorder = 0;
    // The monochrome paper and ink of the active page's sheet and the workspace colour.
    COLORREF m_paper = 0xFFFFFF;
    COLORREF m_ink = 0x000000;
    COLORREF m_workspace = 0x999999;
    // The background theme on the label and in the print preview (tape media only).
    int m_theme = 0;
    int m_themePreview = 0;
    CLayoutSheet* m_sheet = nullptr;
    bool m_tapeMedia = false;
    CColorSelectButton m_paperButton;
    CColorSelectButton m_inkButton;
    CColorSelectButton m_workspaceButton;
};

class COptionImport : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionImport)
public:
    COptionImport() : CVxOptionPage(kIddOptionImport) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;
    // Button 1088: the priority of the formats, into the page's copy on OK.
    void OnFormatOrder();
    void OnOneFontClicked();
    // Button 1084: the import font of the settings object.
    void OnImportFont();
    void OnMinimumSizeKillFocus();
    void OnMinimumSizeDelta(NMHDR* note, LRESULT* result);

    // The paste-import settings (the application's font panel; null without one): the
    // smallest text size in tenths of a point and one font throughout in place of the
    // source's fonts.
    CFontPanel* m_importSettings = nullptr;
    int m_minimumPoint = 50;
    int m_oneFont = 0;
    int m_imageSize = 0;
    int m_unsupportedImage = 0;
    int m_insertPos = 0;
    FormatOrder m_order{};
    DECLARE_MESSAGE_MAP()
};

class COptionDatabase : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionDatabase)
public:
    COptionDatabase() : CVxOptionPage(kIddOptionDatabase) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;

    int m_fieldNames = 0; // 0 field data, 1 field names
    int m_dateFormat = 0;
    int m_timeFormat = 0;
    int m_yesNoFormat = 0;
    int m_thousands = 0;
    // The database grid's font, its height member in points.
    LOGFONTW m_font{};
    // Button 1107: the font dialog on a copy of the font.
    void OnChooseFont();

private:
    void ShowFontSample();
    DECLARE_MESSAGE_MAP()
};

class COptionAddin : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionAddin)
public:
    COptionAddin() : CVxOptionPage(kIddOptionAddin) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;

    BOOL m_hasUpdateAddress = FALSE;
    int m_addinRegist = 0;
    UINT m_listHeight = 4;
    int m_autoWidth = 0;
};

class COptionPath : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionPath)
public:
    COptionPath() : CVxOptionPage(kIddOptionPath) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;
    // The row of the kind with its new folder (what the folder browser's OK does).
    void SetFolder(int kind, const CString& folder);
    // Button 1122 or a double click: the folder browser for the selected row.
    void OnChangeFolder();

    std::array<CString, 6> m_folders;
    CString m_url;
    // The printer of the active page, for the per-printer kinds.
    FolderPrinter m_printer;
    bool m_hasPrinter = false;

private:
    CString RowText(int kind, const CString& folder) const;
    DECLARE_MESSAGE_MAP()
};

class COptionPrint : public CVxOptionPage {
    DECLARE_DYNCREATE(COptionPrint)
public:
    COptionPrint() : CVxOptionPage(kIddOptionPrint) {}
    void SetProfile(CUserProfile* profile) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CUserProfile& profile) override;
    void OnDirectClicked();
    void OnReset();
    void OnCorrectionKillFocus();
    void OnCorrectionDelta(NMHDR* note, LRESULT* result);

    UINT m_xBand = 1024;
    UINT m_yBand = 512;
    int m_direct = 0;
    // The print-length correction of the active page's printer (tape media only).
    int m_correction = 0;
    CVXPrinter* m_correctionPrinter = nullptr;
    bool m_tapeMedia = false;
    // The active sheet's media cannot print directly.
    bool m_directRefused = false;

private:
    void ShowCorrection(bool fromSpin);
    void EnableControls();
    DECLARE_MESSAGE_MAP()
};

} // namespace vx::launcher
