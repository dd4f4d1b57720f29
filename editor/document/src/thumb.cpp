#include "vx/thumb.h"

#include "vx/dc.h"
#include "vx/render.h"
#include "vx/vedoc.h"
#include "vx/vxdoc.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ToPath(LPCTSTR text)
{
    if (!text || !*text)
        return fs::current_path();
    return fs::path(QString::fromUtf16(text).toStdString());
}

bool Matches(const fs::path& name, int mode)
{
    QString ext = QString::fromStdString(name.extension().string()).toLower();
    if (mode & (VX_THUMB_LABELS | VX_THUMB_STYLES))
        if (ext == u".lbx" || ext == u".lbl" || ext == u".mbl")
            return true;
    return (mode & VX_THUMB_OBJECTS) && ext == u".lbp";
}

std::vector<fs::path> MatchingFiles(LPCTSTR folder, int mode)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(ToPath(folder), ec);
    if (ec)
        return out;
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && Matches(entry.path().filename(), mode))
            out.push_back(entry.path());
    }
    return out;
}

CString ToCString(const fs::path& p)
{
    const QString q = QString::fromStdString(p.string());
    return CString(reinterpret_cast<const char16_t*>(q.utf16()), int(q.size()));
}

} // namespace

int CountLabelFiles(LPCTSTR folder, int mode) { return int(MatchingFiles(folder, mode).size()); }

CString FindFirstLabelFile(LPCTSTR folder, int mode)
{
    CString best;
    for (const fs::path& p : MatchingFiles(folder, mode)) {
        const CString full = ToCString(p);
        if (best.IsEmpty() || full.Compare(best) < 0)
            best = full;
    }
    return best;
}

void FitSheetIntoCell(CDC* dc, const RECT& sheet, const RECT& cell)
{
    if (!dc)
        return;
    const int64_t sw = std::max<int64_t>(1, int64_t(sheet.right) - sheet.left);
    const int64_t sh = std::max<int64_t>(1, int64_t(sheet.bottom) - sheet.top);
    int64_t w = int64_t(cell.right) - cell.left;
    int64_t h = int64_t(cell.bottom) - cell.top;
    int caption = 0;
    if (w > 32 && h > 32) {
        const int64_t fullHeight = h;
        w -= 2;
        h -= 2;
        // A wide sheet leaves room below it for the file's title.
        if (sw * (fullHeight - 26) < sh * w) {
            h -= std::min<int64_t>(24, h);
            caption = 12;
        }
    }
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    const int64_t s = std::max<int64_t>(0, std::min(w * 720 / sw, h * 720 / sh));
    dc->SetViewportExt(int(s), int(s));
    SIZE extent{LONG(sw), LONG(sh)};
    dc->LPtoDP(&extent);
    const int x = int(std::max<int64_t>(0, (w - extent.cx) / 2));
    const int y = int(std::max<int64_t>(0, (h - extent.cy) / 2 + caption));
    dc->SetViewportOrg(x, y);
}

BOOL DrawLabelFileThumbnail(LPCTSTR path, CString* paper, CDC* dc, const RECT& cell, int mode)
{
    if (!path || !*path || !dc)
        return FALSE;
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, RUNTIME_CLASS(CVeDoc)->CreateObject());
    if (!doc)
        return FALSE;
    // Closing deletes the private document (and lets go of the file).
    doc->m_bAutoDelete = TRUE;
    if (!doc->OnOpenDocument(path)) {
        doc->OnCloseDocument();
        return FALSE;
    }
    doc->RefreshTextObjects();
    const int saved = dc->SaveDC();
    RECT sheet{};
    doc->CalcSheetRect(&sheet, nullptr, TRUE);
    FitSheetIntoCell(dc, sheet, cell);
    if (mode == VX_THUMB_STYLES)
        doc->DrawPageThumbnail(dc, nullptr, 1, VX_DRAW_LINK_BADGE | VX_DRAW_FIELD_MARK);
    else
        doc->DrawPageThumbnail(dc, nullptr, VX_DRAW_DEFAULT, VX_DRAW_FIELD_MARK);
    dc->RestoreDC(saved);
    if (paper)
        *paper = doc->GetActivePage()->m_sheet.GetPaperDescription();
    doc->OnCloseDocument();
    return TRUE;
}
