// The input method's language as a primary language id.
#include "vx/ui/inputlocale.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

namespace {

// The id is the language alone, without the territory: zh_CN and zh_TW both give 0x04, en_US and
// en_GB both 0x09. The C locale has no language and gives 0.
TEST(InputLocale, LanguagesAreNumberedAsPrimaryLanguageIds)
{
    struct Case {
        const char* locale;
        int id;
    } cases[] = {
        {"ja_JP", 0x11}, {"zh_CN", 0x04}, {"zh_TW", 0x04}, {"ko_KR", 0x12}, {"en_US", 0x09},
        {"en_GB", 0x09}, {"hu_HU", 0x0E}, {"he_IL", 0x0D}, {"ar_EG", 0x01}, {"fa_IR", 0x29},
        {"th_TH", 0x1E}, {"C", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::PrimaryLanguageOf(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
}

TEST(InputLocale, TestsCanAnswerForTheInputMethod)
{
    // The set language outlasts the call that sets it, so the test ends by passing -1, which drops
    // the override. Comparing with the value read at the start shows that the real answer is back.
    const int own = vx::InputLanguage();
    vx::SetInputLanguageForTests(0x11);
    EXPECT_EQ(vx::InputLanguage(), 0x11);
    vx::SetInputLanguageForTests(-1);
    EXPECT_EQ(vx::InputLanguage(), own);
}

} // namespace
