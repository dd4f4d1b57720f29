// The side bar's tab-button clicks and its order grid.
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/sidebar.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"
#include "labelwindows.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SideBarTabs, ClicksCloserThanHalfASecondCountAsOne)
{
    CSideBarClickFilter filter;
    struct Case {
        ULONGLONG tick;
        BOOL accepted;
    } cases[] = {{1000, TRUE}, {1300, FALSE}, {1499, FALSE}, {1500, TRUE}, {1500, TRUE}, {2100, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(filter.Accept(c.tick), c.accepted);
    }
}

// Takes the commands the order pane sends to the label view.
class CommandSink : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_COMMAND) {
            commands.push_back(LOWORD(DWORD(w)));
            return 0;
        }
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<UINT> commands;
};

TEST(SideBarOrder, CellsMovedWithoutALabelViewSendNothing)
{
    vx::EnsureTestApplication();
    CommandSink view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CObjectDock dock;
    ASSERT_TRUE(dock.CreatePane(nullptr, CRect(0, 0, 120, 240)));
    dock.SetCommandTarget(&view);
    CSidebarCell& grid = dock.m_orderGrid;
    EXPECT_EQ(grid.GetOptions(), VX_CELLGRID_DROPTARGET | VX_CELLGRID_DRAGCELLS);
    // Four cells of 60 pixels, as the pane lays them out.
    grid.SetCellCount(4, 1, 4, TRUE);
    auto drag = [&](int from, int to) {
        view.commands.clear();
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, from * 60 + 30));
        grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, to * 60 + 30));
        return view.commands;
    };
    // Without a label view (and so without its selection) no move reaches anything.
    struct Case {
        const char* what;
        int from;
        int to;
    } cases[] = {
        {"to the top", 2, 0},
        {"to the bottom", 1, 3},
        {"onto itself", 1, 1},
        {"between", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drag(c.from, c.to), std::vector<UINT>{});
    }
    // A double click on a cell asks for the object's properties.
    view.commands.clear();
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 30));
    EXPECT_EQ(view.commands, (std::vector<UINT>{VX_ID_OBJECT_PROPERTIES}));
    dock.DestroyWindow();
    view.DestroyWindow();
}

// The order pane over a label open in the editor's windows.
class SideBarWithLabel : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        for (const char16_t* name : {u"back", u"middle", u"front"}) {
            auto* obj = new CVxObj(RECT{0, 0, 100, 100});
            doc->AddObject(obj, FALSE, 0);
            obj->m_objectName = name;
        }
        ASSERT_TRUE(dock.CreatePane(nullptr, CRect(0, 0, 120, 180)));
        dock.SetCommandTarget(view);
        dock.FillOrder(doc);
    }
    void TearDown() override
    {
        dock.DestroyWindow();
        CloseNewLabel();
    }
    std::vector<std::u16string> PageOrder() const
    {
        std::vector<std::u16string> names;
        CVxObjList* list = doc->GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            names.emplace_back(reinterpret_cast<CVxObj*>(list->GetNext(pos))->m_objectName.View());
        return names;
    }
    CVxObj* Cell(int i) const { return reinterpret_cast<CVxObj*>(dock.m_orderGrid.GetCellData(i)); }

    CObjectDock dock;
};

TEST_F(SideBarWithLabel, CellsRunFromFrontToBackAndFollowTheSelection)
{
    ASSERT_EQ(dock.m_orderGrid.GetCellCount(), 3);
    EXPECT_EQ(std::u16string(Cell(0)->m_objectName.View()), u"front");
    EXPECT_EQ(std::u16string(Cell(2)->m_objectName.View()), u"back");
    // One object selected: its cell and the extras page show it.
    view->m_selection.RemoveAll();
    view->m_selection.AddTail(Cell(2));
    dock.SendMessage(VXM_SIDEBAR_SELECTION, 0, 0);
    EXPECT_EQ(dock.m_orderGrid.GetSelectedCell(), 2);
    EXPECT_EQ(dock.m_extras.GetObject(), Cell(2));
    EXPECT_EQ(std::u16string(dock.m_extras.m_page.name.View()), u"back");
    // Two: the page is disabled.
    view->m_selection.AddTail(Cell(1));
    dock.SendMessage(VXM_SIDEBAR_SELECTION, 0, 0);
    EXPECT_FALSE(dock.m_extras.IsEnabled());
    view->m_selection.RemoveAll();
}

TEST_F(SideBarWithLabel, CellMovedBetweenOthersIsOneOrderStep)
{
    // "front" dragged below "middle": in the page it goes behind it, in one undo step.
    view->m_selection.RemoveAll();
    view->m_selection.AddTail(Cell(0));
    const int steps = doc->GetActivePage()->m_undo.GetStepCount();
    doc->SetModifiedFlag(FALSE);
    dock.m_orderGrid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 30));
    dock.m_orderGrid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 90));
    EXPECT_EQ(PageOrder(), (std::vector<std::u16string>{u"back", u"front", u"middle"}));
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), steps + 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(std::u16string(Cell(1)->m_objectName.View()), u"front");
    view->m_selection.RemoveAll();
}

// A cell dragged to the top or the bottom is the view's own stacking command (one undo step,
// its own); pressing the cell first made its object the view's selection.
TEST_F(SideBarWithLabel, CellMovedToTheTopOrBottomIsOneStackingCommandOfThePressedObject)
{
    struct Case {
        const char* what;
        int from;
        int to;
        std::vector<std::u16string> order;
    } cases[] = {
        {"back to the top", 2, 0, {u"middle", u"front", u"back"}},
        {"the new front to the bottom", 0, 2, {u"back", u"middle", u"front"}},
        {"onto itself", 1, 1, {u"back", u"middle", u"front"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->m_selection.RemoveAll();
        dock.FillOrder(doc);
        const int steps = doc->GetActivePage()->m_undo.GetStepCount();
        dock.m_orderGrid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, c.from * 60 + 30));
        ASSERT_EQ(view->m_selection.GetCount(), 1);
        EXPECT_EQ(view->m_selection.GetHead(), Cell(c.from));
        dock.m_orderGrid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, c.to * 60 + 30));
        EXPECT_EQ(PageOrder(), c.order);
        EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), steps + (c.from == c.to ? 0 : 1));
    }
    view->m_selection.RemoveAll();
}

} // namespace
