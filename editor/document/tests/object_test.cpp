/*
 * Tests what CVxObj gives to the kinds built on it: defaults, hit tests, geometry, state queries,
 * names, links, styles and cloning, and its exchange with dialog pages. The exchange methods share
 * one pattern: called with FALSE they fill the page or record from the object, and with TRUE they
 * take the values back into it. Two small subclasses change a single answer each, a supported
 * style or a state query, to reach branches that the plain base does not. Tests with a document
 * hand their objects to it with AddObject.
 */
#include "docenv.h"
#include "vx/document/objdraw.h"
#include "vx/document/objstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/document/drawdlg.h"
#include "labelview.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

namespace {

class DocObject : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
};

// A kind without rotation or brush.
class CNoRotateObj : public CVxObj {
public:
    CNoRotateObj() : CVxObj(RECT{0, 0, 100, 50}) {}
    // Answers with those bits of the mask that are supported. Without rotate and brush, SetAngle
    // refuses, CopyStyleFrom leaves the brush hollow and the colour page shows its brush as off,
    // which the tests below rely on.
    UINT HasStyle(UINT mask) override { return mask & (0x307F & ~(VX_STYLE_ROTATE | VX_STYLE_BRUSH)); }
};

TEST_F(DocObject, ANewObjectHasTheDocumentedDefaults)
{
    CVxObj obj;
    // A new object already has the style lock. Tests that depend on the lock therefore set it
    // themselves or expect this bit at the start.
    EXPECT_EQ(obj.m_lock, VX_LOCK_STYLE);
    EXPECT_EQ(obj.m_anchor, 1);
    EXPECT_EQ(obj.m_logPen.lopnStyle, 6u);
    EXPECT_EQ(obj.m_logPen.lopnWidth.x, 5);
    EXPECT_EQ(obj.m_logPen.lopnWidth.y, 5);
    EXPECT_EQ(obj.m_logPen.lopnColor, 0u);
    EXPECT_EQ(obj.m_logBrush.lbStyle, 1u);
    EXPECT_EQ(obj.m_backColor, 0xFFFFFFu);
    EXPECT_EQ(obj.m_ropMode, 13);
    CString type;
    obj.GetTypeName(type);
    EXPECT_EQ(std::u16string(type.GetString()), u"Objektum");
}

TEST_F(DocObject, HandlesAndHitTests)
{
    CVxObj obj(RECT{0, 0, 10, 100});
    CModelTestView view;
    // The tolerance widens the area around each handle. On an object only 10 wide, the top handles
    // at x 0, 5 and 10 then overlap.
    view.m_sizeHitTolerance = CSize(6, 6);
    // (5, 3) lies in the rectangles of handles 1, 2 and 3: the highest number wins.
    EXPECT_EQ(obj.HitTest(CPoint(5, 3), view.GetVxView(), 1), 3);
    // With 1 as the last argument the result is a handle number, and without a view no handle is
    // found. With 0 the result only says whether the point is in the rectangle.
    EXPECT_EQ(obj.HitTest(CPoint(5, 3), nullptr, 1), 0);
    obj.m_rect = RECT{0, 0, 10, 10};
    EXPECT_EQ(obj.HitTest(CPoint(50, 50), view.GetVxView(), 1), 0);
    EXPECT_EQ(obj.HitTest(CPoint(0, 0), nullptr, 0), 1);
    EXPECT_EQ(obj.HitTest(CPoint(10, 5), nullptr, 0), 0); // the right edge is outside
    EXPECT_EQ(obj.GetHandleCursor(1), VX_IDC_SIZENWSE);
    EXPECT_EQ(obj.GetHandleCursor(5), VX_IDC_SIZEWE);
    EXPECT_EQ(obj.GetHandleCursor(0), VX_IDC_PROGRAM_MOVE);

    // Handles run row by row, 1 to 3 along the top, 4 and 5 at the sides and 6 to 8 along the
    // bottom. Number 9 is the centre, and 0 gives the top left corner.
    struct Case {
        int n;
        CPoint p;
    } points[] = {{1, {0, 0}}, {2, {5, 0}}, {3, {10, 0}}, {4, {0, 5}}, {5, {10, 5}},
                  {6, {0, 10}}, {7, {5, 10}}, {8, {10, 10}}, {9, {5, 5}}, {0, {0, 0}}};
    for (const auto& c : points)
        EXPECT_EQ(GetHandlePoint(RECT{0, 0, 10, 10}, c.n), c.p) << c.n;
    EXPECT_EQ(GetHandlePoint(RECT{-3, -3, 0, 0}, 9), CPoint(-1, -1)); // halves truncate toward zero

    // Numbers 1 to 9 must survive the way to column and row and back. The loop also tries 0 and
    // 10, one step outside on either side, which give column -1.
    for (int a = 0; a <= 10; ++a) {
        const int col = AnchorColumn(a), row = AnchorRow(a);
        if (a >= 1 && a <= 9)
            EXPECT_EQ(AnchorFromGrid(col, row), a);
        else
            EXPECT_EQ(col, -1);
    }
    EXPECT_EQ(AnchorFromGrid(3, 0), 0);
    // Anchor 9 centres the 10 by 20 rectangle: (100 - 10) / 2 = 45 and (100 - 20) / 2 = 40. In the
    // next line the outer rectangle has its corners swapped and is still treated as 0 to 100, so
    // the bottom right anchor gives 90 and 80.
    EXPECT_EQ(AlignRectByAnchor(RECT{0, 0, 100, 100}, RECT{0, 0, 10, 20}, 9), CRect(45, 40, 55, 60));
    EXPECT_EQ(AlignRectByAnchor(RECT{100, 100, 0, 0}, RECT{0, 0, 10, 20}, 8), CRect(90, 80, 100, 100));
}

TEST_F(DocObject, GeometryChangesReportWhetherAnythingChanged)
{
    CVxObj obj(RECT{0, 0, 100, 50});
    // The result says whether the object changed, not whether the call was valid: setting the same
    // rectangle or moving by nothing gives FALSE.
    EXPECT_FALSE(obj.SetRect(RECT{0, 0, 100, 50}));
    EXPECT_FALSE(obj.MoveBy(0, 0));
    EXPECT_TRUE(obj.MoveBy(5, 0));
    EXPECT_TRUE(obj.SetRect(RECT{0, 0, 100, 50}));

    // The centre (50, 25) stays while width and height change places, so the half sizes 25 and 50
    // give 25 to 75 across and -25 to 75 down.
    EXPECT_TRUE(obj.SetAngle(90));
    EXPECT_EQ(obj.m_rect, (RECT{25, -25, 75, 75})); // 50 wide, 100 high, same centre
    EXPECT_EQ(obj.m_angle, 90);
    EXPECT_FALSE(obj.SetAngle(90));

    CNoRotateObj fixed;
    EXPECT_FALSE(fixed.SetAngle(90));
    EXPECT_EQ(fixed.m_angle, 0);

    CVxObj drag(RECT{0, 0, 200, 100});
    // With 1 as the third argument a corner handle keeps the proportions of the given rectangle: y
    // 80 at 200 by 100 makes x 80 * 200 / 100 = 160. With 0, or for the middle handle 2, the point
    // passes through unchanged. A reference of zero width gives x 0.
    EXPECT_EQ(drag.ConstrainHandlePoint(8, CPoint(50, 80), 1, RECT{0, 0, 200, 100}), CPoint(160, 80));
    EXPECT_EQ(drag.ConstrainHandlePoint(8, CPoint(50, 80), 0, RECT{0, 0, 200, 100}), CPoint(50, 80));
    EXPECT_EQ(drag.ConstrainHandlePoint(2, CPoint(50, 80), 1, RECT{0, 0, 200, 100}), CPoint(50, 80));
    EXPECT_EQ(drag.ConstrainHandlePoint(8, CPoint(50, 80), 1, RECT{0, 0, 0, 100}), CPoint(0, 80));

    EXPECT_TRUE(drag.MoveHandleTo(1, CPoint(10, 20), 0));
    EXPECT_EQ(drag.m_rect, (RECT{10, 20, 200, 100}));
    // The rectangle is 190 by 80 at this point. Fitted into 100 by 100 at anchor 9, it fills the
    // width and is centred on y 50.
    EXPECT_TRUE(drag.FitToRect(RECT{0, 0, 100, 100}, 1, 9, 0));
    CRect fitted(drag.m_rect);
    EXPECT_EQ(fitted.Width(), 100);
    EXPECT_EQ(fitted.CenterPoint().y, 50);
}

TEST_F(DocObject, StateQueriesOfTheBase)
{
    CVxObj obj(RECT{0, 0, 10, 10});
    obj.m_linkStatus = VX_LINK_CHILD;
    obj.m_linkId = 4;
    // Argument 0 asks for the status whatever the number is; any other argument has to equal the
    // object's own number, or the answer is 0.
    EXPECT_EQ(obj.QueryState(VxQuery::LinkStatus, 0), VX_LINK_CHILD);
    EXPECT_EQ(obj.QueryState(VxQuery::LinkStatus, 4), VX_LINK_CHILD);
    EXPECT_EQ(obj.QueryState(VxQuery::LinkStatus, 5), 0);
    EXPECT_EQ(obj.QueryState(VxQuery::Usable), 1);
    EXPECT_EQ(obj.QueryState(VxQuery::EmptyRect), 0);
    EXPECT_EQ(obj.QueryState(VxQuery::WorthStoring), 1);
    RECT out{};
    // The rectangle comes back through the out pointer while the return value is 0, so that value
    // must not be read as a failure.
    EXPECT_EQ(obj.QueryState(VxQuery::DrawRect, 0, &out), 0);
    EXPECT_EQ(out, obj.m_rect);

    CVxObj empty;
    EXPECT_EQ(empty.QueryState(VxQuery::EmptyRect), 1);
    EXPECT_EQ(empty.QueryState(VxQuery::WorthStoringOld), 0);
    CDBMergeField field(u"Name", 202);
    // A bound merge field makes even an object with an empty rectangle worth storing.
    empty.m_mergeField = &field;
    EXPECT_EQ(empty.QueryState(VxQuery::WorthStoringOld), 1);
    EXPECT_EQ(empty.QueryState(VxQuery::BoundToField), 1);
}

TEST_F(DocObject, InsertionFieldsAndNames)
{
    // The name is recognised without regard to case, and a text or style lock rules it out while a
    // move lock does not. Any other name qualifies only through m_templateMerge: with 3 in both
    // upper bytes it counts, with 2 in the topmost it does not.
    struct Case {
        const char16_t* name;
        DWORD lock;
        DWORD merge;
        bool expected;
    } cases[] = {
        {u"[@INS_1]", 0, 0, true},
        {u"[@ins_1]", 0, 0, true},
        {u"[@INS_1]", VX_LOCK_TEXT, 0, false},
        {u"[@INS_1]", VX_LOCK_STYLE, 0, false},
        {u"[@INS_1]", VX_LOCK_MOVE, 0, true},
        {u"other", 0, (3u << 24) | (3u << 16), true},
        {u"other", 0, (2u << 24) | (3u << 16), false},
    };
    for (const auto& c : cases) {
        CVxObj obj;
        obj.m_objectName = c.name;
        // Set in each case, even to 0, because the style lock of a new object would otherwise make
        // the first two cases fail.
        obj.m_lock = c.lock;
        obj.m_templateMerge = c.merge;
        EXPECT_EQ(obj.IsInsertionField() != FALSE, c.expected) << c.lock << " " << c.merge;
    }

    CVxObj obj;
    obj.m_attributeId = 1;
    EXPECT_EQ(std::u16string(obj.GetDisplayName().GetString()), u"Név");
    // Either side may match: 1 fits by number although the name is wrong, and 9 fits by name
    // although the number is wrong. Without an attribute the object's own name decides, and there
    // case matters.
    EXPECT_TRUE(obj.MatchesAttribute(1, u"x"));
    EXPECT_TRUE(obj.MatchesAttribute(9, u"Név"));
    obj.m_attributeId = 0;
    obj.m_objectName = u"Text3";
    EXPECT_TRUE(obj.MatchesAttribute(0, u"Text3"));
    EXPECT_FALSE(obj.MatchesAttribute(0, u"text3"));
    EXPECT_EQ(std::u16string(CVxObj::GetAttributeName(999).GetString()), u"(Nincs)");
    EXPECT_EQ(NormaliseAttributeId(22), 12);
    EXPECT_EQ(NormaliseAttributeId(25), 25);
    obj.m_objectName.Empty();
    EXPECT_EQ(std::u16string(obj.FormatDisplayName().GetString()), u"Kattintson és adja meg Objektum-et");

    CVxObj tm;
    // Source, kind and id are packed into one value, with the id in the low bits. Id 1 has a text
    // in the label list, while id 7 has none and gives an empty string.
    tm.m_templateMerge = SetTemplateMergeKind(SetTemplateMergeSource(0, VX_TM_LABELLIST), VX_TM_FIELD) | 1;
    EXPECT_EQ(std::u16string(tm.GetTemplateMergeText().GetString()), u"Memo2");
    tm.m_templateMerge = SetTemplateMergeId(tm.m_templateMerge, 7);
    EXPECT_TRUE(tm.GetTemplateMergeText().IsEmpty());
}

TEST_F(DocObject, LinkedTextReachesOnlyChildren)
{
    // Status 1 is a child, 2 a parent and 3 both. Only a pure child with the same number takes the
    // text; equal numbers of 0 are not enough for an object without a link.
    struct Case {
        int status;
        int id;
        int given;
        bool takes;
    } cases[] = {{1, 3, 3, true}, {1, 3, 4, false}, {2, 3, 3, false}, {3, 3, 3, false}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        CTextObj t(RECT{0, 0, 10, 10});
        t.m_linkStatus = c.status;
        t.m_linkId = c.id;
        t.SetLinkedText(u"new", c.given);
        EXPECT_EQ(t.m_plainText == u"new", c.takes) << c.status << " " << c.id << " " << c.given;
    }
}

TEST_F(DocObject, StylesCopyOnlyWhatTheKindSupports)
{
    CVxObj src(RECT{0, 0, 1, 1});
    src.SetLogBrush(0, RGB(1, 2, 3), 4);
    src.SetLogPen(0, 20, 20, RGB(9, 9, 9));
    src.m_ropMode = 4;
    src.m_arrowBegin = 2;
    CNoRotateObj dst;
    // The target starts with a different style and hatch, so the reset to a hollow brush can be
    // seen. The brush colour is copied all the same.
    dst.m_logBrush.lbStyle = 0;
    dst.m_logBrush.lbHatch = 7;
    EXPECT_TRUE(dst.CopyStyleFrom(&src, UINT(-1)));
    EXPECT_EQ(dst.m_logPen.lopnWidth.x, 20);
    EXPECT_EQ(dst.m_ropMode, 4);
    EXPECT_EQ(dst.m_arrowBegin, 2);
    EXPECT_EQ(dst.m_logBrush.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(dst.m_logBrush.lbStyle, 1u); // no brush part: hollow
    EXPECT_EQ(dst.m_logBrush.lbHatch, 0u);

    // The frame collects the messages sent while a style is saved, so the test can check that the
    // index 2 arrives with the default colour message.
    doctest::RecordingFrame frame;
    CVxPanel panel;
    EXPECT_TRUE(src.SaveStyleToPanel(UINT(-1), 2, &panel));
    EXPECT_EQ(panel.m_logPen.lopnColor, RGB(9, 9, 9));
    EXPECT_EQ(panel.m_logBrush.lbColor, 0u);
    ASSERT_EQ(frame.Count(VXM_DEFAULT_COLOR), 1);
    EXPECT_EQ(frame.messages[0].w, 2u);
    // Here the mask asks for a single part, and FALSE reports that nothing was saved or loaded.
    EXPECT_FALSE(src.SaveStyleToPanel(32, 0, &panel));
    EXPECT_FALSE(src.LoadStyleFromPanel(4, 0, &panel));
}

TEST_F(DocObject, LineFillPageExchange)
{
    // The two check boxes together choose the drawing mode: neither gives 13, invert alone 4, mask
    // alone 9 and both 8.
    struct Case {
        int rop;
        BOOL mask, invert;
    } cases[] = {{13, FALSE, FALSE}, {4, FALSE, TRUE}, {9, TRUE, FALSE}, {8, TRUE, TRUE}};
    for (const auto& c : cases) {
        CVxObj obj;
        CDrawDlg page;
        page.m_used = TRUE;
        page.m_mask = c.mask;
        page.m_invert = c.invert;
        page.m_lineWidth = 6;
        obj.InitDrawPage(&page, TRUE);
        EXPECT_EQ(obj.m_ropMode, c.rop);
        // The page counts the width in steps of 2.5 pen units, so 6 steps become 15, and reading
        // the object back has to give 6 again.
        EXPECT_EQ(obj.m_logPen.lopnWidth.x, 15);
        CDrawDlg back;
        obj.InitDrawPage(&back, FALSE);
        EXPECT_EQ(back.m_lineWidth, 6);
        if (c.rop == 13 || c.rop == 4) {
            EXPECT_EQ(back.m_mask, c.mask);
        }
        EXPECT_EQ(back.m_invert, c.invert);
    }
}

TEST_F(DocObject, PenWidthCorrectionsForOutputDevices)
{
    // The correction depends on the device flag and on the width. Width 15 is six quarter points:
    // it grows by 2 under one flag and stays the same under the other, while width 5, two quarter
    // points, grows by 2 there. Without a flag nothing changes.
    EXPECT_EQ(CVxGdi::CorrectPenWidth(15, 0x80), 17);
    EXPECT_EQ(CVxGdi::CorrectPenWidth(15, 0x100000), 15);
    EXPECT_EQ(CVxGdi::CorrectPenWidth(5, 0x100000), 7); // n = 2: table B gives 2
    EXPECT_EQ(CVxGdi::CorrectPenWidth(1, 0x80), 1);     // below one quarter point: unchanged
    EXPECT_EQ(CVxGdi::CorrectPenWidth(15, 0), 15);
}

TEST_F(DocObject, CommandUiCollectsAnswers)
{
    // Several answers are merged into one. A single Enable with a true value is enough to enable
    // the command, but the radio mark appears only if every call asked for it, so 1 and 0 give 0
    // in either order. Of several texts the last one stays.
    struct Case {
        std::vector<int> enable, radio;
        int enabled, radioOut;
    } cases[] = {{{0, 1}, {1, 0}, 1, 0}, {{1, 0}, {0, 1}, 1, 0}, {{0, 0}, {1, 1}, 0, 1}};
    for (const auto& c : cases) {
        CStateCmdUI real;
        real.m_nID = 900;
        CVxCmdUI ui(&real);
        EXPECT_EQ(ui.m_nID, 900u);
        for (int e : c.enable)
            ui.Enable(e);
        for (int r : c.radio)
            ui.SetRadio(r);
        ui.SetText(u"a");
        ui.SetText(u"b");
        ui.Apply();
        EXPECT_EQ(real.m_bEnabled != FALSE, c.enabled != 0);
        EXPECT_EQ(real.m_nCheck, c.radioOut);
        EXPECT_EQ(real.m_strText, u"b");
    }
}

TEST_F(DocObject, ClonesCopyTheBaseFieldsDeeply)
{
    CTextObj t(RECT{1, 2, 3, 4});
    t.SetText(u"abc");
    t.m_objectName = u"T1";
    t.m_linkId = 9;
    t.m_mergeValue = std::u16string(u"v");
    // Clone returns a new object that the caller has to delete, hence the unique_ptr. The pointer
    // has the base type, so the text is read through GetText.
    std::unique_ptr<CVxObj> c(t.Clone());
    ASSERT_TRUE(c->IsKindOf(RUNTIME_CLASS(CTextObj)));
    EXPECT_EQ(c->m_rect, t.m_rect);
    EXPECT_EQ(c->m_linkId, 9);
    EXPECT_EQ(std::u16string(c->m_objectName.GetString()), u"T1");
    EXPECT_EQ(std::get<std::u16string>(c->m_mergeValue), u"v");
    CString text;
    c->GetText(text);
    EXPECT_EQ(std::u16string(text.GetString()), u"abc");
}

} // namespace

#include "vx/document/pagerecords.h"

namespace {

class CAnchoredObj : public CVxObj {
public:
    CAnchoredObj() : CVxObj(RECT{100, 100, 200, 150}) {}
    // Only the anchor query is answered here; all other codes go on to the base, so the rest of
    // the object behaves as usual.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        return code == VxQuery::AnchorEditable ? 1 : CVxObj::QueryState(code, arg, out);
    }
};

TEST_F(DocObject, PositionPageExchange)
{
    CVxDoc doc;
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.m_mediaKind = 10;
    sheet.m_orientation = 1;
    sheet.m_margins = RECT{10, 20, 0, 0};
    auto* obj = new CAnchoredObj;
    CPositionRecord record;
    EXPECT_FALSE(obj->ExchangePositionData(&record, FALSE)); // no document yet
    doc.AddObject(obj, FALSE, 0);
    obj->m_anchor = 5;
    ASSERT_TRUE(obj->ExchangePositionData(&record, FALSE));
    // The record holds positions measured from the margins: with margins of 10 and 20, the left
    // edge 100 becomes 90 and the top edge 100 becomes 80.
    EXPECT_EQ(record.rect, (RECT{90, 80, 190, 130}));
    EXPECT_EQ(record.anchor, 5);
    EXPECT_TRUE(record.rotationAllowed);
    EXPECT_EQ(record.mirrorAvailability, 3);

    record.rect = RECT{0, 0, 100, 50};
    record.angleIndex = 1;
    record.anchor = 9;
    record.flip = 1;
    // The mask marks what the record wants taken over; four bits are set along with a new
    // rectangle, angle, anchor and flip.
    record.changeMask = 1 | 2 | 4 | 8;
    ASSERT_TRUE(obj->ExchangePositionData(&record, TRUE));
    EXPECT_EQ(obj->m_angle, 90);
    EXPECT_EQ(obj->m_anchor, 9);
    EXPECT_EQ(obj->m_flip, 1);
    CRect r(obj->m_rect);
    EXPECT_EQ(r.Width(), 50); // placed with the margins added back, then turned
    // Adding the margins to (0, 0, 100, 50) gives (10, 20, 110, 70) with its centre at (60, 45).
    // The turn by 90 degrees keeps that centre and makes the old height 50 the new width.
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
}

TEST_F(DocObject, ExtrasPageExchange)
{
    CVxDoc doc;
    doc.CreateMergeBinding();
    auto* obj = new CVxObj(RECT{0, 0, 10, 10});
    doc.AddObject(obj, FALSE, 0);
    CExtraPage page;
    ASSERT_TRUE(obj->InitExtraPage(&page, FALSE));
    EXPECT_EQ(page.object, obj);
    EXPECT_FALSE(page.modifyDataInStyles); // new objects are left alone by layout styles

    CDBMergeField field(u"Cím", 202);
    page.noEdit = TRUE;
    page.noMove = TRUE;
    // Allowing changes by layout styles removes the style lock that a new object starts with,
    // which is why exactly the text and move locks remain below.
    page.modifyDataInStyles = TRUE;
    page.name = u"renamed";
    page.field = &field;
    // Marks the page as edited before its values are handed over; a successful transfer clears the
    // mark again.
    page.changed = TRUE;
    ASSERT_TRUE(obj->InitExtraPage(&page, TRUE));
    EXPECT_EQ(obj->m_lock, VX_LOCK_TEXT | VX_LOCK_MOVE);
    EXPECT_EQ(obj->m_mergeField, &field);
    EXPECT_EQ(std::u16string(obj->m_objectName.GetString()), u"renamed");
    EXPECT_FALSE(page.changed);

    // With this application state off, a page inside the sheet is refused in both senses of the
    // check: the call returns FALSE until the page says it is not in the sheet.
    vx::AppState().extraPageInSheet = false;
    EXPECT_FALSE(obj->InitExtraPage(&page, FALSE));
    page.inSheet = FALSE; // the main frame's extras pane always works
    EXPECT_TRUE(obj->InitExtraPage(&page, FALSE));
    // The field is declared after the document and is destroyed before it, so the pointer is
    // cleared while both still exist.
    obj->m_mergeField = nullptr;
}

TEST_F(DocObject, ColourPageExchange)
{
    CNoRotateObj obj;
    CColorPage page;
    obj.InitColorPage(&page, FALSE);
    // The object's kind has no brush, so the page shows the brush as off while the pen stays
    // available.
    EXPECT_FALSE(page.brushOn);
    EXPECT_TRUE(page.penOn);
    page.pen = RGB(1, 2, 3);
    obj.InitColorPage(&page, TRUE); // not changed: nothing taken
    EXPECT_EQ(obj.m_logPen.lopnColor, 0u);
    page.changed = TRUE;
    obj.InitColorPage(&page, TRUE);
    EXPECT_EQ(obj.m_logPen.lopnColor, RGB(1, 2, 3));
}

} // namespace
