// The paper bound to a printer entry whose tables are filled by hand (sample values, no
// spooler needed).
#include "docenv.h"
#include "docfixture.h"
#include "vx/document/layoutsheet.h"
#include "vx/printer/vxprinter.h"

#include <gtest/gtest.h>

namespace {

class DocSheetPrinter : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
};

// The id holds two characters, model letter in the high byte and series digit in the low one:
// 0x4F30 is O and 0. Kinds 10 and 3 override that grouping, as the three 0x4231 rows show: the
// same id gives class 0, 1 or 3.
TEST_F(DocSheetPrinter, PrinterGroupsDecideClassAndDefaultMargins)
{
    struct Case {
        const char* what;
        DWORD id;
        WORD kind;
        DWORD flags;
        int cls;
        int topBottom, leftRight;
    } cases[] = {
        {"series 0, model O", 0x4F30, 0, 0, 2, 43, 43},
        {"series 4", 0x4134, 4, 0, 2, 43, 43},
        {"series 5", 0x4235, 0, 0, 4, 43, 43},
        {"series 7", 0x4237, 0, 0, 4, 43, 43},
        {"tape, model A", 0x4131, 0, 0, 3, 0, 0},
        {"tape, other model", 0x4231, 0, MEDIA_CONTINUOUS, 0, 57, 14},
        {"stamp", 0x4231, 10, 0, 1, 0, 0},
        {"paper", 0x4231, 3, 0, 3, 0, 0},
        {"series 0 outside O..S", 0x4E30, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The printer is declared before the sheet that is given its address, so it is destroyed
        // after it.
        CVXPrinter printer;
        CVXPrinterAccess::Fill(printer, c.id, c.kind, c.flags, 180, 0);
        CLayoutSheet s;
        s.SetPrinter(&printer);
        EXPECT_EQ(s.m_mediaKind, c.kind) << c.what;
        EXPECT_EQ(s.GetPrinterClass(), c.cls) << c.what;
        s.ApplyDefaultMargins(TRUE, TRUE);
        EXPECT_EQ(s.m_margins.top, c.topBottom) << c.what;
        EXPECT_EQ(s.m_margins.left, c.leftRight) << c.what;
        EXPECT_EQ(std::u16string(s.GetPrinterName().GetString()), u"Sample VX-100");
        EXPECT_EQ(s.GetPrinterId(), c.id);
    }
}

TEST_F(DocSheetPrinter, MonochromeDisplayFollowsTheColourCapabilities)
{
    // Either 0x08 or 0x40 alone is enough for a colour display. 0x04 is not, so testing for any
    // nonzero capability would be wrong.
    struct Case {
        DWORD caps;
        BOOL mono;
    } cases[] = {{0, TRUE}, {0x08, FALSE}, {0x40, FALSE}, {0x04, TRUE}};
    for (const auto& c : cases) {
        CVXPrinter printer;
        CVXPrinterAccess::Fill(printer, 0x4231, 0, 0, 180, c.caps);
        CLayoutSheet s;
        s.SetPrinter(&printer);
        s.UpdateMonochrome();
        EXPECT_EQ(s.m_monochrome, c.mono) << c.caps;
    }
}

TEST_F(DocSheetPrinter, DirectPrintingChoice)
{
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, MEDIA_DIRECT, 180, 0);
    CLayoutSheet s;
    s.SetPrinter(&printer);
    // Bit 0x10000000 marks a stored choice and the lowest bit holds it. A plain 0 therefore means
    // nothing was chosen and gives 1 on this medium, while 0x10000000 is an explicit no. The same
    // sheet serves all rows, so the profile must be read on each call.
    struct Case {
        DWORD stored;
        int state;
    } cases[] = {{0, 1}, {0x10000000, 0}, {0x10000001, 1}};
    for (const auto& c : cases) {
        SheetProfile().directPrint = c.stored;
        EXPECT_EQ(s.GetDirectPrintState(), c.state) << c.stored;
    }
    SheetProfile().directPrint = 0;
}

TEST_F(DocSheetPrinter, ReadingBackThePrintersPageSettings)
{
    // At 180 dots per inch and 720 sheet units per inch, each dot becomes 4 units: a width of 170
    // turns into 680, a length of 500 into 2000 and the minimum length of 360 into 1440.
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, MEDIA_CONTINUOUS, 180, 0);
    _MEDIARECORD& media = CVXPrinterAccess::Media(printer);
    media.lMinWidth = 180;
    media.lMinLength = 90;
    media.lMaxWidth = 360;
    media.lMaxLength = 1800;
    _TAPELIST tape;
    tape.wId = 5;
    tape.sWidth = 170;
    tape.sLength = 500;
    tape.dwFlags = 0x400 | 0x08; // fixed size, round hole
    tape.rcExtra[0] = tape.rcExtra[1] = tape.rcExtra[2] = tape.rcExtra[3] = 4;
    media.tapes.Add(tape);
    PageSettingsRecord& page = CVXPrinterAccess::Page(printer);
    // This matches the wId of the tape added above; m_format takes the number, and the tape's
    // flags decide that the length is fixed.
    page.wTapeId = 5;
    page.lWidth = 170;
    page.lLength = 500;
    page.rcMargin = RECT{10, 20, 11, 30};
    page.rcPrintable = RECT{2, 2, 2, 2};
    page.dwSubKind = 1;
    page.lMinLength = 360;
    page.wOrientation = 2;

    CLayoutSheet s;
    s.SetPrinter(&printer);
    // The array starts with the minimum width and minimum length, and its last entry is the
    // maximum length: 180, 90 and 1800 dots times 4.
    int sizes[4];
    s.GetMediaSizes(sizes);
    EXPECT_EQ(sizes[0], 720);
    EXPECT_EQ(sizes[1], 360);
    EXPECT_EQ(sizes[3], 7200);

    s.UpdateFromPrinter(0x10000000); // the current settings as they are, no length sent
    EXPECT_EQ(s.m_format, 5u);
    EXPECT_EQ(s.m_width, 680);
    EXPECT_EQ(s.m_height, 2000);
    EXPECT_EQ(s.m_minLength, 1440);
    EXPECT_EQ(s.m_orientation, 0);
    EXPECT_EQ(s.m_margins.left, 40); // 10 and 11 dots differ by less than 2: both take 10
    EXPECT_EQ(s.m_margins.right, 40);
    EXPECT_EQ(s.m_margins.top, 80);
    EXPECT_EQ(s.m_margins.bottom, 120);
    EXPECT_EQ(s.m_minMargins.left, 8);
    EXPECT_EQ(s.m_holeInset, (RECT{16, 16, 16, 16}));
    EXPECT_FALSE(s.m_autoLength); // a fixed-size format
    // The length comes first. 690 is 10 units off the tape's 680 and still finds it, so an exact
    // match is not needed.
    EXPECT_EQ(s.FindNearestFormat(2000, 690), 5);
    EXPECT_EQ(s.GetFormatFlags(5), 0x408u);
    EXPECT_EQ(s.GetFormatFlags(6), 0u);
}

} // namespace

namespace {

TEST_F(DocSheetPrinter, AutoLengthSendsTheMediumsOwnLength)
{
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, MEDIA_CONTINUOUS, 180, 0);
    // In sheet units this is 1800 * 4 = 7200, the length expected to replace the sheet's own 2000.
    CVXPrinterAccess::Media(printer).lMaxLength = 1800;
    CLayoutSheet s;
    s.SetPrinter(&printer);
    s.m_autoLength = TRUE;
    s.m_height = 2000;
    s.UpdateFromPrinter(0x21E);
    // Without a driver nothing is accepted: the sent values come back as they were sent.
    EXPECT_EQ(s.m_height, 7200);
    EXPECT_TRUE(s.m_autoLength);

    // The call before left 7200 here, so the height is set again to show that the flag keeps the
    // sheet's own value.
    s.m_height = 2000;
    s.UpdateFromPrinter(0x21E | 0x10000000); // no substitution
    EXPECT_EQ(s.m_height, 2000);

    // The medium changes after the sheet was bound, and the next update must notice it: auto
    // length is dropped once the continuous flag is gone.
    CVXPrinterAccess::Media(printer).dwMediaFlags = 0;
    s.UpdateFromPrinter(0x21E);
    EXPECT_FALSE(s.m_autoLength); // not a continuous medium
}

// A printer opened on an endless tape reports no length until one is sent. A fresh sheet
// that only reads its printer still sends the medium's own length when its auto length is
// on, and so never takes a paper 0 long.
TEST_F(DocSheetPrinter, ReadingAnEndlessTapeWithAutoLengthSendsTheMediumsLength)
{
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, MEDIA_CONTINUOUS, 180, 0);
    CVXPrinterAccess::Media(printer).lMaxLength = 1800;
    CVXPrinterAccess::Page(printer).lLength = 0;
    // Only the first row may substitute a length. The other two take the page's reported 0, one
    // because the flag forbids substitution, the other because auto length is off.
    struct Case {
        const char* what;
        BOOL autoLength;
        DWORD parts;
        int height;
    } cases[] = {
        {"auto length, no parts", TRUE, 0, 7200},
        {"auto length, no parts, substitution suppressed", TRUE, 0x10000000, 0},
        {"fixed length, no parts", FALSE, 0, 0},
    };
    for (const auto& c : cases) {
        CLayoutSheet s;
        s.SetPrinter(&printer);
        s.m_autoLength = c.autoLength;
        // Starting from 0 instead of the default 1984 means that a result of 7200 can only have
        // come from the medium.
        s.m_height = 0;
        s.UpdateFromPrinter(c.parts);
        EXPECT_EQ(s.m_height, c.height) << c.what;
    }
}

} // namespace
