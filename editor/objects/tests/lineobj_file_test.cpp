// A label with a box, a wave and a line saved and opened again in both label file formats: the
// kinds are made again by their element and class names with all their settings.
#include "lineobj_testenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/arrowhead.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/waveobj.h"

namespace {

using shapetest::ShapeTest;

// Adds nothing of its own to the shared fixture. What it needs is the temporary folder that SetUp
// makes afresh for each test, where both files are written.
class LineFileTest : public ShapeTest {};

// Null comes back both for an index past the end and for an object of another class, so one null
// check on the result proves position and kind together.
template <class T>
T* Nth(CVxDoc& doc, int i)
{
    CVxObjList* list = doc.GetObjectList();
    POSITION pos = list->FindIndex(i);
    return pos ? dynamic_cast<T*>(list->GetObjAt(pos)) : nullptr;
}

TEST_F(LineFileTest, ShapesSurviveBothLabelFormats)
{
    for (const char* name : {"shapes.lbx", "shapes.lbl"}) {
        CVxDoc doc;
        auto* box = new CRectObj(RECT{100, 100, 500, 300});
        box->m_shape = CRectObj::ROUNDRECT;
        auto* wave = new CSineObj(RECT{0, 400, 1000, 600});
        wave->m_shape = CSineObj::ARC;
        wave->m_base = 60;
        wave->m_minMax = 15;
        auto* line = new CPolyObj;
        line->m_shape = CPolyObj::LINE;
        line->m_logPen.lopnWidth = POINT{10, 10};
        line->AddPoint(CPoint(50, 700), nullptr, FALSE);
        line->AddPoint(CPoint(950, 900), nullptr, FALSE);
        line->m_arrowBegin = VX_LINEEND_ARROW_MEDIUM;
        line->m_arrowEnd = VX_LINEEND_ARROW_LARGE;
        // The list type is spelled out because the three pointers have different classes and no
        // common type could be deduced. The order here is the order the indices 0, 1 and 2 rely on
        // after loading.
        for (CVxObj* o : std::initializer_list<CVxObj*>{box, wave, line}) {
            o->m_document = &doc;
            doc.GetObjectList()->AddTail(o);
        }
        const CString path(vx::FromUtf8(std::string(m_dir->path()) + "/" + name).c_str());
        UINT id = 0;
        const bool lbx = std::string(name).ends_with(".lbx");
        ASSERT_TRUE(lbx ? LbxSaveDocument(&doc, path, nullptr, 0, &id) : LblSaveDocument(doc, path, nullptr, 0, &id)) << name;

        CVxDoc back;
        ASSERT_TRUE(lbx ? LbxLoadDocument(&back, path, nullptr, &id) : LblLoadDocument(back, path, nullptr, &id)) << name;
        ASSERT_EQ(back.GetObjectList()->GetCount(), 3) << name;
        auto* b = Nth<CRectObj>(back, 0);
        auto* w = Nth<CSineObj>(back, 1);
        auto* l = Nth<CPolyObj>(back, 2);
        // Stops here on a missing or wrongly typed object, since the lines below go through these
        // pointers.
        ASSERT_TRUE(b && w && l) << name;
        EXPECT_EQ(b->m_shape, CRectObj::ROUNDRECT) << name;
        // The test never sets a corner width, so this pins the value a new rounded box starts with
        // as well as its trip through the file.
        EXPECT_EQ(b->m_cornerWidth, 50) << name;
        EXPECT_EQ(b->m_rect, box->m_rect) << name;
        EXPECT_EQ(w->m_shape, CSineObj::ARC) << name;
        EXPECT_EQ(w->m_base, 60) << name;
        EXPECT_EQ(w->m_minMax, 15) << name;
        EXPECT_EQ(l->m_shape, CPolyObj::LINE) << name;
        EXPECT_EQ(l->m_arrowBegin, VX_LINEEND_ARROW_MEDIUM) << name;
        EXPECT_EQ(l->m_arrowEnd, VX_LINEEND_ARROW_LARGE) << name;
        ASSERT_EQ(l->m_pointCount, 2) << name;
        // Handles count from 1 in the order the points were added, so handle 1 is the first
        // AddPoint and handle 2 the second.
        EXPECT_EQ(l->GetHandle(1, 1), CPoint(50, 700)) << name;
        EXPECT_EQ(l->GetHandle(2, 1), CPoint(950, 900)) << name;
        EXPECT_EQ(l->m_rect, line->m_rect) << name;
    }
}

} // namespace
