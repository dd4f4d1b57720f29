#include "vx/vedoc.h"

#include "vx/lifecycle.h"
#include "vx/res.h"

IMPLEMENT_DYNCREATE(CVeDoc, CVxDoc)

CVeDoc::CVeDoc() : m_summary(std::make_unique<CSummaryInfo>()) {}

CVeDoc::~CVeDoc() = default;

BOOL CVeDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    GetPageList()->Reset();
    m_summary = std::make_unique<CSummaryInfo>();
    m_summary->StartEditTimer();
    m_summary->RecordCreateDate();
    m_summary->SetPageCount(1);
    CString title;
    if (vx::LoadString(title, 57344))
        m_summary->SetAppName(title);
    return TRUE;
}

BOOL CVeDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    m_pathFlags = 0;
    auto summary = std::make_unique<CSummaryInfo>();
    m_lastMessage = 0;
    const BOOL ok = OpenLabelFile(*this, lpszPathName, *summary, &m_lastMessage);
    m_summary = std::move(summary);
    if (ok) {
        m_lastMessage = 0;
        m_objectCounter = GetObjectList() ? int(GetObjectList()->GetCount()) : 0;
        if (!(m_pathFlags & 1))
            SetModifiedFlag(FALSE);
    }
    return ok;
}

BOOL CVeDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    m_lastMessage = 0;
    const BOOL ok = SaveLabelFile(*this, lpszPathName, *m_summary, m_pathFlags, &m_lastMessage);
    if (ok) {
        m_lastMessage = 0;
        SetModifiedFlag(FALSE);
    }
    return ok;
}
