#include "vx/frame/addinhandover.h"

#include "vx/base/datetime.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/doctemplate.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/altmsgbox.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/cmdline.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/ipc/sharedblock.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/tableobj.h"
#include "vx/view/printjob.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kIdFitPaperToTape = 994;
constexpr UINT kIdApplyTemplate = 991;
constexpr int kUpdateHintMerge = 5;

} // namespace

int VxFillFromFieldMap(CVxDoc* doc, const std::vector<std::pair<CString, CString>>& map)
{
    CVxObjList* list = doc ? doc->GetObjectList() : nullptr;
    if (!list)
        return 0;
    int filled = 0;
    auto fill = [&](CVxObj* obj) {
        for (const auto& [name, text] : map)
            if (!name.IsEmpty() && obj->m_objectName.CompareNoCase(name) == 0) {
                if (obj->SetText(text, 0))
                    ++filled;
                return;
            }
    };
    POSITION pos = list->GetHeadPosition();
    while (pos) {
        auto* obj = reinterpret_cast<CVxObj*>(list->GetNext(pos));
        if (!obj)
            continue;
        // A table is filled through its cells, which may name fields of their own.
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                if (CVxObj* cell = cells.GetNextObj(c))
                    fill(cell);
            continue;
        }
        fill(obj);
    }
    return filled;
}

// ---- CMainFrame: the editor's side of the hand-over ------------------------------------------

void CMainFrame::SetAddinBlockStatus(DWORD status)
{
    if (!m_pAddinBlock)
        return;
    if (!m_pAddinBlock->IsOpen() || !VxWriteAddinStatus(m_pAddinBlock->Data(), m_pAddinBlock->Size(), status))
        m_pAddinBlock.reset();
}

namespace {

// The binding the records go through: the document's, when it is the editor's own.
CDBMergeEx* AddinBinding(CVxDoc* doc)
{
    return doc ? dynamic_cast<CDBMergeEx*>(doc->GetMergeBinding()) : nullptr;
}

// Today at midnight, as the date of every handed-over record.
double AddinRecordDate()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    COleDateTime day;
    day.SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
    return double(DATE(day));
}

// The records leave the binding, which takes again the source it had before them.
void DropAddinRecords(CDBMergeEx* merge, int kindBefore)
{
    if (!merge)
        return;
    merge->ClearAddinRecords();
    if (merge->GetSourceKind() == 2)
        merge->SetSourceKind(kindBefore == 2 ? 0 : kindBefore);
}

// The layout style kept for the paper of the active page; TRUE when one was applied.
BOOL ApplyPaperLayoutStyle(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return FALSE;
    CString path;
    GetLayoutStyleFileForSheet(path, page->m_sheet);
    return doc->ApplyLayoutStyle(path, FALSE, TRUE);
}

} // namespace

void CMainFrame::ReadAddinTransfer(int blockFd, std::uint64_t byteLength)
{
    // 1. The frame keeps the block for the status it writes later.
    m_pAddinBlock.reset();
    if (blockFd < 0)
        return;
    auto block = std::make_shared<vx::ipc::SharedBlock>();
    const bool mapped = block->Attach(blockFd, true);
    if (mapped)
        m_pAddinBlock = block;
    if (m_nMode == VX_MODE_SNAP)
        return;
    auto* app = vx::DynamicDowncast<CVxApp>(AfxGetApp());
    CVxDocTemplate* docTemplate = app ? app->GetDocTemplate() : nullptr;
    auto newDocument = [docTemplate]() -> CVxDoc* {
        if (!docTemplate || !docTemplate->OpenDocumentFile(nullptr, TRUE))
            return nullptr;
        return vx::GetActiveVxDoc();
    };
    // 2. Where the text goes.
    int mode = vx::AppState().addInMode;
    CVxDoc* doc = vx::GetActiveVxDoc();
    if (!doc) {
        if (mode > VX_ADDIN_NONE)
            return;
        doc = newDocument();
        if (!doc)
            return;
        mode = m_nMode == VX_MODE_PROFESSIONAL ? VX_ADDIN_PROFESSIONAL : VX_ADDIN_EXPRESS;
    } else if (!GetActiveChildFrame()) {
        return;
    } else if (mode > VX_ADDIN_NONE) {
        if (mode == VX_ADDIN_EXPRESS)
            EnterExpressMode(1);
        else if (mode == VX_ADDIN_PROFESSIONAL)
            EnterProfessionalMode(1);
        ShowWindow(mode == VX_ADDIN_PRINT ? SW_HIDE : SW_SHOW);
    }
    // 3. The records go through the document's binding, all dated today.
    CDBMergeEx* merge = AddinBinding(doc);
    const int kindBefore = merge ? merge->GetSourceKind() : 0;
    if (merge)
        merge->ClearAddinRecords();
    const double date = AddinRecordDate();
    // 4. A block that cannot be mapped is dropped and forgotten.
    if (!mapped)
        return;
    // 5-7. The records, and the binding's note that it holds handed-over ones.
    const std::vector<VxAddinRecord> records = VxReadAddinRecords(block->Data(), block->Size(), byteLength);
    if (merge) {
        merge->ClearAddinRecords();
        for (const VxAddinRecord& r : records) {
            CStringArray memos;
            for (int m = 3; m < VX_ADDIN_FIELD_COUNT; ++m)
                memos.Add(r.fields[std::size_t(m)]);
            merge->AddAddinRecord(date, r.fields[0], r.fields[1], r.fields[2], memos);
        }
        merge->SetSourceKind(2);
    }
    // 8. Nothing handed over: no status.
    const int n = merge ? merge->GetAddinRecordCount() : int(records.size());
    if (n == 0) {
        DropAddinRecords(merge, kindBefore);
        return;
    }
    // Every way out from here ends the add-in's mode; a failure drops the records unreported.
    auto fail = [&](CDBMergeEx* binding, int kind) {
        DropAddinRecords(binding, kind);
        vx::AppState().addInMode = VX_ADDIN_NONE;
    };
    CUserProfile& profile = vx::AppUserProfile();
    // 9. An editor started by an add-in asks once whether single records are registered.
    if (vx::AppState().addInMode > VX_ADDIN_NONE && n == 1 && !IsMsgSuppressed(VX_IDP_ADDIN_REGISTER)) {
        const int answer = RtlAwareMessageBoxId(VX_IDP_ADDIN_REGISTER, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES || answer == IDNO) {
            profile.m_settings[vx::profile::kAddinRegist] = answer == IDYES ? 1 : 0;
            SuppressMsg(VX_IDP_ADDIN_REGISTER);
        } else {
            profile.m_settings[vx::profile::kAddinRegist] = 0;
        }
    }
    const bool regist = profile.m_settings[vx::profile::kAddinRegist] != 0;
    const bool fitPaper = profile.m_settings[vx::profile::kNewSize] == 2;
    if (!regist && n == 1) {
        // 10. One record into the label.
        const auto map = VxAddinFieldMap(records.empty() ? VxAddinRecord{} : records[0],
                                         vx::LoadStringOrEmpty(VX_IDS_LABEL_LIST_FIELDS));
        DropAddinRecords(merge, kindBefore);
        if (mode == VX_ADDIN_NONE) {
            doc = newDocument();
            if (!doc) {
                vx::AppState().addInMode = VX_ADDIN_NONE;
                return;
            }
        }
        if (fitPaper)
            SendMessage(WM_COMMAND, kIdFitPaperToTape, 0);
        SendMessage(WM_COMMAND, kIdApplyTemplate, 0);
        doc = vx::GetActiveVxDoc() ? vx::GetActiveVxDoc() : doc;
        VxFillFromFieldMap(doc, map);
    } else if (!regist && mode == VX_ADDIN_PRINT) {
        // 11. Several records printed from memory: the pane shows them as the label's source.
        // The label's objects lose their fields as the list opens (they are bound again by
        // the style), which is no change of the user's when the style comes.
        CChildFrame* child = GetActiveChildFrame();
        const BOOL wasModified = doc->IsModified();
        if (!child || !child->OpenDatabase(nullptr, 2)) {
            fail(merge, kindBefore);
            return;
        }
        doc = child->GetLabelDocument() ? child->GetLabelDocument() : doc;
        if (ApplyPaperLayoutStyle(doc)) {
            if (CLayoutPage* page = doc->GetActivePage())
                page->m_undo.Clear();
            doc->SetModifiedFlag(wasModified);
        }
    } else {
        // 12. Registration in the label list.
        CChildFrame* child = GetActiveChildFrame();
        auto* db = child ? child->GetDBDocument() : nullptr;
        bool openedHere = false;
        if (db && db->IsTableOpen() && db->IsLabelListMode()) {
            // 12.1. The list is open already: not while its grid is being edited.
            CDBMainWnd* pane = child->GetDBPane();
            CDBViewEx* grid = pane ? pane->GetGridView() : nullptr;
            if (grid && grid->IsEditing()) {
                fail(merge, kindBefore);
                return;
            }
            db->GetDBCtl()->Requery();
            if (grid)
                grid->FillGrid();
        } else {
            // 12.2. A new label when the text came to a running editor; the list opens in its pane.
            if (mode == VX_ADDIN_NONE) {
                CVxDoc* fresh = newDocument();
                CDBMergeEx* target = AddinBinding(fresh);
                if (!target) {
                    fail(merge, kindBefore);
                    return;
                }
                if (merge) {
                    merge->CopyAddinRecordsTo(target);
                    DropAddinRecords(merge, kindBefore);
                }
                target->SetSourceKind(2);
                doc = fresh;
                merge = target;
                child = GetActiveChildFrame();
            }
            if (!child || !child->OpenDatabase(nullptr, 1)) {
                fail(merge, mode == VX_ADDIN_NONE ? 0 : kindBefore);
                return;
            }
            doc = child->GetLabelDocument() ? child->GetLabelDocument() : doc;
            merge = AddinBinding(doc);
            openedHere = true;
        }
        // 12.3. The records become the list's newest, marked for printing.
        db = child->GetDBDocument();
        if (!merge || !db || !merge->StoreAddinRecords()) {
            fail(merge, 1);
            return;
        }
        CDBMainWnd* pane = child->GetDBPane();
        CDBViewEx* grid = pane ? pane->GetGridView() : nullptr;
        // Reading the grid again puts the table on its first row: the record the binding
        // moved to comes back after it.
        const int position = merge->GetCurrentPosition();
        if (grid)
            grid->FillGrid();
        if (position > 0)
            db->GetDBCtl()->MoveTo(position);
        const int count = merge->GetRecordCount();
        merge->m_checked.clear();
        for (int r = std::max(1, count - n + 1); r <= count; ++r) {
            merge->m_checked.push_back(r - 1);
            if (grid)
                grid->SetRecordChecked(r, TRUE);
        }
        if (pane)
            pane->RefreshFromDocument();
        // 12.4.
        if (openedHere) {
            if (fitPaper)
                SendMessage(WM_COMMAND, kIdFitPaperToTape, 0);
            SendMessage(WM_COMMAND, kIdApplyTemplate, 0);
        }
    }
    // 13. Completion.
    doc->RefreshTextObjects();
    doc->ApplyCurrentRecord(FALSE);
    doc->UpdateAllViews(nullptr, kUpdateHintMerge, nullptr);
    if (mode == VX_ADDIN_PRINT) {
        if (GetActiveLabelView()) {
            CLayoutPage* page = doc->GetActivePage();
            const bool kind10 = page && page->m_sheet.IsMediaKind10();
            SendMessage(WM_COMMAND, kind10 ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT, 0);
        }
        SetAddinBlockStatus(VX_ADDIN_STATUS_DONE);
        PostQuitMessage(0);
    } else {
        SetAddinBlockStatus(VX_ADDIN_STATUS_SHOWN);
        if (IsIconic())
            ShowWindow(SW_SHOWNORMAL);
        ActivateMainFrame(-1);
    }
    if (CDBMergeEx* binding = AddinBinding(doc))
        binding->ClearAddinRecords();
    // 14.
    vx::AppState().addInMode = VX_ADDIN_NONE;
}

void CMainFrame::OnPrintCommand(UINT nID)
{
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        VxRunPrintCommand(doc, nID == ID_FILE_PRINT_DIRECT, this);
}
