// The options sheet (commands 906 and 907) over the pages of the application's table.
#include "vx/launcher/optionservices.h"

#include "vx/document/doccmd.h"
#include "vx/document/docview.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/launcher.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/view.h"

#include <memory>
#include <vector>

IMPLEMENT_DYNAMIC(COptionPage, CPropertyPageHelp)

COptionPage::COptionPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPageHelp(nIDTemplate ? nIDTemplate : VX_IDD_OPTION_PAGE, nIDCaption)
{
}

COptionPage::~COptionPage() = default;

void COptionPage::ApplyToProfile(CUserProfile&) {}

namespace vx {

std::array<CRuntimeClass*, 8>& OptionPageTable()
{
    static std::array<CRuntimeClass*, 8> table{};
    return table;
}

int& RememberedOptionPage()
{
    static int page = 0;
    return page;
}

} // namespace vx

namespace {

// Every label document of the template (this one alone without a template): the grid of its
// database takes the workspace colour, the views are drawn again, the page tabs refreshed and
// in-place text editing re-activated.
void RefreshTemplateDocuments(CVxDoc* self)
{
    std::vector<CVxDoc*> docs;
    if (CDocTemplate* tmpl = self->GetDocTemplate()) {
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
            if (auto* d = DYNAMIC_DOWNCAST(CVxDoc, tmpl->GetNextDoc(pos)))
                docs.push_back(d);
    } else {
        docs.push_back(self);
    }
    for (CVxDoc* d : docs) {
        if (CDBMerge* merge = d->GetMergeBinding())
            merge->SetGridColor(COLORREF(vx::AppUserProfile().m_settings[vx::profile::kBkgrColor]));
        d->UpdateAllViews(nullptr, VX_HINT_RECT);
        d->RefreshSplitWindows(nullptr);
        for (CView* v : d->GetViews())
            if (auto* view = dynamic_cast<IVxDocView*>(v); view && view->GetEditedText())
                view->ShowTextEdit(TRUE);
    }
}

} // namespace

namespace vx::launcher {

void OpenOptionsSheet(CVxDoc* doc, UINT commandId)
{
    if (!doc)
        return;
    // The pages outlive the sheet's window and go with this function.
    std::vector<std::unique_ptr<CPropertyPage>> pages;
    CUserProfile copy(vx::AppUserProfile());
    CVxPropertySheet sheet(VX_IDS_OPTIONS, AfxGetMainWnd());
    for (CRuntimeClass* cls : vx::OptionPageTable()) {
        if (!cls)
            continue;
        std::unique_ptr<CObject> made(cls->CreateObject());
        auto* page = DYNAMIC_DOWNCAST(CPropertyPage, made.get());
        if (!page)
            continue;
        made.release();
        if (auto* option = DYNAMIC_DOWNCAST(COptionPage, page)) {
            option->SetDocument(doc);
            option->SetProfile(&copy);
        }
        pages.emplace_back(page);
        sheet.AddPage(page);
    }
    if (pages.empty())
        return;
    int start = commandId == VX_ID_OPTIONS_SHOW ? 2 : vx::RememberedOptionPage();
    // A start page the sheet has: else its first.
    if (start < 0 || start >= sheet.GetPageCount())
        start = 0;
    sheet.SetActivePage(start);
    sheet.m_nLastActivePage = start;

    const INT_PTR result = vx::DocCommandServices().RunOptionsSheet(sheet);
    vx::RememberedOptionPage() = sheet.m_nLastActivePage;
    if (result != IDOK)
        return;
    BOOL rebuild = FALSE;
    for (const auto& page : pages) {
        auto* option = DYNAMIC_DOWNCAST(COptionPage, page.get());
        if (!option)
            continue;
        if (option->m_bChanged)
            option->ApplyToProfile(copy);
        rebuild = rebuild || option->m_bRebuildDisplay;
    }
    // The further words of the profile stay the application's own.
    vx::AppUserProfile().TakeSettingsFrom(copy);
    doc->ApplyFieldDisplay(doc->IsFieldNameDisplay(), TRUE);
    doc->RefreshViews();
    if (!rebuild)
        return;
    if (CWnd* main = AfxGetMainWnd()) {
        main->Invalidate();
        main->UpdateWindow();
    }
    IVxFrameServices* frame = vx::FrameServices();
    if (frame && frame->HasObjectDock())
        frame->RefreshObjectDockTab(frame->GetObjectDockTab(), FALSE);
    RefreshTemplateDocuments(doc);
}

} // namespace vx::launcher
