// The barcode panel: its profile defaults with the protocol fallback, and what a new barcode
// takes from it.
#include "printeraccess.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class BcdPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::path(testing::TempDir()) / ("bcdpanel" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        vx::SetRegistryRoots((dir_ / "hkcu").string(), (dir_ / "hklm").string());
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"Barcode");
    }
    void TearDown() override
    {
        vx::CurrentProfile().SetRegistryKey(u"");
        vx::ResetRegistryRoots();
        std::filesystem::remove_all(dir_);
        // Later tests of the process find the panel as the program's own profile gives it.
        GetBcdPanel()->LoadDefaults();
    }
    static void Set(const char16_t* key, int value)
    {
        vx::CurrentProfile().WriteProfileInt(u"Objects\\Barcode\\Barcode", key, value);
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(BcdPanelTest, ProtocolFallbackAndResetValues)
{
    // No protocol in the profile: 255 cannot be made, so the reset values and Code 39, whose
    // bearer bars are off even though the profile asks for them.
    Set(u"BearerBar", 1);
    Set(u"Height", 500);
    Set(u"Length", 7);
    CBcdPanel panel;
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 0);
    EXPECT_EQ(panel.settings.bearerBar, 0);
    EXPECT_EQ(panel.settings.lengths, 48);
    EXPECT_EQ(panel.settings.height, 500); // kept by the reset
    // A protocol that is made is kept with the profile's values.
    Set(u"Protocol", 783);
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 783);
    EXPECT_EQ(panel.settings.bearerBar, 1);
    EXPECT_EQ(panel.settings.lengths, 7);
    // The postal code needs the postal-code library beside the program: without it the
    // protocol falls back as well.
    Set(u"Protocol", 269);
    EXPECT_EQ(panel.postalAvailable, 1);
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 269);
    panel.postalAvailable = 0;
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 0);
    EXPECT_FALSE(panel.IsProtocolAvailable(269));
    EXPECT_TRUE(panel.IsProtocolAvailable(787));
    // Without the linear encoder the panel falls back to QR Code whatever the profile says;
    // with nothing that makes codes the search still ends on Code 39, never on 20.
    Set(u"Protocol", 782);
    panel.encoderBound = 0;
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 783);
    panel.twoDAvailable = panel.pdf417Available = 0;
    panel.LoadDefaults();
    EXPECT_EQ(panel.settings.protocol, 0);
}

TEST_F(BcdPanelTest, NewBarcodesTakeThePanel)
{
    Set(u"Height", 720);
    Set(u"Protocol", 4);
    vx::CurrentProfile().WriteProfileInt(u"Objects\\Barcode\\QRCODE", u"CellSize", 6);
    // The program's one panel may have been read before, by an earlier test of the process.
    GetBcdPanel()->LoadDefaults();
    struct Case {
        int height, want;
    } cases[] = {{1000, 720}, {60, 128}, {300, 300}};
    for (const Case& c : cases) {
        CBcdObj b(RECT{0, 0, 400, c.height});
        EXPECT_EQ(b.m_rect.bottom, c.want) << c.height;
        EXPECT_EQ(b.m_protocol, 4);
        EXPECT_EQ(b.m_qr.cellSize, 6);
        EXPECT_FALSE(b.m_showProtocolPageFirst);
    }
    // The panel made from this profile is the program's; another one holding 255 makes
    // Code 39 barcodes that open on the protocol page.
    GetBcdPanel()->settings.protocol = BCD_NONE;
    CBcdObj fresh(RECT{0, 0, 400, 200});
    EXPECT_EQ(fresh.m_protocol, 0);
    EXPECT_TRUE(fresh.m_showProtocolPageFirst);
    EXPECT_EQ(fresh.HasStyle(0x1000 | 0x2000), 0u);
    EXPECT_EQ(fresh.HasStyle(0x7F), 0x7Fu);
    // Saving a barcode's settings to the panel and making another one carries them over.
    fresh.m_protocol = TDX_DATAMATRIX;
    fresh.m_dataMatrix.macro = 2;
    ASSERT_TRUE(fresh.SaveStyleToPanel(UINT(-1), 0, nullptr));
    CBcdObj next(RECT{0, 0, 400, 200});
    EXPECT_EQ(next.m_protocol, TDX_DATAMATRIX);
    EXPECT_EQ(next.m_dataMatrix.macro, 2);
}


TEST_F(BcdPanelTest, APrinterWithoutBarcodesRefusesThemOnReading)
{
    CVxDoc doc;
    CVXPrinter printer;
    CLbxFile file(&doc);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    CBcdObj written(RECT{0, 0, 400, 200});
    written.m_protocol = 7;
    written.SetData("R-1");
    vx::XmlElement e = file.CreateChildElement(u"barcode:barcode", root);
    written.XmlExchange(&file, e, TRUE);
    struct Case {
        bool bound;
        DWORD flags;
        int protocol;
    } cases[] = {{false, 0, 7}, {true, 0, BCD_NONE}, {true, 1, 7}};
    for (const Case& c : cases) {
        CVXPrinterAccess::Fill(printer, c.flags);
        doc.GetActivePage()->m_sheet.SetPrinter(c.bound ? &printer : nullptr);
        CBcdObj read;
        read.XmlExchange(&file, e, FALSE);
        EXPECT_EQ(read.m_protocol, c.protocol) << c.bound << c.flags;
        EXPECT_EQ(PrinterRefusesBarcodes(c.bound ? &printer : nullptr), c.protocol == BCD_NONE);
    }
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}
