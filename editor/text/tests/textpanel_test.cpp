// The text layout defaults in the profile, the fitting-mode defaults and the line-break
// prohibition sets.
#include "font_test_env.h"
#include "vx/base/profile.h"
#include "vx/textobj/textpanel.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

namespace {

// Checks what CTextPanel takes from the current profile and writes back to it, and how the
// line-break prohibition sets are filled and queried. A test writes profile values first and then
// calls LoadDefaults, because the panel reads them during that call. The prohibition sets are
// reached through free functions, not through a panel, so they outlive a single test and the
// fixture empties them before each one.
class TextPanelTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        // An empty set makes the next query load it again, so no test sees characters left by an
        // earlier one.
        SetLineBreakProhibition(TRUE, CString());
        SetLineBreakProhibition(FALSE, CString());
    }
    static void Write(const char16_t* section, const char16_t* key, int value)
    {
        vx::CurrentProfile().WriteProfileInt(section, key, value);
    }
};

TEST_F(TextPanelTest, ModeDefaultsWithoutAProfile)
{
    CTextPanel panel;
    panel.LoadDefaults();
    struct Case {
        int mode;
        VxTextFlags flags; // shrink, autoLF, aspectNormal, avoidImage, clipFrame
    } cases[] = {
        {VX_FIXEDFRAME, {1, 0, 1, 0, 0}}, {VX_LONGTEXT, {0, 1, 1, 1, 0}}, {VX_AUTOLEN, {1, 0, 1, 0, 0}},
        {VX_FREE, {0, 0, 0, 0, 0}},       {VX_LONGTEXTFIXED, {1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const VxTextFlags f = panel.GetModeSettings(c.mode);
        EXPECT_EQ(f.shrink, c.flags.shrink) << c.mode;
        EXPECT_EQ(f.autoLF, c.flags.autoLF) << c.mode;
        EXPECT_EQ(f.aspectNormal, c.flags.aspectNormal) << c.mode;
        EXPECT_EQ(f.avoidImage, c.flags.avoidImage) << c.mode;
        EXPECT_EQ(f.clipFrame, c.flags.clipFrame) << c.mode;
    }
    // These are the panel's own fields after loading with no values written by the test.
    EXPECT_EQ(panel.m_control, VX_FREE);
    EXPECT_EQ(panel.m_verticalAlignment, 1);
    EXPECT_EQ(int(panel.m_logPen.lopnStyle), 5);
    EXPECT_EQ(int(panel.m_logBrush.lbStyle), 1);
}

TEST_F(TextPanelTest, AFixedFrameThatMayNotShrinkClipsWhateverTheClipKeySays)
{
    Write(u"Objects\\Text\\DefOption0", u"Text Shrink", 0);
    // With shrink at 0 the explicit 0 for clipping loses: clipFrame loads as 1. With shrink at its
    // default of 1, the same mode loads clipFrame as 0.
    Write(u"Objects\\Text\\DefOption0", u"Clip Frame", 0);
    // Cells the mode fixes are not read.
    Write(u"Objects\\Text\\DefOption2", u"Text Shrink", 0);
    CTextPanel panel;
    panel.LoadDefaults();
    EXPECT_EQ(panel.GetModeSettings(VX_FIXEDFRAME).shrink, 0);
    EXPECT_EQ(panel.GetModeSettings(VX_FIXEDFRAME).clipFrame, 1);
    EXPECT_EQ(panel.GetModeSettings(VX_AUTOLEN).shrink, 1);
}

TEST_F(TextPanelTest, SavingKeepsTheSettingsButNotTheWritingDirection)
{
    {
        CTextPanel panel;
        panel.LoadDefaults();
        panel.m_horizontalAlignment = 2;
        panel.m_verticalAlignment = 0;
        panel.m_inLineAlignment = 3;
        panel.m_charSpace = 40;
        panel.m_lineSpace = -20;
        panel.m_vertical = 1;
        // Index 2 of a mode's record is aspectNormal. Its default for VX_FREE is 0, so reading 1
        // back proves that the value went through the profile.
        panel.m_modeDefaults[VX_FREE][2] = 1;
        panel.SaveDefaults();
    }
    // The direction is written, since the fallback here is 0, yet LoadDefaults leaves m_vertical
    // at 0 in the new panel.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Objects\\Text", u"Orientation", 0), 1u);
    CTextPanel panel;
    panel.LoadDefaults();
    EXPECT_EQ(panel.m_horizontalAlignment, 2);
    EXPECT_EQ(panel.m_verticalAlignment, 0);
    EXPECT_EQ(panel.m_inLineAlignment, 3);
    EXPECT_EQ(panel.m_charSpace, 40);
    EXPECT_EQ(panel.m_lineSpace, -20);
    EXPECT_EQ(panel.m_vertical, 0);
    EXPECT_EQ(panel.GetModeSettings(VX_FREE).aspectNormal, 1);
}

TEST_F(TextPanelTest, ProhibitionSetsComeFromTheResourcesAndTheProfile)
{
    CString start, end;
    GetLineBreakProhibition(TRUE, start);
    GetLineBreakProhibition(FALSE, end);
    EXPECT_EQ(start, CString(u"!%),.:;?]}"));
    EXPECT_EQ(end, CString(u"$([\\{"));
    EXPECT_TRUE(IsLineEndProhibited(u'\\'));
    EXPECT_TRUE(IsLineStartProhibited(u'}'));
    EXPECT_FALSE(IsLineStartProhibited(u'('));

    // An empty profile value gives an empty set, asked again the next time.
    SetLineBreakProhibition(TRUE, CString());
    // A key that is present but empty does not fall back to the resource set: '!' was prohibited
    // above and no longer is.
    vx::CurrentProfile().WriteProfileStringW(u"Objects\\Text", u"Top Prohibition", u"");
    GetLineBreakProhibition(TRUE, start);
    EXPECT_TRUE(start.IsEmpty());
    EXPECT_FALSE(IsLineStartProhibited(u'!'));
    // No reset is needed before this query, because the set held is empty and is therefore read
    // again.
    vx::CurrentProfile().WriteProfileStringW(u"Objects\\Text", u"Top Prohibition", u"!?");
    GetLineBreakProhibition(TRUE, start);
    EXPECT_EQ(start, CString(u"!?"));

    // A set that is not empty replaces the old one as a whole, so '$' from the resource set stops
    // being prohibited.
    SetLineBreakProhibition(FALSE, CString(u"ab"));
    EXPECT_TRUE(IsLineEndProhibited(u'b'));
    EXPECT_FALSE(IsLineEndProhibited(u'$'));
}

TEST_F(TextPanelTest, BreakableCharacters)
{
    // Most rows sit on the edges of the breakable ranges, for example 0x2E7F is out and 0x2E80 is
    // in, 0xFE4F is in and 0xFE50 is out. Moving a range by one character makes a row fail.
    struct Case {
        WCHAR ch;
        BOOL breakable;
    } cases[] = {
        {0x20, TRUE},    {0x2D, TRUE},    {u'a', FALSE},   {0x2E7F, FALSE}, {0x2E80, TRUE},  {0xA71F, TRUE},
        {0xA720, FALSE}, {0xA840, TRUE},  {0xD7FF, TRUE},  {0xD800, FALSE}, {0xF900, TRUE},  {0xFAFF, TRUE},
        {0xFE30, TRUE},  {0xFE4F, TRUE},  {0xFE50, FALSE}, {0xFF00, TRUE},  {0xFFEF, TRUE},  {0xFFF0, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBreakableChar(c.ch), c.breakable) << std::hex << int(c.ch);
}

} // namespace
