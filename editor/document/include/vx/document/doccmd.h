// The label document's own menu and tool bar commands: their ids, and what the commands ask of
// the subsystems above the model (the writers of the export forms, the library hand-over, the
// background-theme set, the object property sheet). The document's handlers are CVxDoc
// members (vxdoc.h); their code is in doccmd*.cpp.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/handover.h"
#include "vx/ui/cmdids.h"

#include <memory>

class CFileExportDlg;
class CPropertySheet;
class CVXPrinter;
class CVxPropertySheet;
class CSummaryInfo;
class CLayoutSheet;
class CTableObj;
class CVxDoc;
class CVxObj;
class CVxObjList;

// Command ids (the ids of the editor's menus).
constexpr UINT VX_ID_BACKGROUND = 904;
constexpr UINT VX_ID_FRAME_PATTERN = 901;
constexpr UINT VX_ID_DRAW_STYLE = 902;
constexpr UINT VX_ID_COLOR_STYLE = 903;
constexpr UINT VX_ID_MONOCHROME = 759;
constexpr UINT VX_ID_SNAP_TO_GRID = 708;
constexpr UINT VX_ID_REFRESH_VIEWS = 761;
constexpr UINT VX_ID_LAST_USED_LAYOUT = 655;
constexpr UINT VX_ID_THEME_FIRST = 17900;
constexpr UINT VX_ID_THEME_LAST = 17999;
constexpr UINT VX_ID_THEME_ALT_FIRST = 844;
constexpr UINT VX_ID_THEME_ALT_LAST = 943;
constexpr UINT VX_ID_REGISTER_CONTENTS = 837;
constexpr UINT VX_ID_FILE_EXPORT = 653;
// Cut lines of the active page: the settings dialog, a cut added or removed at the point of
// the last context menu.
constexpr UINT VX_ID_CUTLINE_SETTINGS = 709;
constexpr UINT VX_ID_CUTLINE_ADD = 710;
constexpr UINT VX_ID_CUTLINE_REMOVE = 711;
constexpr UINT VX_ID_TEXT_STYLE = 900;
constexpr UINT VX_ID_OPTIONS = 906;
constexpr UINT VX_ID_OPTIONS_SHOW = 907;
constexpr UINT VX_ID_LAYOUT_PROPERTIES = 652;

// Captions and first theme-menu entries.
constexpr UINT VX_IDS_OPTIONS = 1200;
constexpr UINT VX_IDS_PRINT_SETUP = 5431;
constexpr UINT VX_IDS_THEME_NONE = 309;
constexpr UINT VX_IDS_THEME_NORMAL = 5950;

// The entries of the text, frame, options, set-up and properties commands for the document's
// message map. 900 to 907 lie inside the second theme menu's range, so these come first.
#define VX_DOC_SETTINGS_COMMANDS                                                                    \
    ON_COMMAND_RANGE(VX_ID_TEXT_STYLE, VX_ID_TEXT_STYLE, OnTextStyle)                                \
    ON_COMMAND_RANGE(ID_FORMAT_FONT, ID_FORMAT_FONT, OnTextStyle)                                \
    ON_COMMAND_RANGE(VX_ID_OPTIONS, VX_ID_OPTIONS_SHOW, OnOptions)                                   \
    ON_COMMAND_RANGE(ID_FILE_PAGE_SETUP, ID_FILE_PRINT_SETUP, OnPageSetup)                               \
    ON_COMMAND(VX_ID_LAYOUT_PROPERTIES, OnLayoutProperties)

// The undo step codes the commands open.
constexpr int VX_UNDO_STEP_BACKGROUND = 403;
constexpr int VX_UNDO_STEP_STYLE = 404;

// Word parameters of message 1145 (paper changed).
constexpr WPARAM VX_PAPER_ALL = WPARAM(-1);
constexpr WPARAM VX_PAPER_PREVIEW = WPARAM(-2);
constexpr WPARAM VX_PAPER_FIT_INSIDE = 0x800;

// The name of the last-used layout in the system temporary folder.
constexpr const char16_t* VX_LAST_USED_NAME = u"~LastUsed.mbl";

// What the commands ask of other parts of the editor. The defaults call what the model reaches
// itself (label library, parts files, tdx export, label file life cycle, theme set); the
// object property sheet and the table's CSV lie above the model: their defaults do nothing,
// and the editor's start-up installs the services that give them (VxInstallEditorHooks).
// Tests install their own (vx::SetDocCommandServices).
class CDocCommandServices {
public:
    virtual ~CDocCommandServices() = default;

    // Label library.
    virtual BOOL IsContentsDatabaseAvailable();
    virtual void RegisterInLabelLibrary(CVxDoc* doc);
    virtual void TransferToLibrary(CVxDoc* doc);
    // Life cycle: saves the document into a private temporary file that becomes its storage.
    virtual BOOL SaveToTempFile(CVxDoc* doc);
    virtual CString GetDefaultFileName(CVxDoc* doc);

    // Background themes of a sheet's theme set.
    virtual int GetThemeID(const CLayoutSheet& sheet, int position);
    virtual BOOL HasTheme(const CLayoutSheet& sheet, int theme);
    virtual int GetFormatTheme(const CLayoutSheet& sheet, DWORD format, int fallback);
    // The area a theme fits the objects into, already adjusted by the theme's flags.
    virtual BOOL GetThemeInsideRect(int theme, RECT& inside);

    // The object property sheet on a temporary object: page set 1 line and fill, 2 colours.
    // TRUE after OK, with the style parts the user changed in mask.
    virtual BOOL EditObjectStyle(CVxObj*, int /*pageSet*/, UINT& mask)
    {
        mask = 0;
        return FALSE;
    }
    // The page background's property sheet.
    virtual BOOL EditBackground(CVxObj* background);

    // The writers of the export forms. list is the selection, or null for the whole page.
    // resolution: pixels per 720 model units, 0 the printer's.
    virtual BOOL ExportImage(CVxDoc* doc, LPCTSTR path, CVxObjList* list, UINT options, int resolution);
    virtual BOOL SaveObjectsToPartsFile(CVxDoc* doc, LPCTSTR path, CVxObjList* list);
    virtual BOOL SaveCopyWithFlags(CVxDoc* doc, LPCTSTR path, DWORD flags);
    virtual DWORD GetTdxVersionFlags(CVxDoc* doc);
    virtual BOOL ExportTdx(CVxDoc* doc, LPCTSTR path);
    virtual BOOL ExportTableCsv(CTableObj*, LPCTSTR /*path*/) { return FALSE; }

    // The export dialog and the save dialog of a form (string id): non-zero with the path on
    // OK. The save dialog starts in the known folder of the form's kind.
    virtual INT_PTR RunExportDialog(CFileExportDlg& dlg);
    // The options sheet and the printer set-up sheet, run modally.
    virtual INT_PTR RunOptionsSheet(CVxPropertySheet& sheet);
    virtual INT_PTR RunPrintSetupSheet(CVxPropertySheet& sheet);
    // The label properties dialog on the document's summary record.
    virtual INT_PTR EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary);
    virtual int ShowExportFileDialog(UINT form, CString& path, LPCTSTR defaultName, BOOL transfer);
    virtual CString GetKnownFolder(int kind);
};

// The printer set-up sheet's pages, which the view's printing part makes: added to the sheet
// on a copy of the paper; after OK the edited paper and the chosen printer (null: none).
class IVxPrintSetupPages {
public:
    virtual ~IVxPrintSetupPages() = default;
    virtual void AddPages(CPropertySheet& sheet, const CLayoutSheet& paper) = 0;
    virtual const CLayoutSheet& GetEditedPaper() const = 0;
    virtual CVXPrinter* GetChosenPrinter() const = 0;
};

namespace vx {
// Null puts the defaults back.
void SetDocCommandServices(CDocCommandServices* services);
// The view registers the maker of the printer set-up pages; without one the set-up commands
// do nothing.
void SetPrintSetupPagesMaker(std::unique_ptr<IVxPrintSetupPages> (*maker)());
std::unique_ptr<IVxPrintSetupPages> MakePrintSetupPages();
CDocCommandServices& DocCommandServices();

// The snap-to-grid setting ("Grid" in "Layout Settings").
BOOL IsSnapToGrid();

// The printer set-up sheet's page shown last (57606 opens there again).
int& RememberedPrintSetupPage();

// The options sheet (commands 906 and 907) belongs to the launcher, which the start-up
// registers here; without it the document's options commands do nothing.
using OptionsSheetRunner = void (*)(CVxDoc* doc, UINT id);
void SetOptionsSheetRunner(OptionsSheetRunner runner);
bool HasOptionsSheetRunner();
} // namespace vx
