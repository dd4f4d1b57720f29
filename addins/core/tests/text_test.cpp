/*
 * Checks the line and control handling of the text functions with small tables of input and
 * expected output.
 */
#include "vx/addin/text.h"

#include <gtest/gtest.h>

using namespace vx::addin;

TEST(AddinText, EveryKindOfLineEndBecomesOneCrLf)
{
    // The literal with U+2029 is split because the b after it would be read as one more hex digit.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a\nb", u"a\r\nb"},     {u"a\rb", u"a\r\nb"},      {u"a\r\nb", u"a\r\nb"},
        {u"a\x2029" u"b", u"a\r\nb"}, {u"a\r\r\nb", u"a\r\n\r\nb"}, {u"a\n\rb", u"a\r\n\r\nb"},
        {u"\r", u"\r\n"},         {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeLineEnds(c.in), CString(c.out));
}

TEST(AddinText, ControlsThatWouldChangeTheRecordsAreDropped)
{
    // The length 7 is given because the text holds a U+0000, at which a plain literal would end.
    const std::u16string in(u"N\x0001" u"a\x0002m\0e", 7);
    EXPECT_EQ(StripControls(CString(in)), CString(u"Name"));
}

TEST(AddinText, LinesSplitAtCrLfAndATrailingEmptyPieceIsNoLine)
{
    // In the last case a lone LF does not split: only CR LF does.
    const struct {
        const char16_t* text;
        std::vector<CString> lines;
    } cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {u"\r\nb", {u"", u"b"}},
        {u"a\nb", {u"a\nb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines);
}
