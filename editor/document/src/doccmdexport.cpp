#include "vx/document/doccmd.h"
#include "vx/document/exportdlg.h"
#include "vx/document/labelpicture.h"
#include "vx/document/libreg.h"
#include "vx/document/partsfile.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/document/frameservices.h"
#include "vx/objects/tableobj.h"
#include "vx/view/vxview.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

#include <QtCore/QSaveFile>

#include <memory>
#include <vector>

namespace {

// The view's pixels for 720 model units across.
int ViewResolution(CVxView* view)
{
    RECT r{0, 0, 720, 0};
    view->DocToClientRect(r);
    return int(r.right - r.left);
}

} // namespace

BOOL CDocCommandServices::ExportImage(CVxDoc* doc, LPCTSTR path, CVxObjList* list, UINT options, int resolution)
{
    // The picture object writes beside the target and renames: a failed write keeps the old file.
    CBitmapObj picture;
    return vx::RenderIntoPicture(doc, &picture, list, resolution, options) && picture.SaveImageToFile(path, 0);
}

BOOL CDocCommandServices::SaveObjectsToPartsFile(CVxDoc* doc, LPCTSTR path, CVxObjList* list)
{
    return vx::SaveObjectsToPartsFile(doc, path, list);
}

DWORD CDocCommandServices::GetTdxVersionFlags(CVxDoc* doc) { return ::GetTdxVersionFlags(doc); }

BOOL CDocCommandServices::ExportTdx(CVxDoc* doc, LPCTSTR path) { return CExportTDX(doc).Export(path, 0) != 0; }

CString CDocCommandServices::GetKnownFolder(int kind)
{
    IVxLabelLibrary* library = vx::LabelLibrary();
    return library ? library->GetKnownFolder(kind) : CString();
}

INT_PTR CDocCommandServices::RunExportDialog(CFileExportDlg& dlg) { return dlg.DoModal(); }

int CDocCommandServices::ShowExportFileDialog(UINT form, CString& path, LPCTSTR defaultName, BOOL transfer)
{
    const VxExportFormat* row = FindExportFormat(form);
    if (!row)
        return 0;
    CString text = vx::LoadStringOrEmpty(form);
    const int lf = text.Find(u'\n');
    const CString name = lf < 0 ? text : text.Mid(lf + 1);
    CString filter;
    filter.Format(u"%s (*.%s)|*.%s||", name.GetString(), row->extension, row->extension);
    CFileDialog dlg(FALSE, row->extension, defaultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    const CString title = vx::LoadStringOrEmpty(VX_IDS_EXPORT_TITLE);
    const CString folder = GetKnownFolder(form == VX_EXPORT_FORM_CSV && transfer ? VX_FOLDER_TRANSFER : row->folderKind);
    if (!title.IsEmpty())
        dlg.m_ofn.lpstrTitle = title.GetString();
    if (!folder.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = folder.GetString();
    if (dlg.DoModal() != IDOK)
        return 0;
    path = dlg.GetPathName();
    return path.IsEmpty() ? 0 : 1;
}

void CVxDoc::OnFileExport()
{
    CVxView* view = GetFirstLabelView();
    if (!view)
        view = GetActiveVxView();
    if (!view)
        return;
    CTableObj* table = nullptr;
    if (view->m_selection.GetCount() == 1)
        table = DYNAMIC_DOWNCAST(CTableObj, view->m_selection.GetHead());

    CDocCommandServices& services = vx::DocCommandServices();
    CLayoutSheet& sheet = GetActivePage()->m_sheet;
    CFileExportDlg dlg;
    dlg.m_offerNonCsv = !vx::AreAllObjectsEmpty(GetObjectList());
    dlg.m_objectsSelected = !view->m_selection.IsEmpty();
    const bool records = m_merge && m_merge->IsTableOpen() && m_merge->GetRecordCount() > 0;
    dlg.m_offerCsv = records || table;
    dlg.m_printerTemplates = (sheet.GetMediaFlags() & 0x4000) != 0;
    if (services.RunExportDialog(dlg) != IDOK)
        return;

    const UINT form = vx::GetRememberedExportForm();
    const BOOL transfer = dlg.m_printerTemplates && !(services.GetTdxVersionFlags(this) & 0x10);
    CString path;
    if (!services.ShowExportFileDialog(form, path, services.GetDefaultFileName(this), transfer))
        return;

    CVxObjList selection;
    CVxObjList* list = nullptr;
    if (dlg.m_selectedOnly == BST_CHECKED) {
        for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
            selection.AddTail(view->m_selection.GetNext(pos));
        list = &selection;
    }
    const int resolution = dlg.m_printerResolution == BST_CHECKED ? 0 : ViewResolution(view);

    // The writers tell the user about their own failures.
    switch (form) {
    case VX_EXPORT_FORM_IMAGE:
        services.ExportImage(this, path, list, list ? 0 : 3, resolution);
        break;
    case VX_EXPORT_FORM_PARTS:
        services.SaveObjectsToPartsFile(this, path, list);
        break;
    case VX_EXPORT_FORM_TEMPLATE:
    case VX_EXPORT_FORM_STYLE_TEMPLATE:
        services.SaveCopyWithFlags(this, path, 0);
        break;
    case VX_EXPORT_FORM_IMAGE_LAYOUT:
        services.SaveCopyWithFlags(this, path, 2);
        break;
    case VX_EXPORT_FORM_TDX:
        services.ExportTdx(this, path);
        break;
    case VX_EXPORT_FORM_CSV:
        if (table)
            services.ExportTableCsv(table, path);
        else if (m_merge && m_merge->IsTableOpen())
            m_merge->ExportTableForExport(path, 0, 1, 0);
        break;
    default:
        break;
    }
    // The list only lent the objects.
    selection.RemoveAll();
}
