// A text showing its placeholder name takes real text: the placeholder name was squeezed to
// the frame, the text that replaces it must not keep that squeeze.
#include "font_test_env.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

namespace {

class TextPlaceholder : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
    }
};

TEST_F(TextPlaceholder, TextReplacingAFittedPlaceholderNameIsNotCondensed)
{
    CTextObj t(RECT{0, 0, 2000, 400});
    t.m_font.SetFace(u"Liberation Mono", 0);
    t.m_font.SetPoint(200, 200);
    t.SetText(u"x");
    t.PasteData(nullptr, 0, 0); // shows its placeholder name
    ASSERT_TRUE(t.m_nullBlock);
    // A narrow frame condenses the placeholder name's characters.
    RECT narrow{0, 0, 120, 300};
    t.FitToRect(narrow, 3, 0);
    ASSERT_FALSE(DisplayRuns(t).empty());
    const int size = DisplayRuns(t).front()->m_font.m_size;
    ASSERT_GT(DisplayRuns(t).front()->m_font.m_logFont.lfWidth, 0);

    t.SetText(u"One");
    EXPECT_FALSE(t.m_nullBlock);
    CTextObj plain(RECT{0, 0, 2000, 400});
    plain.m_font = DisplayRuns(t).front()->m_font;
    plain.m_font.m_logFont.lfWidth = 0;
    plain.m_control = t.m_control;
    plain.SetText(u"One");
    ASSERT_EQ(DisplayRuns(t).front()->m_font.m_size, size);
    EXPECT_EQ(DisplayRuns(t).front()->m_font.m_logFont.lfWidth, 0);
    EXPECT_EQ(CRect(t.m_textRect).Width(), CRect(plain.m_textRect).Width());
}

} // namespace
