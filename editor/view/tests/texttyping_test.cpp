// Typing into a text in the view: the keys reach the text object, the view shows its caret and
// keeps its selection record, undo takes a typing run back, and the clipboard keys copy the
// characters with their font into another text.
#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/textedithooks.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A shown view that takes Ctrl+C and Ctrl+V as the main window's edit commands do.
class TypingView : public viewtest::WindowedView {
public:
    explicit TypingView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 400, 300), WS_POPUP | WS_VISIBLE)
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
        const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY | FCONTROL, 'V', 57637}};
        m_keys = CreateAcceleratorTableW(keys, 2);
    }
    ~TypingView() override
    {
        DestroyAcceleratorTable(m_keys);
    }
    BOOL PreTranslateMessage(MSG* msg) override { return TranslateAccelerator(m_hWnd, m_keys, msg); }

private:
    HACCEL m_keys = nullptr;
};

// 10 document units a pixel: zoom 750 at 96 dpi; the sheet's origin at client (72, 48).
QPoint At(int x, int y) { return QPoint(72 + x / 10, 48 + y / 10); }

CString TextOf(CVxObj* obj)
{
    CString s;
    if (obj)
        obj->GetText(s);
    return s;
}

// The font of the run that holds a character.
CVxFontInfo FontAt(CTextObj* text, int index)
{
    for (POSITION pos = text->m_runs.GetHeadPosition(); pos;) {
        auto* run = static_cast<CVxString*>(text->m_runs.GetNext(pos));
        if (index < int(run->GetSize()))
            return run->m_font;
        index -= int(run->GetSize());
    }
    ADD_FAILURE() << "no character " << index;
    return CVxFontInfo();
}

class TextTyping : public viewtest::ToolFixture<TypingView> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open(u"VxTextTypingTest"));
        // The caret shows only in the window that has the keyboard focus.
        W()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(W()));
    }

    CTextObj* Edited() const { return DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj); }
    // A new text where the text tool clicks.
    CTextObj* NewText(QPoint at)
    {
        view->SendMessage(WM_COMMAND, 823, 0);
        QTest::mouseClick(W(), Qt::LeftButton, {}, at);
        return Edited();
    }
    // The page as the view paints it.
    QImage Painted()
    {
        W()->repaint();
        return view->m_pageCache ? *view->m_pageCache : QImage();
    }
};

TEST_F(TextTyping, KeysEditTheTextAndTheViewShowsTheCaretAndKeepsTheSelection)
{
    CTextObj* text = NewText(At(500, 500));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(W(), "ab");
    QTest::keyClick(W(), Qt::Key_Left);
    QTest::keyClicks(W(), "X");
    EXPECT_EQ(TextOf(text), CString(u"aXb"));
    EXPECT_EQ(text->m_caretPos, 2);
    // The view's record is the text's selection: start, end and caret.
    EXPECT_EQ(view->m_selectText.m_nSelStart, 2);
    EXPECT_EQ(view->m_selectText.m_nSelEnd, 2);
    EXPECT_EQ(view->m_selectText.m_nAnchor, 2);

    RECT caret{};
    ASSERT_TRUE(vx::GetViewCaret(view.get(), caret));
    EXPECT_EQ(CRect(caret), CRect(text->GetShownCaretBox(nullptr)));
    // Behind the X: right of the frame's start, within the text's frame.
    const CRect frame(text->m_rect);
    EXPECT_GT(caret.left, frame.left);
    EXPECT_LT(caret.left, frame.right);

    // The caret is painted: its pixels change when it is hidden.
    CRect onScreen(caret);
    view->DocToClientRect(onScreen);
    const QPoint p(int(onScreen.left), int((onScreen.top + onScreen.bottom) / 2));
    const QImage shown = Painted();
    ASSERT_TRUE(shown.rect().contains(p));
    HideViewCaret(view.get());
    EXPECT_FALSE(vx::GetViewCaret(view.get(), caret));
    const QImage hidden = Painted();
    ASSERT_TRUE(hidden.rect().contains(p));
    EXPECT_NE(shown.pixel(p), hidden.pixel(p));

    // A caret key shows it again, and a selection moves the record with it.
    QTest::keyClick(W(), Qt::Key_Home);
    EXPECT_TRUE(vx::GetViewCaret(view.get(), caret));
    QTest::keyClick(W(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(std::min(view->m_selectText.m_nSelStart, view->m_selectText.m_nSelEnd), 0);
    EXPECT_EQ(std::max(view->m_selectText.m_nSelStart, view->m_selectText.m_nSelEnd), 3);
    EXPECT_TRUE(view->m_selectText.HasSelection());
}

TEST_F(TextTyping, OneUndoStepTakesTheLastTypingRunBack)
{
    CTextObj* text = NewText(At(500, 500));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(W(), "ab");
    const int steps = Steps();
    QTest::keyClick(W(), Qt::Key_Left);
    QTest::keyClicks(W(), "X");
    ASSERT_EQ(Steps(), steps + 1);
    ASSERT_EQ(TextOf(text), CString(u"aXb"));
    Undo()->Undo(1);
    CVxObjList& objects = doc->GetActivePage()->m_objects;
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_EQ(TextOf(static_cast<CVxObj*>(objects.GetHead())), CString(u"ab"));
}

TEST_F(TextTyping, CtrlCAndCtrlVCopyTheCharactersWithTheirFont)
{
    // Typing hands the font at the caret to the program's font panel: it is put back after.
    CVxFontInfo panelFont;
    GetFontPanel()->GetFontInfo(panelFont);
    struct PanelBack {
        CVxFontInfo font;
        ~PanelBack() { GetFontPanel()->SetFontInfo(font); }
    } panelBack{panelFont};

    CTextObj* source = NewText(At(300, 300));
    ASSERT_NE(source, nullptr);
    QTest::keyClicks(W(), "ab");
    QTest::keyClick(W(), Qt::Key_Left);
    QTest::keyClicks(W(), "X");
    CVxFontInfo plain;
    source->GetCurrentFont(plain);
    // The characters get a font of their own: bold, 20 points.
    CVxFontInfo bold = plain;
    bold.m_logFont.lfWeight = 700;
    bold.SetPoint(200);
    source->SetAllRunsFont(nullptr, bold);
    ASSERT_TRUE(FontAt(source, 1).IsBold());
    QTest::keyClick(W(), Qt::Key_Home);
    QTest::keyClick(W(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(W(), Qt::Key_C, Qt::ControlModifier);

    // Another text, in the plain font, edited from the start (F2 on the selected text).
    auto* target = new CTextObj(CRect(1500, 1500, 2500, 1800));
    doc->AddObject(target, FALSE, 0);
    target->SetText(u"Z");
    target->SetAllRunsFont(nullptr, plain);
    view->SendMessage(WM_COMMAND, 821, 0);
    view->Select(target, FALSE);
    QTest::keyClick(W(), Qt::Key_F2);
    ASSERT_EQ(Edited(), target);
    QTest::keyClick(W(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TextOf(target), CString(u"aXbZ"));
    EXPECT_EQ(TextOf(source), CString(u"aXb"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FontAt(target, i).IsEqual(FontAt(source, i))) << "character " << i;
    EXPECT_TRUE(FontAt(target, 3).IsEqual(plain));
    EXPECT_FALSE(FontAt(target, 3).IsBold());
    // The caret stands behind the pasted characters, and the view shows it there.
    EXPECT_EQ(target->m_caretPos, 3);
    RECT caret{};
    ASSERT_TRUE(vx::GetViewCaret(view.get(), caret));
    EXPECT_EQ(CRect(caret), CRect(target->GetShownCaretBox(nullptr)));
}

} // namespace
