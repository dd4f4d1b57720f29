// The print preview offscreen: its mapping, its drawing and the records it steps through.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/dc.h"
#include "vx/view/preview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

} // namespace
