// The drawing and table pages: what the combos offer, what the selection shows, and the
// changes they make to the selected objects themselves in one undo step.
#include "pbpagekit.h"

#include "vx/frame/pbdraw.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"

namespace {

class DrawPage : public pbtest::PageTest {
protected:
    CVxObj* AddRect(int x)
    {
        auto* obj = new CRectObj(RECT{x, 10, x + 100, 80});
        doc->AddObject(obj, FALSE, 0);
        view->m_selection.AddTail(obj);
        return obj;
    }
    CVxObj* AddLine()
    {
        auto* obj = new CPolyObj(RECT{10, 100, 200, 100});
        doc->AddObject(obj, FALSE, 0);
        view->m_selection.AddTail(obj);
        return obj;
    }
    static void Choose(CNaviDlg& page, CVxComboBox& combo, int data)
    {
        const int at = combo.FindItemData(DWORD_PTR(data));
        ASSERT_GE(at, 0) << data;
        combo.SetCurSel(at);
        Command(page, UINT(combo.GetDlgCtrlID()), CBN_SELCHANGE);
    }
    static std::vector<int> Items(CVxComboBox& combo)
    {
        std::vector<int> out;
        for (int i = 0; i < combo.GetCount(); ++i)
            out.push_back(int(combo.GetItemData(i)));
        return out;
    }
    CUndoManager& Undo() { return doc->GetActivePage()->m_undo; }
    // The page's objects in order (an undo puts the saved copies in place of the objects).
    std::vector<CVxObj*> Objects()
    {
        std::vector<CVxObj*> out;
        CVxObjList* list = doc->GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNextObj(pos));
        return out;
    }
};

TEST_F(DrawPage, PatternAndTextureExcludeEachOtherInOneUndoStep)
{
    CVxObj* a = AddRect(10);
    CVxObj* b = AddRect(200);
    a->SetLogBrush(5, RGB(255, 0, 0), 4);
    b->SetLogBrush(5, RGB(0, 0, 255), 4);
    CNaviPropDraw page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
    // Both show texture 4 and no pattern.
    EXPECT_EQ(page.m_textureCombo.SelectedData(DWORD_PTR(-1)), 4u);
    EXPECT_EQ(page.m_patternCombo.SelectedData(DWORD_PTR(-1)), 0u);
    const int before = Undo().CountUndoable();
    Choose(page, page.m_patternCombo, 3);
    // The texture goes back to its first entry; both objects take pattern 2 and keep their
    // colours.
    EXPECT_EQ(page.m_textureCombo.GetCurSel(), 0);
    for (auto [obj, colour] : {std::pair{a, RGB(255, 0, 0)}, std::pair{b, RGB(0, 0, 255)}}) {
        EXPECT_EQ(obj->GetLogBrush().lbStyle, UINT(BS_PATTERN));
        EXPECT_EQ(obj->GetLogBrush().lbHatch, 2u);
        EXPECT_EQ(obj->GetLogBrush().lbColor, colour);
    }
    EXPECT_EQ(Undo().CountUndoable(), before + 1);
    EXPECT_TRUE(doc->IsModified());
    // The other way round: a texture resets the pattern.
    Choose(page, page.m_textureCombo, 7);
    EXPECT_EQ(page.m_patternCombo.GetCurSel(), 0);
    EXPECT_EQ(a->GetLogBrush().lbStyle, 5u);
    EXPECT_EQ(b->GetLogBrush().lbHatch, 7u);
    EXPECT_EQ(Undo().CountUndoable(), before + 2);
    // One undo brings back the pattern of both.
    view->m_selection.RemoveAll();
    Undo().Undo(1);
    ASSERT_EQ(Objects().size(), 2u);
    for (CVxObj* obj : Objects())
        EXPECT_EQ(obj->GetLogBrush().lbStyle, UINT(BS_PATTERN));
    page.DestroyWindow();
}

TEST_F(DrawPage, DifferentWidthsShowNoEntryAndOneChoiceSetsBoth)
{
    CVxObj* line = AddLine();
    CVxObj* rect = AddRect(10);
    line->SetLogPen(PS_SOLID, vx::PenWidthFromEntry(2), vx::PenWidthFromEntry(2), 0);
    rect->SetLogPen(PS_SOLID, vx::PenWidthFromEntry(6), vx::PenWidthFromEntry(6), 0);
    CNaviPropDraw page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
    EXPECT_EQ(page.m_widthCombo.GetCurSel(), -1);
    Choose(page, page.m_widthCombo, 9);
    for (CVxObj* obj : {line, rect}) {
        // Nine quarter points: MulDiv(9, 10, 4) in both width fields.
        EXPECT_EQ(obj->GetLogPen().lopnWidth.x, 23);
        EXPECT_EQ(obj->GetLogPen().lopnWidth.y, 23);
    }
    EXPECT_EQ(page.m_widthCombo.SelectedData(0), 9u);
    page.DestroyWindow();
}

TEST_F(DrawPage, WidthEntriesAndPenWidths)
{
    struct Case {
        int width;
        int entry;
    };
    // Read back: MulDiv(w, 4, 10) within 1 to 24; 0 counts as 1.
    for (Case c : {Case{0, 1}, Case{3, 1}, Case{5, 2}, Case{23, 9}, Case{60, 24}, Case{100, 24}})
        EXPECT_EQ(vx::EntryFromPenWidth(c.width), c.entry) << c.width;
    for (int entry : {1, 2, 3, 4, 6, 9, 12, 18, 24})
        EXPECT_EQ(vx::EntryFromPenWidth(vx::PenWidthFromEntry(entry)), entry);
}

TEST_F(DrawPage, StampMediaOfferFewPatternsAndStyles)
{
    BindPrinter(10, {});
    CVxObj* obj = AddRect(10);
    obj->SetLogBrush(BS_PATTERN, 0, 40);
    obj->SetLogPen(PS_DOT, 5, 5, 0);
    CNaviPropDraw page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
    // The first three patterns and the object's own (pattern 40 is entry 41).
    EXPECT_EQ(Items(page.m_patternCombo), (std::vector<int>{0, 1, 2, 41}));
    EXPECT_EQ(Items(page.m_penCombo), (std::vector<int>{PS_NULL, PS_INSIDEFRAME, PS_DOT}));
    EXPECT_EQ(page.m_patternCombo.SelectedData(0), 41u);
    page.DestroyWindow();
}

TEST_F(DrawPage, DeletedObjectGetsNoChange)
{
    CVxObj* kept = AddRect(10);
    CVxObj* gone = AddRect(200);
    CNaviPropDraw page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
    // The object leaves the page while the view still lists it as selected.
    CVxObjList* list = doc->GetObjectList();
    list->RemoveAt(list->FindObj(gone));
    const LOGPEN penBefore = gone->GetLogPen();
    const int before = Undo().CountUndoable();
    Choose(page, page.m_widthCombo, 12);
    EXPECT_EQ(kept->GetLogPen().lopnWidth.x, vx::PenWidthFromEntry(12));
    EXPECT_EQ(gone->GetLogPen().lopnWidth.x, penBefore.lopnWidth.x);
    EXPECT_EQ(Undo().CountUndoable(), before + 1);
    // The step holds the living object alone.
    view->m_selection.RemoveAll();
    Undo().Undo(1);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetLogPen().lopnWidth.x, penBefore.lopnWidth.x);
    delete gone;
    page.DestroyWindow();
}

} // namespace
