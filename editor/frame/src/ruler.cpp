/*
 * Draws the ruler strips beside a document view or a print preview and works out where their ticks
 * and numbers fall. A caller sets a ruler's scale and then calls UpdateOrigin, which finds the
 * zero point and repaints; OnPaint then has Render build the picture from the list RulerTicks
 * returns. The display unit is one value shared by the live rulers, so changing it repaints those
 * that have a window. A click on the unit box only posts commands, and the unit changes when a
 * receiver calls SetUnit.
 */
#include "vx/frame/ruler.h"

#include "vx/document/layoutpage.h"
#include "vx/base/profile.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/userprofile.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/view/preview.h"
#include "vx/view/viewrulers.h"
#include "vx/view/vxview.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// ticksPerInch is a thousand times the real count, which cancels a scale where 1000 means actual
// size: 25400 stands for 25.4 ticks of one millimetre. Every full-th tick is the longest and every
// middle-th is medium. A tick's number is its index times the multiplier over divisor, so index 32
// in sixteenths reads 2.
struct UnitRow {
    const char16_t* name;
    int fontHeight;
    int ticksPerInch;
    int divisor;
    int full;
    int middle;
};

// mm, in, pt, and the decimal inch row that replaces inches at coarse scales.
constexpr UnitRow kUnits[4] = {
    {u"mm", 8, 25400, 1, 10, 5},
    {u"in", 9, 16000, 16, 16, 4},
    {u"pt", 8, 72000, 1, 10, 5},
    {u"in", 9, 10000, 10, 10, 5},
};

constexpr UINT kUnitCommand = 756;
constexpr UINT kPreviewUnitCommand = 5650;

// Holds 0 to 2 for the first three rows of kUnits. The fourth row is reached through RulerScaleFor
// alone.
int g_unit = 0;

// Every ruler window, so that a change of the shared unit repaints them all.
std::set<CRulerWnd*>& LiveRulers()
{
    // Being local, the set is built on first use, so it exists before the first ruler registers.
    static std::set<CRulerWnd*> rulers;
    return rulers;
}

const QColor kFace(240, 240, 240);
const QColor kWindow(255, 255, 255);
const QColor kShadow(160, 160, 160);
const QColor kText(0, 0, 0);

} // namespace

const char16_t* vx::RulerUnitName(int unit)
{
    // The double modulo also folds negative units into range: -1 becomes 2, which is points.
    return kUnits[((unit % 3) + 3) % 3].name;
}

// Works in rounded pixels per tick. At 96 dpi and scale 1000 with a multiplier of 1, a millimetre
// is 96 * 1000 / 25400 = 3.78, rounded to 4, and stays. At scale 500 it rounds to 2, so the
// multiplier becomes 10 and a tick covers 19 pixels. The upper bound ends the loop even when no
// multiplier gives 4 pixels, as with a dpi of 0.
vx::RulerScale vx::RulerScaleFor(int unit, int dpi, int scale)
{
    RulerScale s;
    s.unitRow = ((unit % 3) + 3) % 3;
    // Never a tick under 4 pixels: coarser by tens, inches by tenths then.
    while (s.multiplier < 1000000000 / 10 &&
           MulDiv(dpi, scale * s.multiplier, kUnits[s.unitRow].ticksPerInch) < 4) {
        s.multiplier *= 10;
        // Ten sixteenths would not fall on whole inches. At 96 dpi and scale 500 a sixteenth is 3
        // pixels, so the tenths row with multiplier 10 gives one tick per inch, 48 pixels apart.
        if (s.unitRow == 1)
            s.unitRow = 3;
    }
    return s;
}

// Positions are client pixels along the ruler, and ticks at or beyond "to" are left out. The
// horizontal ruler starts one corner width before the area it measures, so its zero is shifted by
// that width; the vertical one has no such shift.
std::vector<vx::RulerTick> vx::RulerTicks(bool horizontal, int unit, int dpi, int scale, int origin, int cornerWidth,
                                          int cornerHeight, int from, int to)
{
    std::vector<RulerTick> ticks;
    // A step of zero or less would never reach "to", so the loop below relies on this check.
    if (dpi <= 0 || scale <= 0)
        return ticks;
    const RulerScale s = RulerScaleFor(unit, dpi, scale);
    const UnitRow& row = kUnits[s.unitRow];
    const int m = s.multiplier;
    const int corner = horizontal ? cornerWidth : cornerHeight;
    const int start = horizontal ? std::max(from, cornerWidth) : from;
    const int minPos = horizontal ? cornerWidth : 0;
    const int base = horizontal ? cornerWidth - origin : -origin;
    // Starts some pixels early, so that rounding cannot lose the first visible tick; the surplus
    // ticks are dropped further down.
    const int first = MulDiv(origin - 2 * corner + start, row.ticksPerInch, scale * m * dpi);
    // Widened to 64 bits, because the index times this step can outgrow an int.
    const long long step = (long long)scale * dpi * m;
    for (long long i = first;; ++i) {
        // Adding ticksPerInch - 1 rounds up. With millimetres at 96 dpi and scale 1000, tick 10
        // lies at 37.8 pixels and is placed at 38.
        const int position = base + int((i * step + row.ticksPerInch - 1) / row.ticksPerInch);
        if (position >= to)
            break;
        RulerTick t;
        t.index = int(i);
        t.position = position;
        if (i % row.middle != 0) {
            t.kind = 0;
            t.end = corner / 2 + 1;
        } else if (i % row.full != 0) {
            t.kind = 1;
            t.end = 5;
            // Once the multiplier has grown, medium ticks carry numbers too: in millimetres at
            // multiplier 10, index 5 reads 50.
            t.numbered = m > 1;
        } else {
            t.kind = 2;
            t.end = 0;
            t.numbered = true;
        }
        // Drops ticks under the unit box and those before the zero point, so no negative numbers
        // appear.
        if (position < minPos || i < 0)
            continue;
        if (t.numbered)
            t.number = MulDiv(int(i), m, row.divisor);
        ticks.push_back(t);
    }
    return ticks;
}

CRulerWnd::CRulerWnd() { LiveRulers().insert(this); }

CRulerWnd::~CRulerWnd() { LiveRulers().erase(this); }

void CRulerWnd::SetUnit(int unit)
{
    if (unit == g_unit)
        return;
    g_unit = unit;
    for (CRulerWnd* ruler : LiveRulers())
        if (ruler->m_hWnd)
            ruler->Invalidate(FALSE);
}
int CRulerWnd::GetUnit() { return g_unit; }

void CRulerWnd::SetCornerSize(int width, int height)
{
    m_nCornerWidth = width;
    m_nCornerHeight = height;
}

// The offset counts only when there is no view or no active page; otherwise the page's own zero
// replaces it. Without a page, the paper strip keeps its last values.
void CRulerWnd::UpdateOrigin(int offset)
{
    m_nOrigin = offset;
    CVxDoc* doc = m_pView ? m_pView->GetVxDoc() : nullptr;
    if (CLayoutPage* page = doc ? doc->GetActivePage() : nullptr) {
        // The zero is the page's corner, inside the margins on media kind 10.
        const CLayoutSheet& sheet = page->m_sheet;
        CPoint zero = sheet.GetPaperRect().TopLeft();
        if (sheet.IsMediaKind10()) {
            zero.x += sheet.GetMargin(0);
            zero.y += sheet.GetMargin(1);
        }
        m_pView->DocToClientPoint(zero);
        // The origin is the negated zero position. A zero scrolled to x = -30 gives origin 30, and
        // RulerTicks subtracts it again.
        m_nOrigin = m_nOrientation == 1 ? -zero.x : -zero.y;
        CRect paper;
        doc->CalcSheetRect(&paper, nullptr, TRUE);
        m_pView->DocToClientRect(paper);
        // The conversion may swap the edges, and Render draws the strip only for a positive
        // length.
        paper.NormalizeRect();
        m_nPaperStart = m_nOrientation == 1 ? paper.left : paper.top;
        m_nPaperLength = m_nOrientation == 1 ? paper.Width() : paper.Height();
    }
    if (m_hWnd) {
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
    }
}

void CRulerWnd::DrawGuide(int position, int guide)
{
    // The lowest bit picks one of the two guides, and any negative position hides it as -1.
    m_guide[guide & 1] = position >= 0 ? position : -1;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CRulerWnd::Render(QImage& image, int dpi) const
{
    CRect client;
    GetClientRect(&client);
    // At least one pixel each way, since a painter cannot work on an empty image.
    const int w = std::max(1, int(client.right));
    const int h = std::max(1, int(client.bottom));
    image = QImage(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    const bool horizontal = m_nOrientation == 1;
    const int cw = m_nCornerWidth;
    const int ch = m_nCornerHeight;
    p.fillRect(0, 0, w, h, kFace);
    if (m_nPaperLength > 0) {
        if (horizontal)
            p.fillRect(m_nPaperStart + cw, 0, m_nPaperLength, h, kWindow);
        else
            p.fillRect(0, m_nPaperStart, w, m_nPaperLength, kWindow);
    }
    const int unit = g_unit % 3;
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(kUnits[unit].fontHeight);
    p.setFont(font);
    if (horizontal) {
        // The unit box where the two rulers meet.
        p.fillRect(0, 0, cw, ch, kFace);
        p.setPen(kShadow);
        p.drawRect(0, 0, cw - 1, ch - 1);
        p.setPen(kText);
        p.drawText(QRect(1, 1, cw - 2, ch - 2), Qt::AlignCenter, QString::fromUtf16(kUnits[unit].name));
    }
    const int from = horizontal ? 0 : 0;
    const int to = horizontal ? w : h;
    const auto ticks = vx::RulerTicks(horizontal, g_unit, dpi, m_nScale, m_nOrigin, cw, ch, from, to);
    p.setPen(kText);
    for (const vx::RulerTick& t : ticks) {
        const QString number = QString::number(t.number);
        if (horizontal) {
            p.drawLine(t.position, cw - 2, t.position, t.end);
            if (t.numbered) {
                // The clip keeps numbers out of the unit box.
                p.setClipRect(cw, 0, w - cw, h);
                p.drawText(t.position + 1, kUnits[unit].fontHeight, number);
                p.setClipping(false);
            }
        } else {
            p.drawLine(ch - 2, t.position, t.end, t.position);
            if (t.numbered)
                p.drawText(0, t.position + 1 + kUnits[unit].fontHeight, number);
        }
    }
}

void CRulerWnd::OnPaint()
{
    QImage image;
    Render(image);
    // The guides are an overlay over the copied ruler, never part of it.
    QPainter p(&image);
    p.setPen(QColor(0, 0, 0));
    for (int g : m_guide) {
        if (g < 0)
            continue;
        if (m_nOrientation == 1)
            p.drawLine(m_nCornerWidth + g, 0, m_nCornerWidth + g, m_nCornerHeight);
        else
            p.drawLine(0, g, m_nCornerWidth, g);
    }
    // The image's painter must finish before the image is drawn from.
    p.end();
    CPaintDC dc(GetWidget());
    if (QPainter* out = dc.GetPainter())
        out->drawImage(0, 0, image);
}

LRESULT CRulerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(vx::LoSigned(lParam), vx::HiSigned(lParam));
    // Only the horizontal ruler has a unit box, so the vertical one never counts as hit.
    const bool inCorner = m_nOrientation == 1 && pt.x >= 0 && pt.y >= 0 && pt.x < m_nCornerWidth &&
                          pt.y < m_nCornerHeight;
    switch (message) {
    case WM_MOUSEMOVE:
        // The mouse over the ruler itself takes the guides away.
        if (m_guide[0] >= 0 || m_guide[1] >= 0) {
            m_guide[0] = m_guide[1] = -1;
            Invalidate(FALSE);
        }
        if (m_nOrientation == 1) {
            if (inCorner && !m_bCornerCapture) {
                m_bCornerCapture = true;
                // Holding the capture lets this window see the move that leaves the box, which is
                // what releases it.
                SetCapture(m_hWnd);
            } else if (!inCorner && m_bCornerCapture) {
                m_bCornerCapture = false;
                ReleaseCapture();
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (inCorner) {
            // The main window cycles the unit; a ruler's parent is a splitter or the preview.
            CWnd* main = AfxGetMainWnd();
            if (!main)
                main = GetOwner();
            // Posted rather than sent, so the receiver acts after this click has been handled. The
            // ruler's handle goes along as the parameter.
            if (main)
                main->PostMessage(WM_COMMAND, kUnitCommand, reinterpret_cast<LPARAM>(m_hWnd));
            if (m_pNotify)
                m_pNotify->PostMessage(WM_COMMAND, kPreviewUnitCommand, reinterpret_cast<LPARAM>(m_hWnd));
        }
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Ignores a null ruler, a window of another class and a ruler that belongs to another view.
void vx::UpdateViewRuler(CVxView* view, CWnd* ruler, int zoom)
{
    auto* r = dynamic_cast<CRulerWnd*>(ruler);
    if (!r || r->m_pView != view)
        return;
    // The floor of 3 keeps the scale positive; RulerTicks returns nothing for zero or less.
    r->m_nScale = std::max(3, zoom);
    r->UpdateOrigin(0);
}

void vx::InstallViewRulers() { vx::SetViewRulerUpdate(&UpdateViewRuler); }

namespace {

constexpr const char16_t* kLayoutSection = u"Layout Settings";
constexpr const char16_t* kShowRuler = u"ShowRuler";
// The preview's rulers are as deep as the room it keeps for them.
constexpr int kPreviewRulerRoom = 17;

// The print preview's rulers: no view, the preview told of a unit switch, the zero where the
// preview puts it.
class CPreviewRulerMaker : public vx::IVxPreviewRulers {
public:
    // Returns null if the parent has no window or creation fails, and the unique_ptr then frees
    // the ruler. On success the caller takes the pointer and has to size the window, which starts
    // empty.
    CWnd* CreateRuler(CWnd* parent, BOOL horizontal) override
    {
        if (!parent || !parent->GetSafeHwnd())
            return nullptr;
        auto ruler = std::make_unique<CRulerWnd>();
        ruler->m_nOrientation = horizontal ? 1 : 2;
        ruler->m_pNotify = parent;
        ruler->SetCornerSize(kPreviewRulerRoom, kPreviewRulerRoom);
        if (!ruler->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, 0))
            return nullptr;
        return ruler.release();
    }
    void SetRuler(CWnd* ruler, int zoom, int offset) override
    {
        if (auto* r = dynamic_cast<CRulerWnd*>(ruler)) {
            r->m_nScale = std::max(3, zoom);
            r->UpdateOrigin(offset);
        }
    }
    void ReadDisplayUnit() override { CRulerWnd::SetUnit(::GetDisplayUnit(TRUE)); }
};

} // namespace

void vx::InstallRulers()
{
    // Static, because the pointer handed over is used after this call returns.
    static CPreviewRulerMaker maker;
    InstallViewRulers();
    vx::SetPreviewRulers(&maker);
    CRulerWnd::SetUnit(::GetDisplayUnit(TRUE));
    vx::PreviewShowsRulers() = ProfileShowsRulers();
}

BOOL vx::ProfileShowsRulers()
{
    // The default of 1 shows the rulers until a choice has been stored.
    return vx::CurrentProfile().GetProfileIntW(kLayoutSection, kShowRuler, 1) != 0;
}

// Writes the profile, the settings in memory and the preview's flag together, so that the three
// agree.
void vx::StoreRulersShown(BOOL shown)
{
    vx::CurrentProfile().WriteProfileInt(kLayoutSection, kShowRuler, shown ? 1 : 0);
    vx::AppUserProfile().m_settings[vx::profile::kShowRuler] = shown ? 1 : 0;
    vx::PreviewShowsRulers() = shown;
}
