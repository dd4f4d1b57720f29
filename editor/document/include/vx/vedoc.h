// The editor's concrete label document: the label document with its summary record, opened
// and saved through the label file life cycle.
#pragma once
#include "vx/summaryinfo.h"
#include "vx/vxdoc.h"

#include <memory>

class CVeDoc : public CVxDoc {
    DECLARE_DYNCREATE(CVeDoc)
public:
    CVeDoc();
    ~CVeDoc() override;

    // A new label: one page, a fresh summary with its creation date, page count 1 and the
    // application's title (string 57344).
    BOOL OnNewDocument() override;
    // The reader is chosen by the file's content; a fresh summary whose editing starts now.
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // The writer by the extension; the summary counts only saves that succeeded.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;

    CSummaryInfo* GetSummaryInfo() const { return m_summary.get(); }
    // The message id of the last failed open or save (0 after a success).
    UINT GetLastFileMessage() const { return m_lastMessage; }

private:
    std::unique_ptr<CSummaryInfo> m_summary;
    UINT m_lastMessage = 0;
};
