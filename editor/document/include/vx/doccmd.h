// The label document's own menu and tool bar commands: their ids, and what the commands ask of
// subsystems that are not built yet (the writers of the export forms, the library hand-over,
// the background-theme set, the object property sheet). The document's handlers are CVxDoc
// members (vxdoc.h); their code is in doccmd*.cpp.
#pragma once
#include "vx/cstring.h"
#include "vx/handover.h"
#include "vx/types.h"

class CFileExportDlg;
class CLayoutSheet;
class CTableObj;
class CVxDoc;
class CVxObj;
class CVxObjList;

// Command ids (the ids of the editor's menus).
constexpr UINT VX_ID_EDIT_UNDO = 57643;
constexpr UINT VX_ID_EDIT_REDO = 57644;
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

// The undo step codes the commands open.
constexpr int VX_UNDO_STEP_BACKGROUND = 403;
constexpr int VX_UNDO_STEP_STYLE = 404;

// Word parameters of message 1145 (paper changed).
constexpr WPARAM VX_PAPER_ALL = WPARAM(-1);
constexpr WPARAM VX_PAPER_PREVIEW = WPARAM(-2);
constexpr WPARAM VX_PAPER_FIT_INSIDE = 0x800;

// The name of the last-used layout in the system temporary folder.
constexpr const char16_t* VX_LAST_USED_NAME = u"~LastUsed.mbl";

// What the commands ask of other parts of the editor. The defaults call the parts that are
// built (label library, parts files, tdx export, label file life cycle) and, for the parts that
// are not (theme set, property sheets, table CSV), do nothing and offer nothing. Tests and the
// parts still to come install their own (vx::SetDocCommandServices).
class CDocCommandServices {
public:
    virtual ~CDocCommandServices() = default;

    // Label library.
    virtual BOOL IsContentsDatabaseAvailable();
    virtual void RegisterInLabelLibrary(CVxDoc* doc);
    virtual void TransferToLibrary(CVxDoc* doc);
    // Database binding: the objects' field display follows the binding again.
    virtual void SyncFieldDisplay(CVxDoc*) {}
    // Life cycle: saves the document into a private temporary file that becomes its storage.
    virtual BOOL SaveToTempFile(CVxDoc* doc);
    virtual CString GetDefaultFileName(CVxDoc* doc);

    // Background themes of a sheet's theme set.
    virtual int GetThemeID(const CLayoutSheet&, int /*position*/) { return 0; }
    virtual BOOL HasTheme(const CLayoutSheet&, int /*theme*/) { return FALSE; }
    virtual int GetFormatTheme(const CLayoutSheet&, DWORD /*format*/, int fallback) { return fallback; }
    // The area a theme fits the objects into, already adjusted by the theme's flags.
    virtual BOOL GetThemeInsideRect(int /*theme*/, RECT&) { return FALSE; }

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
    virtual int ShowExportFileDialog(UINT form, CString& path, LPCTSTR defaultName, BOOL transfer);
    virtual CString GetKnownFolder(int kind);
};

namespace vx {
// Null puts the defaults back.
void SetDocCommandServices(CDocCommandServices* services);
CDocCommandServices& DocCommandServices();

// The snap-to-grid setting ("Grid" in "Layout Settings").
BOOL IsSnapToGrid();
} // namespace vx
