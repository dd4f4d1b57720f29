// The grid view's part in a change of the user's options: the font and the label list's layout.
#include "vx/dbwindow/dbview.h"

#include "vx/document/userprofile.h"

void CDBView::SetGridFont(const LOGFONTW& font)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    g->SetGridFont(font);
    // Automatic widths follow the texts' new size; stored ones are put back as they were.
    RestoreColumnWidths();
}

void CDBView::OnGridOptionsChanged(UINT what)
{
    if (!GetGrid())
        return;
    if (what & kGridOptionFont) {
        LOGFONTW font{};
        LoadDatabaseGridFont(font);
        SetGridFont(font);
    }
    if ((what & kGridOptionLabelList) && IsLabelListMode()) {
        if (auto* ex = dynamic_cast<CDBViewEx*>(this))
            ex->ApplyRowHeights(TRUE);
        if (IsLabelListAutoWidth())
            RestoreColumnWidths();
    }
}
