// The binding's refresh of the database window and its grid's colour, through the functions the
// window installs.
#include "vx/merge/dbmerge.h"

namespace {
DatabaseViewRefresher g_viewRefresher = nullptr;
DatabaseGridColorSetter g_gridColorSetter = nullptr;
} // namespace

void SetDatabaseViewRefresher(DatabaseViewRefresher refresher) { g_viewRefresher = refresher; }

void SetDatabaseGridColorSetter(DatabaseGridColorSetter setter) { g_gridColorSetter = setter; }

void CDBMerge::SetGridColor(COLORREF color)
{
    if (m_dbDoc && g_gridColorSetter)
        g_gridColorSetter(m_dbDoc, color);
}

void CDBMergeEx::RefreshDatabaseView()
{
    if (m_dbDoc && g_viewRefresher)
        g_viewRefresher(m_dbDoc, m_sourceKind > 0, m_frame);
}
