// The one place the editor's start-up fills what its lower modules leave to a higher one: the
// commands' services, the database window's links, the dialogs the object kinds ask for; and
// the check that names any of them still at its default, with the registration the barcode makes
// when it is linked.
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbeditjoint.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/doccmd.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/proppages.h"
#include "vx/document/propsheetobj.h"
#include "vx/frame/fieldbinding.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/sidebarextras.h"
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/launcher.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/sqlsheet.h"
#include "vx/merge/selectfielddlg.h"
#include "vx/textobj/textobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/photodlg.h"
#include "vx/objects/tableobj.h"
#include "vx/view/vxview_clip.h"
#include "vx/ui/app.h"

namespace {

constexpr UINT kIdsObjectCaption = 2451;

// The commands' services as the whole editor gives them.
class CEditorCommandServices : public CDocCommandServices {
public:
    BOOL EditObjectStyle(CVxObj* sample, int pageSet, UINT& mask) override
    {
        mask = 0;
        if (!sample)
            return FALSE;
        CVxObjProperty sheet(kIdsObjectCaption);
        sheet.m_bRememberPage = 0;
        if (sheet.SetupPages(sample, pageSet == 1 ? VX_PAGE_DRAW : VX_PAGE_COLOR) != IDOK)
            return FALSE;
        mask = UINT(sheet.m_changedStyle);
        return TRUE;
    }
    BOOL ExportTableCsv(CTableObj* table, LPCTSTR path) override { return table && table->ExportCsv(path); }
};

CEditorCommandServices& EditorCommandServices()
{
    static CEditorCommandServices services;
    return services;
}

int ChoosePhotoPreset(CBitmapObj* picture)
{
    CImagePhotoDlg dialog(AfxGetMainWnd(), picture);
    if (picture)
        dialog.m_choice = picture->m_photoIndex;
    return dialog.DoModal() == IDOK ? dialog.m_choice : -1;
}

// The field a text being edited shows: one field for the new inner text.
BOOL ChooseFieldForText(CTextObj& field)
{
    CVxDoc* doc = field.m_document;
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge)
        return FALSE;
    CDBMergeList list;
    list.InitFromMerge(merge);
    CSelectFieldDlg dialog(AfxGetMainWnd());
    dialog.m_objects.push_back(&field);
    dialog.m_fields = &list;
    dialog.m_document = doc;
    dialog.m_singleObject = TRUE;
    if (dialog.DoModal() != IDOK || list.m_fields.empty())
        return FALSE;
    CDBMergeField* chosen = list.m_fields.front();
    if (!merge->BindObjectToField(&field, chosen) || !field.m_mergeField)
        return FALSE;
    field.m_objectName = GetMergeFieldName(chosen);
    field.ApplyMergeRecord(merge, doc->IsFieldNameDisplay());
    return TRUE;
}

} // namespace

void VxInstallEditorHooks()
{
    VxInstallLabelListLinks();
    VxInstallDBQuestions();
    VxInstallFieldBinding();
    VxInstallLabelWindowDatabaseLinks();
    VxInstallToolBarRecorder();
    // The data layer asks its questions (query parameters, passwords) through these dialogs.
    vx::dbwindow::InstallDBPrompts();
    // The merge binding refreshes, colours and exports through the database window's grid.
    vx::dbwindow::InstallDatabaseViewLinks();
    vx::launcher::InstallDBSheets();
    VxInstallJointDialog();
    VxInstallDialogIconButtons();
    vx::SetDocCommandServices(&EditorCommandServices());
    vx::SetPhotoPresetDialog(&ChoosePhotoPreset);
    vx::SetTextFieldChoice(&ChooseFieldForText);
    vx::SetOptionsSheetRunner(&vx::launcher::OpenOptionsSheet);
}

std::vector<const char*> VxUnfilledEditorHooks()
{
    std::vector<const char*> unfilled;
    const auto check = [&unfilled](bool filled, const char* name) {
        if (!filled)
            unfilled.push_back(name);
    };
    // Filled above.
    check(&vx::DocCommandServices() == &EditorCommandServices(), "document command services");
    check(vx::GetPhotoPresetDialog() == &ChoosePhotoPreset, "photo preset dialog");
    check(vx::HasTextFieldChoice(), "field choice of a text being edited");
    check(vx::HasOptionsSheetRunner(), "options sheet of the document's commands");
    check(vx::dbwindow::HasLabelListBroadcast(), "label list notice to the other editors");
    check(HasLabelListPathSource(), "label list path of the merge binding");
    check(vx::dbwindow::HasCheckMarkQuestion(), "check-mark question of the grid");
    check(bool(LayoutStyleEnv().mergeSourceKind), "merge source kind of the layout styles");
    check(bool(LayoutStyleEnv().autoBindFieldsByName), "field binding by name of the layout styles");
    check(vx::HasDroppedDatabaseOpener(), "database file dropped on a label view");
    check(vx::dbwindow::HasBarButtonMaker(), "icon buttons of the database pane's bar");
    check(VxIsToolBarRecorderInstalled(), "tool bar recorder of the label views");
    check(vx::GetDBPrompts() != nullptr, "database prompts");
    check(vx::dbwindow::HasImportWizardRunner(), "database import wizard");
    check(vx::dbwindow::HasOpenSheetRunner(), "database open sheet");
    check(vx::dbwindow::HasFileFolderMemory(), "database file folders");
    check(HasSqlSheetRunner(), "server connection sheet");
    check(vx::HasJointDialogHandler(), "joined-field dialog of the extras page");
    check(vx::dbwindow::HasIconButtonMaker(), "icon buttons of the database dialogs");
    check(GetDatabaseViewExporter() != nullptr, "database view exporter");
    check(GetDatabaseViewRefresher() != nullptr, "database view refresher");
    check(HasDatabaseGridColorSetter(), "database grid colour");
    // Registered by the barcode when it is linked, before main.
    check(vx::HasMinimumBarWidthTest(), "narrowest-bar test of the print");
    return unfilled;
}
