// The data text: both escape forms, the typed-text refusals and the numbering steps.
#include "vx/barcode/bcddata.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace vx::bcd;

namespace {

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

struct EscapeCase {
    const char* text;
    std::string functionForm;
    std::string byteForm;
};

} // namespace

TEST(BcdEscapes, DecodeBothForms)
{
    const EscapeCase cases[] = {
        {"A\\1B", Bytes({'A', 177, 'B'}), Bytes({'A', 1, 'B'})},
        {"\\W", Bytes({127}), Bytes({127})},
        {"\\\\", "\\", "\\"},
        {"x\\Zy", "xy", "xy"},               // an unknown pair goes whole
        {"\\a", Bytes({209}), ""},           // a-d name function codes only
        {"\\d", Bytes({212}), ""},
        {"\\V", Bytes({207}), Bytes({31})},
        {"\\0", Bytes({176}), "[NUL]"},
        {"\\", "\\", "\\"},                  // one character stays
        {"AB\\", "AB\\", "AB\\"},            // a trailing lone backslash stays
        {"A\\1", Bytes({'A', 177}), Bytes({'A', 1})}, // the pair takes the last character
        {"", "", ""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(DecodeEscapes(c.text, false), c.functionForm) << c.text;
        EXPECT_EQ(DecodeEscapes(c.text, true), c.byteForm) << c.text;
    }
}

TEST(BcdEscapes, EncodeBothForms)
{
    EXPECT_EQ(EncodeEscapes(Bytes({'A', 177, 'B', 127, '\\', 212, 176}), false, 1250), "A\\1B\\W\\\\\\d\\0");
    // Bytes above the alphabet stay as they are.
    EXPECT_EQ(EncodeEscapes(Bytes({213, 214, 'x'}), false, 1250), Bytes({213, 214, 'x'}));
    EXPECT_EQ(EncodeEscapes(Bytes({'A', 1, 31, 127, '\\'}) + "[NUL]z", true, 1250), "A\\1\\V\\W\\\\\\0z");
    // Under 932 a trail byte 0x5C is never taken for a backslash.
    EXPECT_EQ(EncodeEscapes(Bytes({0x83, 0x5C, 1}), true, 932), Bytes({0x83, 0x5C}) + "\\1");
    // Every internal byte of either form comes back through its escape form.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(DecodeEscapes(EncodeEscapes(all, false, 1250), false), all);
    std::string controls;
    for (int b = 1; b < 128; ++b)
        controls += char(b);
    EXPECT_EQ(DecodeEscapes(EncodeEscapes(controls, true, 1250), true), controls);
}

TEST(BcdEscapes, NulMarkerPositions)
{
    const std::string d = "a[NUL]b";
    EXPECT_FALSE(IsInNulMarker(d, 0));
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(IsInNulMarker(d, i)) << i;
    EXPECT_FALSE(IsInNulMarker(d, 6));
    EXPECT_FALSE(IsInNulMarker(d, 7));
}

TEST(BcdTypedText, ReservedAndRightToLeftAreRefused)
{
    struct Case {
        int protocol;
        std::u16string text;
        TextRefusal want;
    };
    const Case cases[] = {
        {7, u"AB\u00B0", TextRefusal::FunctionCodes},   // would be FNC 176
        {7, u"\u00D4", TextRefusal::FunctionCodes},      // would be FNC4 (212)
        {0, u"\u00D5x", TextRefusal::FunctionCodes},     // a span marker
        {0, u"\u00D6", TextRefusal::FunctionCodes},
        {7, u"\u0105", TextRefusal::FunctionCodes},      // cp1250 0xB9
        {7, u"\u00AF\u00D7\u00E9", TextRefusal::None},   // below and above the reserved range
        {4, u"12345", TextRefusal::None},
        {783, u"\u00B0\u00D6", TextRefusal::None},       // bytes of a 2D code are plain
        {783, u"ab\u05D0", TextRefusal::RightToLeft},
        {784, u"\u0627", TextRefusal::RightToLeft},
        {269, u"\uFB50", TextRefusal::RightToLeft},
        {787, u"\uFEFC", TextRefusal::RightToLeft},
        {7, u"\u05D0", TextRefusal::None},               // linear: taken through the code page
    };
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    for (const Case& c : cases)
        EXPECT_EQ(CheckTypedText(c.protocol, c.text), c.want) << c.protocol;
}

TEST(BcdTypedText, SetTextRefusesWithAMessageAndKeepsTheData)
{
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    vx::ScriptMessageBoxes({IDOK});
    CBcdObj code;
    code.m_protocol = 7;
    ASSERT_TRUE(code.SetText(u"A\u00E9"));
    EXPECT_EQ(code.GetData(), Bytes({'A', 0xE9}));
    EXPECT_EQ(code.m_data, CString(u"A\u00E9"));
    ASSERT_TRUE(code.AddNumberArea(0, 1));
    EXPECT_FALSE(code.SetText(u"X\u00C0"));
    EXPECT_EQ(code.GetData(), Bytes({'A', 0xE9}));
    EXPECT_EQ(code.GetNumberAreaCount(), 1);
    code.m_protocol = 783;
    EXPECT_FALSE(code.SetText(u"\u05D0\u05D1"));
    EXPECT_EQ(code.GetData(), Bytes({'A', 0xE9})); // not emptied
    ASSERT_TRUE(code.SetText(u"Q1"));
    EXPECT_EQ(code.GetData(), "Q1");
    EXPECT_EQ(code.GetNumberAreaCount(), 0);
    const auto boxes = vx::MessageBoxRecord();
    vx::ScriptMessageBoxes({}, false);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, CString(RefusalMessage(TextRefusal::FunctionCodes)));
    EXPECT_EQ(boxes[1].text, CString(RefusalMessage(TextRefusal::RightToLeft)));
}

TEST(BcdNumbering, CountsUpAndDownOverTheAreas)
{
    struct Case {
        int protocol;
        const char* data;
        int begin, end, step;
        const char* want;
    };
    const Case cases[] = {
        {0, "A19", 1, 3, 1, "A20"},
        {0, "Z9", 0, 2, 1, "A0"},
        {0, "Z9", 1, 2, 1, "Z0"},
        {0, " 9", 0, 2, 1, "10"},
        {0, "10", 0, 2, -1, "09"},
        {0, "  9", 0, 3, 1, "110"},
        {0, "az", 0, 2, 1, "ba"},
        {0, "A0", 0, 2, -1, "Z9"},  // A borrows to Z
        {0, "b", 0, 1, -3, "y"},    // a borrow out of the area is lost
        {0, "007", 0, 3, 5, "012"},
        {0, "1-9", 0, 3, 1, "2-0"}, // "-" stays and passes the carry on
        {6, "A12B", 0, 4, 9, "A21B"}, // Codabar's start and stop letters never count
        {783, "[NUL]9", 0, 6, 1, "[NUL]0"}, // markers are skipped, not counted
    };
    for (const Case& c : cases) {
        CBcdObj code;
        code.m_protocol = c.protocol;
        code.SetData(c.data);
        ASSERT_TRUE(code.AddNumberArea(c.begin, c.end));
        code.IncrementNumbering(c.step);
        EXPECT_EQ(code.GetData(), c.want) << c.data << " " << c.step;
    }
}

TEST(BcdNumbering, DoubleByteBoundsCount)
{
    // Full-width digits of code page 932 as the bounds of the digit class.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    CBcdObj code;
    code.m_protocol = 783;
    code.m_charClassBounds.text[kBound0] = "\x82\x4F";
    code.m_charClassBounds.text[kBound9] = "\x82\x58";
    code.SetData("\x82\x50\x82\x58"); // full-width 1 9
    ASSERT_TRUE(code.AddNumberArea(0, 4));
    code.IncrementNumbering(1);
    EXPECT_EQ(code.GetData(), "\x82\x51\x82\x4F"); // 2 0
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
}

TEST(BcdTypedText, MergedValuesAreCheckedAsTyped)
{
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    vx::ScriptMessageBoxes({IDOK});
    CDBMerge merge(nullptr);
    CDBMergeField field(u"Code", 0);
    CBcdObj code(RECT{0, 0, 400, 200});
    code.m_protocol = 7;
    code.m_mergeField = &field;
    field.m_value = u"R-0001";
    code.ApplyMergeRecord(&merge, FALSE);
    EXPECT_EQ(code.GetData(), "R-0001");
    EXPECT_EQ(code.GetStatus(), 7);
    CString text;
    code.GetText(text);
    EXPECT_EQ(text, CString(u"R-0001"));
    // A value that would hold FNC4 (212) is refused: nothing is printed for that record.
    field.m_value = u"R-\u00D4";
    code.ApplyMergeRecord(&merge, FALSE);
    EXPECT_EQ(code.GetStatus(), BCD_STATUS_EMPTY);
    const auto boxes = vx::MessageBoxRecord();
    vx::ScriptMessageBoxes({}, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(RefusalMessage(TextRefusal::FunctionCodes)));
    code.m_mergeField = nullptr;
}
