// The database steps of a label's life cycle: after an open the binding finds and opens its
// database again; objects whose field is gone, or all of them when the database is gone, are
// unbound.
#include "vx/document/docview.h"
#include "vx/document/lifecycle.h"

#include "vx/document/frameservices.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"
#include "vx/document/fieldtypes.h"

#include <string>

namespace {

constexpr UINT kIdsOpenDatabaseTitle = 11703;
// The database kinds of the open dialog (the newer kinds need a provider this system lacks).
constexpr UINT kFiltersClassic[] = {11774, 11775, 11776, 11777, 11779};

CString Text(UINT id, const char16_t* fallback)
{
    CString s;
    if (!vx::LoadString(s, id) || s.IsEmpty())
        s = fallback;
    return s;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// "a.mdb" from a stored path with either kind of separator.
std::u16string FileNameOf(const CString& path)
{
    const std::u16string p(path.GetString());
    const size_t at = p.find_last_of(u"/\\");
    return at == std::u16string::npos ? p : p.substr(at + 1);
}

} // namespace

namespace vx {

BOOL LocateDatabaseFile(CVxDoc& doc, CString& path, LPCTSTR labelPath, BOOL* chosen, BOOL ask)
{
    if (chosen)
        *chosen = FALSE;
    if (FileExists(path.GetString()))
        return TRUE;
    CString beside = labelPath ? labelPath : u"";
    if (doc.FindDatabaseBesideLabel(beside) && FileExists(beside.GetString())) {
        path = beside;
        return TRUE;
    }
    // An automated editor asks nobody where the database went: the label stays unbound.
    if (!ask || vx::AppState().startedByAutomation)
        return FALSE;
    CString prompt = Text(VX_IDP_DATABASE_NOT_FOUND, u"Nem található az elrendezéshez kapcsolódó '%1' adatbázis.\n"
                                                    u"Szeretné megadni a kapcsolódó adatbázis új elérési útvonalát?");
    std::u16string text(prompt.GetString());
    const size_t at = text.find(u"%1");
    if (at != std::u16string::npos)
        text.replace(at, 2, FileNameOf(path));
    if (RtlAwareMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION, VX_IDP_DATABASE_NOT_FOUND) != IDYES)
        return FALSE;
    BOOL fieldNames = TRUE;
    CString picked = path;
    if (doc.BrowseForDatabase(picked, fieldNames, TRUE) <= 0)
        return FALSE;
    path = picked;
    if (CDBMerge* merge = doc.GetMergeBinding())
        merge->m_store.m_bContainsFieldName = fieldNames;
    doc.SetModifiedFlag(TRUE);
    if (chosen)
        *chosen = TRUE;
    return TRUE;
}

} // namespace vx

void CVxDoc::UnbindObjectTree(CVxObj* obj)
{
    if (!obj)
        return;
    if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
        CVxObjList cells;
        table->GetRangeRect(cells, nullptr);
        for (POSITION pos = cells.GetHeadPosition(); pos;)
            UnbindObjectTree(cells.GetNextObj(pos));
        return;
    }
    if (!obj->m_mergeField)
        return;
    if (m_merge)
        m_merge->BindObject(obj, nullptr);
    else
        obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
}

void CVxDoc::SyncFieldDisplay()
{
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<IVxDocView*>(v))
            view->SortSelectionByZOrder();
    ApplyFieldDisplay(IsFieldNameDisplay(), TRUE);
    UpdateAllViews(nullptr, VX_HINT_FIELDS);
}

void CVxDoc::UnbindAllObjects()
{
    UpdateAllViews(nullptr, VX_HINT_FIELDS);
    bool anyObjects = false;
    for (int i = 0; i < m_pages->GetCount(); ++i) {
        CLayoutPage* page = m_pages->GetAt(i);
        for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
            UnbindObjectTree(page->m_objects.GetNextObj(pos));
            anyObjects = true;
        }
        // Nothing before the database change can be undone.
        page->m_undo.Clear();
    }
    SyncFieldDisplay();
    if (anyObjects)
        SetModifiedFlag(TRUE);
}

void CVxDoc::RebindMergeObjects(BOOL keepUndo)
{
    UpdateAllViews(nullptr, VX_HINT_FIELDS);
    if (m_merge)
        m_merge->RefreshFieldLists();
    bool unbound = false;
    for (int i = 0; i < m_pages->GetCount(); ++i) {
        CLayoutPage* page = m_pages->GetAt(i);
        for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
            CVxObj* obj = page->m_objects.GetNextObj(pos);
            if (!obj->IsBoundToField())
                continue;
            if (!obj->m_mergeField) {
                obj->ApplyMergeRecord(m_merge, IsFieldNameDisplay());
            } else if (!m_merge || m_merge->GetFieldIndex(obj->m_mergeField) < 0) {
                // Its field is no longer in the table: only this object loses it.
                obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
                unbound = true;
            }
        }
    }
    if (!keepUndo)
        for (int i = 0; i < m_pages->GetCount(); ++i)
            m_pages->GetAt(i)->m_undo.Clear();
    SyncFieldDisplay();
    if (unbound)
        SetModifiedFlag(TRUE);
}

BOOL CVxDoc::FindDatabaseBesideLabel(CString& path)
{
    if (!m_merge || m_merge->IsFieldListEmpty())
        return FALSE;
    CString database;
    m_merge->GetDatabasePath(database);
    std::u16string p(path.GetString());
    size_t cut = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (IsSeparator(p[i]))
            cut = i + 1;
    p = p.substr(0, cut) + FileNameOf(database);
    path = p.c_str();
    return TRUE;
}

int CVxDoc::BrowseForDatabase(CString& path, BOOL& /*fieldNames*/, BOOL /*customTemplate*/)
{
    // The database window's own dialog adds the field-names check box; until it exists the
    // switch keeps the value it came with.
    CString filter;
    for (UINT id : kFiltersClassic) {
        CString part;
        if (vx::LoadString(part, id) && !part.IsEmpty())
            filter += part;
    }
    if (filter.IsEmpty())
        filter = u"*.*|*.*|";
    filter += u"|";
    const std::u16string p(path.GetString());
    const size_t at = p.find_last_of(u"/\\");
    const CString folder = at == std::u16string::npos ? CString() : CString(p.substr(0, at).c_str());
    const CString name = FileNameOf(path).c_str();
    CFileDialog dialog(TRUE, nullptr, name.GetString(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.GetString());
    const CString title = Text(kIdsOpenDatabaseTitle, u"Adatbázis megnyitása");
    dialog.m_ofn.lpstrTitle = title.GetString();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK)
        return 0;
    path = dialog.GetPathName();
    return int(dialog.m_ofn.nFilterIndex ? dialog.m_ofn.nFilterIndex : 1);
}

void CVxDoc::ReconnectDatabase(LPCTSTR databasePath, LPCTSTR labelPath)
{
    if (!m_pDocTemplate || !m_merge || m_merge->IsFieldListEmpty())
        return;
    CString path;
    if (databasePath)
        path = databasePath;
    else
        m_merge->GetDatabasePath(path);
    // Flag 1: the table it had opens again, not only the connection.
    if (vx::LocateDatabaseFile(*this, path, labelPath) && m_merge->OpenDatabase(path.GetString(), 1)) {
        m_merge->LinkJointFields();
        RebindMergeObjects();
        return;
    }
    UnbindAllObjects();
}

int CVxDoc::ReconnectDatabaseUnattended(LPCTSTR labelPath, CString& path)
{
    if (!m_merge || m_merge->IsFieldListEmpty())
        return -1;
    m_merge->GetDatabasePath(path);
    vx::LocateDatabaseFile(*this, path, labelPath, nullptr, FALSE);
    // A relative path is made full by the binding's open (beside the label, else from where
    // the label is printed).
    if (!m_merge->OpenDatabase(path.GetString(), 1))
        return 0;
    m_merge->RevalidateMergeFields();
    m_merge->LinkJointFields();
    RebindMergeObjects();
    return 1;
}
