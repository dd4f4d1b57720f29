// The grid view's label-list rules that outlive a refresh: row heights and check marks kept by
// the list's index, the widest automatic column, and the warning the user may silence.
#include "vx/dbwindow/dbview.h"

#include "vx/base/collections.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/document/optionservices.h"
#include "vx/merge/dbctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace {

vx::dbwindow::CheckMarkQuestion g_checkMarkQuestion = nullptr;

// The place of "LabelListHeight" (text lines per row) in the user settings record.
constexpr size_t kLabelListHeightSetting = 29;
// A row's height above its text lines.
constexpr long kRowMargin = 45;
// The grid's twips per pixel (96 pixels an inch).
constexpr long kTwipsPerPixel = 15;

long LabelListLines()
{
    const long lines = long(vx::AppUserProfile().m_settings[kLabelListHeightSetting]);
    return lines >= 1 ? lines : 1;
}

} // namespace

namespace vx::dbwindow {
void SetCheckMarkQuestion(CheckMarkQuestion ask) { g_checkMarkQuestion = ask; }
} // namespace vx::dbwindow

BOOL CDBViewEx::ConfirmLosingCheckMarks()
{
    if (CountCheckedRows() == 0 || vx::IsMessageSuppressed(IDS_DB_CHECKS_LOST))
        return TRUE;
    const int answer = g_checkMarkQuestion ? g_checkMarkQuestion(IDS_DB_CHECKS_LOST)
                                           : RtlAwareMessageBoxId(IDS_DB_CHECKS_LOST, MB_YESNO);
    return answer == IDYES;
}

void CDBViewEx::SaveRowHeights()
{
    CDBGrid* g = GetGrid();
    if (!g || !IsLabelListMode())
        return;
    m_rowHeights.assign(std::size_t(std::max(g->GetRows(), 0L)), 0);
    for (long r = 1; r < g->GetRows(); ++r)
        m_rowHeights[std::size_t(r)] = g->GetRowHeight(r);
}

void CDBViewEx::ApplyRowHeights(BOOL reset)
{
    CDBGrid* g = GetGrid();
    if (g && IsLabelListMode()) {
        g->SetRowHeight(0, -1);
        const long h = (g->GetRowHeight(0) - kRowMargin) * LabelListLines() + kRowMargin;
        const long saved = reset ? 0 : long(m_rowHeights.size());
        for (long r = 1; r < g->GetRows(); ++r)
            g->SetRowHeight(r, r < saved ? m_rowHeights[std::size_t(r)] : h);
    }
    if (reset)
        m_rowHeights.clear();
}

void CDBViewEx::SaveCheckMarksByIndex()
{
    m_checksByIndex.clear();
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    CUIntArray index;
    if (!g || !ctl || !ctl->GetIndexColumnValues(index))
        return;
    // Record n is row n.
    for (INT_PTR n = 0; n < index.GetSize() && n + 1 < g->GetRows(); ++n)
        m_checksByIndex[index[n]] = IsRecordChecked(long(n + 1)) ? 1 : 0;
}

void CDBViewEx::RestoreCheckMarksByIndex()
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    CUIntArray index;
    if (!g || !ctl || !ctl->GetIndexColumnValues(index))
        return;
    for (long r = 1; r < g->GetRows(); ++r) {
        BOOL checked = FALSE;
        if (r - 1 < index.GetSize()) {
            const auto it = m_checksByIndex.find(index[r - 1]);
            checked = it != m_checksByIndex.end() && it->second != 0;
        }
        SetRecordChecked(r, checked);
    }
}

void CDBViewEx::LimitAutoWidth()
{
    CDBGrid* g = GetGrid();
    if (!g || !g->GetSafeHwnd())
        return;
    CRect rc;
    g->GetWindowRect(&rc);
    QStyle* style = QApplication::style();
    const long scrollBar = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const long usable = (rc.Width() - 2 * scrollBar - 6) * kTwipsPerPixel - g->GetColWidth(0);
    if (usable > 0)
        g->SetAutoSizeMaxWidth(usable);
}

void CDBViewEx::FormatAfterDataRefresh()
{
    CDBGrid* g = GetGrid();
    // Without a current record row nothing is shown to size.
    if (!m_bInitialised || !g || g->GetRow() < 1)
        return;
    LimitAutoWidth();
    ApplyRowHeights(FALSE);
    m_bKeepHeightsOff = FALSE;
}
