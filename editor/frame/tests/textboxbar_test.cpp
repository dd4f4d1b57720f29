// The text box bar over a label open in the editor's windows: what it shows for the
// selection, typing and choosing an ID as undoable changes, and stepping through the page.
#include "editorwindows.h"
#include "labelwindows.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/textboxbar.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/ctl.h"
#include "vx/view/vxview.h"

#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

class TextBoxBar : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        first = Text(u"Első sor", 1);
        doc->AddObject(new CVxObj(RECT{0, 200, 100, 300}), FALSE, 0); // bears no text
        second = Text(u"Második", 14);
        third = Text(u"Harmadik", 0);
        ASSERT_TRUE(bar.Create(frame));
        frame->ShowControlBar(&bar, TRUE, FALSE);
        ASSERT_TRUE(bar.IsVisible());
    }
    void TearDown() override
    {
        if (bar.GetSafeHwnd())
            bar.DestroyWindow();
        CloseNewLabel();
    }
    CTextObj* Text(const char16_t* text, WORD id)
    {
        auto* t = new CTextObj(RECT{10, 10, 300, 80});
        doc->AddObject(t, FALSE, 0);
        t->SetText(text);
        t->m_attributeId = id;
        return t;
    }
    void Select(CVxObj* obj)
    {
        view->m_selection.RemoveAll();
        if (obj)
            view->m_selection.AddTail(obj);
        EXPECT_EQ(bar.SendMessage(CAutoText::kRefreshMessage), 1);
    }
    CString Shown()
    {
        CString s;
        bar.GetEdit()->GetWindowText(s);
        return s;
    }
    void Type(const QString& text)
    {
        auto* edit = qobject_cast<QPlainTextEdit*>(bar.GetEdit()->GetWidget());
        ASSERT_TRUE(edit);
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(text);
    }
    int Steps() { return doc->GetActivePage()->m_undo.GetStepCount(); }
    DWORD_PTR ChosenId()
    {
        CComboBox* ids = bar.GetIdList();
        return ids->GetItemData(ids->GetCurSel());
    }
    void Choose(DWORD_PTR value)
    {
        CComboBox* ids = bar.GetIdList();
        for (int i = 0; i < ids->GetCount(); ++i)
            if (ids->GetItemData(i) == value)
                ids->SetCurSel(i);
        bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kIdList, CBN_SELCHANGE)), 0);
    }
    bool Enabled(UINT id) { return bar.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }

    CTextObj *first = nullptr, *second = nullptr, *third = nullptr;
    CAutoText bar;
};

TEST_F(TextBoxBar, ShowsTheSelectedTextAndItsId)
{
    struct Case {
        CTextObj* selected;
        const char16_t* text;
        DWORD_PTR id;
    } cases[] = {
        {second, u"Második", 14},
        {first, u"Első sor", 1},
        {third, u"Harmadik", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(QString::fromUtf16(c.text).toStdString()));
        Select(c.selected);
        EXPECT_EQ(U(Shown()), c.text);
        EXPECT_EQ(ChosenId(), c.id);
        EXPECT_TRUE(bar.GetEdit()->IsWindowEnabled());
        EXPECT_TRUE(bar.GetIdList()->IsWindowEnabled());
    }
    // Of several selected, the last text shows.
    view->m_selection.RemoveAll();
    view->m_selection.AddTail(second);
    view->m_selection.AddTail(first);
    bar.Refresh();
    EXPECT_EQ(U(Shown()), u"Első sor");
    // The text edited in place wins over the selection.
    view->m_selectText.m_pTextObj = third;
    bar.Refresh();
    EXPECT_EQ(U(Shown()), u"Harmadik");
    view->m_selectText.m_pTextObj = nullptr;
    // Nothing selected: empty and disabled.
    Select(nullptr);
    EXPECT_EQ(U(Shown()), u"");
    EXPECT_FALSE(bar.GetEdit()->IsWindowEnabled());
    EXPECT_FALSE(bar.GetIdList()->IsWindowEnabled());
    EXPECT_EQ(bar.GetIdList()->GetCurSel(), 0);
    // A text locked against editing bears no text for the bar: selected, it is not shown;
    // shown directly, its text cannot be typed into and it has no ID.
    second->m_lock |= VX_LOCK_TEXT;
    Select(second);
    EXPECT_EQ(U(Shown()), u"");
    bar.ShowObject(second);
    EXPECT_EQ(U(Shown()), u"Második");
    EXPECT_FALSE(bar.GetEdit()->IsWindowEnabled());
    EXPECT_TRUE(bar.GetIdList()->IsWindowEnabled());
    EXPECT_EQ(ChosenId(), 0u);
}

TEST_F(TextBoxBar, ArrangedTextRequestShowsTheSelectionAgain)
{
    // The view follows each selection change with the text request and then the arranged-text
    // one; an arranged text changed in between shows on the second.
    auto* arranged = new CArrangeObj(RECT{10, 400, 300, 480});
    doc->AddObject(arranged, FALSE, 0);
    arranged->SetText(u"Ív");
    view->m_selection.RemoveAll();
    view->m_selection.AddTail(arranged);
    EXPECT_EQ(bar.SendMessage(CAutoText::kRefreshMessage), 1);
    EXPECT_EQ(U(Shown()), u"Ív");
    arranged->SetText(u"Íves szöveg");
    EXPECT_EQ(bar.SendMessage(VXM_ARRANGED_STYLE, WPARAM(-1), 0), 1);
    EXPECT_EQ(U(Shown()), u"Íves szöveg");
    EXPECT_TRUE(bar.GetEdit()->IsWindowEnabled());
    // Nothing selected: the bar empties.
    view->m_selection.RemoveAll();
    bar.SendMessage(VXM_ARRANGED_STYLE, WPARAM(-1), 0);
    EXPECT_EQ(U(Shown()), u"");
    EXPECT_FALSE(bar.GetEdit()->IsWindowEnabled());
    // A hidden bar leaves its edit as it was.
    view->m_selection.AddTail(second);
    frame->ShowControlBar(&bar, FALSE, FALSE);
    bar.SendMessage(VXM_ARRANGED_STYLE, WPARAM(-1), 0);
    EXPECT_EQ(U(Shown()), u"");
}

TEST_F(TextBoxBar, TypingChangesTheTextAsOneUndoStepEach)
{
    const int before = Steps();
    doc->SetModifiedFlag(FALSE);
    // Showing other objects is no change of their texts.
    Select(first);
    Select(second);
    EXPECT_EQ(Steps(), before);
    EXPECT_FALSE(doc->IsModified());
    Type(QStringLiteral("!"));
    CString text;
    second->GetText(text);
    EXPECT_EQ(U(text), u"Második!");
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_TRUE(doc->IsModified());
    // Typing while nothing is selected changes nothing.
    Select(nullptr);
    const int now = Steps();
    bar.GetEdit()->EnableWindow(TRUE);
    Type(QStringLiteral("x"));
    EXPECT_EQ(Steps(), now);
    second->GetText(text);
    EXPECT_EQ(U(text), u"Második!");
}

TEST_F(TextBoxBar, ChoosingAnIdSetsItOnce)
{
    Select(second);
    const int before = Steps();
    Choose(14); // the ID it has
    EXPECT_EQ(Steps(), before);
    Choose(37);
    EXPECT_EQ(second->m_attributeId, 37);
    EXPECT_EQ(Steps(), before + 1);
    Choose(0); // "(Nincs)"
    EXPECT_EQ(second->m_attributeId, 0);
    EXPECT_EQ(Steps(), before + 2);
}

TEST_F(TextBoxBar, StepsThroughThePageTexts)
{
    Select(second);
    EXPECT_TRUE(Enabled(CAutoText::kStepBefore));
    EXPECT_TRUE(Enabled(CAutoText::kStepAfter));
    // ">>" goes towards the list's start, "<<" towards its end, over objects without text.
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepBefore, BN_CLICKED)), 0);
    EXPECT_EQ(U(Shown()), u"Első sor");
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), first);
    EXPECT_FALSE(Enabled(CAutoText::kStepBefore));
    EXPECT_TRUE(Enabled(CAutoText::kStepAfter));
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepAfter, BN_CLICKED)), 0);
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepAfter, BN_CLICKED)), 0);
    EXPECT_EQ(U(Shown()), u"Harmadik");
    EXPECT_EQ(view->m_selection.GetHead(), third);
    EXPECT_FALSE(Enabled(CAutoText::kStepAfter));
    // With nothing selected, "<<" starts at the list's start.
    Select(nullptr);
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepAfter, BN_CLICKED)), 0);
    EXPECT_EQ(U(Shown()), u"Első sor");
}

TEST_F(TextBoxBar, ReadingOrderOfTheEdit)
{
    const DWORD bits = 0x00001000 /* WS_EX_RIGHT */ | WS_EX_RTLREADING;
    for (BOOL on : {TRUE, FALSE, TRUE}) {
        bar.SetRtlReading(on);
        EXPECT_EQ(bar.GetEdit()->GetExStyle() & bits, on ? bits : 0u);
    }
}

TEST_F(TextBoxBar, TableCellsTakeThePlaceOfTheirTable)
{
    auto* table = new CTableObj(RECT{0, 0, 0, 0});
    table->m_autoSize = FALSE;
    table->m_keepSize = FALSE;
    table->SetGridSize(2, 1);
    table->m_columnGrid[1] = 200;
    table->m_columnGrid[2] = 400;
    table->m_rowGrid[1] = 100;
    table->FitRectToGrid();
    table->NormalizeCells();
    doc->AddObject(table, FALSE, 0);
    const char16_t* texts[] = {u"Bal cella", u"Jobb cella"};
    for (int column = 1; column <= 2; ++column) {
        CTableCell* cell = table->GetCellByIndex(CTableObj::MakeCellId(column, 1, 2));
        ASSERT_NE(cell, nullptr);
        CTextObj* text = cell->GetTextObj(TRUE);
        ASSERT_NE(text, nullptr);
        text->SetText(texts[column - 1]);
    }
    // A selected table shows the last text of its cells.
    Select(table);
    EXPECT_EQ(U(Shown()), u"Jobb cella");
    // Stepping on from the last loose text enters the cells, in order.
    Select(third);
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepAfter, BN_CLICKED)), 0);
    EXPECT_EQ(U(Shown()), u"Bal cella");
    bar.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(CAutoText::kStepAfter, BN_CLICKED)), 0);
    EXPECT_EQ(U(Shown()), u"Jobb cella");
    EXPECT_FALSE(Enabled(CAutoText::kStepAfter));
}

} // namespace

namespace {

TEST(TextBoxBarInFrame, FollowsTheSelectionOfTheLabel)
{
    const bool hadResources = vx::CurrentResourceLibrary() != nullptr;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    app->OnFileNew();
    CVxView* view = frame->GetActiveLabelView();
    ASSERT_NE(view, nullptr);
    auto* bar = dynamic_cast<CAutoText*>(frame->GetControlBar(CAutoText::kBarId));
    ASSERT_NE(bar, nullptr);
    frame->ShowControlBar(bar, TRUE, FALSE);
    auto* t = new CTextObj(RECT{10, 10, 300, 80});
    view->GetVxDoc()->AddObject(t, FALSE, 0);
    t->SetText(u"Címke");
    view->Select(t, FALSE);
    vx::PumpMessages();
    CString shown;
    bar->GetEdit()->GetWindowText(shown);
    EXPECT_EQ(U(shown), u"Címke");
    EXPECT_EQ(frame->SendToTextBoxBar(CAutoText::kRefreshMessage, 0, 0), 1);
    frametest::CloseEditorWindows(app, frame);
    if (!hadResources)
        vx::SetResourceLibrary(nullptr);
}

} // namespace
