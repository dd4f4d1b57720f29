/*
 * Carries out the label document's commands: undo and redo, background, monochrome, grid snap,
 * reopening the last layout, background themes, paper preview and the label library. A handler
 * changes the active page or the profile, then tells the views or property bars where they show
 * the result, while its update handler reads the same state to enable or check the menu item. Many
 * steps go through one replaceable services object, fetched anew at each use, so a replacement
 * works from the next command on. The page handlers use the active page directly and need one to
 * exist.
 */
#include "vx/document/doccmd.h"

#include "vx/base/profile.h"
#include "vx/document/filehelpers.h"
#include "vx/document/libreg.h"
#include "vx/document/objstyle.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/theme.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxobj.h"
#include "vx/document/cutline.h"
#include "vx/document/docview.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/view.h"

#include <QtCore/QFile>

#include <algorithm>

namespace {

// Stands in whenever no other services are set, so callers get a reference and need no null test.
CDocCommandServices g_defaultServices;
// Not owned: the setter only stores the pointer and nothing here deletes it, so the object must
// stay alive until another one, or null, is set.
CDocCommandServices* g_services = nullptr;

constexpr const char16_t* kLayoutSection = u"Layout Settings";

// Ends the selection before the page's undo manager changes the objects. Cuts and field display
// are brought up to date after it, because they have to match the page as the step left it.
void UndoOrRedo(CVxDoc* doc, bool redo)
{
    doc->EndSelection();
    IVxFrameServices* frame = vx::FrameServices();
    if (frame)
        frame->SendToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
    CLayoutPage* page = doc->GetActivePage();
    // The result says whether the paper came back with the step.
    const BOOL paper = redo ? page->m_undo.Redo(1) : page->m_undo.Undo(1);
    page->m_cutlines.CollectCuts();
    doc->SyncFieldDisplay();
    // Undoing also counts as a change, even when it leads back to the saved state.
    doc->SetModifiedFlag(TRUE);
    // The bars are told of the paper only when the step brought it back; they get the address of
    // the page's own sheet, not of a copy.
    if (paper && frame)
        frame->PostToPropertyBars(VXM_PAPER_CHANGED, VX_PAPER_ALL, reinterpret_cast<LPARAM>(&page->m_sheet));
}

} // namespace

// ---- services --------------------------------------------------------------------------

CString CDocCommandServices::GetDefaultFileName(CVxDoc* doc)
{
    CString name;
    // A CVeDoc makes up its own name, another document gives its title, and a null document leaves
    // the name empty.
    if (auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc))
        label->GetDefaultFileName(name);
    else if (doc)
        name = doc->GetTitle();
    return name;
}

BOOL CDocCommandServices::IsContentsDatabaseAvailable()
{
    IVxLabelLibrary* library = vx::LabelLibrary();
    return library && library->IsAvailable();
}

void CDocCommandServices::RegisterInLabelLibrary(CVxDoc* doc) { vx::RegisterInLabelLibrary(doc, nullptr, FALSE); }

void CDocCommandServices::TransferToLibrary(CVxDoc* doc) { vx::TransferToLabelLibrary(doc); }

BOOL CDocCommandServices::SaveToTempFile(CVxDoc* doc)
{
    // Only a CVeDoc can be saved this way; for another kind the answer is FALSE and nothing is
    // written.
    auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc);
    return label ? label->SaveToTempFile(nullptr) : FALSE;
}

BOOL CDocCommandServices::SaveCopyWithFlags(CVxDoc* doc, LPCTSTR path, DWORD flags)
{
    auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc);
    return label ? label->SaveCopyWithFlags(path, flags) : FALSE;
}

BOOL CDocCommandServices::EditBackground(CVxObj* background)
{
    return background ? background->EditProperties() : FALSE;
}

namespace vx {

// Passing null brings the default services back.
void SetDocCommandServices(CDocCommandServices* services) { g_services = services; }

CDocCommandServices& DocCommandServices() { return g_services ? *g_services : g_defaultServices; }

// A missing entry reads as 0, so snapping is off until the command has been used once.
BOOL IsSnapToGrid() { return CurrentProfile().GetProfileIntW(kLayoutSection, u"Grid", 0) != 0; }

} // namespace vx

// ---- undo and redo ---------------------------------------------------------------------

void CVxDoc::OnEditUndo() { UndoOrRedo(this, false); }

void CVxDoc::OnEditRedo() { UndoOrRedo(this, true); }

void CVxDoc::OnUpdateEditUndo(CCmdUI* cmd)
{
    CUndoManager* undo = GetActiveUndoManager(this);
    cmd->Enable(undo && undo->CountUndoable() > 0);
}

void CVxDoc::OnUpdateEditRedo(CCmdUI* cmd)
{
    CUndoManager* undo = GetActiveUndoManager(this);
    cmd->Enable(undo && undo->CountRedoable() > 0);
}

// ---- styles ----------------------------------------------------------------------------

void CVxDoc::OnBackground()
{
    CLayoutPage* page = GetActivePage();
    // The step is opened and the background recorded before the dialog runs, so that undo has the
    // values from before the edit.
    AddUndoStep(VX_UNDO_STEP_BACKGROUND);
    page->m_undo.AddToCurrentStep(this, &page->m_sheet, VX_UNDO_BACKGROUND);
    // After Cancel the step stays, empty of changes.
    if (!vx::DocCommandServices().EditBackground(&page->m_background))
        return;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, VX_HINT_RECT);
}

void CVxDoc::OnUpdateColor(CCmdUI* cmd) { cmd->Enable(!GetActivePage()->m_sheet.m_monochrome); }

// ---- display and settings --------------------------------------------------------------

void CVxDoc::OnMonochrome()
{
    CLayoutSheet& sheet = GetActivePage()->m_sheet;
    sheet.m_monochrome = !sheet.m_monochrome;
    UpdateAllViews(nullptr, VX_HINT_RECT);
    FlushChangedObjects(TRUE);
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_OBJECT_CHANGED, 0, 0);
}

void CVxDoc::OnUpdateMonochrome(CCmdUI* cmd) { cmd->SetCheck(GetActivePage()->m_sheet.m_monochrome ? 1 : 0); }

void CVxDoc::OnSnapToGrid()
{
    // Writes the opposite of what the profile holds: a missing entry or 0 becomes 1, another value
    // becomes 0.
    vx::CurrentProfile().WriteProfileInt(kLayoutSection, u"Grid", vx::IsSnapToGrid() ? 0 : 1);
}

void CVxDoc::OnUpdateSnapToGrid(CCmdUI* cmd) { cmd->SetCheck(vx::IsSnapToGrid() ? 1 : 0); }

// ---- last used layout ------------------------------------------------------------------

void CVxDoc::OnLastUsedLayout()
{
    // The user may still cancel here, and then the current document stays open.
    if (!SaveModified())
        return;
    const CString path = BuildPath(GetTempFolder(), VX_LAST_USED_NAME, nullptr, FALSE);
    if (!FileExists(path))
        return;
    {
        // Held by another program: leave it alone, silently.
        QFile probe(QString::fromUtf16(path.GetString(), path.GetLength()));
        // Opening for reading and writing would create a missing file, so the existence test has
        // to come first. The inner block closes the probe before the document itself opens the
        // file.
        if (!probe.open(QIODevice::ReadWrite))
            return;
    }
    // The last-used file must not stay the document's storage.
    if (OnOpenDocument(path))
        vx::DocCommandServices().SaveToTempFile(this);
}

// ---- background themes -----------------------------------------------------------------

void CVxDoc::OnBackgroundTheme(UINT id)
{
    CLayoutSheet& sheet = GetActivePage()->m_sheet;
    // The distance from the first menu id is the theme's position: the first item gives 0, the
    // third gives 2. The services turn that position into a theme id for this paper.
    SetBackgroundTheme(vx::DocCommandServices().GetThemeID(sheet, int(id - VX_ID_THEME_FIRST)));
    RefreshViews();
}

void CVxDoc::OnBackgroundThemeAlt(UINT id)
{
    CLayoutSheet& sheet = GetActivePage()->m_sheet;
    SetBackgroundTheme(vx::DocCommandServices().GetThemeID(sheet, int(id - VX_ID_THEME_ALT_FIRST)));
    RefreshViews();
}

// The theme menus are built in place of the command's item from the theme set of the page's
// paper; the second one only for tape media.
void CVxDoc::OnUpdateBackgroundTheme(CCmdUI* cmd)
{
    CBkgrTheme themes(GetActivePage()->m_sheet);
    BuildBackgroundThemeMenu(themes, cmd, GetCurrentThemeId(), VX_IDS_THEME_NONE);
}

void CVxDoc::OnUpdateBackgroundThemeAlt(CCmdUI* cmd)
{
    const CLayoutSheet& sheet = GetActivePage()->m_sheet;
    // Without tape media the item is greyed and no menu is built in its place.
    if (!sheet.IsTapeMedia()) {
        cmd->Enable(FALSE);
        return;
    }
    CBkgrTheme themes(sheet);
    BuildBackgroundThemeMenu(themes, cmd, GetCurrentThemeId(), VX_IDS_THEME_NORMAL);
}

// Fits the paper first and stores the theme afterwards. A theme without an inside area skips the
// fitting but is still stored, both on the page and in the sheet profile.
void CVxDoc::SetBackgroundTheme(int theme)
{
    IVxDocView* view = GetFirstLabelDocView();
    if (!view)
        view = vx::DocView(GetActiveVxView());
    // The sheet takes the theme's inside area as its medium, keeping its orientation; the
    // view then moves the objects with the drawing area.
    VxSheetMedium medium;
    medium.orientationMode = 2;
    // SendMessage returns only after the view has handled the message, so passing the address of a
    // local medium is fine; a posted message would find it gone.
    if (view && vx::DocCommandServices().GetThemeInsideRect(theme, medium.rect))
        view->GetViewWindow()->SendMessage(VXM_PAPER_CHANGED, VX_PAPER_FIT_INSIDE, reinterpret_cast<LPARAM>(&medium));
    GetActivePage()->m_sheet.m_theme = theme;
    SheetProfile().theme = theme;
    if (view)
        view->ShowTextEdit(TRUE);
}

int CVxDoc::GetCurrentThemeId()
{
    const CLayoutSheet& sheet = GetActivePage()->m_sheet;
    CDocCommandServices& themes = vx::DocCommandServices();
    // The stored theme counts only while the paper's theme set has it. Otherwise the theme of the
    // sheet's format is taken, or 0 as the fallback.
    if (themes.HasTheme(sheet, sheet.m_theme))
        return sheet.m_theme;
    return themes.GetFormatTheme(sheet, sheet.m_format, 0);
}

// ---- paper preview ---------------------------------------------------------------------

int CVxDoc::PreviewSheetChange(int kind, INT_PTR value)
{
    // The change is tried on a local sheet, so the page's own paper stays as it is.
    CLayoutSheet sheet;
    // Clamped before it is narrowed to LONG: 5000 becomes 3600 and -10 becomes 0. Only the margin
    // cases use it.
    const LONG margin = LONG(std::clamp<INT_PTR>(value, 0, 3600));
    DWORD parts = 0;
    switch (kind) {
    case VX_SHEET_HEIGHT:
        sheet.m_height = int(value);
        parts = 4;
        break;
    case VX_SHEET_WIDTH:
        sheet.m_width = int(value);
        parts = 2;
        break;
    case VX_SHEET_MARGINS_TB:
    case VX_SHEET_MARGINS_TB2:
        sheet.m_margins.top = margin;
        sheet.m_margins.bottom = margin;
        parts = 8;
        break;
    case VX_SHEET_AUTOLENGTH:
        sheet.m_autoLength = value ? TRUE : FALSE;
        parts = 0;
        break;
    case VX_SHEET_FORMAT:
        sheet.m_format = DWORD(value);
        // A chosen format ends the automatic length, whereas the tape format case below leaves
        // that setting alone.
        sheet.m_autoLength = FALSE;
        parts = 0x108;
        break;
    case VX_SHEET_ORIENTATION:
        sheet.m_orientation = int(value);
        parts = 0x10;
        break;
    case VX_SHEET_TAPE_FORMAT:
        sheet.m_format = DWORD(value);
        parts = 9;
        break;
    case VX_SHEET_COPY:
        // The value is the address of a sheet here. Zero leaves before anything is read or the
        // bars are told.
        if (!value)
            return 0;
        sheet.CopyFrom(*reinterpret_cast<const CLayoutSheet*>(value));
        parts = 0x1F;
        break;
    default:
        return 0;
    }
    const int result = sheet.UpdateFromPrinter(parts);
    // Sent, not posted, since the sheet lives only until this function returns.
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(VXM_PAPER_CHANGED, VX_PAPER_PREVIEW, reinterpret_cast<LPARAM>(&sheet));
    return result;
}

void CVxDoc::RefreshInsertionFields()
{
    CVxObjList* list = GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (!obj->m_insertMark)
            continue;
        // The views are told both before and after the call, for each marked object.
        UpdateAllViews(nullptr, VX_HINT_PAGE);
        obj->CanBeInsertionField(TRUE);
        UpdateAllViews(nullptr, VX_HINT_PAGE);
    }
}

// ---- label library ---------------------------------------------------------------------

void CVxDoc::OnRegisterContents() { vx::DocCommandServices().RegisterInLabelLibrary(this); }

void CVxDoc::OnUpdateRegisterContents(CCmdUI* cmd)
{
    cmd->Enable(vx::DocCommandServices().IsContentsDatabaseAvailable() && !vx::AreAllObjectsEmpty(GetObjectList()));
}

void CVxDoc::OnTransfer() { vx::DocCommandServices().TransferToLibrary(this); }

void CVxDoc::OnUpdateTransfer(CCmdUI* cmd)
{
    cmd->Enable(IsLibraryProgramInstalled() && (GetActivePage()->m_sheet.GetMediaFlags() & 0x4000));
}

void CVxDoc::OnUpdateExport(CCmdUI* cmd)
{
    BOOL on = !vx::AreAllObjectsEmpty(GetObjectList());
    // An empty layout can still be exported when a merge table is open and has records; the count
    // is asked only of an open table.
    if (!on && m_merge)
        on = m_merge->IsTableOpen() && m_merge->GetRecordCount() > 0;
    cmd->Enable(on);
}
