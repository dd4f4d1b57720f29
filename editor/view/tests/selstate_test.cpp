// The in-place text and table-cell states of the label views: selecting cells, handing the
// cell mode and the edited text between views.
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/document/frameservices.h"
#include "vx/objects/tableobj.h"
#include "vx/testing/testapp.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives the cell and text selection states of label views directly, with no mouse or keyboard
// input, and checks what they leave in the state shared by all views: the cell mode table, the
// edited text, the current tool and the owner recorded for an object. The view class stands in for
// a real one and records the commands that activation and editing send it. Since that state
// outlives a test, the fixture resets it before each one. The view tests then activate and
// deactivate views by hand, or take objects off the page, and compare the shared state with each
// view's own.
class CommandView : public CVxView {
public:
    explicit CommandView(CVxDoc* doc)
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0);
        doc->AddView(this);
    }
    ~CommandView() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }
    // The views are locals of the tests, so destroying the window must not free the object; the
    // scope does that.
    void PostNcDestroy() override {}
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        commands.push_back(UINT(LOWORD(DWORD(w))));
        // Only this command is acted on, and at once, so that the activation that sent it finds
        // the cell mode entered; the others are just recorded.
        if (LOWORD(DWORD(w)) == VX_ID_TABLE_CELL_MODE)
            EnterTableCellMode();
        return TRUE;
    }
    std::vector<UINT> commands;
};

// Creates the table through its runtime class name and gives ownership to the caller. The result
// is null if no class of that name is registered, so callers assert on it first.
std::unique_ptr<CVxObj> MakeTable()
{
    CRuntimeClass* cls = CRuntimeClass::FromName("CTableObj");
    if (!cls)
        return nullptr;
    auto* obj = static_cast<CVxObj*>(cls->CreateObject());
    obj->m_rect = RECT{100, 100, 700, 400};
    return std::unique_ptr<CVxObj>(obj);
}

class SelectionStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::CurrentTool() = 0;
        vx::ToolLocked() = FALSE;
        vx::SetCellModeTable(nullptr);
        vx::SetEditedText(nullptr);
        // The document is a member of the fixture, so it must not delete itself when its last view
        // is removed.
        doc.m_bAutoDelete = FALSE;
    }
    CVxDoc doc;
};

TEST_F(SelectionStates, SelectingCellZeroClearsTheTable)
{
    auto table = MakeTable();
    ASSERT_TRUE(table);
    CSelectTable state;
    state.Select(table.get(), 1025);
    EXPECT_TRUE(state.HasSelection());
    EXPECT_EQ(state.m_pTable, table.get());
    EXPECT_EQ(vx::TableOwner(table.get()), &state);
    // Only the end moves here; the anchor stays at 1025, which is the cell that collapsing returns
    // the end to.
    state.SetEnd(1030);
    EXPECT_EQ(state.m_nAnchor, 1025);
    EXPECT_EQ(state.m_nEnd, 1030);
    state.CollapseToAnchor(nullptr);
    EXPECT_EQ(state.m_nEnd, 1025);
    state.Select(table.get(), 0);
    EXPECT_FALSE(state.HasSelection());
    EXPECT_EQ(state.m_pTable, nullptr);
    EXPECT_EQ(state.m_nAnchor, 0);
    EXPECT_EQ(vx::TableOwner(table.get()), nullptr);
    EXPECT_EQ(vx::CellModeTable(), nullptr);
    // Only tables are taken.
    CVxObj plain(RECT{0, 0, 10, 10});
    state.SetTable(&plain);
    EXPECT_EQ(state.m_pTable, nullptr);
}

TEST_F(SelectionStates, NormalizingNamesTheCellsThatCoverTheRangesEnds)
{
    // Three columns, two rows; the first cell spans two columns and both rows.
    CTableObj table(RECT{100, 100, 700, 400});
    table.SetGridSize(3, 2);
    table.DeleteAllCells();
    table.AddCell(1, 1, 2, 2);
    table.AddCell(3, 1);
    table.AddCell(3, 2);
    // Column 2, row 2 has no cell of its own: it lies inside the two by two cell that starts at
    // column 1, row 1, so normalizing must give that cell's id.
    const int spanned = CTableObj::MakeCellId(2, 2, 3);
    struct Case {
        int anchor;
        int end;
        int normalAnchor;
        int normalEnd;
    } cases[] = {
        {spanned, CTableObj::MakeCellId(3, 2, 3), CTableObj::MakeCellId(1, 1, 3), CTableObj::MakeCellId(3, 2, 3)},
        {CTableObj::MakeCellId(3, 1, 3), CTableObj::MakeCellId(2, 1, 3), CTableObj::MakeCellId(3, 1, 3),
         CTableObj::MakeCellId(1, 1, 3)},
        {CTableObj::MakeCellId(1, 1, 3), CTableObj::MakeCellId(1, 2, 3), CTableObj::MakeCellId(1, 1, 3),
         CTableObj::MakeCellId(1, 1, 3)},
    };
    // Each end is resolved separately and the two are not put in order: in the second case the
    // anchor stays at column 3 while the end goes from column 2 to column 1. In the third, both
    // ends fall in the spanning cell and the range becomes that single cell.
    CSelectTable state;
    for (const auto& c : cases) {
        state.Select(&table, c.anchor);
        state.SetEnd(c.end);
        state.Normalize();
        EXPECT_EQ(state.m_nAnchor, c.normalAnchor) << c.anchor;
        EXPECT_EQ(state.m_nEnd, c.normalEnd) << c.end;
    }
    state.Select(&table, 0);
}

TEST_F(SelectionStates, ActivationHandsTheCellModeToTheNewView)
{
    auto table = MakeTable();
    ASSERT_TRUE(table);
    CommandView one(&doc), two(&doc);
    for (CommandView* v : {&one, &two}) {
        v->m_selection.AddTail(table.get());
        v->SetCellTarget(table.get(), 1024);
    }
    // Two deactivates, one becomes active: the cell mode and the table go to one.
    two.OnActivateView(FALSE, &one, &two);
    EXPECT_EQ(vx::CellModeTable(), nullptr);
    one.OnActivateView(TRUE, &one, &two);
    EXPECT_EQ(vx::CellModeTable(), table.get());
    EXPECT_EQ(vx::TableOwner(table.get()), &one.m_selectTable);
    EXPECT_EQ(one.commands, std::vector<UINT>{VX_ID_TABLE_CELL_MODE});
    // The tool was 0 before, so the first view needed the command, and entering the cell mode left
    // the tool at 10. That is why the second view gets by without one below.
    EXPECT_EQ(vx::CurrentTool(), 10);
    EXPECT_EQ(one.m_nHandleMode, 2);
    // Back to two: with the table tool current no command is needed.
    one.OnActivateView(FALSE, &two, &one);
    two.OnActivateView(TRUE, &two, &one);
    EXPECT_EQ(vx::TableOwner(table.get()), &two.m_selectTable);
    EXPECT_TRUE(two.commands.empty());
    for (CommandView* v : {&one, &two})
        v->m_selection.RemoveAll();
}

TEST_F(SelectionStates, ActivationWithoutATableLeavesTheTableTool)
{
    CommandView view(&doc);
    vx::CurrentTool() = 10;
    view.OnActivateView(TRUE, &view, nullptr);
    EXPECT_EQ(view.commands, std::vector<UINT>{VX_ID_SELECT_TOOL});
}

TEST_F(SelectionStates, EditedTextFollowsTheActiveView)
{
    CommandView view(&doc);
    CVxObj text(RECT{0, 0, 100, 100});
    view.m_selectText.SetTextObj(&text);
    EXPECT_EQ(vx::EditedText(), &text);
    EXPECT_FALSE(view.m_selectText.HasSelection());
    view.m_selectText.ActivateEdit(&view, TRUE);
    EXPECT_TRUE(view.m_selectText.m_bActive);
    EXPECT_TRUE(vx::InPlaceEditActivated());
    // Not a text tool: the view is asked for text entry.
    EXPECT_EQ(view.commands, std::vector<UINT>{VX_ID_TEXT_ENTRY});
    view.OnActivateView(FALSE, nullptr, &view);
    EXPECT_EQ(vx::EditedText(), nullptr);
    view.OnActivateView(TRUE, &view, nullptr);
    EXPECT_EQ(vx::EditedText(), &text);
    // The text object is declared after the view and so is destroyed first; the view has to let go
    // of it here.
    view.m_selectText.SetTextObj(nullptr);
    EXPECT_EQ(vx::EditedText(), nullptr);
    EXPECT_EQ(vx::TextOwner(&text), nullptr);
}

TEST_F(SelectionStates, AnObjectTakenOffThePageLeavesNoStateBehind)
{
    CommandView view(&doc);
    auto table = MakeTable();
    ASSERT_TRUE(table);
    auto* text = new CVxObj(RECT{0, 0, 100, 100});
    doc.AddObject(text, FALSE, 0);
    view.m_selectText.SetTextObj(text);
    view.m_selectText.ActivateEdit(&view, FALSE);
    // The table goes straight into the page's list, while its ownership stays with the local
    // pointer. Its removal below therefore passes FALSE, and the table can still be asked for its
    // owner afterwards.
    doc.GetActivePage()->m_objects.AddTail(table.get());
    view.m_selection.AddTail(table.get());
    view.SetCellTarget(table.get(), 1024);
    ASSERT_EQ(vx::EditedText(), text);
    ASSERT_EQ(vx::CellModeTable(), table.get());
    doc.RemoveObject(text, TRUE);
    EXPECT_EQ(vx::EditedText(), nullptr);
    EXPECT_EQ(view.m_selectText.m_pTextObj, nullptr);
    EXPECT_FALSE(view.m_selectText.m_bActive);
    doc.RemoveObject(table.get(), FALSE);
    EXPECT_EQ(vx::CellModeTable(), nullptr);
    EXPECT_EQ(view.m_selectTable.m_pTable, nullptr);
    EXPECT_EQ(vx::TableOwner(table.get()), nullptr);
    // Deactivating afterwards looks at nothing that is gone.
    view.OnActivateView(FALSE, nullptr, &view);
}

} // namespace
