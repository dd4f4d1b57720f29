// The protocol page's sample picture of the selected symbology.
#include "vx/barcode/bcdpages.h"
#include "vx/gdi/dc.h"

#include <array>

namespace {

constexpr UINT kSamplesLow = 15000;
constexpr UINT kSamplesHigh = 15001;
constexpr int kSampleWidth = 128;
constexpr int kSampleCount = 20;
constexpr int kSampleArea = 15465;
// The pictures stand above a strip this high that is not shown in a low area.
constexpr int kBottomStrip = 24;

} // namespace

void CBcdProtocolDlg::LoadSamples()
{
    for (auto [list, id] : {std::pair{&samplesLow, kSamplesLow}, std::pair{&samplesHigh, kSamplesHigh}}) {
        if (list->GetSafeHandle() || !list->Create(id, kSampleWidth, 20, RGB(0, 0, 0)))
            continue;
        // Drawn as copied: the masked black is the pictures' ink.
        list->SetBkColor(RGB(0, 0, 0));
    }
}

int CBcdProtocolDlg::SamplePlacement(int n)
{
    static constexpr std::array<int, kSampleCount> placement = {2, 2, 2, 1, 2, 1, 2, 2, 2, 2,
                                                                2, 0, 0, 2, 2, 1, 1, 1, 1, 1};
    return n >= 0 && n < kSampleCount ? placement[std::size_t(n)] : 0;
}

void CBcdProtocolDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    if (CWnd* area = GetDlgItem(kSampleArea)) {
        CRect r;
        area->GetWindowRect(&r);
        ScreenToClient(&r);
        DrawSample(&dc, r);
    }
}

void CBcdProtocolDlg::DrawSample(CDC* dc, const RECT& sampleRect)
{
    CRect area(sampleRect);
    area.DeflateRect(2, 2);
    if (area.IsRectEmpty())
        return;
    dc->FillSolidRect(&area, RGB(255, 255, 255));
    const int d = SelectedData();
    if (d < 0)
        return;
    const int n = d & 0xFF;
    if (n >= kSampleCount)
        return;
    const CImageList& list = n < 10 ? samplesLow : samplesHigh;
    const int index = n < 10 ? n : n - 10;
    int cx = 0, cy = 0;
    if (!list.GetSafeHandle() || index >= list.GetImageCount() || !list.GetIconSize(&cx, &cy))
        return;
    const int w = area.Width(), h = area.Height();
    int x = area.left;
    switch (SamplePlacement(n)) {
    case 2: x = area.right - cx; break;
    case 1: x = area.left + (w - cx) / 2; break;
    default: break;
    }
    // A low area shows the picture's bottom rows.
    const int y = cy - kBottomStrip >= h ? area.top - (cy - h) : area.top + (h - cy - kBottomStrip) / 2;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&area);
    list.Draw(dc, index, POINT{x, y}, ILD_NORMAL);
    dc->RestoreDC(saved);
}
