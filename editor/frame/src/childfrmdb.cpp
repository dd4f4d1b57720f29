// The label window's database side: the pane in the lower row and the commands that bind and
// unbind the label's database.
#include "vx/frame/childfrm.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/docmanager.h"
#include "vx/frame/fieldbinding.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/launcher/dbsheets.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"
#include "vx/view/vxview_clip.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
constexpr UINT kIdFirstRecent = 11920;
constexpr UINT kIdsAddToLayout = 11753;
constexpr UINT kIdsBreakLayout = 11754;
constexpr UINT kIdsClosesDatabase = 12805;
constexpr UINT kIdsLabelListName = 12803;

// OK or Cancel to a question with the name in place of %s.
BOOL AskCloses(const CString& name)
{
    CString text = vx::LoadStringOrEmpty(kIdsClosesDatabase);
    text.Replace(u"%s", name);
    return RtlAwareMessageBox(text, MB_OKCANCEL) == IDOK;
}

// The bars show the label's database afresh: 1 opened, -1 gone.
void NoticeDatabase(int opened)
{
    IVxFrameServices* services = vx::FrameServices();
    if (!services)
        return;
    services->PostToPropertyBars(PBM_DATABASE, 0x8000, LPARAM(opened));
    services->PostToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
    if (opened > 0)
        services->SendToTextBoxBar(VXM_TEXT_STATUS, WPARAM(-1), 0);
}

// The binding takes the document reopened on another table: the first record is current, and
// its last field list moves to the document's path and table (the label list's for kind 1).
void AttachDocument(CDBMerge* merge, CDBDocEx* doc, int kind)
{
    merge->SetDBDoc(doc);
    if (auto* ex = dynamic_cast<CDBMergeEx*>(merge))
        ex->SetSourceKind(std::clamp(kind, 0, 2));
    VxDbBindingRecord& store = merge->m_store;
    store.m_nCurrentRecord = 1;
    if (store.m_lists.empty()) {
        store.m_strCurrentTable.Empty();
        store.m_strDatabasePath.Empty();
        store.m_strMergeTable.Empty();
    } else {
        store.m_strCurrentTable = store.m_strMergeTable = doc->m_strTableName;
        store.m_strDatabasePath = doc->m_strPath;
        CDBMergeList* last = store.m_lists.back().get();
        last->m_dbDoc = doc;
        last->m_path = doc->m_strPath;
        last->m_table = doc->m_strTableName;
        store.m_bContainsFieldName = doc->m_bFirstRowHoldsNames;
    }
    if (kind == 1)
        store.m_strMergeTable = GetLabelListTableName();
}

// An object of the active page that takes a merge field and is bound to one.
BOOL ActivePageHoldsBoundObject(CVxDoc* label)
{
    CLayoutPage* page = label->GetActivePage();
    for (POSITION pos = page ? page->m_objects.GetHeadPosition() : nullptr; pos;)
        if (CVxObj* obj = page->m_objects.GetNextObj(pos);
            obj && obj->QueryState(VxQuery::FieldTypes) && obj->IsBoundToField())
            return TRUE;
    return FALSE;
}

// No object keeps a value merged from the database before this one.
void ClearMergeValues(CVxDoc* label)
{
    CLayoutPageList* pages = label->GetPageList();
    for (int i = 0; pages && i < pages->GetCount(); ++i)
        for (POSITION pos = pages->GetAt(i)->m_objects.GetHeadPosition(); pos;)
            if (CVxObj* obj = pages->GetAt(i)->m_objects.GetNextObj(pos))
                obj->ClearMergeValue();
}
} // namespace

// ---- the database side

CVxDoc* CChildFrame::GetLabelDocument() { return vx::DynamicDowncast<CVxDoc>(GetActiveDocument()); }

CDBDocEx* CChildFrame::GetDBDocument()
{
    CVxDoc* doc = GetLabelDocument();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    return merge ? vx::DynamicDowncast<CDBDocEx>(merge->GetDBDoc()) : nullptr;
}

CDBMainWnd* CChildFrame::GetDBPane()
{
    return m_wndSplitter.GetSafeHwnd() ? dynamic_cast<CDBMainWnd*>(GetLowerPane(&m_wndSplitter)) : nullptr;
}

BOOL CChildFrame::OpenDBPane(CDBDocEx* doc)
{
    LeaveDBPane();
    m_wndSplitter.CloseDBPane();
    return m_wndSplitter.OpenDBPane(doc);
}

BOOL CChildFrame::OpenDatabasePane(CDBMerge* binding)
{
    auto* db = binding ? vx::DynamicDowncast<CDBDocEx>(binding->GetDBDoc()) : nullptr;
    if (db || !binding)
        return db && OpenDBPane(db);
    // The pane shows the binding's source in a document of its own, which goes with its views.
    db = new CDBDocEx(binding);
    binding->SetDBDoc(db);
    if (OpenDBPane(db))
        return TRUE;
    binding->SetDBDoc(nullptr);
    delete db;
    return FALSE;
}

void CChildFrame::CloseDatabasePane()
{
    LeaveDBPane();
    m_wndSplitter.CloseDBPane();
}

CView* CChildFrame::GetDatabaseView()
{
    CDBMainWnd* pane = GetDBPane();
    return pane ? pane->GetGridView() : nullptr;
}

void CChildFrame::SetGridColumnWidths(const std::vector<int>& widths)
{
    CDBMainWnd* pane = GetDBPane();
    if (CDBViewEx* grid = pane ? pane->GetGridView() : nullptr)
        grid->SetColumnWidths(std::vector<long>(widths.begin(), widths.end()));
}

BOOL CChildFrame::OpenDatabase(LPCTSTR path, int kind)
{
    CVxDoc* label = GetLabelDocument();
    CDBMerge* merge = label ? label->GetMergeBinding() : nullptr;
    if (!merge)
        return FALSE;
    CString file = path ? CString(path) : CString();
    BOOL firstRowNames = TRUE;
    CDBDocEx* doc = GetDBDocument();
    const BOOL hadDoc = doc != nullptr;
    if (doc) {
        // Replacing one kind of database by the other closes it: the user agrees first.
        BOOL asked = FALSE;
        if (kind >= 1 && !doc->IsLabelListMode()) {
            if (!AskCloses(vx::dbwindow::FileNamePart(doc->m_strPath)))
                return FALSE;
            asked = TRUE;
        } else if (kind == 0 && doc->IsLabelListMode()) {
            if (!AskCloses(vx::LoadStringOrEmpty(kIdsLabelListName)))
                return FALSE;
            asked = TRUE;
        }
        if (!asked && !merge->IsFieldListEmpty() && RtlAwareMessageBoxId(kIdsAddToLayout, MB_OKCANCEL) != IDOK)
            return FALSE;
    }
    // Reopening the open user database: the five-page sheet starts from what it was opened with.
    const BOOL reopen = doc && file.IsEmpty() && kind == 0 && !doc->IsLabelListMode();
    CString server;
    int keepServer = 0;
    if (reopen) {
        file = doc->m_strPath;
        server = doc->GetServerName();
        keepServer = merge->m_store.m_bServerNameSet ? 1 : 0;
        firstRowNames = doc->m_bFirstRowHoldsNames;
    }
    // A user database named by no one is chosen on the five-page sheet, as a reopened one is.
    const BOOL throughSheet = kind == 0 && file.IsEmpty();
    if (kind >= 1)
        file = vx::dbwindow::GetLabelListPath();
    // The label list takes over the open document, so that the objects keep their fields
    // through the replace and can be given the list's fields. A user database gets a new one.
    const BOOL keepDoc = doc && kind >= 1;
    if (doc && !keepDoc)
        CloseDatabase();
    if (!keepDoc) {
        doc = new CDBDocEx(merge);
        doc->m_bAutoDelete = FALSE;
        merge->SetDBDoc(doc);
        doc->SetFirstRowHoldsNames(firstRowNames);
    }
    BOOL opened = FALSE;
    if (keepDoc) {
        CDBMainWnd* pane = GetDBPane();
        if (CDBFormView* form = pane ? pane->GetFormView() : nullptr)
            form->CommitModifiedEdits();
        if (CDBViewEx* grid = pane ? pane->GetGridView() : nullptr)
            grid->ClearGrid();
        // The pane is made again below; its views leaving must not take the document along.
        doc->m_bAutoDelete = FALSE;
        // The old table's filter and sort mean nothing to the list.
        doc->SetFilter(CString());
        for (CString& key : doc->m_sortKey)
            key.Empty();
        opened = doc->OpenDatabaseFile(file, TRUE) && doc->OpenMergeTable(TRUE);
        if (opened) {
            AttachDocument(merge, doc, kind);
            // Objects bound to the old table's fields are given the list's on the field page;
            // Cancel leaves the list closed, and the label unbound below.
            if (ActivePageHoldsBoundObject(label)) {
                vx::launcher::CDBOpenSheet sheet(label, 0);
                if (sheet.DoModal() != IDOK)
                    merge->Disconnect();
                label->RebindMergeObjects();
            } else {
                label->UnbindAllObjects();
            }
            opened = doc->IsTableOpen();
        }
    } else if (reopen || throughSheet) {
        vx::launcher::CDBOpenSheet sheet(label, 2);
        sheet.m_presetPath = file;
        sheet.m_firstRowHoldsNames = firstRowNames;
        sheet.SetPresetServer(server, keepServer);
        opened = sheet.DoModal() == IDOK;
        // The pages open the database in the binding's document.
        doc = GetDBDocument();
        opened = opened && doc && doc->IsTableOpen();
        if (!doc) {
            CloseDatabase();
            if (hadDoc)
                NoticeDatabase(-1);
            return FALSE;
        }
        doc->m_bAutoDelete = FALSE;
        file = doc->m_strPath;
    } else {
        // The list comes to a label that had no database: nothing it was bound to before is a
        // field of the list.
        if (kind >= 1)
            label->UnbindAllObjects();
        opened = doc->OpenDatabaseFile(file, kind >= 1);
        // A database file names no table: the open sheet has the user choose one (a lone table
        // passes by itself) and bind the label's objects to its fields.
        if (opened && kind == 0 && doc->m_strTableName.IsEmpty() && !IsPlainTextFileName(file, TRUE)) {
            vx::launcher::CDBOpenSheet sheet(label, 1);
            opened = sheet.DoModal() == IDOK && doc->IsTableOpen();
        }
    }
    if (!keepDoc)
        opened = opened && doc->OpenMergeTable(kind >= 1);
    if (!opened || !OpenDBPane(doc)) {
        CloseDatabase();
        // Only a label that had a database before has bars showing one.
        if (hadDoc)
            NoticeDatabase(-1);
        return FALSE;
    }
    merge->AttachToFrame(this);
    // A file opened without the wizard: the binding takes its path, table and field list, so
    // that fields can be chosen and bound.
    if (kind == 0 && merge->m_store.m_lists.empty())
        VxEnsureCurrentMergeList(merge);
    // The binding reads its records from the source it was attached with: the table, or for
    // kind 2 the handed-over records it holds, while the pane shows the label list.
    if (auto* ex = dynamic_cast<CDBMergeEx*>(merge))
        ex->SetSourceKind(std::clamp(kind, 0, 2));
    // From now on the document goes with the pane's views (the window closing takes it along).
    doc->m_bAutoDelete = TRUE;
    ClearMergeValues(label);
    if (kind == 0 && doc->GetServerName().IsEmpty())
        vx::dbwindow::AddRecentDatabase(file);
    if (CDBMainWnd* pane = GetDBPane()) {
        pane->SwitchView(0);
        // The bar's record buttons come here, where handed-over records are walked.
        if (kind >= 2) {
            pane->GetToolBar().SetOwner(this);
            SendMessage(VXM_DB_CHANGED, 0, reinterpret_cast<LPARAM>(static_cast<CDocument*>(doc)));
        }
    }
    NoticeDatabase(1);
    return TRUE;
}

BOOL CChildFrame::OnAddinRecordCommand(UINT nID, int nCode, void* pExtra)
{
    if (nID < ID_DB_FIRST_RECORD || nID > ID_DB_LAST_RECORD)
        return FALSE;
    CVxDoc* label = GetLabelDocument();
    auto* merge = label ? dynamic_cast<CDBMergeEx*>(label->GetMergeBinding()) : nullptr;
    CDBDocEx* doc = GetDBDocument();
    if (!merge || merge->GetSourceKind() != 2 || !doc || !GetDBPane())
        return FALSE;
    CDBAddressBufferW& records = merge->m_records;
    const int current = records.GetCount() > 0 ? records.GetIndex() + 1 : 0;
    const BOOL back = nID == ID_DB_FIRST_RECORD || nID == ID_DB_PREV_RECORD;
    const BOOL possible = back ? current > 1 : current < records.GetCount();
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(possible);
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return FALSE;
    if (!possible)
        return TRUE;
    switch (nID) {
    case ID_DB_FIRST_RECORD: records.MoveFirst(); break;
    case ID_DB_PREV_RECORD: records.MovePrev(); break;
    case ID_DB_NEXT_RECORD: records.MoveNext(); break;
    default: records.MoveLast(); break;
    }
    // The label shows the record once the notice comes back.
    PostMessage(VXM_DB_CHANGED, 1, reinterpret_cast<LPARAM>(static_cast<CDocument*>(doc)));
    return TRUE;
}

void CChildFrame::CloseDatabase()
{
    CVxDoc* label = GetLabelDocument();
    CDBMerge* merge = label ? label->GetMergeBinding() : nullptr;
    CDBDocEx* doc = GetDBDocument();
    if (CDBFormView* form = GetDBPane() ? GetDBPane()->GetFormView() : nullptr)
        form->CommitModifiedEdits();
    // The pane's views leave the document as they go; the frame deletes the document itself.
    if (doc)
        doc->m_bAutoDelete = FALSE;
    // The label view takes over before the pane goes, so the window's own menu comes back
    // rather than the database menu staying shown until it is destroyed with the document.
    LeaveDBPane();
    m_wndSplitter.CloseDBPane();
    if (merge) {
        merge->SetDBDoc(nullptr);
        label->UnbindAllObjects();
        merge->Clear();
    }
    delete doc;
}

// Only while the label is shown in this window alone: another window would keep a label whose
// database this one replaced.
static BOOL LabelInOneWindow(CChildFrame* frame)
{
    CVxDoc* doc = frame->GetLabelDocument();
    if (!doc)
        return FALSE;
    POSITION pos = doc->GetFirstViewPosition();
    while (pos)
        if (CView* view = doc->GetNextView(pos); view && view->GetParentFrame() != frame)
            return FALSE;
    return TRUE;
}

void CChildFrame::OnConnect() { OpenDatabase(nullptr, 0); }

void CChildFrame::OnUpdateConnect(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    pCmdUI->Enable(LabelInOneWindow(this) && (!doc || doc->IsLabelListMode()));
}

void CChildFrame::OnDisconnect()
{
    CVxDoc* label = GetLabelDocument();
    if (!label || !GetDBDocument())
        return;
    CDBMerge* merge = label->GetMergeBinding();
    if (merge && !merge->IsFieldListEmpty() && RtlAwareMessageBoxId(kIdsBreakLayout, MB_OKCANCEL) != IDOK)
        return;
    CloseDatabase();
    NoticeDatabase(-1);
}

void CChildFrame::OnUpdateDisconnect(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDBDocument() != nullptr); }

void CChildFrame::OnChangeDatabase()
{
    if (CDBFormView* form = GetDBPane() ? GetDBPane()->GetFormView() : nullptr)
        form->CommitModifiedEdits();
    OpenDatabase(nullptr, 0);
}

void CChildFrame::OnUpdateChangeDatabase(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    pCmdUI->Enable(doc && !doc->IsLabelListMode());
}

void CChildFrame::OnChangeTable()
{
    CVxDoc* label = GetLabelDocument();
    CDBMerge* merge = label ? label->GetMergeBinding() : nullptr;
    CDBMainWnd* pane = GetDBPane();
    CDBViewEx* grid = pane ? pane->GetGridView() : nullptr;
    if (!merge || !GetDBDocument() || !grid)
        return;
    if (!merge->IsFieldListEmpty() && RtlAwareMessageBoxId(kIdsAddToLayout, MB_OKCANCEL) != IDOK)
        return;
    pane->SwitchView(0);
    if (!grid->ChooseTable(TRUE))
        return;
    IVxFrameServices* services = vx::FrameServices();
    if (services)
        services->PostToPropertyBars(PBM_DATABASE, 0x8000, 1);
    merge->AttachToFrame(this);
    if (label->GetObjectList() && !label->GetObjectList()->IsEmpty())
        label->RebindMergeObjects();
    else
        label->UnbindAllObjects();
    if (services)
        services->PostToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
}

void CChildFrame::OnUpdateChangeTable(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    CString kind = doc ? doc->m_strKind : CString();
    kind.MakeLower();
    pCmdUI->Enable(doc && doc->GetDBCtl() && doc->GetDBCtl()->m_bConnected && kind != u"csv" && kind != u"xml" &&
                   GetDBPane() && GetDBPane()->GetGridView());
}

// The merge-field page alone: the objects of the label take fields of the open table.
void CChildFrame::OnMergeFields()
{
    CVxDoc* label = GetLabelDocument();
    if (!label || !GetDBDocument())
        return;
    vx::launcher::CDBOpenSheet sheet(label, 0);
    if (sheet.DoModal() != IDOK)
        return;
    if (IVxFrameServices* services = vx::FrameServices()) {
        services->PostToPropertyBars(PBM_DATABASE, 1, 0);
        services->PostToObjectDock(VXM_SIDEBAR_RELOAD, 0, 0);
    }
}

void CChildFrame::OnUpdateMergeFields(CCmdUI* pCmdUI)
{
    CVxDoc* label = GetLabelDocument();
    CDBMerge* merge = label ? label->GetMergeBinding() : nullptr;
    CDBDocEx* doc = GetDBDocument();
    // An object of the page that takes a merge field, not one bound through its parts alone.
    BOOL takes = FALSE;
    if (CVxObjList* list = label ? label->GetObjectList() : nullptr)
        for (POSITION pos = list->GetHeadPosition(); pos && !takes;) {
            auto* obj = static_cast<CVxObj*>(list->GetNext(pos));
            takes = obj && obj->QueryState(VxQuery::FieldTypes) &&
                    (!obj->IsBoundToField() || obj->m_mergeField);
        }
    pCmdUI->Enable(doc && doc->IsTableOpen() && merge && !merge->IsFieldListEmpty() && takes);
}

void CChildFrame::OnLabelList()
{
    CDBDocEx* doc = GetDBDocument();
    if (doc && doc->IsLabelListMode())
        OnDisconnect();
    else
        OpenDatabase(nullptr, 1);
}

void CChildFrame::OnUpdateLabelList(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    pCmdUI->Enable(LabelInOneWindow(this));
    pCmdUI->SetCheck(doc && doc->IsLabelListMode());
}

void CChildFrame::OnUpdateCloseLabelList(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    pCmdUI->Enable(doc && doc->IsLabelListMode());
}

void CChildFrame::OnRecentDatabase(UINT nID)
{
    const std::vector<CString> list = vx::dbwindow::ReadRecentDatabases();
    const size_t index = nID - kIdFirstRecent;
    if (index < list.size() && !list[index].IsEmpty())
        OpenDatabase(list[index], 0);
}

void CChildFrame::OnUpdateRecentDatabase(CCmdUI* pCmdUI)
{
    auto* item = dynamic_cast<CMenuCmdUI*>(pCmdUI);
    // The menu's list is rebuilt at the placeholder; the entries it puts in keep their state.
    if (item && pCmdUI->m_nID != kIdFirstRecent)
        return;
    const int shown = vx::CurrentProfile().GetProfileIntW(u"Settings", u"RecentFileCount", 4);
    const std::vector<CString> list = vx::dbwindow::ReadRecentDatabases(std::clamp(shown, 0, kRecentDatabaseCount));
    if (!item) {
        const size_t index = pCmdUI->m_nID - kIdFirstRecent;
        if (index < list.size()) {
            CString text;
            text.Format(u"&%d %s", int(index + 1), list[index].Right(30).GetString());
            pCmdUI->SetText(text);
        }
        pCmdUI->Enable(index < list.size() && LabelInOneWindow(this));
        return;
    }
    HMENU menu = item->GetMenuHandle();
    static CString placeholder;
    if (placeholder.IsEmpty())
        CMenu::FromHandle(menu)->GetMenuString(pCmdUI->m_nIndex, placeholder, MF_BYPOSITION);
    for (UINT id = kIdFirstRecent; id < kIdFirstRecent + kRecentDatabaseCount; ++id)
        while (::DeleteMenu(menu, id, MF_BYCOMMAND)) {
        }
    const UINT at = pCmdUI->m_nIndex;
    if (list.empty()) {
        ::InsertMenu(menu, at, MF_BYPOSITION | MF_STRING | MF_GRAYED, kIdFirstRecent, placeholder.GetString());
        return;
    }
    const BOOL usable = LabelInOneWindow(this);
    for (size_t i = 0; i < list.size(); ++i) {
        CString text;
        text.Format(u"&%d %s", int(i + 1), list[i].Right(30).GetString());
        const BOOL on = usable && text != placeholder;
        ::InsertMenu(menu, at + UINT(i), MF_BYPOSITION | MF_STRING | (on ? 0u : UINT(MF_GRAYED)),
                     kIdFirstRecent + UINT(i), text.GetString());
    }
}

LRESULT CChildFrame::OnDatabaseChanged(WPARAM wParam, LPARAM lParam)
{
    // The Snap window shows no label of this frame: nothing follows the database meanwhile.
    if (auto* main = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd()); main && main->GetMode() == VX_MODE_SNAP)
        return 0;
    auto* changed = reinterpret_cast<CDocument*>(lParam);
    LRESULT refreshed = 0;
    CVxDoc* label = GetLabelDocument();
    CDBMerge* merge = label ? label->GetMergeBinding() : nullptr;
    auto* handedOver = dynamic_cast<CDBMergeEx*>(merge);
    if (handedOver && handedOver->GetSourceKind() != 2)
        handedOver = nullptr;
    CDocument* db = changed ? changed : (merge ? merge->GetDBDoc() : nullptr);
    // Every label bound to the database shows its record now, this window's and any other's.
    CDocTemplate* labels = label ? label->GetDocTemplate() : nullptr;
    for (POSITION pos = labels ? labels->GetFirstDocPosition() : nullptr; pos;)
        if (auto* doc = vx::DynamicDowncast<CVxDoc>(labels->GetNextDoc(pos)))
            refreshed += doc->RefreshForDatabase(db, wParam == 0);
    if (!labels && label)
        refreshed += label->RefreshForDatabase(db, wParam == 0);
    if (CDBMainWnd* pane = GetDBPane()) {
        pane->RefreshFromDocument();
        // The counter counts the handed-over records, not the list's rows.
        if (handedOver)
            if (CWnd* counter = pane->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))) {
                CDBToolBar& bar = pane->GetToolBar();
                bar.m_nRecordCount = handedOver->GetRecordCount();
                bar.m_nCurrentRecord = handedOver->GetCurrentPosition();
                counter->SetWindowText(CDBToolBar::CounterText(bar.m_nCurrentRecord, bar.m_nRecordCount,
                                                               (counter->GetExStyle() & WS_EX_LAYOUTRTL) != 0));
            }
    }
    return refreshed;
}

void CChildFrame::OnEditUndo()
{
    CDBDocEx* doc = GetDBDocument();
    if (!doc || !doc->HasPendingEdit())
        return;
    // The grid also brings the edited cell back into view.
    if (auto* grid = dynamic_cast<CDBView*>(doc->GetDBView()))
        grid->OnEditUndo();
    else
        doc->UndoFieldEdit();
}

void CChildFrame::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    CDBDocEx* doc = GetDBDocument();
    if (!doc) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(doc->HasPendingEdit());
}

LRESULT CChildFrame::OnDroppedDatabase(WPARAM wParam, LPARAM)
{
    const CString path = vx::dbwindow::TakeDroppedPath(UINT(wParam));
    if (!path.IsEmpty())
        OpenDatabase(path, 0);
    return 0;
}

void VxInstallLabelWindowDatabaseLinks()
{
    // A database file dropped on a label's view opens as the database of that label's window.
    vx::SetDroppedDatabaseOpener([](CVxView* view, const CString& path) {
        if (!IsDatabaseFileExt(path.GetString()))
            return -1;
        auto* frame = view ? dynamic_cast<CChildFrame*>(view->GetParentFrame()) : nullptr;
        return frame && frame->OpenDatabase(path.GetString(), 0) ? 1 : 0;
    });
    // The database pane's bar takes its icon buttons from here: the class lives in this module.
    vx::dbwindow::SetBarButtonMaker([](CWnd* bar, const vx::dbwindow::BarButton* table, int count, UINT bitmapId,
                                       int cells) -> std::shared_ptr<void> {
        std::vector<IconButtonEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({table[i].id, table[i].image, table[i].flags});
        auto set = std::make_shared<CIconButtonSet>();
        if (!set->Attach(bar, entries.data(), count, bitmapId, cells))
            return nullptr;
        return set;
    });
}
