// Frames: the hole that clicks fall through, whole tiled cells inked in the pen colour, the
// shape categories, the settings in both label file forms and the oldest record.
#include "lblobjects.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/object/memfile.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPdfWriter>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

CFrameObj* Frame(int category, int style, const RECT& r)
{
    auto* f = new CFrameObj(r);
    f->m_category = category;
    f->m_frameStyle = style;
    return f;
}

using objtest::DeleteAll;
using objtest::Load;
using objtest::Store;

// The frame drawn in pixels (one logical unit a pixel) over a green image.
QImage Render(CFrameObj& f, int w, int h, UINT flags = 0)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    CDC dc;
    EXPECT_TRUE(dc.AttachImage(&image));
    f.Draw(&dc, flags);
    dc.DeleteDC();
    return image;
}

int CountColour(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

class FrameObject : public ::testing::Test {
protected:
    void SetUp() override { vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY")); }
    void TearDown() override { vx::SetShapeLibraryPathForTests(""); }
};

} // namespace

TEST_F(FrameObject, ClicksInTheHoleMissAndOnTheBorderHit)
{
    // THIN: cells of 8 pixels at 180 per inch, 32 units; 1440 is a whole number of cells.
    std::unique_ptr<CFrameObj> thin(Frame(VX_FRAME_THIN, 0, RECT{0, 0, 1440, 1440}));
    RECT hole;
    ASSERT_TRUE(thin->GetHole(hole));
    EXPECT_EQ(CRect(hole), CRect(32, 32, 1408, 1408));
    EXPECT_FALSE(thin->Intersects(RECT{700, 700, 701, 701}));
    EXPECT_TRUE(thin->Intersects(RECT{10, 700, 11, 701}));
    EXPECT_TRUE(thin->Intersects(RECT{1420, 1420, 1421, 1421}));
    // A probe that reaches the border from the hole hits.
    EXPECT_TRUE(thin->Intersects(RECT{700, 700, 1420, 701}));
    EXPECT_FALSE(thin->Intersects(RECT{2000, 2000, 2001, 2001}));

    struct Case {
        int category, style;
        BOOL stretch;
        int angle;
        RECT expected;
    } cases[] = {
        // THICK has cells of 16 pixels (64 units); the leftover is shared.
        {VX_FRAME_THICK, 0, FALSE, 0, {64 + 20, 64 + 20, 1000 - 64 - 20, 1000 - 64 - 20}},
        // SIMPLE from design 12 on: cells of 12 pixels (48 units).
        {VX_FRAME_SIMPLE, 12, FALSE, 0, {48 + 20, 48 + 20, 1000 - 48 - 20, 1000 - 48 - 20}},
        {VX_FRAME_SIMPLE, 11, FALSE, 0, {32 + 4, 32 + 4, 1000 - 32 - 4, 1000 - 32 - 4}},
        // The shape categories: a tenth of the height, a third of the width.
        {VX_FRAME_SPECIAL, 0, FALSE, 0, {333, 100, 667, 900}},
        {VX_FRAME_SPECIAL2, 0, FALSE, 90, {100, 333, 900, 667}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category * 100 + c.style);
        std::unique_ptr<CFrameObj> f(Frame(c.category, c.style, RECT{0, 0, 1000, 1000}));
        f->m_stretchCentre = c.stretch;
        f->m_angle = c.angle;
        ASSERT_TRUE(f->GetHole(hole));
        EXPECT_EQ(CRect(hole), CRect(c.expected));
    }
    // Square end ornaments of a stretched shape frame leave no hole in a square frame.
    std::unique_ptr<CFrameObj> special(Frame(VX_FRAME_SPECIAL, 0, RECT{0, 0, 1000, 1000}));
    special->m_stretchCentre = TRUE;
    EXPECT_FALSE(special->GetHole(hole));
    EXPECT_TRUE(special->Intersects(RECT{500, 500, 501, 501}));
}

TEST_F(FrameObject, TilesAreWholeCellsCentredAndInkedInThePenColour)
{
    // 24-pixel tiles at 180 per inch: 96 units, cells of 32. 100 units hold three cells with
    // 4 left over, 2 on each side.
    std::unique_ptr<CFrameObj> f(Frame(VX_FRAME_THIN, 0, RECT{0, 0, 100, 100}));
    f->m_logPen.lopnColor = RGB(255, 0, 0);
    const QImage image = Render(*f, 120, 120);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_GT(CountColour(image, red, QRect(2, 2, 96, 32)), 0);
    EXPECT_GT(CountColour(image, red, QRect(2, 2, 32, 96)), 0);
    // The leftover, the centre cell and everything outside stay as they were.
    EXPECT_EQ(CountColour(image, qRgb(0, 255, 0), QRect(0, 0, 2, 120)), 2 * 120);
    EXPECT_EQ(CountColour(image, qRgb(0, 255, 0), QRect(98, 0, 22, 120)), 22 * 120);
    EXPECT_EQ(CountColour(image, qRgb(0, 255, 0), QRect(34, 34, 32, 32)), 32 * 32);
    // Nothing but ink and the untouched background: the clear pixels were left alone.
    EXPECT_EQ(CountColour(image, red, image.rect()) + CountColour(image, qRgb(0, 255, 0), image.rect()),
              120 * 120);
    // The corners are the same cell turned (our designs are symmetric).
    EXPECT_EQ(image.pixel(2 + 5, 2 + 5), image.pixel(97 - 5, 97 - 5));

    // The mask pass inks in black only.
    const QImage mask = Render(*f, 120, 120, 0x100);
    EXPECT_EQ(CountColour(mask, red, mask.rect()), 0);
    EXPECT_GT(CountColour(mask, qRgb(0, 0, 0), mask.rect()), 0);

    // Smaller than a cell: nothing at all.
    std::unique_ptr<CFrameObj> tiny(Frame(VX_FRAME_THIN, 0, RECT{0, 0, 20, 20}));
    tiny->m_logPen.lopnColor = RGB(255, 0, 0);
    const QImage none = Render(*tiny, 40, 40);
    EXPECT_EQ(CountColour(none, qRgb(0, 255, 0), none.rect()), 40 * 40);
}

TEST_F(FrameObject, ShapeFramesFillTheDecorationInTheInk)
{
    std::unique_ptr<CFrameObj> f(Frame(VX_FRAME_SPECIAL, 3, RECT{0, 0, 300, 200}));
    f->m_logPen.lopnColor = RGB(0, 0, 255);
    f->m_stretchCentre = FALSE;
    const QImage image = Render(*f, 320, 220);
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_GT(CountColour(image, blue, QRect(1, 1, 298, 8)), 0);
    EXPECT_EQ(CountColour(image, blue, QRect(120, 80, 60, 40)), 0);
    EXPECT_EQ(CountColour(image, blue, QRect(305, 0, 15, 220)), 0);

    // Without the shape library no shape comes: nothing is drawn.
    vx::SetShapeLibraryPathForTests("/nonexistent/libZorbdata.so");
    const QImage none = Render(*f, 320, 220);
    EXPECT_EQ(CountColour(none, blue, none.rect()), 0);
}

TEST_F(FrameObject, PdfOutputDrawsTheTilesAsAnImage)
{
    vx::test::TempDir dir;
    const std::string path = dir.path() + "/frame.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(300);
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        std::unique_ptr<CFrameObj> f(Frame(VX_FRAME_THICK, 2, RECT{0, 0, 600, 400}));
        f->m_logPen.lopnColor = RGB(0, 0, 0);
        f->Draw(&dc, 0);
        dc.DeleteDC();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
}

TEST_F(FrameObject, StyleCopiesAndAnswers)
{
    std::unique_ptr<CFrameObj> a(Frame(VX_FRAME_SPECIAL2, 7, RECT{0, 0, 10, 10}));
    a->m_stretchCentre = FALSE;
    a->m_logPen.lopnColor = RGB(1, 2, 3);
    std::unique_ptr<CFrameObj> b(Frame(VX_FRAME_THIN, 0, RECT{0, 0, 10, 10}));
    const COLORREF pen = b->m_logPen.lopnColor;
    ASSERT_TRUE(b->CopyStyleFrom(a.get(), VX_FRAME_ALL));
    EXPECT_EQ(b->m_category, VX_FRAME_SPECIAL2);
    EXPECT_EQ(b->m_frameStyle, 7);
    EXPECT_FALSE(b->m_stretchCentre);
    EXPECT_EQ(b->m_logPen.lopnColor, pen);
    std::unique_ptr<CVxObj> clone(a->Clone());
    auto* c = DYNAMIC_DOWNCAST(CFrameObj, clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_frameStyle, 7);
    EXPECT_EQ(c->m_logPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(a->QueryState(VxQuery::StyleKind), 71);
    EXPECT_EQ(a->HasStyle(0xFFFF), UINT(VX_STYLE_PEN | VX_STYLE_COLORS | VX_STYLE_ROTATE));
    EXPECT_TRUE(CFrameObj::IsSpecialCategory(VX_FRAME_SPECIAL));
    EXPECT_FALSE(CFrameObj::IsSpecialCategory(VX_FRAME_SIMPLE));
    // A fresh panel keeps the end ornaments square.
    CFramePanel panel;
    panel.LoadDefaults();
    EXPECT_TRUE(panel.m_stretchCentre);
    EXPECT_EQ(panel.m_category, 0);
}

TEST_F(FrameObject, LblRecordEndsWithTheThreeWords)
{
    CVxObjList list;
    CFrameObj* f = Frame(VX_FRAME_SPECIAL2, 7, RECT{0, 0, 500, 300});
    f->m_stretchCentre = TRUE;
    list.AddTail(f);
    const std::vector<BYTE> bytes = Store(list);
    DeleteAll(list);
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<BYTE> tail(bytes.end() - 8, bytes.end());
    EXPECT_EQ(tail, (std::vector<BYTE>{0, 0, 4, 0, 7, 0, 1, 0}));

    CVxObjList read;
    Load(bytes, read);
    ASSERT_EQ(read.GetCount(), 1);
    auto* r = DYNAMIC_DOWNCAST(CFrameObj, read.GetObjAt(read.GetHeadPosition()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_category, VX_FRAME_SPECIAL2);
    EXPECT_EQ(r->m_frameStyle, 7);
    EXPECT_TRUE(r->m_stretchCentre);
    DeleteAll(read);

    // Numbers out of range come back as the first category or the last design.
    std::vector<BYTE> bad(bytes);
    bad[bad.size() - 6] = 9;    // category 9
    bad[bad.size() - 4] = 0xC8; // style 200
    Load(bad, read);
    r = DYNAMIC_DOWNCAST(CFrameObj, read.GetObjAt(read.GetHeadPosition()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_category, VX_FRAME_THIN);
    EXPECT_EQ(r->m_frameStyle, 19);
    DeleteAll(read);
}

class FrameLbx : public FrameObject {
protected:
    // A document without a printer would ask.
    void SetUp() override
    {
        FrameObject::SetUp();
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        FrameObject::TearDown();
    }
    std::string Path(const char* name) const { return dir.path() + "/" + name; }
    vx::test::TempDir dir;
};

TEST_F(FrameLbx, StyleOutOfRangeIsClampedOnReading)
{
    struct Case {
        int category, style;
        BOOL stretch;
        int readStyle;
    } cases[] = {
        {VX_FRAME_THICK, 50, FALSE, 9},
        {VX_FRAME_SPECIAL, 44, TRUE, 44},
        {VX_FRAME_SIMPLE, -3, FALSE, 0},
        {VX_FRAME_SPECIAL2, 12, TRUE, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category * 100 + c.style);
        CVxDoc a;
        CFrameObj* f = Frame(c.category, c.style, RECT{10, 20, 810, 620});
        f->m_stretchCentre = c.stretch;
        a.GetActivePage()->m_objects.AddTail(f);
        UINT msg = 0;
        ASSERT_TRUE(LbxSaveDocument(&a, vx::WidePath(Path("f.lbx")).c_str(), nullptr, 0, &msg));
        CVxDoc b;
        ASSERT_TRUE(LbxLoadDocument(&b, vx::WidePath(Path("f.lbx")).c_str(), nullptr, &msg));
        CVxObjList& objects = b.GetActivePage()->m_objects;
        ASSERT_EQ(objects.GetCount(), 1);
        auto* r = DYNAMIC_DOWNCAST(CFrameObj, objects.GetObjAt(objects.GetHeadPosition()));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->m_category, c.category);
        EXPECT_EQ(r->m_frameStyle, c.readStyle);
        EXPECT_EQ(r->m_stretchCentre, c.stretch);
        EXPECT_EQ(CRect(r->m_rect), CRect(10, 20, 810, 620));
    }
}

TEST_F(FrameObject, OldestRecordsNameTheDesign)
{
    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    header.raw[106] = 0xD0; // 720 per inch
    header.raw[107] = 0x02;
    struct Case {
        int kind;
        int word0, word6;
        BYTE flags8;
        int category, style;
        BOOL stretch;
    } cases[] = {
        {6, 0, 23, 0, VX_FRAME_THICK, 3, TRUE},
        {6, 0, 7, 0, VX_FRAME_THIN, 7, TRUE},
        {6, 0, -5, 0, VX_FRAME_THIN, 0, TRUE},
        {9, 50, 0, 1, VX_FRAME_SPECIAL, 5, TRUE},
        {9, -2, 0, 0, VX_FRAME_SPECIAL, 0, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.word6 + c.word0);
        BYTE data[38] = {};
        data[12] = 100; // right
        data[14] = 50;  // bottom
        data[24] = BYTE(c.word0);
        data[25] = BYTE(c.word0 >> 8);
        data[30] = BYTE(c.word6);
        data[31] = BYTE(c.word6 >> 8);
        data[32] = c.flags8;
        CFrameObj f;
        f.m_stretchCentre = TRUE;
        EXPECT_EQ(f.ReadLegacy(data, sizeof data, header, c.kind), 38);
        EXPECT_EQ(f.m_category, c.category);
        EXPECT_EQ(f.m_frameStyle, c.style);
        EXPECT_EQ(f.m_stretchCentre, c.stretch);
        EXPECT_EQ(CRect(f.m_rect), CRect(0, 0, 100, 50));
        EXPECT_EQ(f.ReadLegacy(data, 37, header, c.kind), 0);
    }
}
