// The label list: its file and table made when missing, the older version's list found and
// imported, and the notice to the other label windows and running editors.
#include "vx/dbwindow/labellist.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstdlib>
#include <sys/stat.h>

using namespace vx::dbwindow;

namespace {

WORD g_languageId = 0x040E;
LabelListBroadcast g_broadcast = nullptr;

} // namespace

namespace vx::dbwindow {

// Builds the per-user folder with a closing slash, so callers can append a file name directly.
// With HOME=/home/u and the key "A\B" the result is "/home/u/.local/share/vellix/A/B/". A relative
// XDG_DATA_HOME is passed over in favour of HOME, and with neither usable the result is empty,
// which callers must test for.
CString GetAppDataFolder(const CString& profileKey)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        return CString();
    CString key = profileKey;
    key.Replace(u'\\', u'/');
    key.Trim(u'/');
    CString folder(vx::WidePath(base + "/vellix/"));
    if (!key.IsEmpty())
        folder += key + u"/";
    return folder;
}

WORD GetResourceLanguageId() { return g_languageId; }
void SetResourceLanguageId(WORD languageId) { g_languageId = languageId; }

CString GetLabelListPath()
{
    CString pattern = vx::LoadStringOrEmpty(IDS_LABELLIST_FILE);
    // The built-in pattern stands in for a missing resource text; language 0x040E is 1038 in
    // decimal and gives "VxLabel1038.idx".
    if (pattern.IsEmpty())
        pattern = u"VxLabel%d.idx";
    CString name;
    name.Format(pattern.GetString(), int(g_languageId));
    const CString folder = GetAppDataFolder(kLabelListProfile);
    return folder.IsEmpty() ? CString() : folder + name;
}

void SetLabelListBroadcast(LabelListBroadcast send) { g_broadcast = send; }
bool HasLabelListBroadcast() { return g_broadcast != nullptr; }

// Reads the label list again while keeping the user's place, row heights and check marks. Returns
// FALSE and does nothing for a document that is not in label list mode or has no open table, so
// callers may pass whichever document they find.
BOOL RequeryLabelList(CDBDocEx& doc)
{
    CDBCtl* ctl = doc.GetDBCtl();
    if (!doc.IsLabelListMode() || !doc.IsTableOpen() || !ctl)
        return FALSE;
    auto* view = dynamic_cast<CDBViewEx*>(doc.GetDBView());
    if (view) {
        // Heights and marks are taken from the view before Requery replaces the records under it,
        // and the marks are put back only after RefreshData.
        view->SaveRowHeights();
        view->SaveCheckMarksByIndex();
    }
    const long position = ctl->GetAbsolutePosition();
    ctl->Requery();
    // Records may have gone meanwhile: position 7 in a list now 5 long goes to the last record,
    // and a position below 1 goes to the first.
    if (position > ctl->GetRecordCount())
        ctl->MoveLast();
    else if (position >= 1)
        ctl->MoveTo(position);
    else
        ctl->MoveFirst();
    if (view) {
        view->RefreshData();
        view->RestoreCheckMarksByIndex();
    }
    return TRUE;
}

void BroadcastLabelListChanged(int kind)
{
    if (g_broadcast)
        g_broadcast(kind);
}

} // namespace vx::dbwindow

CString CDBDocEx::FindOldLabelListFile()
{
    // The older version kept its list beside the current profile's: "...\4.1\VxLabel.idx".
    CString folder = GetAppDataFolder(kLabelListProfile);
    if (folder.IsEmpty())
        return CString();
    // The closing slash is cut off so that FolderPart removes the last folder name: ".../a/b/"
    // leads to ".../a/4.1/VxLabel.idx".
    folder = folder.Left(folder.GetLength() - 1);
    folder = FolderPart(folder);
    CString name = vx::LoadStringOrEmpty(IDS_LABELLIST_OLD_FILE);
    if (name.IsEmpty())
        name = u"VxLabel.idx";
    const CString path = folder + u"4.1/" + name;
    return vx::IsExistingFile(path.View()) ? path : CString();
}

void CDBDocEx::OfferOldLabelListImport()
{
    if (vx::IsMessageSuppressed(IDS_LABELLIST_IMPORT_OLD))
        return;
    const CString old = FindOldLabelListFile();
    if (old.IsEmpty())
        return;
    const int answer = RtlAwareMessageBoxId(IDS_LABELLIST_IMPORT_OLD, MB_YESNOCANCEL);
    // Cancel, or a box that gave no answer, leaves before the question is suppressed, so it is
    // asked again another time.
    if (answer == IDCANCEL || answer == 0)
        return;
    if (answer == IDYES) {
        // The import shows every record: the filter stops first. This document's label window
        // stops it through its pane, so that the bar and the form follow; a document shown in no
        // pane yet stops it here.
        BOOL reopen = !m_bLabelListMode || !IsTableOpen();
        if (!m_strFilter.IsEmpty()) {
            if (CWnd* wnd = GetDBMainWnd(); wnd && wnd->GetSafeHwnd())
                wnd->SendMessage(WM_COMMAND, ID_DB_STOP_FILTER);
            // The pane may already have cleared the filter on the command above; only if it has
            // not are the filter and its conditions reset here, and then the table has to be
            // reopened.
            if (!m_strFilter.IsEmpty()) {
                SetFilter(CString());
                for (auto& c : m_filterConditions)
                    c = DBFilterCondition{};
                reopen = TRUE;
            }
        }
        auto* view = dynamic_cast<CDBView*>(GetDBView());
        // The grid is emptied before the table under it is reopened and the list grows.
        if (view)
            view->ClearGrid();
        if (reopen)
            OpenMergeTable(TRUE);
        if (ImportOldLabelList(old) && view)
            view->FillGrid();
    }
    vx::SuppressMessage(IDS_LABELLIST_IMPORT_OLD);
}

BOOL CDBDocEx::ImportOldLabelList(const CString& path)
{
    if (!m_bLabelListMode)
        return FALSE;
    if (!m_pCtl->ImportLabelList(path, GetLabelListTableName(), 1)) {
        CString text = vx::LoadStringOrEmpty(IDS_DB_BAD_FORMAT);
        text.Replace(u"%1", path);
        RtlAwareMessageBox(text);
        return FALSE;
    }
    // Requery comes first so that MarkAllTemporary and MoveFirst work on a set that holds the
    // imported records. An edit remembered from before the import is forgotten, so that undo
    // cannot reach back across it.
    m_pCtl->Requery();
    m_pCtl->MarkAllTemporary();
    m_pCtl->MoveFirst();
    ForgetFieldEdit();
    NotifyLabelListChanged(1);
    return TRUE;
}

void CDBDocEx::NotifyLabelListChanged(int kind)
{
    // Only these kinds go out through the installed sender; the windows of this program are
    // refreshed for every kind.
    if (kind == 1 || kind == 2 || kind == 5 || kind == 6)
        BroadcastLabelListChanged(kind);
    // The other label windows showing the label list read it again.
    CWinApp* app = AfxGetApp();
    // The first template is taken as that of the label documents, so the list must not be empty
    // when front is called.
    if (!app || !app->m_pDocManager || app->m_pDocManager->GetTemplates().empty())
        return;
    CDocTemplate* labels = app->m_pDocManager->GetTemplates().front();
    for (POSITION pos = labels->GetFirstDocPosition(); pos;) {
        auto* doc = dynamic_cast<CVxDoc*>(labels->GetNextDoc(pos));
        CDBMerge* binding = doc ? doc->GetMergeBinding() : nullptr;
        // The document that made the change is passed over, as its own records are already
        // current.
        if (!binding || binding->GetDBDoc() == this)
            continue;
        if (auto* other = dynamic_cast<CDBDocEx*>(binding->GetDBDoc()))
            RequeryLabelList(*other);
    }
}
