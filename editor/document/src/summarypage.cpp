/*
 * Moves summary information between a CSummaryInfo and two property pages, one whose text can go
 * back and one for display only. EditLayoutProperties builds the sheet and pages and hands them to
 * RunLayoutProperties, which fills the page members, runs the modal dialog and copies the first
 * page back on IDOK. The pages hold plain strings, so edits stay in them until the dialog has
 * closed.
 */
#include "vx/document/summarypage.h"

#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"

IMPLEMENT_DYNCREATE(CSummPage, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CStatPage, CPropertyPageHelp)

CSummPage::CSummPage() : CPropertyPageHelp(1301) {}

CSummPage::~CSummPage() = default;

void CSummPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    // Each pair ties a control id to the member holding its text; pDX decides the direction, so
    // the members must be filled before the page is first shown.
    DDX_Each<CString>(pDX, DDX_Text, {{1330, &m_appName}, {1331, &m_title}, {1332, &m_subject}, {1333, &m_author},
                                      {1334, &m_keywords}, {1335, &m_comments}, {1336, &m_template}});
}

CStatPage::CStatPage() : CPropertyPageHelp(1300) {}

CStatPage::~CStatPage() = default;

void CStatPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    // Exchanged like the other page, but ApplySummaryPage takes no CStatPage, so nothing here
    // returns to the summary.
    DDX_Each<CString>(pDX, DDX_Text, {{1310, &m_created}, {1311, &m_saved}, {1312, &m_printed}, {1313, &m_lastAuthor},
                                      {1314, &m_revision}, {1315, &m_editTime}, {1316, &m_pageCount},
                                      {1317, &m_wordCount}, {1318, &m_charCount}, {1319, &m_security}});
}

void FillSummaryPages(CVxDoc* doc, CSummaryInfo* summary, CSummPage& summ, CStatPage& stat)
{
    if (!summary)
        return;
    // The fallback title goes into the summary itself, before the pages read it, so it stays there
    // even if the dialog is cancelled.
    if (summary->GetTitle().IsEmpty() && doc)
        summary->SetTitle(doc->GetTitle());
    summ.m_appName = summary->GetAppName();
    summ.m_title = summary->GetTitle();
    summ.m_subject = summary->GetSubject();
    summ.m_author = summary->GetAuthor();
    summ.m_keywords = summary->GetKeywords();
    summ.m_comments = summary->GetComments();
    summ.m_template = summary->GetTemplate();
    stat.m_lastAuthor = summary->GetLastAuthor();
    stat.m_revision = summary->GetRevision();
    stat.m_editTime = summary->GetEditTimeText();
    stat.m_printed = summary->GetPrintDateText();
    stat.m_created = summary->GetCreateDateText();
    stat.m_saved = summary->GetSaveDateText();
    stat.m_pageCount = summary->GetPageCountText();
    stat.m_wordCount = summary->GetWordCountText();
    stat.m_charCount = summary->GetCharCountText();
    stat.m_security = summary->GetSecurityText();
}

void ApplySummaryPage(CVxDoc* doc, CSummaryInfo* summary, const CSummPage& summ)
{
    if (!summary)
        return;
    // m_appName is displayed but not written back. The other six fields are stored without
    // comparing, so IDOK marks the document modified even when nothing was edited.
    summary->SetAuthor(summ.m_author);
    summary->SetKeywords(summ.m_keywords);
    summary->SetSubject(summ.m_subject);
    summary->SetComments(summ.m_comments);
    summary->SetTemplate(summ.m_template);
    summary->SetTitle(summ.m_title);
    if (doc)
        doc->SetModifiedFlag(TRUE);
}

INT_PTR EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary, CWnd* parent)
{
    if (!doc || !summary)
        return IDCANCEL;
    CVxPropertySheet sheet(doc->GetTitle().GetString(), parent);
    CSummPage summ;
    CStatPage stat;
    return RunLayoutProperties(doc, summary, sheet, summ, stat);
}

INT_PTR RunLayoutProperties(CVxDoc* doc, CSummaryInfo* summary, CVxPropertySheet& sheet, CSummPage& summ,
                            CStatPage& stat)
{
    if (!doc || !summary)
        return IDCANCEL;
    // The sheet gets pointers to the caller's pages, so both must outlive DoModal. Filling them
    // after AddPage is early enough, because the controls load their text once the modal dialog
    // runs.
    sheet.AddPage(&summ);
    sheet.AddPage(&stat);
    FillSummaryPages(doc, summary, summ, stat);
    sheet.SetTitle(doc->GetTitle().GetString(), PSH_PROPTITLE);
    const INT_PTR result = sheet.DoModal();
    if (result == IDOK)
        ApplySummaryPage(doc, summary, summ);
    return result;
}
