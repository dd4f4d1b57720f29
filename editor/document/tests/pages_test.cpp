/*
 * Exercises a document's page list without any dialog: adding, duplicating, renaming, deleting and
 * selecting pages, filling the page menu and counting objects. The list has one current page and
 * can have a temporary page put over it; GetActivePage gives the temporary one while it is set and
 * the current one otherwise. AddPage makes the new page current, which several later steps rely
 * on. Where the frame window has to hear of a change, a RecordingFrame collects the messages and
 * tab changes for the checks.
 */
#include "docenv.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/cmdui.h"

#include <gtest/gtest.h>

namespace {

// doc is a member, so it is constructed before SetUp and outlives the locals of a test body.
// Objects left in it must not keep pointers to such locals.
class DocPages : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
    CLayoutPageList& Pages() { return *doc.GetPageList(); }
    static std::u16string Name(const CLayoutPage* p) { return std::u16string(p->m_name.GetString()); }
    CVxDoc doc;
};

TEST_F(DocPages, ANewDocumentHasOneNamedPage)
{
    ASSERT_EQ(Pages().GetCount(), 1);
    CLayoutPage* page = Pages().GetAt(0);
    EXPECT_EQ(page->GetNumber(), 1);
    EXPECT_EQ(Name(page), u"Lap 1");
    EXPECT_EQ(Pages().GetCurrentPage(), page);
    EXPECT_EQ(Pages().GetActivePage(), page);
    EXPECT_EQ(std::u16string(page->GetNumberText().GetString()), u"1");
}

TEST_F(DocPages, NewPagesSkipNamesInUse)
{
    doctest::RecordingFrame frame;
    CLayoutPage* second = Pages().AddPage(nullptr, FALSE);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNumber(), 2);
    EXPECT_EQ(Pages().GetCurrentPage(), second);
    EXPECT_EQ(frame.Count(VXM_PAPER_CHANGED, "post-bars"), 1);
    EXPECT_EQ(frame.Count(VXM_TEXT_STATUS, "post-textbox"), 1);
    EXPECT_EQ(frame.refreshes, 1);

    // With Lap 3 taken, AddPage goes on to 4, for the page number as well as for the name.
    second->m_name = u"Lap 3";
    CLayoutPage* next = Pages().AddPage(nullptr, FALSE);
    EXPECT_EQ(next->GetNumber(), 4);
    EXPECT_EQ(Name(next), u"Lap 4");
}

TEST_F(DocPages, SixteenPagesAtMostByAddingButAnyNumberByLoading)
{
    // Starts at 1 because the document comes with a page: fifteen additions make sixteen. AddPage
    // then returns null with either flag, while AppendLoadedPage has no such limit and takes pages
    // 17 to 20.
    for (int i = 1; i < VX_MAX_PAGES; ++i)
        ASSERT_NE(Pages().AddPage(Pages().GetActivePage(), FALSE), nullptr);
    EXPECT_EQ(Pages().GetCount(), 16);
    EXPECT_EQ(Pages().AddPage(nullptr, FALSE), nullptr);
    EXPECT_EQ(Pages().AddPage(Pages().GetActivePage(), TRUE), nullptr);
    for (int i = 0; i < 4; ++i)
        Pages().AppendLoadedPage(new CLayoutPage(17 + i));
    EXPECT_EQ(Pages().GetCount(), 20);
    EXPECT_EQ(Pages().GetLastPageNumber(), 20);
}

TEST_F(DocPages, DuplicatingCopiesObjectsInOneStep)
{
    CDBMergeField field(u"Cím", 202);
    auto* bound = new CVxObj(RECT{0, 0, 10, 10});
    bound->m_mergeField = &field;
    doc.AddObject(bound, TRUE, 0);
    doc.AddObject(new CVxObj(RECT{5, 5, 6, 6}), FALSE, 0);
    doc.GetActivePage()->m_sheet.m_width = 999;
    CLayoutPage* source = doc.GetActivePage();

    // Copies the objects together with the sheet settings. The copy of the bound object loses its
    // merge field, and both insertions are recorded in a single undo step of the new page.
    CLayoutPage* copy = Pages().AddPage(source, TRUE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_objects.GetCount(), 2);
    EXPECT_EQ(copy->m_sheet.m_width, 999);
    EXPECT_EQ(reinterpret_cast<CVxObj*>(copy->m_objects.GetHead())->m_mergeField, nullptr);
    ASSERT_EQ(copy->m_undo.GetStepCount(), 1);
    EXPECT_EQ(copy->m_undo.GetStep(0)->m_code, 400);
    EXPECT_EQ(copy->m_undo.GetStep(0)->m_records.size(), 2u);
    // field dies with this function while bound stays in doc, so the pointer is cleared first.
    bound->m_mergeField = nullptr;
}

TEST_F(DocPages, TheTemporaryPageWinsWhileItIsSet)
{
    CLayoutPage* first = Pages().GetAt(0);
    CLayoutPage* second = Pages().AddPage(nullptr, FALSE);
    Pages().SetTemporaryPage(first);
    EXPECT_EQ(Pages().GetCurrentPage(), second);
    EXPECT_EQ(Pages().GetActivePage(), first);
    EXPECT_EQ(doc.GetActivePage(), first);
    Pages().SetTemporaryPage(nullptr);
    EXPECT_EQ(Pages().GetActivePage(), second);
    CLayoutPage stranger;
    Pages().SetTemporaryPage(&stranger);
    EXPECT_EQ(Pages().GetActivePage(), second);
}

TEST_F(DocPages, RenamingTheCurrentPage)
{
    Pages().AddPage(nullptr, FALSE); // "Lap 2" becomes current
    struct Case {
        const char16_t* name;
        UINT result;
        const char16_t* after;
    } cases[] = {
        {u"a.b", 2300, u"Lap 2"}, {u"a:b", 2300, u"Lap 2"}, {u"a!", 2300, u"Lap 2"}, {u"a\\b", 2300, u"Lap 2"},
        {u"a/b", 2300, u"Lap 2"}, {u"Lap 2", 0, u"Lap 2"},  {u"Lap 1", 2301, u"Lap 2"}, {u"lap 1", 0, u"lap 1"},
        {u"Front & back", 0, u"Front & back"},
    };
    for (const auto& c : cases) {
        // Three units can be read even from the shortest name: "a!" is two characters and the
        // terminator.
        EXPECT_EQ(Pages().RenameCurrentPage(c.name), c.result) << std::string(c.name, c.name + 3);
        EXPECT_EQ(Name(Pages().GetCurrentPage()), c.after);
    }
}

TEST_F(DocPages, DeletingPages)
{
    doctest::RecordingFrame frame;
    CLayoutPage* first = Pages().GetAt(0);
    Pages().DeletePage(first); // the only page stays
    EXPECT_EQ(Pages().GetCount(), 1);
    CLayoutPage* second = Pages().AddPage(nullptr, FALSE);
    CLayoutPage* third = Pages().AddPage(nullptr, FALSE);

    Pages().SetCurrentPage(third);
    Pages().DeletePage(third); // the last page: the one before becomes current
    EXPECT_EQ(Pages().GetCurrentPage(), second);
    EXPECT_EQ(frame.selectedTabs.back(), u"Lap 2");
    EXPECT_EQ(frame.removedTabs.back(), u"Lap 3");

    Pages().DeletePage(first); // not current: the current page stays
    EXPECT_EQ(Pages().GetCurrentPage(), second);
    EXPECT_EQ(Pages().GetCount(), 1);
    CLayoutPage stranger;
    Pages().DeletePage(&stranger);
    EXPECT_EQ(Pages().GetCount(), 1);
}

TEST_F(DocPages, SelectingByName)
{
    CLayoutPage* first = Pages().GetAt(0);
    CLayoutPage* second = Pages().AddPage(nullptr, FALSE);
    EXPECT_EQ(Pages().SelectPageByName(u"Lap 2"), second);
    // An unknown name falls back to the first page, not the current one; an empty list, as below,
    // gets a new page.
    EXPECT_EQ(Pages().SelectPageByName(u"nowhere"), first);
    Pages().Clear();
    CLayoutPage* fresh = Pages().SelectPageByName(u"Lap 1");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Pages().GetCount(), 1);
}

TEST_F(DocPages, ThePageMenuListsPagesWithMnemonics)
{
    for (int i = 1; i < 12; ++i)
        Pages().AddPage(nullptr, FALSE);
    Pages().GetAt(4)->m_name = u"A&B";
    VxPageMenu menu;
    menu.items = {{100, u"&Next", FALSE, TRUE}, {VX_ID_PAGE_FIRST, u"(pages)", FALSE, TRUE}, {101, u"After", FALSE, TRUE}};
    CStateCmdUI ui;
    ui.m_nIndex = 1;
    ui.m_nID = VX_ID_PAGE_FIRST;
    // The pages replace the placeholder at index 1 and what follows it, "After" included: 1 + 12 =
    // 13 items. Page n stands at index n with the id VX_ID_PAGE_FIRST + n - 1, and its mnemonic is
    // the last digit of n, so 10 gives &0 and 12 gives &2. An & in a name is doubled, or it would
    // mark a mnemonic itself.
    Pages().UpdatePageMenu(&ui, menu);
    ASSERT_EQ(menu.items.size(), 13u);
    EXPECT_EQ(menu.items[0].id, 100u);
    EXPECT_EQ(menu.items[1].text, CString(u"&1 Lap 1"));
    EXPECT_EQ(menu.items[5].text, CString(u"&5 A&&B"));
    EXPECT_EQ(menu.items[10].text, CString(u"&0 Lap 10"));
    EXPECT_EQ(menu.items[12].text, CString(u"&2 Lap 12"));
    EXPECT_EQ(menu.items[12].id, VX_ID_PAGE_FIRST + 11);
    EXPECT_TRUE(menu.items[12].radio); // the page added last is current
    EXPECT_FALSE(menu.items[1].radio);
    EXPECT_EQ(std::u16string(Pages().m_menuText.GetString()), u"(pages)");
}

TEST_F(DocPages, AMenuOfALongPageListNeverTakesOtherCommandsIds)
{
    for (int i = 1; i < VX_MAX_PAGES; ++i)
        Pages().AddPage(nullptr, FALSE);
    for (int i = 0; i < 9; ++i)
        Pages().AppendLoadedPage(new CLayoutPage(17 + i));
    ASSERT_EQ(Pages().GetCount(), 25);
    VxPageMenu menu;
    menu.items = {{VX_ID_PAGE_FIRST, u"(pages)", FALSE, TRUE}};
    CStateCmdUI ui;
    Pages().UpdatePageMenu(&ui, menu);
    ASSERT_EQ(int(menu.items.size()), VX_PAGE_MENU_ITEMS);
    for (const auto& item : menu.items) {
        EXPECT_GE(item.id, VX_ID_PAGE_FIRST);
        EXPECT_LT(item.id, VX_ID_PAGE_FIRST + UINT(VX_MAX_PAGES));
    }
}

TEST_F(DocPages, AnEmptyPageListDisablesThePlaceholder)
{
    VxPageMenu menu;
    menu.items = {{VX_ID_PAGE_FIRST, u"(pages)", FALSE, TRUE}};
    CStateCmdUI ui;
    Pages().UpdatePageMenu(&ui, menu); // keeps the text
    Pages().Clear();
    menu.items = {{VX_ID_PAGE_FIRST, u"changed", FALSE, TRUE}};
    // With no pages the item gets back the text kept by the first call, not the one it has now,
    // and is disabled.
    Pages().UpdatePageMenu(&ui, menu);
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].text, CString(u"(pages)"));
    EXPECT_FALSE(menu.items[0].enabled);
    Pages().Reset();
}

TEST_F(DocPages, PrintCountsAndStateCounts)
{
    class CNumbered : public CVxObj {
    public:
        INT_PTR QueryState(VxQuery code, LPARAM a = 0, void* o = nullptr) override
        {
            return code == VxQuery::HasNumbering ? 1 : CVxObj::QueryState(code, a, o);
        }
        // A copy must stay a CNumbered: a plain CVxObj would not answer for numbering, and the
        // count over both pages below would be 1 instead of 2.
        CVxObj* Clone() override
        {
            auto* c = new CNumbered;
            static_cast<CVxObj&>(*c) = *this;
            return c;
        }
    };
    CDBMergeField field(u"F", 202);
    auto* bound = new CVxObj(RECT{0, 0, 1, 1});
    bound->m_mergeField = &field;
    doc.AddObject(bound, FALSE, 0);
    doc.AddObject(new CNumbered, FALSE, 0);
    // Cut lines divide tape media only, and an automatic length would end before them.
    doc.GetActivePage()->m_sheet.m_mediaKind = 0;
    doc.GetActivePage()->m_sheet.m_autoLength = FALSE;
    doc.GetActivePage()->m_cutlines.m_positions.Add(100);
    doc.GetActivePage()->m_cutlines.m_positions.Add(200);
    int b = 0, n = 0, labels = 0;
    // Two cut lines divide the page into three labels: up to 100, from 100 to 200, and the rest.
    EXPECT_TRUE(doc.GetActivePage()->GetPrintCounts(b, n, labels));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(labels, 3);
    Pages().AddPage(doc.GetActivePage(), FALSE);
    EXPECT_EQ(Pages().CountObjectsInState(VxQuery::HasNumbering), 2);
    bound->m_mergeField = nullptr;
    // The copied object may point to field too, so it is cleared like the original before field
    // goes away.
    reinterpret_cast<CVxObj*>(Pages().GetCurrentPage()->m_objects.GetHead())->m_mergeField = nullptr;
}

} // namespace
