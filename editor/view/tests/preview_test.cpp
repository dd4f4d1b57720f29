// The print preview offscreen: its mapping, its drawing and the records it steps through.
#include "printenv.h"

#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/dc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/bounded.h"
#include "vx/testing/testsupport.h"
#include "vx/view/preview.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

// The frame's rulers as the preview sees them: windows it makes and the settings each got.
class RulerDouble : public vx::IVxPreviewRulers {
public:
    struct Setting {
        int zoom;
        int offset;
        bool operator==(const Setting&) const = default;
    };
    CWnd* CreateRuler(CWnd* parent, BOOL horizontal) override
    {
        auto* ruler = new CWnd;
        ruler->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), parent, horizontal ? 1 : 2);
        ++made;
        return ruler;
    }
    void SetRuler(CWnd* ruler, int zoom, int offset) override { last[ruler->GetDlgCtrlID()] = {zoom, offset}; }
    int made = 0;
    std::map<int, Setting> last;
};

// A preview in a window of its own.
class TestPreview : public CVxPreviewView {
public:
    TestPreview() { Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0); }
    void PostNcDestroy() override {}
};

// A bound object that notes the record it shows and how it was drawn.
class CShown : public CVxObj {
public:
    explicit CShown(CDBMergeField* field) : CVxObj(RECT{100, 100, 300, 200}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL) override { record = merge->GetCurrentRecord(); }
    void Draw(CDC*, UINT flags) override { drawn.push_back({record, flags}); }
    int record = -1;
    std::vector<std::pair<int, UINT>> drawn;
};

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(nullptr);
        sheet.m_orientation = 1;
        sheet.m_width = 720;
        sheet.m_height = 360;
        sheet.m_margins = RECT{};
        sheet.m_autoLength = FALSE;
        vx::PreviewZoom() = 1000;
        vx::PreviewShowsRulers() = FALSE;
    }
    void TearDown() override
    {
        vx::PreviewZoom() = 1000;
        vx::PreviewShowsRulers() = FALSE;
    }
    CPoint Origin(CVxPreviewView& view)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        view.OnPrepareDC(&dc);
        return view.m_viewportOrg;
    }
    CVxDoc doc;
};

TEST_F(Preview, LabelIsCentredWithRoomForTheRulers)
{
    TestPreview view;
    ASSERT_TRUE(view.SetPrintView(&doc, 0, FALSE));
    struct Case {
        const char* what;
        int zoom;
        BOOL rulers;
        CSize ext;
        CPoint origin;
    } cases[] = {
        // 720 units at 96 dpi: 96 by 48 pixels in a 400 by 300 window.
        {"real size", 1000, FALSE, CSize(96, 96), CPoint(152, 126)},
        {"real size with rulers", 1000, TRUE, CSize(96, 96), CPoint(143 + 17, 117 + 17)},
        {"double size", 2000, FALSE, CSize(192, 192), CPoint(104, 102)},
        // Fit: the width limits, 400 pixels for 720 units.
        {"fit", 0, FALSE, CSize(400, 400), CPoint(0, 50)},
        {"fit with rulers", 0, TRUE, CSize(383, 383), CPoint(17, 17 + (283 - 192) / 2)},
    };
    for (const auto& c : cases) {
        vx::PreviewZoom() = c.zoom;
        vx::PreviewShowsRulers() = c.rulers;
        EXPECT_EQ(Origin(view), c.origin) << c.what;
        EXPECT_EQ(view.m_viewportExt, c.ext) << c.what;
    }
    // Without a document the zoom is 1000.
    TestPreview empty;
    EXPECT_EQ(empty.GetEffectiveZoom(), 1000);
}

TEST_F(Preview, StepsTheRecordsOffscreen)
{
    CDBMergeField field(u"Name", 202);
    auto* shown = new CShown(&field);
    doc.AddObject(shown, FALSE, 0);
    doc.CreateMergeBinding()->m_recordCount = 3;
    TestPreview view;
    ASSERT_TRUE(view.SetPrintView(&doc, 0, TRUE));

    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 400, 300));
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    dc.SelectObject(&bitmap);
    auto draw = [&] { view.OnDraw(&dc); };

    EXPECT_FALSE(view.CanStep(VX_ID_PREVIEW_PREV));
    EXPECT_FALSE(view.CanStep(VX_ID_PREVIEW_FIRST));
    EXPECT_TRUE(view.CanStep(VX_ID_PREVIEW_NEXT));
    draw();
    EXPECT_EQ(printtest::Utf8(view.FormatRecordPosition()), "1/3");
    EXPECT_TRUE(view.Step(VX_ID_PREVIEW_NEXT));
    draw();
    EXPECT_TRUE(view.Step(VX_ID_PREVIEW_LAST));
    draw();
    EXPECT_EQ(printtest::Utf8(view.FormatRecordPosition()), "3/3");
    EXPECT_FALSE(view.CanStep(VX_ID_PREVIEW_NEXT));
    EXPECT_FALSE(view.Step(VX_ID_PREVIEW_LAST));
    EXPECT_TRUE(view.Step(VX_ID_PREVIEW_PREV));
    EXPECT_TRUE(view.Step(VX_ID_PREVIEW_FIRST));
    draw();
    // Each drawing shows the record stepped to, drawn as printed with field data.
    ASSERT_EQ(shown->drawn.size(), 4u);
    const std::vector<int> records{shown->drawn[0].first, shown->drawn[1].first, shown->drawn[2].first,
                                   shown->drawn[3].first};
    EXPECT_EQ(records, (std::vector<int>{-1, 1, 2, 0}));
    for (const auto& d : shown->drawn)
        EXPECT_EQ(d.second & 0x20020u, 0x20020u);

    // Without record navigation, or in the template preview, nothing steps.
    TestPreview plain;
    plain.SetPrintView(&doc, 0, FALSE);
    EXPECT_FALSE(plain.Step(VX_ID_PREVIEW_NEXT));
    TestPreview templ;
    templ.SetPrintView(&doc, 1, TRUE);
    EXPECT_FALSE(templ.CanStep(VX_ID_PREVIEW_NEXT));
    ASSERT_NE(templ.m_pTemplateObjects, nullptr);
    EXPECT_EQ(templ.m_pTemplateObjects->GetCount(), 1);
    doc.GetActivePage()->m_objects.RemoveAll();
    delete shown;
}

TEST_F(Preview, ZoomStepsStartFromTheEffectiveZoom)
{
    TestPreview view;
    ASSERT_TRUE(view.SetPrintView(&doc, 0, FALSE));
    struct Case {
        const char* what;
        int zoom;
        BOOL larger;
        int next;
    } cases[] = {
        {"in from real size", 1000, TRUE, 1250},
        {"out from real size", 1000, FALSE, 750},
        {"in from between two steps", 1100, TRUE, 1250},
        {"in from the largest", 4000, TRUE, 0},
        {"out from the smallest", 250, FALSE, 0},
        // Fit shows 720 units in 400 pixels: 4166 per mille at 96 dpi.
        {"out from fit", 0, FALSE, 4000},
        {"in from fit", 0, TRUE, 0},
    };
    for (const auto& c : cases) {
        vx::PreviewZoom() = c.zoom;
        EXPECT_EQ(view.NextZoomStep(c.larger), c.next) << c.what;
    }
}

TEST_F(Preview, ScrollSizesFollowTheZoomAndScrollingStaysInRange)
{
    // Ten inches by half an inch: 960 by 48 pixels at real size in a 400 by 300 window.
    doc.GetActivePage()->m_sheet.m_width = 7200;
    TestPreview view;
    ASSERT_TRUE(view.SetPrintView(&doc, 0, FALSE));
    view.SetZoom(1000);
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(view.GetScrollInfo(SB_HORZ, &h, SIF_ALL));
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 960 + 4 + 3);
    EXPECT_EQ(h.nPage, 400u);
    EXPECT_TRUE(view.IsScrollBarShown(SB_HORZ));
    // The height fits: no vertical bar.
    EXPECT_FALSE(view.IsScrollBarShown(SB_VERT));

    struct Step {
        UINT code;
        int track;
        int pos;
    } steps[] = {
        {SB_LINEDOWN, 0, 80}, // a line is a fifth of the page
        {SB_PAGEDOWN, 0, 480},
        {SB_BOTTOM, 0, 967 - 400 + 1},
        {SB_PAGEDOWN, 0, 568},
        {SB_TOP, 0, 0},
        {SB_LINEUP, 0, 0},
        {SB_THUMBPOSITION, 300, 300},
        {SB_THUMBTRACK, 900, 568},
    };
    for (const auto& s : steps) {
        view.ScrollAxis(SB_HORZ, s.code, s.track);
        EXPECT_EQ(view.GetScrollPos(SB_HORZ), s.pos) << s.code;
    }
    // The label moves with the scroll position; it starts at the left edge, being wider.
    EXPECT_EQ(Origin(view).x, -568);
    // The wheel scrolls vertically only, where nothing is left to scroll.
    view.SendMessage(WM_MOUSEWHEEL, WPARAM(MAKELONG(0, WORD(-120))), 0);
    EXPECT_EQ(view.GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(view.GetScrollPos(SB_HORZ), 568);

    // Fit has nothing to scroll.
    view.SetZoom(0);
    int low = -1, high = -1;
    view.GetScrollRange(SB_HORZ, &low, &high);
    EXPECT_EQ(high, 0);
    EXPECT_FALSE(view.IsScrollBarShown(SB_HORZ));
    EXPECT_EQ(Origin(view).x, 0);
}

TEST_F(Preview, RulersLieAlongTheTopAndLeftWithTheLabelsZoomAndZero)
{
    RulerDouble rulers;
    vx::SetPreviewRulers(&rulers);
    TestPreview view;
    ASSERT_TRUE(view.SetPrintView(&doc, 0, FALSE));
    // Without rulers shown none is made.
    view.SetZoom(1000);
    EXPECT_EQ(rulers.made, 0);

    vx::PreviewShowsRulers() = TRUE;
    struct Case {
        const char* what;
        int width;
        int zoom;
        int scroll;
        RulerDouble::Setting horz;
        RulerDouble::Setting vert;
    } cases[] = {
        // The label at (160, 134): both zeros more than twice the ruler's room in.
        {"centred", 720, 1000, 0, {1000, -(160 / 2 - 17)}, {1000, -(134 / 2 - 17)}},
        // 355 pixels wide: the label 31 pixels in, within twice the room.
        {"near the edge", 720, 3700, 0, {3700, 0}, {3700, -(((283 - 178) / 2 + 17) / 2 - 17)}},
        // Scrolled 80 pixels: the zero lies left of the ruler's room (the vertical one as the
        // scroll bar leaves the height).
        {"scrolled", 7200, 1000, 80, {1000, -((17 - 80) - 17)}, {1000, 0}},
    };
    for (const auto& c : cases) {
        doc.GetActivePage()->m_sheet.m_width = c.width;
        view.SetZoom(c.zoom);
        view.ScrollAxis(SB_HORZ, SB_THUMBPOSITION, c.scroll);
        EXPECT_EQ(rulers.last[1], c.horz) << c.what;
        RulerDouble::Setting vert = c.vert;
        if (c.scroll) {
            CRect client;
            view.GetClientRect(&client);
            vert.offset = -(((client.Height() - 17 - 48) / 2 + 17) / 2 - 17);
        }
        EXPECT_EQ(rulers.last[2], vert) << c.what;
    }
    // Made once; placed along the top and the left, 17 pixels deep.
    EXPECT_EQ(rulers.made, 2);
    CRect client, horz, vert;
    view.GetClientRect(&client);
    ASSERT_NE(view.m_pRulerHorz, nullptr);
    ASSERT_NE(view.m_pRulerVert, nullptr);
    view.m_pRulerHorz->GetWindowRect(&horz);
    view.m_pRulerVert->GetWindowRect(&vert);
    view.ScreenToClient(&horz);
    view.ScreenToClient(&vert);
    EXPECT_EQ(horz, CRect(0, 0, client.Width(), 17));
    EXPECT_EQ(vert, CRect(0, 17, 17, client.Height()));
    vx::SetPreviewRulers(nullptr);
}


// Five pictures of 5000 x 5000 pixels on a label previewed over six records, each record drawn
// twice: every picture is decoded and scaled once for the zoom, not on every repaint, and once
// more when the zoom changes. Run in a child of its own, so that its time and memory are its own;
// the child gives back how long the drawings after the first took (each first one decodes all
// five, some seconds a picture; drawn whole every time, the eleven others took minutes).
TEST_F(Preview, LargePicturesAreScaledOncePerZoomOverTheRecords)
{
    vx::test::TempDir dir;
    const auto run = vx::test::RunBounded(
        [&]() -> std::string {
            const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(200, 200, 0), qRgb(0, 0, 0)};
            std::vector<CBitmapObj*> pictures;
            for (int i = 0; i < 5; ++i) {
                QImage made(5000, 5000, QImage::Format_RGB32);
                made.fill(colours[i]);
                const std::string path = dir / ("big" + std::to_string(i) + ".png");
                if (!made.save(QString::fromStdString(path), "PNG", 50))
                    return "cannot write " + path;
                auto* p = new CBitmapObj(RECT{20 + 130 * i, 20, 140 + 130 * i, 140});
                if (!p->LoadFromFile(CString(vx::FromUtf8(path).c_str()), FALSE, FALSE))
                    return "cannot load " + path;
                p->m_orgRect = p->m_rect;
                doc.AddObject(p, FALSE, 0);
                pictures.push_back(p);
            }
            doc.CreateMergeBinding()->m_recordCount = 6;
            TestPreview view;
            if (!view.SetPrintView(&doc, 0, TRUE))
                return "no preview";
            CDC screen;
            screen.CreateCompatibleDC(nullptr);
            CBitmap bitmap;
            bitmap.CreateCompatibleBitmap(&screen, 400, 300);
            CDC dc;
            dc.CreateCompatibleDC(&screen);
            dc.SelectObject(&bitmap);
            // Held here, so that a new copy cannot take an old one's address.
            std::vector<std::shared_ptr<BitmapPrintScale>> copies;
            std::string out;
            std::chrono::duration<double> later{};
            for (int record = 0; record < 6; ++record) {
                for (int repaint = 0; repaint < 2; ++repaint) {
                    const auto start = std::chrono::steady_clock::now();
                    view.OnDraw(&dc);
                    if (record > 0 || repaint > 0)
                        later += std::chrono::steady_clock::now() - start;
                    for (std::size_t i = 0; i < pictures.size(); ++i) {
                        const std::shared_ptr<BitmapPrintScale>& now = pictures[i]->m_printScale;
                        if (copies.size() < pictures.size())
                            copies.push_back(now);
                        else if (now != copies[i])
                            out += "picture " + std::to_string(i) + " scaled again at record " + std::to_string(record) + "; ";
                    }
                }
                if (record < 5 && !view.Step(VX_ID_PREVIEW_NEXT))
                    return "no step past record " + std::to_string(record);
            }
            for (std::size_t i = 0; i < copies.size(); ++i)
                if (!copies[i])
                    out += "picture " + std::to_string(i) + " drawn whole; ";
            vx::PreviewZoom() = 2000;
            view.OnDraw(&dc);
            view.OnDraw(&dc);
            for (std::size_t i = 0; i < pictures.size(); ++i)
                if (pictures[i]->m_printScale == copies[i])
                    out += "picture " + std::to_string(i) + " kept its copy at another zoom; ";
            doc.GetActivePage()->m_objects.RemoveAll();
            for (CBitmapObj* p : pictures)
                delete p;
            return out.empty() ? "ok " + std::to_string(later.count()) : out;
        },
        600, 4096);
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(run.result.substr(0, 3), "ok ") << run.Describe();
    const double later = std::stod(run.result.substr(3));
    EXPECT_LT(later, 10) << run.Describe();
    // The pictures themselves take 150 MB each (the working image and the one kept for saving).
    EXPECT_LT(run.peakMb, 1800) << run.Describe();
    std::printf("five 5000 x 5000 pictures over six records: %.1f s in all, %.2f s for the eleven later drawings, "
                "%ld MB at most\n",
                run.seconds, later, run.peakMb);
}

} // namespace
