// The Express property bar: the page that fits the selection, the request for a page whose
// template is missing, the page base's keys, and the main frame's bars.
#include "propbar_kit.h"

#include "editorwindows.h"
#include "vx/barcode/bcdobj.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/pbtext.h"
#include "vx/frame/propdock.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"

#include <functional>

// Drives the property bar over a table of recording pages and checks which row ends up shown. A
// fixture test sets the selection or the sheet's media on the label document, then calls ShowPage
// or HandleBarCommand or sends PBM_SELCHANGE. It judges the result by the current row, by which
// page windows are visible, and by the messages a page noted in got. The title and main-frame
// tests use no fixture and build their own windows, so they also do their own clean-up.
IMPLEMENT_DYNCREATE(PropBarTestPage, CNaviDlg)

namespace {

using propbartest::Sent;
using propbartest::TestPage;

// One template serves all the ordinary rows, so the test pages carry its controls; the Enter and
// Esc test needs its size control.
constexpr UINT kTemplate = VX_IDD_NAVITEXT;

class ExpressBar : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        // An ASSERT inside the base SetUp leaves only that function. The wrapper ends this one
        // too, so a missing frame is never used below.
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        // Rows 0, 1, 4 and 9 are not in this list; the paper test asks for them and expects no
        // change.
        for (int row : {2, 3, 5, 6, 10, 11, 12, 13, 14, 15})
            table[row] = {RUNTIME_CLASS(PropBarTestPage), kTemplate, 0};
        // The print rows keep their templates, which the resources do not hold.
        table[VX_ROW_PRINT] = {RUNTIME_CLASS(PropBarTestPage), 8107, 6557};
        table[VX_ROW_PRINT_KIND10] = {RUNTIME_CLASS(PropBarTestPage), 8108, 6557};
        // The bar gets a pointer to the fixture's array, not a copy, so the rows must be filled
        // before the pages are made from them.
        bar.m_pTable = table;
        ASSERT_TRUE(bar.Create(frame));
        // Listed so that TearDown destroys the bar's window before the frame's, while the bar
        // object is still alive.
        bars.push_back(&bar);
        frame->ShowControlBar(&bar, TRUE, FALSE);
        ASSERT_TRUE(bar.InitPages());
    }
    int CurrentRow() const { return bar.IndexOfPage(bar.GetCurrentPage()); }
    // The cast holds because each filled row names PropBarTestPage. The page object exists before
    // its window does, so got can be cleared on a page not yet shown.
    TestPage* Page(int row) const { return static_cast<TestPage*>(bar.GetPage(row)); }
    CVxObj* Text() { return Add(new CTextObj(RECT{10, 10, 200, 60})); }
    // Adds to the selection as well as to the document, so calls add up: two calls select two
    // shapes.
    CVxObj* Rect(int shape)
    {
        auto* r = new CRectObj(RECT{10, 100, 200, 160});
        r->m_shape = shape;
        return Add(r);
    }

    // Declared before the bar so that it is destroyed after it; the bar points into it.
    PropPageRow table[VX_PROPBAR_ROWS];
    CExpPropertyBar bar;
};

TEST_F(ExpressBar, TheSelectionChoosesThePage)
{
    struct Case {
        const char* what;
        int startRow;
        // Run only when its case is reached, after the selection was emptied; building the objects
        // with the table would select them all at once.
        std::function<void()> select;
        int expected;
    };
    const Case cases[] = {
        {"one text: the text page", 10, [this] { Text(); }, VX_ROW_TEXT},
        {"a rectangle and an ellipse: the drawing page", 10,
         [this] {
             Rect(CRectObj::RECTANGLE);
             Rect(CRectObj::ELLIPSE);
         },
         VX_ROW_PROP_DRAW},
        {"a rectangle and a text: the layout page", 10,
         [this] {
             Rect(CRectObj::RECTANGLE);
             Text();
         },
         VX_ROW_LAYOUT},
        {"a table: the table page", 10, [this] { Add(new CTableObj(RECT{10, 10, 300, 200})); }, VX_ROW_PROP_TABLE},
        {"a barcode alone: no change", VX_ROW_PROP_DRAW, [this] { Add(new CBcdObj(RECT{10, 10, 300, 100})); },
         VX_ROW_PROP_DRAW},
        {"the favourites page is kept", VX_ROW_FAVORITES, [this] { Text(); }, VX_ROW_FAVORITES},
        {"the layout page is kept", VX_ROW_LAYOUT, [this] { Text(); }, VX_ROW_LAYOUT},
        {"nothing selected: the last navigation page", VX_ROW_IMAGE,
         [this] {
             // Leaves the picture page for the drawing page with nothing selected, so the
             // selection change has to go back to the navigation page and cannot pass by standing
             // still.
             bar.ShowPage(VX_ROW_PROP_DRAW);
         },
         VX_ROW_IMAGE},
    };
    for (const Case& c : cases) {
        // Empties only the selection; objects of earlier cases stay in the document and must not
        // influence the choice.
        view->m_selection.RemoveAll();
        bar.ShowPage(c.startRow);
        ASSERT_EQ(CurrentRow(), c.startRow) << c.what;
        c.select();
        // The helpers only append to m_selection, so the bar has to be told here. SendMessage
        // returns after the bar has handled it.
        bar.SendMessage(PBM_SELCHANGE, 0, 0);
        EXPECT_EQ(CurrentRow(), c.expected) << c.what;
        ASSERT_TRUE(bar.GetCurrentPage()->GetSafeHwnd()) << c.what;
        EXPECT_TRUE(bar.GetCurrentPage()->IsWindowVisible()) << c.what;
        // GetPageWnd gives null for a page without a window, so this checks just the pages already
        // created: showing one must hide the others.
        for (int row = 0; row < VX_PROPBAR_ROWS; ++row)
            if (CNaviDlg* other = bar.GetPageWnd(row); other && row != c.expected)
                EXPECT_FALSE(other->IsWindowVisible()) << c.what << " row " << row;
    }
}

TEST_F(ExpressBar, TheTextPageReadsTheSelectionWhenChosenForIt)
{
    bar.ShowPage(VX_ROW_IMAGE);
    Text();
    Page(VX_ROW_TEXT)->got.clear();
    bar.SendMessage(PBM_SELCHANGE, 0, 0);
    ASSERT_EQ(CurrentRow(), VX_ROW_TEXT);
    // Compared as a sequence: the three requests with -1 come first and the refresh last.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {PBM_TEXTLAYOUT, WPARAM(-1)}, {PBM_ARRANGETEXT, WPARAM(-1)}, {PBM_FONT, WPARAM(-1)}, {PBM_REFRESH, 0}};
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Sent& s : Page(VX_ROW_TEXT)->got) {
        got.emplace_back(s.message, s.w);
        EXPECT_EQ(s.l, 0);
    }
    EXPECT_EQ(got, expected);
    // A drawing selected later: its page gets only the refresh.
    Page(VX_ROW_PROP_DRAW)->got.clear();
    // Without this the text would still be selected beside the rectangle, and that pair leads to
    // the layout page.
    view->m_selection.RemoveAll();
    Rect(CRectObj::RECTANGLE);
    bar.SendMessage(PBM_SELCHANGE, 0, 0);
    ASSERT_EQ(Page(VX_ROW_PROP_DRAW)->got.size(), 1u);
    EXPECT_EQ(Page(VX_ROW_PROP_DRAW)->got[0].message, PBM_REFRESH);
}

TEST_F(ExpressBar, APageWithoutTemplateLeavesTheShownPageInPlace)
{
    // The print rows never get a window; asking for them (command 763 from a page, or the
    // row itself) keeps the page that is shown.
    bar.ShowPage(VX_ROW_TEXT);
    ASSERT_EQ(CurrentRow(), VX_ROW_TEXT);
    // The messages are pumped before the check so that a posted page change would have happened by
    // then; otherwise an unchanged row would prove nothing.
    bar.HandleBarCommand(VX_ID_PB_PRINT);
    vx::PumpMessages();
    EXPECT_EQ(CurrentRow(), VX_ROW_TEXT);
    EXPECT_TRUE(Page(VX_ROW_TEXT)->IsWindowVisible());
    for (int row : {VX_ROW_PRINT, VX_ROW_PRINT_KIND10}) {
        bar.ShowPage(row);
        EXPECT_EQ(CurrentRow(), VX_ROW_TEXT) << row;
        EXPECT_TRUE(Page(VX_ROW_TEXT)->IsWindowVisible()) << row;
        EXPECT_EQ(bar.GetPageWnd(row), nullptr) << row;
    }
    // The other page commands still switch.
    bar.HandleBarCommand(VX_ID_PB_OBJECTS);
    vx::PumpMessages();
    EXPECT_EQ(CurrentRow(), VX_ROW_LAYOUT);
}

TEST_F(ExpressBar, PaperRequestsFollowTheMediaAndEmptyRowsChangeNothing)
{
    // Kind 0 turns a request for the other paper row into the tape row; kind 2 below does the
    // reverse. The row asked for is only a hint, the sheet decides.
    doc->GetActivePage()->m_sheet.m_mediaKind = 0;
    bar.ShowPage(VX_ROW_PAPER_OTHER);
    EXPECT_EQ(CurrentRow(), VX_ROW_PAPER_TAPE);
    doc->GetActivePage()->m_sheet.m_mediaKind = 2;
    bar.ShowPage(VX_ROW_PAPER_TAPE);
    EXPECT_EQ(CurrentRow(), VX_ROW_PAPER_OTHER);
    // With kind 2 the other paper row is in use, so this function names the variant not in use,
    // the tape row.
    EXPECT_EQ(ResolveOtherPageIndex(VX_ROW_PAPER_TAPE), VX_ROW_PAPER_TAPE);
    // Rows 0 and 1 are empty: Backspace or Esc ask for row 0 and nothing changes.
    for (int row : {0, 1, 4, 9, -1, 16}) {
        bar.ShowPage(row);
        EXPECT_EQ(CurrentRow(), VX_ROW_PAPER_OTHER) << row;
    }
    // With no document the remembered variant answers.
    vx::SetActiveVxView(nullptr);
    // The last medium seen was kind 2, so the paper request still gives the other row, and the
    // kind 10 print row falls back to the plain one.
    EXPECT_EQ(ResolvePageIndex(VX_ROW_PAPER_TAPE), VX_ROW_PAPER_OTHER);
    EXPECT_EQ(ResolvePageIndex(VX_ROW_PRINT_KIND10), VX_ROW_PRINT);
}

TEST_F(ExpressBar, EnterAndEscNeverCloseAPage)
{
    bar.ShowPage(VX_ROW_TEXT);
    CNaviDlg* page = bar.GetCurrentPage();
    CWnd* size = page->GetDlgItem(int(VX_IDC_TEXT_SIZE));
    ASSERT_TRUE(size);
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(0x03)}) {
        // Built by hand and aimed at a child control, as when a key is pressed with the focus
        // inside the page.
        MSG msg{size->m_hWnd, WM_KEYDOWN, key, 0, 0, {0, 0}};
        // TRUE means the key was consumed, so it goes no further to the dialog's default handling.
        // Pumping afterwards lets any posted close take effect before the page is checked.
        EXPECT_TRUE(page->PreTranslateMessage(&msg)) << key;
        vx::PumpMessages();
        EXPECT_TRUE(page->IsWindowVisible()) << key;
        EXPECT_EQ(bar.GetCurrentPage(), page) << key;
    }
}

TEST(PropertyPageTitle, TheTemplateTextSplitsAtTheFirstLineBreak)
{
    vx::EnsureTestApplication();
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    struct Case {
        const char16_t* text;
        const char16_t* title;
        const char16_t* description;
    };
    // Only the first break splits: the first text keeps its second break inside the description.
    // Without a break the description is empty, and with a leading break the title is.
    const Case cases[] = {
        {u"Papír\nA papír hossza.\nMásodik", u"Papír", u"A papír hossza.\nMásodik"},
        {u"Szöveg", u"Szöveg", u""},
        {u"\nCsak leírás", u"", u"Csak leírás"},
    };
    for (const Case& c : cases) {
        // The template is built in memory with a single static control, whose text SetupTitle
        // takes apart.
        vx::DialogTemplate t;
        t.cx = 100;
        t.cy = 60;
        t.style = WS_CHILD;
        vx::DialogControl title;
        title.className = u"Static";
        title.id = 6650;
        title.text = c.text;
        title.style = WS_CHILD | WS_VISIBLE;
        title.cx = 100;
        title.cy = 40;
        t.controls.push_back(title);
        CNaviDlg page;
        ASSERT_TRUE(page.CreateIndirect(t, &host));
        ASSERT_TRUE(page.SetupTitle(6650));
        EXPECT_EQ(page.GetTitle().GetTitle(), CString(c.title));
        EXPECT_EQ(page.GetTitle().GetDescription(), CString(c.description));
        page.DestroyWindow();
    }
}

// The main frame makes both bars; the dock starts hidden, pane commands reach it.
TEST(PropertyBarsInTheFrame, TheFrameMakesBothBarsAndRoutesThePaneCommands)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    // Deletes the whole section, so the dock starts from its defaults and not from settings left
    // by another test.
    vx::CurrentProfile().WriteProfileStringW(u"PropertyDock", nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    CExpPropertyBar* express = frame->GetExpressBar();
    CPropertyDock* dock = frame->GetPropertyDock();
    ASSERT_TRUE(express && express->GetSafeHwnd());
    ASSERT_TRUE(dock && dock->GetSafeHwnd());
    CString caption;
    express->GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Tulajdonságsor"));
    dock->GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Tulajdonságpaletta"));
    EXPECT_EQ(express->GetDlgCtrlID(), int(VX_ID_EXPPROPBAR));
    EXPECT_EQ(dock->GetDlgCtrlID(), int(VX_ID_PROPDOCK));
    EXPECT_FALSE(dock->IsVisible());
    // Hiding panes through the frame (a label is open): the last one stays.
    app->OnFileNew();
    ASSERT_TRUE(frame->GetActiveLabelView());
    // The order matters: panes 0 to 3 are shown by default, so the first three commands hide
    // theirs and 793 meets the last one left.
    for (UINT id : {790u, 791u, 792u, 793u})
        frame->SendMessage(WM_COMMAND, id, 0);
    for (UINT id : {790u, 791u, 792u})
        EXPECT_FALSE(dock->IsPaneShown(id)) << id;
    EXPECT_TRUE(dock->IsPaneShown(793));
    CStateCmdUI state;
    state.m_nID = 793;
    frame->OnUpdatePaneCommand(&state);
    EXPECT_EQ(state.m_nCheck, 1);
    // The mask is written as the windows close, so it can be read only afterwards. Pane 3 is bit
    // 3, and 1 << 3 gives 8.
    frametest::CloseEditorWindows(app, frame);
    // Kept in the profile when the dock went: only pane 3 shown.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"PropertyDock", u"ShowProperty", 0), 8u);
    vx::CurrentProfile().WriteProfileStringW(u"PropertyDock", nullptr, nullptr);
}

} // namespace
