/*
 * Checks that CompareLocaleText follows the user locale set before it, with cukor and csomag
 * changing places between Hungarian and English.
 */
#include "vx/base/collate.h"

#include "vx/base/locale.h"

#include <gtest/gtest.h>

TEST(CollateTest, TextsCompareInTheLocalesOrderWithCase)
{
    vx::SetUserLocale("hu_HU");
    EXPECT_LT(vx::CompareLocaleText(u"alma", u"Alma"), 0) << "case counts, lower first";
    EXPECT_LT(vx::CompareLocaleText(u"Alma", u"banán"), 0) << "letters before case";
    EXPECT_LT(vx::CompareLocaleText(u"cukor", u"csomag"), 0) << "cs follows c in Hungarian";
    EXPECT_LT(vx::CompareLocaleText(u"ab", u"áb"), 0);
    EXPECT_EQ(vx::CompareLocaleText(u"név", u"név"), 0);
    vx::SetUserLocale("en_US");
    EXPECT_LT(vx::CompareLocaleText(u"csomag", u"cukor"), 0) << "no cs letter in English";
    // The chosen locale outlives the calls above, so it is reset at the end.
    vx::ResetUserLocale();
}
