// MaxiCode and DataBar: their settings records in lbx, the DataBar data filter, the symbol
// sizes, and printed symbols that outside readers decode.
#include "bcdtestkit.h"
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using MaxiRssXml = bcdtest::StyleXmlTest;

} // namespace

// With TRUE XmlExchange writes the record into the element, with FALSE it reads it back. The
// attributes are compared as one string, so their order counts too.
TEST_F(MaxiRssXml, StylesWriteTheirAttributesInOrder)
{
    MaxiCodeSettings maxi;
    vx::XmlElement e = NewElement();
    maxi.XmlExchange(&m_file, e, TRUE);
    // Structured append has no attribute of its own: joint="1" means off, and a larger number is
    // the count of symbols. The model is written as the mode, so index 2 becomes 4.
    EXPECT_EQ(Attributes(e, u"barcode:maxicodeStyle"), "model=\"4\" joint=\"1\"");
    maxi.joint = 1;
    maxi.jointCount = 3;
    maxi.jointVertical = 1;
    // Each write gets a new element, so attributes of the previous write cannot mix in.
    e = NewElement();
    maxi.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attributes(e, u"barcode:maxicodeStyle"),
              "model=\"4\" joint=\"3\" jointSpace=\"8\" jointVertically=\"true\"");

    RssSettings rss;
    rss.model = 6;
    rss.moduleWidth = 3;
    rss.textAlign = 3;
    e = NewElement();
    rss.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attributes(e, u"barcode:rssStyle"),
              "model=\"RSSExpandedStacked\" margin=\"true\" autoLengths=\"true\" lengths=\"10\" barWidth=\"0.3pt\" "
              "column=\"4\" humanReadable=\"true\" humanReadableAlignment=\"JUST\" autoAdd01=\"true\"");
    // Read into a fresh record, so the values can only have come from the element.
    RssSettings back;
    back.XmlExchange(&m_file, e, FALSE);
    EXPECT_EQ(back.model, 6);
    EXPECT_EQ(back.moduleWidth, 3);
    EXPECT_EQ(back.textAlign, 3);
}

TEST_F(MaxiRssXml, ReadingTakesDefaultsAndClamps)
{
    MaxiCodeSettings maxi;
    // A joint of 12 turns structured append on and is cut to 8 symbols, and the space 500 is cut
    // to 99. Without a model attribute the index is 2, mode 4.
    maxi.XmlExchange(&m_file, WithStyle(u"barcode:maxicodeStyle", {{u"joint", u"12"}, {u"jointSpace", u"500"}}), FALSE);
    EXPECT_EQ(maxi.joint, 1);
    EXPECT_EQ(maxi.jointCount, 8);
    EXPECT_EQ(maxi.jointSpace, 99);
    EXPECT_EQ(maxi.model, 2);
    // A joint of 1 turns structured append off while the count rests at its lowest value, 2. Mode
    // 3 is index 1.
    maxi.XmlExchange(&m_file, WithStyle(u"barcode:maxicodeStyle", {{u"joint", u"1"}, {u"model", u"3"}}), FALSE);
    EXPECT_EQ(maxi.joint, 0);
    EXPECT_EQ(maxi.jointCount, 2);
    EXPECT_EQ(maxi.model, 1);

    RssSettings rss;
    // Values other than the defaults are set first, so that a read which left them alone would be
    // noticed.
    rss.moduleWidth = 3;
    rss.model = 4;
    rss.XmlExchange(&m_file, NewElement(), FALSE); // no element: every default
    EXPECT_EQ(rss.moduleWidth, 1);
    EXPECT_EQ(rss.model, 0);
    EXPECT_EQ(rss.textAlign, 1);
    // An unknown model name falls back to kind 0, while the width beside it is still read.
    rss.XmlExchange(&m_file, WithStyle(u"barcode:rssStyle", {{u"barWidth", u"0.2pt"}, {u"model", u"nope"}}), FALSE);
    EXPECT_EQ(rss.moduleWidth, 2);
    EXPECT_EQ(rss.model, 0);
}

TEST(RssFilter, KeepsWhatTheKindHolds)
{
    // The filter's answer and its output are separate: "12345" for kind 0 comes out unchanged but
    // is refused, having neither a leading 01 nor the automatic one. Kind 5 keeps the parentheses
    // that kind 0 drops, and kind 6 drops braces. The literal with \xD5 is split because the hex
    // escape would otherwise swallow the digits after it.
    struct Case {
        const char* data;
        int kind;
        int autoAdd01;
        bool ok;
        const char* filtered;
    } cases[] = {
        {"(01)0451", 0, 1, false, "010451"},
        {"(01)0451", 5, 1, true, "(01)0451"},
        {"12345", 0, 0, false, "12345"},
        {"0112345", 0, 0, true, "0112345"},
        {"12A45", 4, 1, false, "1245"},
        {"ab {x}", 6, 1, false, "ab x"},
        {"\xD5" "12\xD6", 1, 1, true, "\xD5" "12\xD6"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RssSettings::FilterData(c.data, out, c.kind, c.autoAdd01), c.ok) << c.data << " " << c.kind;
        EXPECT_EQ(out, c.filtered) << c.data << " " << c.kind;
    }
    // The second argument is the kind: 74 fits kind 5, 16 is above the 15 of kind 0, and 2 is
    // below the least count of 3.
    EXPECT_TRUE(RssSettings::CheckLength(74, 5));
    EXPECT_FALSE(RssSettings::CheckLength(16, 0));
    EXPECT_FALSE(RssSettings::CheckLength(2, 3));
}

namespace {

using bcdtest::Decode;
using bcdtest::Make;
using bcdtest::Print;

// With --raw the reader prints the data without the symbology's name, so the output compares
// directly with the expected text.
const std::string kZbar = "zbarimg --raw -q -Sdatabar.enable -Sdatabar-exp.enable";

} // namespace

TEST(MaxiRssBuild, SizesFollowTheSymbology)
{
    auto maxi = Make(TDX_MAXICODE, "Vellix MaxiCode");
    maxi->m_maxi.joint = 1;
    maxi->m_maxi.jointCount = 3;
    maxi->m_maxi.jointSpace = 8;
    maxi->BuildSymbol();
    ASSERT_EQ(maxi->GetStatus(), TDX_MAXICODE);
    // Three symbols of 30 modules make 90, their two gaps of 8 make 16, and 2 are added once, at
    // 25 units each: 2700. A single symbol gives (30 + 2) * 25 = 800, the width expected below
    // when they are stacked.
    EXPECT_EQ(maxi->m_rect.right - maxi->m_rect.left, (90 + 16 + 2) * 25);
    EXPECT_EQ(maxi->m_rect.bottom - maxi->m_rect.top, 777);
    maxi->m_maxi.jointVertical = 1;
    maxi->BuildSymbol();
    EXPECT_EQ(maxi->m_rect.right - maxi->m_rect.left, 800);
    // Only the symbol height and the gaps repeat; the 44 is added once. The sum 2643.9978 is cut
    // to 2643, not rounded.
    EXPECT_EQ(maxi->m_rect.bottom - maxi->m_rect.top, int(733.3326 * 3 + 44 + 25 * 8 * 2));

    // DataBar: the module count along, rows x 2k + 8 across at least, and more than 72.
    auto rss = Make(BCD_RSS, "0001234567890");
    rss->m_rss.model = 2; // stacked: three rows
    rss->BuildSymbol();
    ASSERT_EQ(rss->GetStatus(), BCD_RSS) << "stacked";
    EXPECT_EQ(rss->GetRssRows(), 3);
    const int modules = int(rss->GetModuleWidths()[0]);
    EXPECT_EQ(rss->m_rect.right - rss->m_rect.left, vx::bcd::RssSymbolLength(modules, 1, 4.0, true));
    // The same length as plain arithmetic, so that a change inside RssSymbolLength cannot move
    // both sides together.
    EXPECT_EQ(rss->m_rect.right - rss->m_rect.left, modules * 8 + 368);
    // The data has 13 digits and the symbol adds the check digit: weighted 3 and 1 in turn they
    // sum to 85, and 5 more reach 90.
    EXPECT_EQ(rss->GetRssText(), "(01)00012345678905");
}

TEST(MaxiRssBuild, DataRulesOfDataBar)
{
    // The length counts only when lengthAuto is 0: 13 digits build with an automatic count beside
    // a length of 10, but fail against a fixed 20. Parentheses fail for kind 0 and are taken by
    // kind 5.
    struct Case {
        const char* data;
        int model, autoAdd01, lengthAuto, length;
        int status;
    } cases[] = {
        {"0001234567890", 0, 1, 1, 10, BCD_RSS},
        {"(01)00012345678905", 0, 0, 1, 10, BCD_STATUS_FAILED}, // parentheses are not digits
        {"01", 0, 0, 1, 10, BCD_STATUS_FAILED},                 // below three characters
        {"0001234567890", 0, 1, 0, 20, BCD_STATUS_FAILED},      // shorter than its fixed length
        {"(01)00012345678905(10)ABC", 5, 0, 1, 10, BCD_RSS},
    };
    for (const Case& c : cases) {
        auto b = Make(BCD_RSS, c.data);
        b->m_rss.model = c.model;
        b->m_rss.autoAdd01 = c.autoAdd01;
        b->m_rss.lengthAuto = c.lengthAuto;
        b->m_rss.length = c.length;
        // The settings are changed after Make, so the symbol has to be built again before its
        // status is read.
        b->BuildSymbol();
        EXPECT_EQ(b->GetStatus(), c.status) << c.data;
    }
}

TEST(MaxiRssDraw, PrintedSymbolsDecode)
{
    struct Case {
        const char* data;
        int model;
        int dpi;
        const char* decoded;
    } cases[] = {
        {"0001234567890", 0, 300, "0100012345678905"},
        {"0001234567890", 0, 203, "0100012345678905"},
        {"0001234567890", 3, 300, "0100012345678905"},
        {"(01)00012345678905(10)ABC123", 5, 300, "01000123456789051" "0ABC123"},
    };
    for (const Case& c : cases) {
        auto b = Make(BCD_RSS, c.data);
        b->m_rss.model = c.model;
        // The kind 5 data brings its own (01), so adding it automatically is left to the lower
        // kinds. The decoded text has no parentheses, but includes the 01 and the check digit.
        b->m_rss.autoAdd01 = c.model < 5;
        b->BuildSymbol();
        ASSERT_EQ(b->GetStatus(), BCD_RSS) << c.data;
        EXPECT_EQ(Decode(Print(*b, c.dpi), kZbar), c.decoded) << c.data << " at " << c.dpi;
    }
    const std::string reader = std::string(VxTestPath("PDF417_READER")) + " MaxiCode";
    for (const int dpi : {300, 360, 600}) {
        auto maxi = Make(TDX_MAXICODE, "Vellix MaxiCode 0001");
        maxi->m_maxi.model = 2; // mode 4
        // The small frame does not limit the symbol, as BuildSymbol gives a MaxiCode its own size.
        maxi->m_rect = RECT{0, 0, 10, 10};
        maxi->BuildSymbol();
        ASSERT_EQ(maxi->GetStatus(), TDX_MAXICODE);
        EXPECT_EQ(Decode(Print(*maxi, dpi, 0), reader), "Vellix MaxiCode 0001") << dpi;
    }
}

// The drag picks the widest code that still fits the request, the fit the code whose length is
// nearest. Exactly halfway between the lengths of codes 2 and 3 the fit goes up to 3, one unit
// less stays at 2. Requests beyond either end stay at 1 or 3.
TEST(MaxiRssSize, DataBarModulesFollowTheDragAndTheFit)
{
    auto rss = Make(BCD_RSS, "0001234567890");
    rss->BuildSymbol();
    ASSERT_EQ(rss->GetStatus(), BCD_RSS);
    const int modules = int(rss->GetModuleWidths()[0]);
    auto length = [&](int code) { return vx::bcd::RssSymbolLength(modules, code, 4.0, true); };
    struct Case {
        int request;
        int dragCode, fitCode;
    } cases[] = {
        {length(1) - 50, 1, 1},                 // no fine printing without a page: never 0.6 pt
        {length(2) - 1, 1, 2},                  // the drag takes what fits, the fit the nearest
        {length(2), 2, 2},
        {(length(2) + length(3)) / 2 - 1, 2, 2},
        {(length(2) + length(3)) / 2, 2, 3},
        {length(3) + 500, 3, 3},
    };
    for (const Case& c : cases) {
        SIZE drag = rss->ComputeDragSize(c.request, 30, 8);
        // Both calls write the chosen code into the same object, so it is checked right after each
        // one.
        EXPECT_EQ(rss->m_rss.moduleWidth, c.dragCode) << c.request;
        EXPECT_EQ(drag.cx, length(c.dragCode)) << c.request;
        EXPECT_EQ(drag.cy, 72) << "at most 72 across becomes 72";
        SIZE fit = rss->ComputeFitSize(c.request, 300);
        EXPECT_EQ(rss->m_rss.moduleWidth, c.fitCode) << c.request;
        EXPECT_EQ(fit.cx, length(c.fitCode)) << c.request;
        // Unlike the drag's 8, which became 72, the 300 across is large enough to be kept.
        EXPECT_EQ(fit.cy, 300);
    }
    // A MaxiCode keeps the size of its symbol.
    auto maxi = Make(TDX_MAXICODE, "Vellix");
    maxi->BuildSymbol();
    // The call succeeds although the 4900 by 4900 frame is not taken over.
    ASSERT_TRUE(maxi->SetRect(RECT{100, 100, 5000, 5000}));
    EXPECT_EQ(maxi->m_rect.right - maxi->m_rect.left, 800);
    EXPECT_EQ(maxi->m_rect.bottom - maxi->m_rect.top, 777);
}
