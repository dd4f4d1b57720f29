// In-place editing: typing into the runs, overwrite, the Thai rule, deleting characters and the
// selection, and combined characters.
#include "textedit_env.h"

#include "vx/base/codepage.h"
#include "vx/ui/inputlocale.h"

namespace {

using InputTest = TextEditTest;

TEST_F(InputTest, DeletionByCountAndSelection)
{
    auto t = Text(u"abc");
    t->m_caretPos = 0;
    EXPECT_FALSE(t->DeleteChars(-1, FALSE)) << "Backspace at 0";
    EXPECT_FALSE(t->DeleteChars(0, FALSE));
    t->m_caretPos = 3;
    EXPECT_FALSE(t->DeleteChars(1, FALSE)) << "Delete at the end";
    EXPECT_TRUE(t->DeleteChars(-1, TRUE)) << "a dry run";
    EXPECT_EQ(Plain(*t), u"abc");
    EXPECT_TRUE(t->DeleteChars(-1, FALSE));
    EXPECT_EQ(Plain(*t), u"ab");
    EXPECT_EQ(t->GetTextLength(), 2);
    EXPECT_EQ(t->m_caretPos, 2);
    t->m_lock = VX_LOCK_TEXT;
    EXPECT_FALSE(t->DeleteChars(-1, FALSE)) << "locked";
}

TEST_F(InputTest, DeleteTakesTheCombiningMarksOfItsCharacter)
{
    auto t = Text(u"xa\u0301\u0302y");
    t->m_caretPos = 1;
    ASSERT_TRUE(t->DeleteChars(1, FALSE));
    EXPECT_EQ(Plain(*t), u"xy");
    EXPECT_EQ(RunText(Runs(*t).front()), u"xy");
}

TEST_F(InputTest, DeletingASelectionOverANumberingAreaRemovesIt)
{
    struct Case {
        int from, to;
        std::vector<VXNUMAREA> areas;
    } cases[] = {
        {1, 6, {}},       // the whole area goes
        {3, 6, {{2, 3}}}, // its tail goes
        {0, 1, {{1, 4}}}, // before it: it moves
    };
    for (const Case& c : cases) {
        auto t = Text(u"ab123cd");
        t->m_numAreas.Add(VXNUMAREA{2, 5});
        Select(*t, c.from, c.to);
        ASSERT_TRUE(t->DeleteChars(-1, FALSE));
        std::vector<VXNUMAREA> got;
        for (INT_PTR i = 0; i < t->m_numAreas.GetSize(); ++i)
            got.push_back(t->m_numAreas[i]);
        EXPECT_EQ(got, c.areas) << c.from << ".." << c.to;
        EXPECT_EQ(t->m_caretPos, c.from);
        EXPECT_EQ(t->m_selEnd, c.from);
    }
}

TEST_F(InputTest, ThaiMarksThatCannotStandThereAreRefused)
{
    const WCHAR ko = 0x0E01, tone1 = 0x0E48, tone2 = 0x0E49, sara_e = 0x0E40, sara_i = 0x0E34;
    struct Case {
        std::u16string text;
        int index;
        WCHAR ch;
        BOOL allowed;
    } cases[] = {
        {u"", 0, tone1, FALSE},                               // a tone mark opening the text
        {std::u16string(u"a\r"), 2, tone1, FALSE},             // or a line
        {std::u16string{ko}, 1, tone1, TRUE},                  // on a consonant
        {std::u16string{ko, tone1}, 2, tone2, FALSE},          // after another tone mark
        {std::u16string{ko, sara_i}, 2, sara_i, FALSE},        // two upper vowels
        {std::u16string{sara_e}, 1, tone1, FALSE},             // after a leading vowel
        {std::u16string{ko}, 1, sara_e, TRUE},
        {u"ab", 1, u'x', TRUE},                                // not Thai
    };
    for (const Case& c : cases) {
        auto t = Text(c.text.c_str());
        EXPECT_EQ(t->CanTypeThai(c.index, c.ch), c.allowed) << int(c.ch) << " at " << c.index;
    }
    // Typing a refused mark changes nothing.
    auto t = Text(std::u16string{ko, tone1}.c_str());
    t->m_caretPos = 2;
    EXPECT_FALSE(t->InsertChar(tone2, nullptr, FALSE, -1));
    EXPECT_EQ(t->GetTextLength(), 2);
}

TEST_F(InputTest, ACommittedStringIsTypedUnderTheThaiRule)
{
    // A consonant with its tone mark, then a second tone mark the rule refuses.
    auto t = Text(u"");
    EXPECT_EQ(t->TypeCommittedText(u"\u0E01\u0E48\u0E49a"), 3);
    EXPECT_EQ(Plain(*t), u"\u0E01\u0E48a");
    EXPECT_EQ(t->m_caretPos, 3);
}

TEST_F(InputTest, TypingBuildsRunsByFont)
{
    // The first character of an empty text makes its first run.
    auto t = Text(u"");
    ASSERT_TRUE(t->InsertChar(u'a', nullptr, FALSE, -1));
    ASSERT_EQ(Runs(*t).size(), 1u);
    EXPECT_EQ(Plain(*t), u"a");
    EXPECT_EQ(t->m_caretPos, 1);
    // With the object font before a run of another font: a new run.
    auto u = Text(u"xyz");
    Runs(*u).front()->SetFont(Font(u"DejaVu Sans", 100), -1);
    u->m_caretPos = 0;
    ASSERT_TRUE(u->InsertChar(u'a', nullptr, FALSE, -1));
    EXPECT_EQ(Plain(*u), u"axyz");
    const std::vector<CVxString*> runs = Runs(*u);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(RunText(runs[0]), u"a");
    EXPECT_EQ(runs[0]->m_font.GetFaceName(), CString(u"Liberation Mono"));
    EXPECT_EQ(runs[1]->m_font.GetFaceName(), CString(u"DejaVu Sans"));
}

TEST_F(InputTest, ACarriageReturnInsideARunCutsItAfterTheReturn)
{
    auto t = Text(u"abcd");
    t->m_caretPos = 2;
    ASSERT_TRUE(t->InsertCharAfter(0x0D, nullptr));
    const std::vector<CVxString*> runs = Runs(*t);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(RunText(runs[0]), u"ab\r");
    EXPECT_EQ(RunText(runs[1]), u"cd");
}

TEST_F(InputTest, OverwriteNeverEatsALineEnd)
{
    vx::TextEditViewHooks hooks;
    hooks.insertMode = [] { return false; };
    vx::SetTextEditViewHooks(hooks);
    auto t = Text(u"ab\rcd");
    t->m_caretPos = 1;
    ASSERT_TRUE(t->InsertChar(u'x', nullptr, FALSE, -1));
    EXPECT_EQ(Plain(*t), u"ax\rcd");
    ASSERT_TRUE(t->InsertChar(u'y', nullptr, FALSE, -1)); // the caret stands before the CR
    EXPECT_EQ(Plain(*t), u"axy\rcd");
    EXPECT_EQ(t->m_caretPos, 3);
    // From the program, characters are always inserted.
    t->m_caretPos = 4;
    ASSERT_TRUE(t->InsertChar(u'z', nullptr, TRUE, -1));
    EXPECT_EQ(Plain(*t), u"axy\rzcd");
}

TEST_F(InputTest, TypingOverAPlaceholderReplacesIt)
{
    auto t = Text(u"Field name");
    t->m_nullBlock = TRUE;
    t->m_caretPos = 3;
    ASSERT_TRUE(t->InsertChar(u'a', nullptr, FALSE, -1));
    EXPECT_EQ(Plain(*t), u"a");
    EXPECT_FALSE(t->m_nullBlock);
    EXPECT_EQ(t->m_caretPos, 1);
}

TEST_F(InputTest, InsertingMovesTheNumberingAfterTheCaret)
{
    auto t = Text(u"ab12");
    t->m_numAreas.Add(VXNUMAREA{2, 4});
    t->m_caretPos = 1;
    ASSERT_TRUE(t->InsertChar(u'x', nullptr, FALSE, -1));
    ASSERT_EQ(t->m_numAreas.GetSize(), 1);
    EXPECT_EQ(t->m_numAreas[0], (VXNUMAREA{3, 5}));
}

TEST_F(InputTest, CombiningTwoDigitsInVerticalTextAndSplittingThemBack)
{
    auto t = Text(u"a12b");
    t->m_vertical = TRUE;
    t->RecalcLayout(1, 1, 0);
    Select(*t, 1, 3);
    EXPECT_EQ(t->CombineCharacters(nullptr), 1);
    EXPECT_EQ(Plain(*t), u"a\x7F" u"b");
    EXPECT_EQ(t->GetInnerKind(1), 1);
    auto* group = dynamic_cast<CTextObj*>(t->GetRunAt(1)->m_pInner);
    ASSERT_TRUE(group);
    EXPECT_EQ(Plain(*group), u"12");
    EXPECT_FALSE(group->m_vertical) << "the group writes across the column";
    EXPECT_EQ(t->m_selStart, 1);
    EXPECT_EQ(t->m_selEnd, 2);
    // The one selected placeholder splits back into its characters.
    EXPECT_EQ(t->CombineCharacters(nullptr), 0);
    EXPECT_EQ(Plain(*t), u"a12b");
    EXPECT_EQ(t->GetInnerKind(1), 0);
    EXPECT_EQ(t->m_selStart, 1);
    EXPECT_EQ(t->m_selEnd, 3);
}

// Numbering set on a combined-characters group numbers the group's own characters: the group
// counts like an odometer of its own (a carry stops at it), and numbering taken off again
// leaves the group without it.
TEST_F(InputTest, NumberingACombinedGroupStepsItsCharacters)
{
    auto t = Text(u"No 09");
    Select(*t, 3, 5);
    ASSERT_EQ(t->CombineCharacters(nullptr), 1);
    auto* group = dynamic_cast<CTextObj*>(t->GetRunAt(3)->m_pInner);
    ASSERT_TRUE(group);
    ASSERT_EQ(t->CanSetNumbering(), 1);
    t->SetNumbering(TRUE, 3, 4);
    ASSERT_EQ(group->m_numAreas.GetSize(), 1);
    EXPECT_EQ(group->m_numAreas[0], (VXNUMAREA{0, 2}));
    struct Step {
        int n;
        const char16_t* shown;
    } steps[] = {{1, u"10"}, {89, u"99"}, {1, u"00"}, {-1, u"99"}};
    for (const Step& s : steps) {
        t->StepNumbering(s.n);
        EXPECT_EQ(Plain(*group), s.shown) << s.n;
        EXPECT_EQ(Plain(*t), u"No \x7F");
    }
    t->SetNumbering(FALSE, 3, 4);
    EXPECT_EQ(t->m_numAreas.GetSize(), 0);
    EXPECT_EQ(group->m_numAreas.GetSize(), 0);
}

TEST_F(InputTest, AGroupAroundAnInnerObjectIsRefused)
{
    auto t = Text(u"ab");
    t->m_caretPos = 1;
    ASSERT_TRUE(t->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1));
    Select(*t, 0, 3);
    EXPECT_EQ(t->CombineCharacters(nullptr), 0);
    EXPECT_EQ(Plain(*t), u"a\x7F" u"b");
}

TEST_F(InputTest, AppendingAnotherTextPutsASeparatorBeforeIt)
{
    struct Case {
        int mode;
        BOOL targetLastColumn, sourceLastColumn;
        std::u16string expected;
    } cases[] = {
        {2, FALSE, FALSE, u"ab cd"},
        {2, TRUE, FALSE, u"ab\ncd"},
        {0, FALSE, TRUE, u"\ncdab"},
        {0, FALSE, FALSE, u" cdab"},
    };
    for (const Case& c : cases) {
        auto t = Text(u"ab");
        auto s = Text(u"cd");
        t->SetInLastColumn(c.targetLastColumn);
        s->SetInLastColumn(c.sourceLastColumn);
        EXPECT_EQ(t->InsertFromString(s.get(), c.mode), 2);
        EXPECT_EQ(Plain(*t), c.expected) << c.mode;
    }
}

TEST_F(InputTest, SetTextWithTheKeepFlagReplacesOnlyTheSelection)
{
    struct Case {
        int from, to;
        const char16_t* text;
        std::u16string expected;
        int caret;
    } cases[] = {
        {1, 2, u"Q", u"xQz", 2},          // the selection goes
        {3, 3, u"12", u"xyz12", 5},        // an empty one: at the caret
        {0, 1, u"a\r\nb", u"a\rbyz", 3},   // line ends as typed text has them
    };
    for (const Case& c : cases) {
        auto t = Text(u"xyz");
        Runs(*t).front()->SetFont(Font(u"DejaVu Sans", 100), -1);
        Select(*t, c.from, c.to);
        ASSERT_TRUE(t->SetText(c.text, 1)) << c.from;
        EXPECT_EQ(Plain(*t), c.expected) << c.from;
        EXPECT_EQ(t->m_caretPos, c.caret) << c.from;
        // The untouched characters keep the font of their run.
        bool kept = false;
        for (const CVxString* run : Runs(*t))
            if (RunText(run).find(u'z') != std::u16string::npos)
                kept = run->m_font.GetFaceName() == CString(u"DejaVu Sans");
        EXPECT_TRUE(kept) << c.from;
        EXPECT_FALSE(t->m_frameFollowsText) << c.from;
    }
    // Without the flag the whole text goes.
    auto t = Text(u"xyz");
    Select(*t, 1, 2);
    t->SetText(u"Q");
    EXPECT_EQ(Plain(*t), u"Q");
    // A locked text refuses both.
    t->m_lock = VX_LOCK_TEXT;
    Select(*t, 0, 1);
    EXPECT_FALSE(t->SetText(u"R", 1));
    EXPECT_EQ(Plain(*t), u"Q");
}

// Keep-flag replacement with a Japanese font among the text's script fonts.
class KeepFlagFonts : public TextEditTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TextEditTest::SetUp());
        ASSERT_TRUE(vx::SetAnsiCodePage(932));
        vx::MultiByteFontSetting() = TRUE;
        m_panel = std::make_unique<CFontPanel>();
        m_panel->BuildInstalledFontList();
        jp = Font(u"IPAGothic");
        jp.m_logFont.lfCharSet = 128;
        ASSERT_NE(jp.GetMultiByteKind(), 0);
    }
    void TearDown() override
    {
        vx::SetInputLanguageForTests(-1);
        TextEditTest::TearDown();
    }
    CVxFontInfo jp;
};

TEST_F(KeepFlagFonts, TheKeyboardsLanguageChoosesTheFontOfFarEastText)
{
    struct Case {
        int language;
        const char16_t* text;
        const char16_t* face; // of the "a" that comes in
    } cases[] = {
        {0x11, u"a\u65E5", u"IPAGothic"},       // Japanese: the whole string in the far-east font
        {0x12, u"a\u65E5", u"IPAGothic"},       // Korean alike
        {0x09, u"a\u65E5", u"Liberation Mono"}, // English: only the far-east character switches
        {0x11, u"ab", u"Liberation Mono"},      // nothing far-east: no switch
    };
    for (const Case& c : cases) {
        vx::SetInputLanguageForTests(c.language);
        auto t = Text(u"xyz");
        t->m_fontMultiByte = jp;
        Runs(*t).front()->SetFont(Font(u"DejaVu Sans", 100), -1);
        Select(*t, 1, 2);
        ASSERT_TRUE(t->SetText(c.text, 1)) << c.language;
        ASSERT_EQ(Plain(*t).substr(0, 2), u"xa") << c.language;
        EXPECT_EQ(t->GetRunAt(1)->m_font.GetFaceName(), CString(c.face)) << c.language;
        // The untouched characters keep their run's font, the object its own.
        EXPECT_EQ(t->GetRunAt(0)->m_font.GetFaceName(), CString(u"DejaVu Sans")) << c.language;
        EXPECT_EQ(t->GetRunAt(t->m_textLength - 1)->m_font.GetFaceName(), CString(u"DejaVu Sans")) << c.language;
        EXPECT_EQ(t->m_font.GetFaceName(), CString(u"Liberation Mono")) << c.language;
    }
}

TEST_F(KeepFlagFonts, OnlyCombinedAndBoundTextsPassTheirFontToTheRuns)
{
    vx::SetInputLanguageForTests(0x09);
    CDBMergeField field(u"Name", 202);
    struct Case {
        const char* what;
        bool combined, bound;
        const char16_t* latin; // the face of the run that was DejaVu Sans
        const char16_t* farEast; // the face of the Japanese run
    } cases[] = {
        {"plain", false, false, u"DejaVu Sans", u"IPAGothic"},
        {"combined", true, false, u"Liberation Mono", u"Liberation Mono"},
        {"bound", false, true, u"Liberation Mono", u"IPAGothic"},
    };
    for (const Case& c : cases) {
        auto t = Text(u"x");
        t->m_fontMultiByte = jp;
        Runs(*t).front()->SetFont(Font(u"DejaVu Sans", 100), -1);
        Select(*t, 1, 1);
        ASSERT_TRUE(t->SetText(u"\u65E5", 1)) << c.what;
        ASSERT_EQ(t->GetRunAt(1)->m_font.GetFaceName(), CString(u"IPAGothic")) << c.what;
        t->m_combinedChars = c.combined;
        t->m_mergeField = c.bound ? &field : nullptr;
        Select(*t, 2, 2);
        ASSERT_TRUE(t->SetText(u"", 1)) << c.what;
        EXPECT_EQ(t->GetRunAt(0)->m_font.GetFaceName(), CString(c.latin)) << c.what;
        EXPECT_EQ(t->GetRunAt(1)->m_font.GetFaceName(), CString(c.farEast)) << c.what;
        t->m_mergeField = nullptr;
    }
}

} // namespace
