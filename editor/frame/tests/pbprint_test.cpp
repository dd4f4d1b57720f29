// The print pages: printing straight from the pane through a private cupsd, the label limit
// and its message, the copies of the pane, and the print kind of the stamp pane.
#include "samplespooler.h"
#include "pbpagekit.h"

#include "vx/frame/pbprint.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/testing/testsupport.h"

#include "vx/base/codepage.h"

#include <cstdlib>
#include <filesystem>

namespace {

class PrintPage : public pbtest::PageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
        cups = std::make_unique<frametest::SampleSpooler>();
        ASSERT_TRUE(cups->Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups->AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(printer.Open(u"tape", 0));
        // What making the document said before the spooler ran is not the page's.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        CLayoutSheet& sheet = Paper();
        sheet.SetPrinter(&printer);
        sheet.UpdateFromPrinter(0x61E);
        sheet.m_autoLength = FALSE;
        // The printer takes three labels a job.
        CVXPrinterAccess::Media(printer).wMaxCopies = 3;
    }
    void TearDown() override
    {
        Paper().SetPrinter(nullptr);
        printer.Close();
        // The test print's default printer joined the process's list.
        cups.reset();
        PageTest::TearDown();
    }
    bool Printed() const { return std::filesystem::exists(cups->Output("tape")); }
    static std::vector<std::u16string> Boxes()
    {
        std::vector<std::u16string> out;
        for (const auto& box : vx::MessageBoxRecord())
            out.emplace_back(box.text.GetString(), size_t(box.text.GetLength()));
        return out;
    }
    vx::test::TempDir tmp;
    std::unique_ptr<frametest::SampleSpooler> cups;
};

TEST_F(PrintPage, PrintsUpToTheLabelLimit)
{
    CPropDockPrintLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_LABEL));
    ASSERT_EQ(page.GetPrinter(), &printer);
    // One label over the limit: the message names the limit and nothing is printed.
    EXPECT_EQ(page.PrintNow(4, FALSE), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], u"A címkék/oldalak darabszáma meghaladja a(z) 3-t.");
    EXPECT_FALSE(Printed());
    // At the limit the job goes out.
    EXPECT_GT(page.PrintNow(3, FALSE), 0);
    EXPECT_TRUE(vx::test::WaitForFile(cups->Output("tape")));
    // No copies count as one.
    EXPECT_GT(page.PrintNow(0, FALSE), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    page.DestroyWindow();
}

TEST_F(PrintPage, PrintButtonTakesTheCopiesOfThePane)
{
    CPropDockPrintLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_LABEL));
    // Copies the pane refuses stop at reading the pane (the framework's message).
    for (const char16_t* refused : {u"0", u"4"}) {
        page.SetDlgItemText(int(VX_IDC_PRINT_COPIES), refused);
        Command(page, VX_IDC_PRINT_NOW, BN_CLICKED);
        EXPECT_FALSE(Printed()) << vx::ToUtf8(refused);
    }
    EXPECT_EQ(Boxes().size(), 2u);
    page.SetDlgItemText(int(VX_IDC_PRINT_COPIES), u"2");
    Command(page, VX_IDC_PRINT_NOW, BN_CLICKED);
    EXPECT_TRUE(vx::test::WaitForFile(cups->Output("tape")));
    EXPECT_EQ(page.GetCopies(), 2u);
    EXPECT_EQ(page.SendMessage(PBM_PRINTQUERY, PBQ_COPIES, 0), 2);
    // The print dialog hands its copies back.
    EXPECT_EQ(page.SendMessage(PBM_PRINTSET, PBQ_COPIES, 3), 1);
    CString text;
    page.GetDlgItemText(int(VX_IDC_PRINT_COPIES), text);
    EXPECT_EQ(text, CString(u"3"));
    page.DestroyWindow();
}

TEST_F(PrintPage, OneCopyPrinterShowsOneAndDisablesTheCopies)
{
    CVXPrinterAccess::Media(printer).wMaxCopies = 1;
    CPropDockPrintLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_LABEL));
    CString text;
    page.GetDlgItemText(int(VX_IDC_PRINT_COPIES), text);
    EXPECT_EQ(text, CString(u"1"));
    for (UINT id : {VX_IDC_PRINT_COPIES, VX_IDC_PRINT_COPIES_SPIN, VX_IDC_PRINT_COPIES_LABEL})
        EXPECT_FALSE(page.GetDlgItem(int(id))->IsWindowEnabled()) << id;
    page.DestroyWindow();
}

TEST_F(PrintPage, TestPrintGoesToTheDefaultPrinter)
{
    ASSERT_TRUE(cups->AddQueue("other", "vx-t12.ppd"));
    ASSERT_TRUE(cups->SetDefault("other"));
    CPropDockPrintStamp page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_STAMP));
    EXPECT_GT(page.PrintNow(1, TRUE), 0);
    EXPECT_TRUE(vx::test::WaitForFile(cups->Output("other")));
    EXPECT_FALSE(Printed());
    // Without a default printer the page's own prints it.
    ASSERT_TRUE(cups->RemoveQueue("other"));
    EXPECT_GT(page.PrintNow(1, TRUE), 0);
    EXPECT_TRUE(vx::test::WaitForFile(cups->Output("tape")));
    page.DestroyWindow();
}

TEST_F(PrintPage, StampPaneFollowsThePrintKind)
{
    CPropDockPrintStamp page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_STAMP));
    // Without the trial-print setting the test print is not offered.
    EXPECT_FALSE(page.GetDlgItem(int(VX_IDC_PRINT_STAMP_TEST))->IsWindowVisible());
    EXPECT_EQ(page.SendMessage(PBM_PRINTQUERY, PBQ_STAMPKIND, 0), LRESULT(VX_IDC_PRINT_STAMP_ID));
    const DWORD idLabel = DWORD(page.SendMessage(PBM_PRINTQUERY, PBQ_PRINTMODE, 0));
    EXPECT_EQ(idLabel & 0x80u, 0u);
    page.SendMessage(PBM_PRINTSET, PBQ_STAMPKIND, VX_IDC_PRINT_STAMP_STAMP);
    EXPECT_EQ(page.SendMessage(PBM_PRINTQUERY, PBQ_STAMPKIND, 0), LRESULT(VX_IDC_PRINT_STAMP_STAMP));
    EXPECT_EQ(DWORD(page.SendMessage(PBM_PRINTQUERY, PBQ_PRINTMODE, 0)) & 0x80u, 0x80u);
    // Media that print stamps only switch the identification label off.
    page.SendMessage(PBM_PRINTSET, PBQ_STAMPKIND, VX_IDC_PRINT_STAMP_ID);
    Paper().m_options |= 0x2000;
    page.UpdateControlsFromView(FALSE);
    EXPECT_FALSE(page.GetDlgItem(int(VX_IDC_PRINT_STAMP_ID))->IsWindowEnabled());
    EXPECT_EQ(page.GetCheckedKind(), int(VX_IDC_PRINT_STAMP_STAMP));
    page.DestroyWindow();
}

} // namespace
