// The page setup sheet's pages: the detail page that follows the medium, and the media check.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/wnd.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/printsetup.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintSetup, DetailPageFollowsTheMediumOfThePaperCopy)
{
    printtest::Prepare();
    CLayoutSheet paper;
    paper.m_mediaKind = 0;
    CPrintSetupDriver driver;
    CPrintSetupLabel label;
    CPrintSetupStamp stamp;
    driver.SetPaper(paper);
    CPropertySheet sheet(u"Nyomtató beállítása");
    sheet.AddPage(&driver);
    EXPECT_EQ(driver.SetDetailPages(sheet, &label, &stamp), &label);
    EXPECT_EQ(label.m_pPaper, &driver.m_paper);
    EXPECT_EQ(sheet.GetPageCount(), 2);

    // Another printer brought a medium of another kind: the stamp page takes the label page's place.
    driver.m_paper.m_mediaKind = 10;
    EXPECT_EQ(driver.SetDetailPages(sheet, &label, &stamp), &stamp);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPageIndex(&label), -1);
    EXPECT_EQ(sheet.GetPageIndex(&stamp), 1);
    EXPECT_EQ(stamp.m_pPaper, &driver.m_paper);
    // Tape kind 4 is tape media too.
    driver.m_paper.m_mediaKind = 4;
    EXPECT_EQ(driver.SetDetailPages(sheet, &label, &stamp), &label);
    EXPECT_EQ(sheet.GetPageIndex(&stamp), -1);
}

TEST(PrintSetup, WithoutFamilyPrintersTheOtherPrinterIsChosen)
{
    printtest::Prepare();
    CLayoutSheet paper;
    CPrintSetupDriver driver;
    driver.SetPaper(paper);
    // No spooler here: neither list has a printer. The page lives in a window of its own.
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(driver.Create(VX_IDD_PRINTSETUP_DRIVER, &host));
    for (int id : {5120, 5122, 5123})
        EXPECT_FALSE(driver.GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_EQ(driver.IsDlgButtonChecked(5120), 0u);
    EXPECT_EQ(driver.IsDlgButtonChecked(5121), 1u);
    driver.DestroyWindow();
    host.DestroyWindow();
}

TEST(PrintSetup, TypedLengthIsTakenOnLeavingTheField)
{
    printtest::Prepare();
    CLayoutSheet paper;
    paper.SetPrinter(nullptr);
    paper.m_mediaKind = 0;
    paper.m_autoLength = TRUE;
    CPrintSetupLabel label;
    label.m_pPaper = &paper;
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(label.Create(VX_IDD_PRINTSETUP_LABEL, &host));
    label.OnSetActive();
    vx::FakeTimerClock clock;
    CWnd* edit = label.GetDlgItem(5821);
    // The pause passes while the field has not the focus (no window is active offscreen):
    // nothing is taken.
    ASSERT_NE(CWnd::GetFocus(), edit);
    label.SetDlgItemText(5821, u"50");
    clock.Advance(1500);
    vx::PumpMessages();
    EXPECT_TRUE(paper.m_autoLength);
    // Leaving the field takes it: 50 mm, and the length is no longer automatic.
    label.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5821, EN_KILLFOCUS)), LPARAM(edit->m_hWnd));
    EXPECT_FALSE(paper.m_autoLength);
    EXPECT_EQ(paper.m_height, 1417);
    // Text that is no length leaves the paper as it is.
    label.SetDlgItemText(5821, u"abc");
    EXPECT_FALSE(label.TakeTypedLength());
    EXPECT_EQ(paper.m_height, 1417);
    label.DestroyWindow();
    host.DestroyWindow();
}

TEST(PrintSetup, MediaCheckWithoutAnAnswerSaysSo)
{
    printtest::Prepare();
    CLayoutSheet paper;
    paper.m_mediaKind = 0;
    CPrintSetupLabel label;
    label.m_pPaper = &paper;
    const DWORD format = paper.m_format;
    // What making the paper said (no printer installed) is not the check's.
    printtest::Prepare();
    EXPECT_FALSE(label.CheckMedia());
    ASSERT_EQ(printtest::Boxes().size(), 1u);
    EXPECT_NE(printtest::Boxes()[0].find(u"hordozó"), std::u16string::npos);
    EXPECT_EQ(paper.m_format, format);
}

TEST(PrintSetup, PrintModesWithoutADocumentTypePassThrough)
{
    printtest::Prepare();
    EXPECT_EQ(GetEffectivePrintModeFlags(nullptr, nullptr), 0u);
    CVXPrinter printer;
    printer.SetPrintModeFlags(0x201);
    CVxDoc doc;
    EXPECT_EQ(GetEffectivePrintModeFlags(&printer, &doc), printer.GetPrintModeFlags());
}

} // namespace
