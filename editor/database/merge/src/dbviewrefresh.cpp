// The binding's refresh of the database window and its grid's colour, through the functions the
// window installs.
#include "vx/merge/dbmerge.h"

namespace {
// All three hooks start out null, so each use below tests its pointer first.
DatabaseViewRefresher g_viewRefresher = nullptr;
DatabaseGridColorSetter g_gridColorSetter = nullptr;
DatabaseViewExporter g_viewExporter = nullptr;
} // namespace

void SetDatabaseViewExporter(DatabaseViewExporter exporter) { g_viewExporter = exporter; }

DatabaseViewExporter GetDatabaseViewExporter() { return g_viewExporter; }

DatabaseViewRefresher GetDatabaseViewRefresher() { return g_viewRefresher; }

void SetDatabaseViewRefresher(DatabaseViewRefresher refresher) { g_viewRefresher = refresher; }

void SetDatabaseGridColorSetter(DatabaseGridColorSetter setter) { g_gridColorSetter = setter; }
bool HasDatabaseGridColorSetter() { return g_gridColorSetter != nullptr; }

void CDBMerge::SetGridColor(COLORREF color)
{
    if (m_dbDoc && g_gridColorSetter)
        g_gridColorSetter(m_dbDoc, color);
}

void CDBMergeEx::RefreshDatabaseView()
{
    // The second argument tells the refresher whether the source kind is above zero, the same test
    // that marks the label list elsewhere.
    if (m_dbDoc && g_viewRefresher)
        g_viewRefresher(m_dbDoc, m_sourceKind > 0, m_frame);
}

BOOL CDBMergeEx::ExportTableForTemplate(LPCTSTR path, DWORD)
{
    return ExportRecords(path, nullptr, TRUE, FALSE);
}

BOOL CDBMergeEx::ExportTableForExport(LPCTSTR path, int viewFlag, int, int option)
{
    // The view exporter gets the first try only when viewFlag is 0. A negative result means it did
    // not take the job and control falls through to ExportRecords; 0 is returned as failure and a
    // positive number as success.
    if (viewFlag == 0 && m_dbDoc && g_viewExporter) {
        const int written = g_viewExporter(m_dbDoc, path, TRUE, option != 0);
        if (written >= 0)
            return written != 0;
    }
    return ExportRecords(path, nullptr, TRUE, option != 0);
}
