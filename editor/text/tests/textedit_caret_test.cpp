// In-place editing: caret steps by character, word and line, caret keys by angle, the character
// under a point and the object's hit codes.
#include "textedit_env.h"

#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QFont>

namespace {

using CaretTest = TextEditTest;

TEST_F(CaretTest, WordAndCharacterStepsInLeftToRightText)
{
    // "word, second": separators are the comma and the blank.
    auto t = Text(u"word, second");
    struct Case {
        int caret;
        bool right;
        BOOL byWord;
        int expected;
    } cases[] = {
        {8, false, TRUE, 6},   // inside the second word: its first index
        {6, false, TRUE, 0},   // right after the blank: back over the blank, comma and word
        {0, true, TRUE, 6},    // the word, one separator, then further separators
        {0, false, FALSE, 0},  // Left at 0 stays
        {12, true, FALSE, 12}, // Right at the end stays
        {12, true, TRUE, 12},
        {3, true, FALSE, 4},
        {3, false, FALSE, 2},
    };
    for (const Case& c : cases) {
        t->m_caretPos = t->m_selStart = t->m_selEnd = c.caret;
        const int got = c.right ? t->StepCaretRight(c.byWord) : t->StepCaretLeft(c.byWord);
        EXPECT_EQ(got, c.expected) << c.caret << (c.right ? " right" : " left") << (c.byWord ? " word" : "");
    }
}

TEST_F(CaretTest, StepsInMixedScriptsStopOnlyAtCaretStops)
{
    // A Hebrew word with a vowel point (a mark on its first letter) between Latin words.
    const std::u16string text = u"abc \u05D0\u05B8\u05D1\u05D2 def";
    auto t = Text(text.c_str());
    ASSERT_FALSE(t->IsCaretStop(5)) << "the vowel point belongs to its letter";
    for (BOOL byWord : {FALSE, TRUE}) {
        std::vector<int> forward;
        t->m_caretPos = 0;
        for (int guard = 0; guard < 40 && t->m_caretPos < t->GetTextLength(); ++guard) {
            t->m_caretPos = t->StepCaretRight(byWord);
            forward.push_back(t->m_caretPos);
        }
        ASSERT_EQ(forward.back(), t->GetTextLength());
        for (int i : forward)
            EXPECT_TRUE(t->IsCaretStop(i)) << i << (byWord ? " word" : " char");
        std::vector<int> backward;
        for (int guard = 0; guard < 40 && t->m_caretPos > 0; ++guard) {
            t->m_caretPos = t->StepCaretLeft(byWord);
            backward.push_back(t->m_caretPos);
        }
        ASSERT_EQ(backward.back(), 0);
        for (int i : backward)
            EXPECT_TRUE(t->IsCaretStop(i)) << i << (byWord ? " word" : " char");
    }
    // One character step moves over the letter and its point together.
    t->m_caretPos = 4;
    EXPECT_EQ(t->StepCaretRight(FALSE), 6);
    t->m_caretPos = 6;
    EXPECT_EQ(t->StepCaretLeft(FALSE), 4);
}

TEST_F(CaretTest, CombiningMarksAreStepOverWithTheirBase)
{
    auto t = Text(u"xe\u0301\u0302y");
    t->m_caretPos = 1;
    EXPECT_EQ(t->StepCaretRight(FALSE), 4);
    t->m_caretPos = 4;
    EXPECT_EQ(t->StepCaretLeft(FALSE), 1);
}

TEST_F(CaretTest, LeftMovesForwardInARightToLeftDocument)
{
    auto t = Text(u"abc def");
    CTextObj::DefaultRightToLeft() = TRUE;
    t->m_caretPos = 2;
    EXPECT_EQ(t->StepCaretLeft(FALSE), 3);
    EXPECT_EQ(t->StepCaretRight(FALSE), 1);
    EXPECT_EQ(t->OnNavigationKey(nullptr, 37, FALSE, FALSE), 3);
    EXPECT_EQ(t->OnNavigationKey(nullptr, 39, FALSE, FALSE), 2);
}

TEST_F(CaretTest, ArrowKeysFollowTheEffectiveAngle)
{
    struct Case {
        int angle;
        BOOL vertical;
        UINT key;
        int expected;
    } cases[] = {
        {0, FALSE, 37, 1}, {0, FALSE, 39, 3},     // Left, Right
        {0, TRUE, 38, 1},  {0, TRUE, 40, 3},      // vertical writing: Up, Down
        {180, FALSE, 39, 1}, {180, FALSE, 37, 3}, // upside down: Right goes back
        {270, FALSE, 40, 1}, {270, FALSE, 38, 3},
        {90, FALSE, 38, 1},  {90, FALSE, 40, 3},
    };
    for (const Case& c : cases) {
        auto t = Text(u"abcd");
        t->m_angle = c.angle;
        t->m_vertical = c.vertical;
        t->RecalcLayout(1, 1, 0);
        t->m_caretPos = t->m_selStart = t->m_selEnd = 2;
        EXPECT_EQ(t->OnNavigationKey(nullptr, c.key, FALSE, FALSE), c.expected)
            << c.angle << (c.vertical ? " vertical " : " ") << c.key;
        EXPECT_EQ(t->m_selStart, c.expected) << "without Shift the selection collapses";
    }
}

TEST_F(CaretTest, ShiftKeysExtendTheSelectionAndHomeEndStayInTheLine)
{
    auto t = Text(u"ab\rcdef\rgh");
    t->m_caretPos = t->m_selStart = t->m_selEnd = 4;
    EXPECT_EQ(t->OnNavigationKey(nullptr, 39, TRUE, FALSE), 5);
    EXPECT_EQ(t->m_selStart, 4);
    EXPECT_EQ(t->m_selEnd, 5);
    EXPECT_EQ(t->OnNavigationKey(nullptr, 36, FALSE, FALSE), 3); // Home: the line's start
    EXPECT_EQ(t->m_selStart, 3);
    EXPECT_EQ(t->OnNavigationKey(nullptr, 35, FALSE, FALSE), 7); // End: before its CR
    EXPECT_EQ(t->OnNavigationKey(nullptr, 36, FALSE, TRUE), 0);  // with Control the text's ends
    EXPECT_EQ(t->OnNavigationKey(nullptr, 35, FALSE, TRUE), 10);
}

TEST_F(CaretTest, HitTestsLandInTheLineAboveBelowAndBetween)
{
    auto t = Text(u"ab\rcd\ref");
    const RECT tr = t->m_textRect;
    ASSERT_GT(tr.bottom - tr.top, 0);
    // Above the first line: an index of the first line; below the last, one of the last.
    const int above = t->HitTestChar(nullptr, tr.left + 70, tr.top - 500);
    EXPECT_GE(above, 0);
    EXPECT_LE(above, 2);
    const int below = t->HitTestChar(nullptr, tr.left + 70, tr.bottom + 500);
    EXPECT_GE(below, 6);
    EXPECT_LE(below, 8);
    // Every character's caret box leads back to it.
    for (int i = 0; i < t->GetTextLength(); ++i) {
        if (t->GetCharAtChecked(i) == 0x0D)
            continue;
        SIZE size{};
        POINT p{};
        t->GetCaretBox(nullptr, size, p, i);
        EXPECT_EQ(t->HitTestChar(nullptr, p.x + 5, p.y + size.cy / 2), i) << i;
    }
}

TEST_F(CaretTest, LineStepsMoveBetweenLines)
{
    auto t = Text(u"abc\rdef");
    t->m_caretPos = 5; // "e"
    EXPECT_EQ(t->GetCaretAbove(nullptr, 0), 1);
    t->m_caretPos = 1;
    EXPECT_EQ(t->GetCaretBelow(nullptr, 0), 5);
}

TEST_F(CaretTest, HitCodesOfTheFrame)
{
    vx::TextEditViewHooks hooks;
    hooks.handleSize = [](CVxView*) { return 10; };
    vx::SetTextEditViewHooks(hooks);
    auto t = Text(u"abc", RECT{1000, 1000, 2000, 1400});
    t->m_rect = RECT{1000, 1000, 2000, 1400};
    CVxView* view = FakeView();
    struct Case {
        POINT p;
        int mode;
        int expected;
    } cases[] = {
        {{1500, 1200}, 2, VX_HIT_TEXT},
        {{1500, 1200}, 1, 0},
        {{1500, 1002}, 2, VX_HIT_FRAME},  // inside the frame, within half a handle of its edge
        {{1500, 2000}, 2, 0},             // far outside
        {{995, 1100}, 2, VX_HIT_MOVE_BAR}, // the strip before the text's start edge
        {{990, 990}, 2, 1},               // the top-left handle
        {{2010, 1410}, 1, 8},             // the bottom-right handle
    };
    for (const Case& c : cases)
        EXPECT_EQ(t->HitTest(CPoint(c.p.x, c.p.y), view, c.mode), c.expected) << c.p.x << "," << c.p.y << " mode " << c.mode;
    EXPECT_EQ(t->HitTest(CPoint(1500, 1200), nullptr, 2), 0) << "no view";
    t->m_lock = VX_LOCK_TEXT;
    EXPECT_EQ(t->HitTest(CPoint(1500, 1200), view, 2), 0) << "a locked text answers nothing in mode 2";
    EXPECT_EQ(t->GetHandleCursor(VX_HIT_TEXT, 2), VX_IDC_IBEAM);
    t->m_vertical = TRUE;
    EXPECT_EQ(t->GetHandleCursor(VX_HIT_TEXT, 2), VX_IDC_VERTICAL_IBEAM);
    EXPECT_EQ(t->GetHandleCursor(VX_HIT_FRAME, 2), VX_IDC_TEXT_MOVE);
}

TEST_F(CaretTest, TheSelectionRecordIsLoadedClampedAndStoredBack)
{
    auto t = Text(u"abcdef");
    int record[3] = {1, 99, -5};
    t->SetSelectionLink(record);
    t->LoadSelection();
    EXPECT_EQ(t->m_selStart, 1);
    EXPECT_EQ(t->m_selEnd, 6);
    EXPECT_EQ(t->m_caretPos, 0);
    record[2] = 3;
    t->SetCaretPos(nullptr, 4);
    EXPECT_EQ(record[0], 4);
    EXPECT_EQ(record[1], 4);
    EXPECT_EQ(record[2], 4);
    t->SetSelectionLink(nullptr);
}

TEST_F(CaretTest, InputMethodQueriesAnswerTheCaretBoxAndFont)
{
    auto t = Text(u"abc");
    t->m_caretPos = 2;
    SIZE size{};
    POINT p{};
    t->GetCaretBox(nullptr, size, p, -1);
    const QRectF box = t->InputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_EQ(box.left(), p.x);
    EXPECT_EQ(box.top(), p.y);
    EXPECT_EQ(box.height(), size.cy);
    const QFont font = t->InputMethodQuery(Qt::ImFont).value<QFont>();
    EXPECT_EQ(font.family(), QString("Liberation Mono"));
    EXPECT_FALSE(t->InputMethodQuery(Qt::ImSurroundingText).isValid());
}

} // namespace
