// The binding's refresh of the database window, through the function the window installs.
#include "vx/merge/dbmerge.h"

namespace {
DatabaseViewRefresher g_viewRefresher = nullptr;
} // namespace

void SetDatabaseViewRefresher(DatabaseViewRefresher refresher) { g_viewRefresher = refresher; }

void CDBMergeEx::RefreshDatabaseView()
{
    if (m_dbDoc && g_viewRefresher)
        g_viewRefresher(m_dbDoc, m_sourceKind > 0, m_frame);
}
