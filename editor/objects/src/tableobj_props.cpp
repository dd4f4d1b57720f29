// The table's property sheet: the page's counts and switches applied to the table, creating the
// grid of a new table or re-gridding an existing one.
#include "vx/objects/tableobj.h"
#include "vx/objects/tabledlg.h"

#include <algorithm>

namespace {

vx::TablePropertiesDialog g_propertiesDialog = VxRunTablePropertySheet;

} // namespace

void vx::SetTablePropertiesDialog(TablePropertiesDialog dialog) { g_propertiesDialog = dialog; }

BOOL CTableObj::EditProperties()
{
    if (m_cellSelection)
        m_cellSelection->SetState(0);
    const int oldColumns = m_columns, oldRows = m_rows;
    const BOOL oldAutoSize = m_autoSize;
    const LONG oldPen = m_logPen.lopnWidth.x;
    const RECT oldRect = m_rect;
    // The sheet changes the table only after OK.
    if (!g_propertiesDialog || !g_propertiesDialog(*this))
        return FALSE;
    m_columns = std::clamp(m_columns, 1, 100);
    m_rows = std::clamp(m_rows, 1, 100);
    if (m_document) {
        if (m_columns == oldColumns && m_rows == oldRows && m_logPen.lopnWidth.x == oldPen) {
            if (m_autoSize != oldAutoSize)
                UpdateLayout(0);
            return TRUE;
        }
        const int newColumns = m_columns, newRows = m_rows;
        m_columns = oldColumns;
        m_rows = oldRows;
        ScaleGridToRect(oldColumns, oldRows);
        m_columns = newColumns;
        m_rows = newRows;
        InitGrid(2, oldColumns, oldRows);
        FitRectToGrid();
        NormalizeCells();
        UpdateLayout(0);
        if (m_keepSize)
            SetRect(oldRect);
        return TRUE;
    }
    // A new table: two inches square around the click point, its values the new defaults.
    CRect r(m_rect);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        m_rect = RECT{r.left - 720, r.top - 720, r.right + 720, r.bottom + 720};
    SaveStyleToPanel(UINT(-1), 0, nullptr);
    InitGrid(0, 0, 0);
    FitRectToGrid();
    NormalizeCells();
    UpdateLayout(0);
    return TRUE;
}
