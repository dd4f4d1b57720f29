// A table with a pen of 10 (content margin 15), a merged cell and a patterned cell, read back
// from its lbx file and drawn at 300 dpi, against its checked rendering.
#include "refimage.h"
#include "tabletest.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"

namespace {

using shapetest::ShapeTest;

class TableRenderTest : public ShapeTest {};

TEST_F(TableRenderTest, FixtureTableMatchesItsCheckedRendering)
{
    CVxDoc made;
    auto t = tabletest::MakeTable(3, 2, 300, 200);
    t->SetLogPen(PS_INSIDEFRAME, 10, 10, 0);
    t->MoveBy(72, 72);
    CTableCell* merged = t->FindCell(1, 1, FALSE);
    merged->m_spanX = 2;
    t->NormalizeCells();
    CTableCell* filled = t->FindCell(3, 2, FALSE);
    filled->m_brushStyle = 3;
    filled->m_patternId = 4;
    t->UpdateLayout(0);
    EXPECT_EQ(t->ContentMargin(), 15);
    CTableObj* table = t.release();
    table->m_document = &made;
    made.GetObjectList()->AddTail(table);
    const CString path(vx::FromUtf8(std::string(m_dir->path()) + "/table.lbx").c_str());
    UINT id = 0;
    ASSERT_TRUE(LbxSaveDocument(&made, path, nullptr, 0, &id));
    CVxDoc doc;
    ASSERT_TRUE(LbxLoadDocument(&doc, path, nullptr, &id));
    ASSERT_EQ(doc.GetObjectList()->GetCount(), 1);
    auto* back = DYNAMIC_DOWNCAST(CTableObj, doc.GetObjectList()->GetHead());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_cells.GetCount(), 5);

    const QImage image = objtest::DrawAt300Dpi(1080, 576, [&](CDC& dc) { back->Draw(&dc, 0); }, true);

    const QImage ref = objtest::ReferenceImage("table_pen10_300dpi.png", image);
    ASSERT_FALSE(ref.isNull());
    ASSERT_EQ(ref.size(), image.size());
    // Borders are drawn in whole device pixels: the rendering must match exactly.
    long differ = 0, refInk = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const bool a = qGray(ref.pixel(x, y)) < 128, b = qGray(image.pixel(x, y)) < 128;
            refInk += a;
            differ += a != b;
        }
    EXPECT_GT(refInk, 2000);
    EXPECT_EQ(differ, 0);
}

} // namespace
