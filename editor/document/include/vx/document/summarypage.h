// The layout properties dialog: the document's summary record on two pages, one to edit
// title, subject, author, keywords and comments, one that shows dates and counts.
#pragma once
#include "vx/document/vxdlg.h"

class CVxDoc;
class CSummaryInfo;

class CSummPage : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CSummPage)
public:
    CSummPage();
    ~CSummPage() override;

    CString m_appName;
    CString m_title;
    CString m_subject;
    CString m_author;
    CString m_keywords;
    CString m_comments;
    CString m_template;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CStatPage : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CStatPage)
public:
    CStatPage();
    ~CStatPage() override;

    CString m_created;
    CString m_saved;
    CString m_printed;
    CString m_lastAuthor;
    CString m_revision;
    CString m_editTime;
    CString m_pageCount;
    CString m_wordCount;
    CString m_charCount;
    CString m_security;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Fills the pages from the record (an empty title becomes the document's title first).
void FillSummaryPages(CVxDoc* doc, CSummaryInfo* summary, CSummPage& summ, CStatPage& stat);
// Writes the summary page back and marks the document modified.
void ApplySummaryPage(CVxDoc* doc, CSummaryInfo* summary, const CSummPage& summ);
// The layout properties command: the sheet with both pages, run modally; IDOK when the
// record was written back.
INT_PTR EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary, CWnd* parent = nullptr);
// The same on the caller's sheet and pages (added to the sheet here).
INT_PTR RunLayoutProperties(CVxDoc* doc, CSummaryInfo* summary, CVxPropertySheet& sheet, CSummPage& summ,
                            CStatPage& stat);
