// The property bars in the editor's own windows: the mode bar following a paper change, the
// font records the label view sends back to both bars, a background theme's inside area
// becoming the paper, and the paper page's printer in the mode bar.
#include "editorwindows.h"
#include "pbpagekit.h"

#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/modebars.h"
#include "vx/frame/pbpaper.h"
#include "vx/frame/pbpicture.h"
#include "vx/frame/pbprint.h"
#include "vx/frame/pbtable.h"
#include "vx/frame/pbtext.h"
#include "vx/frame/propdock.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/objects/theme.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/wnd.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class BarsInFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        ResetPageIndexVariants();
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_TRUE(view);
        doc = view->GetVxDoc();
        ASSERT_TRUE(doc);
    }
    void TearDown() override
    {
        vx::BackgroundThemeSet(0).clear();
        if (doc && doc->GetActivePage())
            Sheet().SetPrinter(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }
    // A printer entry of tape media, known by name only (no spooler).
    void BindPrinter()
    {
        CVXPrinterAccess::Name(printer, u"Sample VX-100");
        _MEDIARECORD& m = CVXPrinterAccess::Media(printer);
        m.wMediaKind = 0;
        m.lResX = m.lResY = 180;
        Sheet().SetPrinter(&printer);
    }
    CString ModeBarPrinter()
    {
        CComboBox& box = frame->GetModeBar().GetPrinterBox();
        CString name;
        if (box.GetCurSel() >= 0)
            box.GetLBText(box.GetCurSel(), name);
        return name;
    }
    // The Express bar's page of the row, shown.
    CWnd* ShownPage(int row)
    {
        frame->GetExpressBar()->ShowPage(row);
        return frame->GetExpressBar()->GetPageWnd(row);
    }
    static int Checked(CWnd& page, UINT id)
    {
        CWnd* w = page.GetDlgItem(int(id));
        return w ? int(w->SendMessage(BM_GETCHECK, 0, 0)) : -1;
    }
    // A click on a button of the window, and what it posted carried out.
    static void ClickIn(CWnd& parent, UINT id)
    {
        CWnd* w = parent.GetDlgItem(int(id));
        ASSERT_TRUE(w) << id;
        auto* button = qobject_cast<QAbstractButton*>(w->GetWidget());
        ASSERT_TRUE(button) << id;
        button->click();
        vx::PumpMessages();
    }
    int ExpressRow() const
    {
        CExpPropertyBar* bar = frame->GetExpressBar();
        return bar->IndexOfPage(bar->GetCurrentPage());
    }
    int UndoSteps() { return doc->GetActivePage()->m_undo.CountUndoable(); }
    void Undo()
    {
        frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        vx::PumpMessages();
    }
    CVxObj* FirstObject() { return static_cast<CVxObj*>(doc->GetActivePage()->m_objects.GetHead()); }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
    CVXPrinter printer;
};

// Every row of both tables that names a template gets its page in the frame's bars: the
// text rows among them.
TEST_F(BarsInFrame, BothBarsHoldAPageForEveryRowWithATemplate)
{
    struct Case {
        const char* bar;
        CPropertyBar* pages;
        const PropPageRow* table;
    };
    const Case cases[] = {
        {"Express", frame->GetExpressBar(), vx::ExpressPageTable()},
        {"dock", frame->GetPropertyDock(), vx::DockPageTable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        ASSERT_EQ(c.pages->GetPageCount(), VX_PROPBAR_ROWS);
        for (int row = 0; row < VX_PROPBAR_ROWS; ++row)
            EXPECT_EQ(c.pages->GetPage(row) != nullptr, c.table[row].templateId != 0) << "row " << row;
    }
    EXPECT_TRUE(vx::DynamicDowncast<CNaviText>(frame->GetExpressBar()->GetPage(VX_ROW_TEXT)));
    EXPECT_TRUE(vx::DynamicDowncast<CPropDockText>(frame->GetPropertyDock()->GetPage(VX_ROW_TEXT)));
}

// A whole new paper or a turn shows the page's printer in the mode bar; a margin does not.
TEST_F(BarsInFrame, TheModeBarFollowsANewPaperOrATurn)
{
    BindPrinter();
    struct Case {
        const char* what;
        WPARAM code;
        bool follows;
    };
    const Case cases[] = {
        {"whole paper", WPARAM(VX_SHEET_COPY), true},
        {"orientation", WPARAM(VX_SHEET_ORIENTATION), true},
        {"typed margin", WPARAM(VX_SHEET_MARGINS_TB2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->GetModeBar().GetPrinterBox().ResetContent();
        ASSERT_EQ(ModeBarPrinter(), CString());
        CLayoutSheet copy(Sheet());
        LPARAM value = 0;
        if (c.code == WPARAM(VX_SHEET_COPY))
            value = reinterpret_cast<LPARAM>(&copy);
        else if (c.code == WPARAM(VX_SHEET_ORIENTATION))
            value = Sheet().m_orientation ? 0 : 1;
        else
            value = Sheet().GetMargin(1) + 36;
        view->SendMessage(PBM_PAPER, c.code, value);
        EXPECT_EQ(ModeBarPrinter(), c.follows ? CString(u"Sample VX-100") : CString());
    }
}

// A style chosen on the Express text page is applied by the view in one step, becomes the
// default of new texts, and both bars read it back: the dock's text pane shows it at once.
TEST_F(BarsInFrame, AFontRecordIsAppliedKeptAsDefaultAndEchoedToBothBars)
{
    auto* text = new CTextObj(RECT{100, 100, 1500, 500});
    text->m_font.m_logFont.lfWeight = 400;
    doc->AddObject(text, FALSE, 0);
    view->m_selection.AddTail(text);
    CFontPanel* defaults = GetFontPanel();
    CVxFontInfo before;
    defaults->GetFontInfo(before);
    before.m_logFont.lfWeight = 400;
    defaults->SetFontInfo(before);

    CExpPropertyBar* express = frame->GetExpressBar();
    CPropertyDock* dock = frame->GetPropertyDock();
    express->ShowPage(VX_ROW_TEXT);
    auto* page = vx::DynamicDowncast<CNaviText>(express->GetPageWnd(VX_ROW_TEXT));
    ASSERT_TRUE(page);
    dock->ShowShownPanes();
    auto* pane = vx::DynamicDowncast<CNaviText>(dock->GetPageWnd(VX_ROW_TEXT));
    ASSERT_TRUE(pane);
    ASSERT_EQ(Checked(*pane, VX_IDC_TEXT_BOLD), 0);
    const int steps = doc->GetActivePage()->m_undo.CountUndoable();

    auto* bold = qobject_cast<QAbstractButton*>(page->GetDlgItem(int(VX_IDC_TEXT_BOLD))->GetWidget());
    ASSERT_TRUE(bold);
    bold->click();

    EXPECT_EQ(text->m_font.m_logFont.lfWeight, 700);
    EXPECT_EQ(doc->GetActivePage()->m_undo.CountUndoable(), steps + 1);
    CVxFontInfo after;
    defaults->GetFontInfo(after);
    EXPECT_EQ(after.m_logFont.lfWeight, 700);
    // Nothing posted is delivered yet: the pane learnt it from the view's answer.
    EXPECT_EQ(Checked(*pane, VX_IDC_TEXT_BOLD), 1);
}

// The theme command hands the theme's inside area to the view as the paper's medium: the
// paper takes its size in one undo step and keeps its orientation; a theme without one
// leaves the paper's size alone.
TEST_F(BarsInFrame, ABackgroundThemesInsideAreaBecomesThePaper)
{
    VxBkgrThemeEntry framed(105, u"Framed", 0, {});
    framed.hasRects = true;
    framed.drawRect = RECT{0, 0, 3000, 1600};
    framed.insideRect = RECT{200, 150, 2600, 1350};
    VxBkgrThemeEntry plain(106, u"Plain", 0, {});
    const int savedTheme = SheetProfile().theme;
    vx::BackgroundThemeSet(0) = {framed, plain};
    Sheet().m_orientation = 1;
    Sheet().m_autoLength = FALSE;

    struct Case {
        const char* what;
        UINT command;
        int theme;
        int width;
        int height;
    };
    const int oldWidth = Sheet().m_width, oldHeight = Sheet().m_height;
    const Case cases[] = {
        {"without an inside area", 17902, 106, oldWidth, oldHeight},
        {"with one", 17901, 105, 2400, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUndoManager& undo = doc->GetActivePage()->m_undo;
        const int steps = undo.CountUndoable();
        frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(Sheet().m_theme, c.theme);
        EXPECT_EQ(Sheet().m_width, c.width);
        EXPECT_EQ(Sheet().m_height, c.height);
        EXPECT_EQ(Sheet().m_orientation, 1);
        EXPECT_EQ(undo.CountUndoable(), steps + (c.theme == 105 ? 1 : 0));
    }
    SheetProfile().theme = savedTheme;
}

// The paper page shows its printer in the mode bar and fits both lists to their texts.
TEST_F(BarsInFrame, ThePaperPageChoosesItsPrinterInTheModeBarAndFitsItsLists)
{
    BindPrinter();
    _MEDIARECORD& m = CVXPrinterAccess::Media(printer);
    m.tapes.RemoveAll();
    _TAPELIST t;
    t.wId = 257;
    std::char_traits<char16_t>::copy(t.szName, u"A rather long medium name of 62 mm", 35);
    m.tapes.Add(t);
    frame->GetModeBar().GetPrinterBox().ResetContent();

    CPropertyDock* dock = frame->GetPropertyDock();
    dock->ShowShownPanes();
    auto* paper = vx::DynamicDowncast<CNaviSheetLabel>(dock->GetPageWnd(VX_ROW_PAPER_TAPE));
    ASSERT_TRUE(paper);
    paper->Rebuild();
    EXPECT_EQ(ModeBarPrinter(), CString(u"Sample VX-100"));
    auto* media = static_cast<CComboBox*>(paper->GetDlgItem(int(VX_IDC_SHEET_MEDIA)));
    ASSERT_TRUE(media);
    ASSERT_EQ(media->GetCount(), 1);
    // Wider than the box itself would be for this text.
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GT(media->GetDroppedWidth(), metrics.horizontalAdvance(QString::fromUtf16(u"A rather long medium name of 62 mm")));
}

// The buttons of the text, paper, print, table and picture pages show our pictures.
TEST_F(BarsInFrame, PageButtonsShowTheirPictures)
{
    BindPrinter();
    CExpPropertyBar* express = frame->GetExpressBar();
    CPropertyDock* dock = frame->GetPropertyDock();
    express->ShowPage(VX_ROW_TEXT);
    dock->ShowShownPanes();
    struct Case {
        const char* what;
        CWnd* page;
        std::vector<UINT> buttons;
    };
    const Case cases[] = {
        {"Express text", express->GetPageWnd(VX_ROW_TEXT),
         {VX_IDC_TEXT_BOLD, VX_IDC_TEXT_ITALIC, VX_IDC_TEXT_UNDERLINE, VX_IDC_TEXT_CENTER}},
        {"dock text", dock->GetPageWnd(VX_ROW_TEXT), {VX_IDC_TEXT_BOLD, VX_IDC_TEXT_LARGER, VX_IDC_TEXT_SMALLER}},
        {"dock paper", dock->GetPageWnd(VX_ROW_PAPER_TAPE),
         {VX_IDC_SHEET_LANDSCAPE, VX_IDC_SHEET_PORTRAIT, VX_IDC_SHEET_AUTOLENGTH, VX_IDC_SHEET_SHOW_THEME}},
        {"dock print", dock->GetPageWnd(VX_ROW_PRINT), {VX_IDC_PRINT_NOW, VX_IDC_PRINT_DETAILS}},
        {"dock layout", dock->GetPageWnd(VX_ROW_LAYOUT), {3800u, 3805u, 2357u, 2350u, 3830u, 3808u, 3807u}},
        {"Express table", ShownPage(VX_ROW_PROP_TABLE), {VX_IDC_TABLE_FIRST_BUTTON, VX_IDC_TABLE_LAST_BUTTON}},
        {"Express picture", ShownPage(VX_ROW_PROP_IMAGE), {36200u, 36203u, 36250u}},
        {"Express insertion", ShownPage(VX_ROW_IMAGE), {6008u, 6015u, 6002u, 6011u, 6010u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.page);
        for (UINT id : c.buttons) {
            auto* button = vx::DynamicDowncast<CIconButton>(c.page->GetDlgItem(int(id)));
            ASSERT_TRUE(button) << id;
            EXPECT_TRUE(button->m_hasImage) << id;
        }
    }
    // A picture button still reports its click: the portrait button of the paper pane.
    auto* paper = dock->GetPageWnd(VX_ROW_PAPER_TAPE);
    auto* portrait = vx::DynamicDowncast<CIconButton>(paper->GetDlgItem(int(VX_IDC_SHEET_PORTRAIT)));
    ASSERT_TRUE(portrait);
    Sheet().m_orientation = 0;
    portrait->Click();
    vx::PumpMessages();
    EXPECT_EQ(Sheet().m_orientation, 1);
}

// Each step of the command bar shows its page of the Express property bar and is the checked
// step; the text step inserts a text only when the selection is not all text.
TEST_F(BarsInFrame, TheCommandBarsStepsShowTheirPages)
{
    CCommandBar& steps = frame->GetCommandBar();
    auto* text = new CTextObj(RECT{100, 100, 1500, 500});
    doc->AddObject(text, FALSE, 0);
    view->Select(text, FALSE);
    vx::PumpMessages();
    struct Case {
        UINT button;
        int row;
        int objects; // on the page afterwards
    };
    const Case cases[] = {
        {VX_IDC_CMD_PAPER, ResolvePageIndex(VX_ROW_PAPER_TAPE), 1},
        // Only a text is selected: it is the one to edit.
        {VX_IDC_CMD_TEXT, VX_ROW_TEXT, 1},
        {VX_IDC_CMD_LAYOUT, VX_ROW_LAYOUT, 1},
        {VX_IDC_CMD_FAVOURITES, VX_ROW_FAVORITES, 1},
        // The picture step ends what was going on: nothing stays selected.
        {VX_IDC_CMD_IMAGE, VX_ROW_IMAGE, 1},
        // Nothing selected: a new text.
        {VX_IDC_CMD_TEXT, VX_ROW_TEXT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ClickIn(steps, c.button);
        EXPECT_EQ(ExpressRow(), c.row);
        EXPECT_EQ(steps.GetCheckedButton(), c.button);
        EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), c.objects);
        if (c.button == VX_IDC_CMD_IMAGE)
            EXPECT_TRUE(view->m_selection.IsEmpty());
    }
}

// A press on the command bar outside its buttons brings the Express page in line: nothing
// selected leaves the favourites page for the paper step, a selected text shows the text page.
TEST_F(BarsInFrame, APressOnTheCommandBarFollowsTheSelection)
{
    CCommandBar& steps = frame->GetCommandBar();
    ClickIn(steps, VX_IDC_CMD_FAVOURITES);
    ASSERT_EQ(ExpressRow(), VX_ROW_FAVORITES);
    steps.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    vx::PumpMessages();
    EXPECT_EQ(ExpressRow(), ResolvePageIndex(VX_ROW_PAPER_TAPE));
    EXPECT_EQ(steps.GetCheckedButton(), VX_IDC_CMD_PAPER);

    auto* text = new CTextObj(RECT{100, 100, 1500, 500});
    doc->AddObject(text, FALSE, 0);
    ClickIn(steps, VX_IDC_CMD_LAYOUT);
    view->Select(text, FALSE);
    vx::PumpMessages();
    // The layout page keeps its place while the selection changes.
    ASSERT_EQ(ExpressRow(), VX_ROW_LAYOUT);
    steps.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(2, 2));
    vx::PumpMessages();
    EXPECT_EQ(ExpressRow(), VX_ROW_TEXT);
    EXPECT_EQ(steps.GetCheckedButton(), VX_IDC_CMD_TEXT);
}

// What the pages shown by the steps offer reaches the label through the real view: the paper
// page turns the paper, the layout page enlarges the selection, the picture-insertion page
// inserts a picture from a file; each in an undo step.
TEST_F(BarsInFrame, ThePagesOfTheStepsChangeTheLabel)
{
    CCommandBar& steps = frame->GetCommandBar();
    CLayoutSheet& sheet = Sheet();
    sheet.m_orientation = 1;
    ClickIn(steps, VX_IDC_CMD_PAPER);
    CWnd* paper = frame->GetExpressBar()->GetPageWnd(ExpressRow());
    ASSERT_TRUE(paper);
    int steps0 = UndoSteps();
    ClickIn(*paper, VX_IDC_SHEET_LANDSCAPE);
    EXPECT_EQ(sheet.m_orientation, 0);
    EXPECT_EQ(UndoSteps(), steps0 + 1);

    auto* box = new CRectObj(RECT{200, 200, 600, 500});
    doc->AddObject(box, FALSE, 0);
    view->Select(box, FALSE);
    vx::PumpMessages();
    ClickIn(steps, VX_IDC_CMD_LAYOUT);
    CWnd* layout = frame->GetExpressBar()->GetPageWnd(VX_ROW_LAYOUT);
    ASSERT_TRUE(layout);
    // The idle pass gives the page's buttons the view's command states.
    frame->OnIdleUpdateBars();
    frame->GetExpressBar()->OnUpdateCmdUI(frame, FALSE);
    ASSERT_TRUE(layout->GetDlgItem(3830)->IsWindowEnabled());
    const CRect before(box->m_rect);
    steps0 = UndoSteps();
    ClickIn(*layout, 3830);
    EXPECT_GT(CRect(box->m_rect).Width(), before.Width());
    EXPECT_EQ(UndoSteps(), steps0 + 1);

    vx::test::TempDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir / "red.png")));
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {frametest::Wide(dir / "red.png")}}});
    ClickIn(steps, VX_IDC_CMD_IMAGE);
    CWnd* pictures = frame->GetExpressBar()->GetPageWnd(VX_ROW_IMAGE);
    ASSERT_TRUE(pictures);
    const auto objects = doc->GetActivePage()->m_objects.GetCount();
    ClickIn(*pictures, 6008);
    vx::ScriptCommonDialogs({}, false);
    ASSERT_EQ(doc->GetActivePage()->m_objects.GetCount(), objects + 1);
    EXPECT_TRUE(vx::DynamicDowncast<CBitmapObj>(
        static_cast<CVxObj*>(doc->GetActivePage()->m_objects.GetTail())));
}

// The text a user makes with the command bar's text step, made 24 pt and bold from the text
// page while it is being typed: each change is an undo step of its own, and what is typed next
// is 24 pt bold.
TEST_F(BarsInFrame, SizeAndBoldOfTheTextPageGoToTheTextBeingTyped)
{
    ClickIn(frame->GetCommandBar(), VX_IDC_CMD_TEXT);
    ASSERT_EQ(ExpressRow(), VX_ROW_TEXT);
    ASSERT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
    auto* text = vx::DynamicDowncast<CTextObj>(FirstObject());
    ASSERT_TRUE(text);
    for (char16_t c : std::u16string(u"Hello"))
        view->SendMessage(WM_CHAR, c, 1);
    vx::PumpMessages();
    CString typed;
    text->GetText(typed, 0);
    ASSERT_EQ(typed, CString(u"Hello"));
    // The text starts at 10 pt, not bold.
    text->m_font.SetPoint(100);
    text->m_font.m_logFont.lfWeight = 400;
    const int sizeBefore = text->m_font.m_size;
    const int steps = UndoSteps();

    CNaviText* page = vx::DynamicDowncast<CNaviText>(frame->GetExpressBar()->GetPageWnd(VX_ROW_TEXT));
    ASSERT_TRUE(page);
    auto* size = vx::DynamicDowncast<CComboBox>(page->GetDlgItem(int(VX_IDC_TEXT_SIZE)));
    ASSERT_TRUE(size);
    const int at = size->FindStringExact(-1, u"24");
    ASSERT_GE(at, 0);
    size->SetCurSel(at);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_IDC_TEXT_SIZE), WORD(CBN_SELCHANGE))), LPARAM(size->GetSafeHwnd()));
    vx::PumpMessages();
    EXPECT_EQ(text->m_font.m_size, 240);
    EXPECT_EQ(UndoSteps(), steps + 1);

    ClickIn(*page, VX_IDC_TEXT_BOLD);
    EXPECT_EQ(text->m_font.m_logFont.lfWeight, 700);
    EXPECT_EQ(text->m_font.m_size, 240);
    EXPECT_EQ(UndoSteps(), steps + 2);
    // The page shows what the text now is.
    EXPECT_EQ(page->IsDlgButtonChecked(int(VX_IDC_TEXT_BOLD)), 1u);
    view->SendMessage(WM_CHAR, u'!', 1);
    vx::PumpMessages();
    ASSERT_FALSE(text->m_runs.IsEmpty());
    const auto* next = static_cast<CVxString*>(text->m_runs.GetTail());
    EXPECT_EQ(next->m_font.m_logFont.lfWeight, 700);
    EXPECT_EQ(next->m_font.m_size, 240);

    // Undo takes back the typing, then each change.
    Undo();
    Undo();
    text = vx::DynamicDowncast<CTextObj>(FirstObject());
    ASSERT_TRUE(text);
    EXPECT_LT(text->m_font.m_logFont.lfWeight, 700);
    EXPECT_EQ(text->m_font.m_size, 240);
    Undo();
    text = vx::DynamicDowncast<CTextObj>(FirstObject());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->m_font.m_size, sizeBefore);
}

// Cells chosen by the table tool, then the command bar's text step and Bold of its page: the
// step inserts no text into the current cell, and every chosen cell's text turns bold.
TEST_F(BarsInFrame, TheTextStepAndBoldReachEveryChosenTableCell)
{
    auto* table = new CTableObj(CRect(100, 100, 1600, 600));
    table->SetGridSize(3, 1);
    for (int column = 1; column <= 3; ++column) {
        table->AddCell(column, 1);
        CTextObj* text = table->FindCell(column, 1, FALSE)->GetTextObj(TRUE);
        ASSERT_TRUE(text);
        text->SetText(u"ab");
        text->m_font.m_logFont.lfWeight = 400;
    }
    table->ScaleGridToRect();
    doc->AddObject(table, FALSE, 0);
    view->Select(table, FALSE);
    view->SendMessage(WM_COMMAND, VX_ID_TABLE_CELL_MODE, 0);
    view->SetCellTarget(table, table->MakeCellId(1, 1));
    view->m_selectTable.SetEnd(table->MakeCellId(2, 1));
    vx::PumpMessages();
    CVxObj* first = table->FindCell(1, 1, FALSE)->m_object;

    ClickIn(frame->GetCommandBar(), VX_IDC_CMD_TEXT);
    vx::PumpMessages();
    ASSERT_EQ(ExpressRow(), VX_ROW_TEXT);
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
    ASSERT_EQ(table->FindCell(1, 1, FALSE)->m_object, first);
    CWnd* page = frame->GetExpressBar()->GetPageWnd(VX_ROW_TEXT);
    ASSERT_TRUE(page);
    // Bold starts from the cells' plain type, whatever an earlier label of the batch left shown.
    if (CWnd* bold = page->GetDlgItem(VX_IDC_TEXT_BOLD))
        bold->SendMessage(BM_SETCHECK, 0, 0);
    ClickIn(*page, VX_IDC_TEXT_BOLD);
    for (int column = 1; column <= 3; ++column) {
        auto* text = vx::DynamicDowncast<CTextObj>(table->FindCell(column, 1, FALSE)->m_object);
        ASSERT_TRUE(text) << column;
        CString s;
        text->GetText(s, 0);
        EXPECT_EQ(s, CString(u"ab")) << column;
        EXPECT_EQ(text->m_font.m_logFont.lfWeight >= 700, column <= 2) << column;
    }
}

// A text typed and then chosen with the selection tool is no longer edited: Bold and Italic of
// the text page make every character of it bold and italic.
TEST_F(BarsInFrame, TheStyleOfATextSelectedAfterTypingReachesAllItsCharacters)
{
    ClickIn(frame->GetCommandBar(), VX_IDC_CMD_TEXT);
    auto* text = vx::DynamicDowncast<CTextObj>(FirstObject());
    ASSERT_TRUE(text);
    text->m_font.m_logFont.lfWeight = 400;
    for (char16_t c : std::u16string(u"Hello"))
        view->SendMessage(WM_CHAR, c, 1);
    frame->SendMessage(WM_COMMAND, 820, 0);
    vx::PumpMessages();
    ASSERT_FALSE(view->m_selectText.m_pTextObj);
    view->Select(text, FALSE);
    vx::PumpMessages();
    ASSERT_EQ(ExpressRow(), VX_ROW_TEXT);
    CWnd* page = frame->GetExpressBar()->GetPageWnd(VX_ROW_TEXT);
    ASSERT_TRUE(page);
    ClickIn(*page, VX_IDC_TEXT_BOLD);
    ClickIn(*page, VX_IDC_TEXT_ITALIC);
    ASSERT_FALSE(text->m_runs.IsEmpty());
    int characters = 0;
    for (POSITION pos = text->m_runs.GetHeadPosition(); pos;) {
        auto* run = static_cast<CVxString*>(text->m_runs.GetNext(pos));
        characters += int(run->GetSize());
        EXPECT_EQ(run->m_font.m_logFont.lfWeight, 700);
        EXPECT_NE(run->m_font.m_logFont.lfItalic, 0);
    }
    EXPECT_EQ(characters, 5);
}

} // namespace
