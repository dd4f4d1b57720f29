/*
 * Writes a label out as an image, a parts file or a TDX file, and asks the user where an export
 * should go. The functions belong to the document's command services and mostly forward to the
 * exporters. The save dialog only delivers a path; writing the file is left to a separate call.
 */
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
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

#include <QtCore/QSaveFile>

#include <memory>
#include <vector>

BOOL CDocCommandServices::ExportImage(CVxDoc* doc, LPCTSTR path, CVxObjList* list, UINT options, int resolution)
{
    // The picture object writes beside the target and renames: a failed write keeps the old file.
    CBitmapObj picture;
    // Nothing is saved when the rendering fails.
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
    // The name is what follows the first line break: "Hint\nPicture" gives "Picture". Without a
    // break the whole text is used.
    const CString name = lf < 0 ? text : text.Mid(lf + 1);
    CString filter;
    // With the name Picture and the extension bmp this gives "Picture (*.bmp)|*.bmp||".
    filter.Format(u"%s (*.%s)|*.%s||", name.GetString(), row->extension, row->extension);
    CFileDialog dlg(FALSE, row->extension, defaultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    const CString title = vx::LoadStringOrEmpty(VX_IDS_EXPORT_TITLE);
    const CString folder = GetKnownFolder(form == VX_EXPORT_FORM_CSV && transfer ? VX_FOLDER_TRANSFER : row->folderKind);
    // The dialog keeps bare pointers to title and folder, so both strings must live until DoModal
    // returns.
    if (!title.IsEmpty())
        dlg.m_ofn.lpstrTitle = title.GetString();
    if (!folder.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = folder.GetString();
    if (dlg.DoModal() != IDOK)
        return 0;
    path = dlg.GetPathName();
    return path.IsEmpty() ? 0 : 1;
}
