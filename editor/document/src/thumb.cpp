/*
 * Finds label and object files in a folder and draws thumbnails of them into a cell. Counting,
 * listing and finding the first file share one extension filter, so they agree on what matches. A
 * label file is opened as a private document that draws itself, while an object file is read as
 * loose objects with the help of the active document. Both ways scale through FitSheetIntoCell,
 * between SaveDC and RestoreDC.
 */
#include "vx/document/thumb.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/lblfile.h"
#include "vx/document/lifecycle.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/render.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/document/fieldtypes.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A null or empty folder means the current directory.
fs::path ToPath(LPCTSTR text)
{
    if (!text || !*text)
        return fs::current_path();
    return fs::path(QString::fromUtf16(text).toStdString());
}

// Extensions are compared in lower case, so .LBX matches too. The label and style bits accept the
// same three extensions.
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
        // An entry whose type can't be read counts as not regular and is skipped.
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

void ListLabelFiles(LPCTSTR folder, int mode, CStringArray& names)
{
    names.RemoveAll();
    const std::vector<fs::path> files = MatchingFiles(folder, mode);
    // Label files first, then object files, as the patterns are listed.
    for (const bool labels : {true, false})
        for (const fs::path& p : files) {
            const fs::path name = p.filename();
            // Each file passes this test in exactly one of the two passes, so none is listed
            // twice.
            if (Matches(name, VX_THUMB_LABELS) == labels)
                names.Add(ToCString(name));
        }
}

// Directory order is unspecified, so the smallest full path is kept to give a repeatable answer.
// The result is empty when nothing matches.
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

// Only the cell's width and height count here. Its left and top are not added to the origin, and
// the sheet's own corner is not subtracted.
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
            // Reached when a sheet scaled to the cell's width would stand taller than the cell
            // less 26. In a 100 by 100 cell a square sheet would be 98 tall against 74, so h falls
            // from 98 to 74.
            h -= std::min<int64_t>(24, h);
            caption = 12;
        }
    }
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    // One scale serves both axes: s pixels for 720 logical units. A 1440 by 720 sheet in a 98 by
    // 98 area gives min(49, 98) = 49, so it is drawn 98 by 49 and starts 24 pixels down.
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
        // A failed open must close as well, because closing is what deletes the document. It can't
        // be used after this call.
        doc->OnCloseDocument();
        return FALSE;
    }
    if (mode == VX_THUMB_STYLES)
        PrepareStyleForDisplay(doc);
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
    // The paper text has to be read before OnCloseDocument deletes the document and its page.
    if (paper)
        *paper = doc->GetActivePage()->m_sheet.GetPaperDescription();
    doc->OnCloseDocument();
    return TRUE;
}

BOOL DrawObjectFileThumbnail(LPCTSTR path, CDC* dc, const RECT& cell, BOOL mirrored)
{
    CVxDoc* active = vx::GetActiveVxDoc();
    if (!active || !path || !*path || !dc)
        return FALSE;
    // The objects' reader would take a device's bytes as records for as long as they come.
    if (vx::CheckReadableFile(vx::NativePath(path), kMaxLabelFileBytes) != vx::FileCheck::Ok)
        return FALSE;
    CVxObjList objects;
    // The list holds plain pointers and this function owns the objects, so each way out after
    // reading starts has to call this.
    auto deleteAll = [&objects] {
        for (POSITION pos = objects.GetHeadPosition(); pos;)
            delete objects.GetNextObj(pos);
        objects.RemoveAll();
    };
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        LblSerializeClipObjects(*active, &file, 1, &objects);
    } catch (...) {
        // A damaged file draws nothing; what was read goes.
        deleteAll();
        return FALSE;
    }
    active->ClearLinks(&objects);
    CDBMerge* merge = active->GetMergeBinding();
    for (POSITION pos = objects.GetHeadPosition(); pos;) {
        CVxObj* obj = objects.GetNextObj(pos);
        if (!obj->IsBoundToField())
            continue;
        // With a merge binding, bound objects are handed to it; without one their merge field is
        // cleared.
        if (merge)
            merge->BindObject(obj, nullptr);
        else
            obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
    }
    RECT bounds{};
    // Taken before drawing, because drawInto moves the objects by this rectangle's corner.
    active->GetObjectListRect(bounds, &objects);
    UINT flags = 0;
    if (CLayoutPage* page = active->GetActivePage(); page && page->m_sheet.m_monochrome)
        flags |= VX_DRAW_MONO;
    const int w = int(cell.right - cell.left), h = int(cell.bottom - cell.top);
    // Good for one call per loaded list: the objects are moved for real, so a second call would
    // shift them again.
    auto drawInto = [&](CDC* target, const RECT& area) {
        const int saved = target->SaveDC();
        FitSheetIntoCell(target, bounds, area);
        // FitSheetIntoCell centres as if the cell began at 0,0, so the cell's corner is added
        // afterwards.
        if (area.left || area.top) {
            const CPoint org = target->GetViewportOrg();
            target->SetViewportOrg(org.x + area.left, org.y + area.top);
        }
        for (POSITION pos = objects.GetHeadPosition(); pos;) {
            CVxObj* obj = objects.GetNextObj(pos);
            obj->MoveBy(-bounds.left, -bounds.top);
            obj->Draw(target, flags);
        }
        target->RestoreDC(saved);
    };
    // An empty cell takes the plain path, as no image could be made at that size.
    if (!mirrored || w <= 0 || h <= 0) {
        drawInto(dc, cell);
    } else {
        // Drawn over a copy of the cell's pixels, then put back turned left to right.
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner block destroys this context before the image under it is read for
            // mirroring.
            CDC memory;
            memory.AttachImage(&picture);
            memory.BitBlt(0, 0, w, h, dc, cell.left, cell.top, SRCCOPY);
            drawInto(&memory, RECT{0, 0, w, h});
        }
        QImage turned = picture.mirrored(true, false);
        CDC source;
        source.AttachImage(&turned);
        dc->BitBlt(cell.left, cell.top, w, h, &source, 0, 0, SRCCOPY);
    }
    deleteAll();
    return TRUE;
}
