// The library's printer list against a private cupsd with the sample queues, and the printer
// combo box offscreen.
#include "docfixture.h"

#include "vx/contents/printers.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testapp.h"

namespace vx::test {

// Runs the printer list against real queues on a private print server, and the combo box against a
// plain table of printers. The fixture sets the profile and data folder and drops remembered
// device information before adding two queues, then drops it again afterwards so that nothing
// carries over to another test. The combo test does without the server: it reaches its printers
// through the shelver links, which must be set before the box is filled and cleared before the
// table goes away.
class LibraryPrinters : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(cups.AddQueue("label", "q-l62.ppd"));
    }
    void TearDown() override
    {
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
    }
    PrivateCups cups;
};

TEST_F(LibraryPrinters, TheListHoldsTheFamilysQueuesAndAChosenCurrentOne)
{
    vx::contents::CPrinterList list;
    ASSERT_TRUE(list.LoadPrinters());
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.FindEntry(u"tape"), nullptr);
    // Queue names are matched with their case.
    EXPECT_EQ(list.FindEntry(u"Tape"), nullptr);
    // An empty name with the reload flag makes the first supported printer current.
    CString name;
    // Loading alone makes no printer current, and an empty name without the reload flag does not
    // either.
    EXPECT_FALSE(list.GetPrinterName(name));
    EXPECT_FALSE(list.FindPrinter(CString(), false));
    ASSERT_TRUE(list.FindPrinter(CString(), true));
    ASSERT_TRUE(list.GetPrinterName(name));
    EXPECT_EQ(name, vx::contents::GetPrinterNameOf(list.GetAt(0)));
    ASSERT_TRUE(list.FindPrinter(u"label", false));
    ASSERT_TRUE(list.GetPrinterName(name));
    EXPECT_EQ(name, u"label");
    // Only the low 16 bits are compared here.
    EXPECT_EQ(list.GetCurrentPrinterId() & 0xFFFF, 0x4C34);
    CString port;
    EXPECT_TRUE(list.GetPortName(port));
    // A second load adds nothing.
    ASSERT_TRUE(list.LoadPrinters());
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(LibraryPrinterCombo, EntryZeroChoosesAllPrintersAndTheListIsBuiltOnce)
{
    vx::EnsureTestApplication();
    PrinterTable printers;
    printers.printers = {{u"q1", u"Vellix VX-500", 0x5130}, {u"q2", u"Vellix VX-700", 0x5131}};
    vx::contents::SetShelverLinks({nullptr, nullptr, &printers, nullptr});
    vx::contents::CPrinterCmb combo;
    ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), nullptr, 300));
    int refreshed = 0;
    combo.SetRefresh([&] { ++refreshed; });
    combo.FillPrinters();
    combo.FillPrinters();
    // Two printers and the entry for all printers make 3; a second fill that added its rows again
    // would give more.
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetItemData(0), 0u);
    EXPECT_EQ(combo.GetItemData(2), 0x5131u);
    // Entry 0 is not a printer, so the table index is the entry less one: entry 2 gives index 1,
    // and entry 0 gives -1 with an empty name and id 0.
    combo.SelectPrinter(2);
    EXPECT_EQ(printers.chosenName, u"Vellix VX-700");
    EXPECT_EQ(printers.chosenId, 0x5131);
    EXPECT_EQ(printers.chosenIndex, 1);
    combo.SelectPrinter(0);
    EXPECT_EQ(printers.chosenName, u"");
    EXPECT_EQ(printers.chosenId, 0);
    EXPECT_EQ(printers.chosenIndex, -1);
    // One refresh for each of the two selections; the two fills cause none.
    EXPECT_EQ(refreshed, 2);
    combo.DestroyWindow();
    // The links hold the address of the local table, so they are cleared before it is destroyed.
    vx::contents::SetShelverLinks({});
}

} // namespace vx::test
