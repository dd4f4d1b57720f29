// The page setup sheet's pages: the detail page that follows the medium, and the media check.
#include "printenv.h"

#include "vx/document/printrun.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/commctl.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/wnd.h"
#include "vx/objects/theme.h"
#include "vx/ui/ctl.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/printsetup.h"
#include "vx/document/printcontext.h"
#include "vx/view/printdlg.h"
#include "vx/base/registry.h"
#include "vx/print/models.h"
#include "vx/printer/optionsdlg.h"
#include "vx/ui/dialoganswer.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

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

TEST(PrintSetup, MarginsStepAndTakeTypedValuesWithinTheirRange)
{
    printtest::Prepare();
    const int unitBefore = GetDisplayUnit(TRUE);
    SetDisplayUnit(VX_UNIT_MM);
    CLayoutSheet paper;
    paper.SetPrinter(nullptr);
    paper.m_mediaKind = 0;
    paper.m_width = 1440;
    paper.m_height = 1440;
    paper.m_margins = RECT{};
    CPrintSetupLabel label;
    label.m_pPaper = &paper;
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(label.Create(VX_IDD_PRINTSETUP_LABEL, &host));
    label.OnSetActive();
    CUnitConv mm;
    mm.Set(VX_UNIT_MM, 720);
    auto shown = [&](int edit) {
        CString text;
        label.GetDlgItemText(edit, text);
        return printtest::Utf8(text);
    };
    auto spin = [&](int id, int delta) {
        NMUPDOWN ud{{label.GetDlgItem(id)->m_hWnd, UINT_PTR(id), UDN_DELTAPOS}, 0, delta};
        label.SendMessage(WM_NOTIFY, WPARAM(id), LPARAM(&ud));
    };
    auto type = [&](int edit, const char16_t* text) {
        label.SetDlgItemText(edit, text);
        label.SendMessage(WM_COMMAND, WPARAM(MAKELONG(edit, EN_KILLFOCUS)), LPARAM(label.GetDlgItem(edit)->m_hWnd));
    };
    // Each side's range goes to its spin control: up to half the paper's extent.
    auto* topSpin = static_cast<CSpinButtonCtrl*>(label.GetDlgItem(5833));
    ASSERT_NE(topSpin, nullptr);
    int low = -1, high = -1;
    topSpin->GetRange32(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 720);

    // A spin step moves a millimetre, on the side its control belongs to.
    spin(5829, 1);
    EXPECT_EQ(paper.GetMargin(0), mm.FromUnitValue(1.0));
    EXPECT_EQ(shown(5828), printtest::Utf8(mm.Format(paper.GetMargin(0), TRUE, TRUE)));
    spin(5833, 2);
    EXPECT_EQ(paper.GetMargin(1), mm.FromUnitValue(2.0));
    spin(5835, 1);
    spin(5835, -1);
    EXPECT_EQ(paper.GetMargin(3), 0);
    // Typed values: taken in millimetres, kept in range; a text that is no length changes
    // nothing, not even the box.
    struct Case {
        int edit;
        int side;
        const char16_t* text;
        int margin;
        bool rewritten;
    } cases[] = {
        {5830, 2, u"5", mm.FromUnitValue(5.0), true},
        {5832, 1, u"100", 720, true},
        {5832, 1, u"abc", 720, false},
    };
    for (const auto& c : cases) {
        type(c.edit, c.text);
        EXPECT_EQ(paper.GetMargin(c.side), c.margin) << c.edit;
        EXPECT_EQ(shown(c.edit) == printtest::Utf8(mm.Format(c.margin, TRUE, TRUE)), c.rewritten) << c.edit;
    }
    // At the end of the range a step goes no further.
    spin(5833, 1);
    EXPECT_EQ(paper.GetMargin(1), 720);
    label.DestroyWindow();
    host.DestroyWindow();
    SetDisplayUnit(unitBefore);
}

TEST(PrintSetup, LabelFormatsAreTheThemesOnTapeAndTheFormsElsewhere)
{
    printtest::Prepare();
    auto& themes = vx::BackgroundThemeSet(0);
    themes.clear();
    VxBkgrThemeEntry ribbon(5, u"Ribbon", VX_THEME_NOT_WITH_LABEL, {});
    ribbon.hasRects = true;
    ribbon.drawRect = RECT{0, 0, 3000, 1500};
    ribbon.insideRect = RECT{500, 300, 2500, 1300};
    themes.push_back(ribbon);
    themes.emplace_back(6, u"Frame", 0, std::vector<DWORD>{});
    CVXPrinter printer;
    CVXPrinterAccess::Name(printer, u"tape");
    _TAPELIST tape;
    tape.wId = 0x101;
    tape.sWidthMm = 120;
    CVXPrinterAccess::Media(printer).tapes.Add(tape);
    tape.wId = 0x102;
    CVXPrinterAccess::Media(printer).tapes.Add(tape);
    _FORM a4;
    a4.wId = 9;
    a4.wTapeId = 0x102;
    std::u16string(u"A4").copy(a4.szName, 2);
    CVXPrinterAccess::Media(printer).forms.Add(a4);

    CLayoutSheet paper;
    paper.SetPrinter(&printer);
    paper.m_mediaKind = 0;
    paper.m_theme = 6;
    paper.m_format = 0x101;
    CPrintSetupLabel label;
    label.m_pPaper = &paper;
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(label.Create(VX_IDD_PRINTSETUP_LABEL, &host));
    label.OnSetActive();
    auto* formats = static_cast<CComboBox*>(label.GetDlgItem(5820));
    ASSERT_NE(formats, nullptr);
    auto items = [&] {
        std::vector<int> out;
        for (int i = 0; i < formats->GetCount(); ++i)
            out.push_back(int(formats->GetItemData(i)));
        return out;
    };
    auto choose = [&](int control, int item) {
        auto* combo = static_cast<CComboBox*>(label.GetDlgItem(control));
        combo->SetCurSel(item);
        label.SendMessage(WM_COMMAND, WPARAM(MAKELONG(control, CBN_SELCHANGE)), LPARAM(combo->m_hWnd));
    };
    // Tape: the normal format and the themes, the paper's own chosen.
    EXPECT_EQ(items(), (std::vector<int>{0, 5, 6}));
    EXPECT_EQ(formats->GetCurSel(), 2);
    // A theme with an area for the label makes that area the paper (across and along the
    // tape as the paper keeps them).
    choose(5820, 1);
    EXPECT_EQ(paper.m_theme, 5);
    EXPECT_EQ(std::minmax(paper.m_width, paper.m_height), std::minmax(1000, 2000));
    // Another tape drops a theme that is not drawn with a label.
    choose(5824, 1);
    EXPECT_EQ(paper.m_theme, 0);
    EXPECT_EQ(formats->GetCurSel(), 0);

    // Other media: the printer's forms, the one of the paper's tape chosen; choosing one takes
    // its id.
    paper.m_mediaKind = 2;
    label.FillFormats();
    EXPECT_EQ(items(), (std::vector<int>{0, 9}));
    EXPECT_EQ(formats->GetCurSel(), 1);
    label.DestroyWindow();
    host.DestroyWindow();
    paper.SetPrinter(nullptr);
    themes.clear();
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

// ---- the driver properties, on a private spooler's tape printer ------------------------------

class PrintSetupCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        entry = GetPrinterList().FindOrAddPrinter(u"tape", 0);
        ASSERT_NE(entry, nullptr);
        paper.SetPrinter(entry);
        paper.UpdateFromPrinter(0x61E);
        ASSERT_NE(paper.m_format, 0x101u);
        formatBefore = paper.m_format;
    }
    void TearDown() override
    {
        paper.SetPrinter(nullptr);
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
        vx::ResetRegistryRoots();
    }
    WORD EntryTape() const
    {
        PageSettingsRecord r;
        entry->GetPageSettings(&r);
        return r.wTapeId;
    }
    // The narrowest tape, 0x101.
    static void Narrow(CDialog& d) { EXPECT_TRUE(vx::test::ChooseComboItem(d, vx::printer::IDC_PRNOPT_PAPER, u"6mm")); }

    vx::test::TempDir tmp;
    vx::test::PrivateCups cups;
    CVXPrinter* entry = nullptr;
    CLayoutSheet paper;
    DWORD formatBefore = 0;
};

// The properties work on a clone: a cancel leaves the list's printer and the paper as they
// were; OK gives the paper the new tape and the list's entry (the same object) its settings.
TEST_F(PrintSetupCups, FamilyPropertiesChangeThePaperAndTheListOnlyOnOk)
{
    const WORD entryBefore = EntryTape();
    ASSERT_NE(entryBefore, 0x101);
    {
        vx::test::DialogAnswer answer(Narrow, IDCANCEL);
        EXPECT_EQ(EditFamilyPrinterProperties(paper, nullptr, u"tape"), 0);
        EXPECT_TRUE(answer.shown);
    }
    EXPECT_EQ(EntryTape(), entryBefore);
    EXPECT_EQ(paper.m_format, formatBefore);
    EXPECT_EQ(paper.GetPrinter(), entry);
    {
        vx::test::DialogAnswer answer(Narrow, IDOK);
        EXPECT_EQ(EditFamilyPrinterProperties(paper, nullptr, u"tape"), 1);
        EXPECT_TRUE(answer.shown);
    }
    EXPECT_EQ(EntryTape(), 0x101);
    EXPECT_EQ(paper.m_format, 0x101u);
    EXPECT_EQ(paper.GetPrinter(), entry);
    EXPECT_EQ(GetPrinterList().GetCount(), 1);
    // No name, no dialog.
    vx::test::DialogAnswer none([](CDialog&) {}, IDOK);
    EXPECT_EQ(EditFamilyPrinterProperties(paper, nullptr, u""), 0);
    vx::PumpMessages();
    EXPECT_FALSE(none.shown);
}

// The printer page's and the print dialog's properties buttons open the printer's properties.
TEST_F(PrintSetupCups, PropertiesButtonsOpenThePrintersProperties)
{
    CPrintSetupDriver driver;
    driver.SetPaper(paper);
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(driver.Create(VX_IDD_PRINTSETUP_DRIVER, &host));
    ASSERT_TRUE(driver.GetDlgItem(5123)->IsWindowEnabled());
    {
        vx::test::DialogAnswer answer(Narrow, IDOK);
        driver.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5123, BN_CLICKED)), LPARAM(driver.GetDlgItem(5123)->m_hWnd));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(printtest::Utf8(answer.caption), "tape tulajdonságai");
    }
    EXPECT_EQ(driver.m_paper.m_format, 0x101u);
    EXPECT_EQ(driver.IsDlgButtonChecked(5120), 1u);
    // The page's own copy changed; the paper it was copied from did not.
    EXPECT_EQ(paper.m_format, formatBefore);
    driver.DestroyWindow();
    host.DestroyWindow();

    // The print dialog: its printer's entry takes the choice.
    CVxDoc doc;
    doc.m_bAutoDelete = FALSE;
    doc.GetActivePage()->m_sheet = paper;
    CPrintContext context(&doc);
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    {
        vx::test::DialogAnswer answer([](CDialog& d) {
            EXPECT_TRUE(vx::test::ChooseComboItem(d, vx::printer::IDC_PRNOPT_PAPER, u"18mm"));
        }, IDOK);
        dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5146, BN_CLICKED)), LPARAM(dlg.GetDlgItem(5146)->m_hWnd));
        EXPECT_TRUE(answer.shown);
    }
    EXPECT_EQ(EntryTape(), 0x104);
    dlg.DestroyWindow();
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

// A sheet printer of another maker: its properties button opens its dialog, and the page's
// paper takes the sheet chosen there.
TEST_F(PrintSetupCups, AnOtherPrintersPropertiesGiveThePageItsSheet)
{
    const std::string ppd = tmp.path() + "/sheet.ppd";
    {
        std::FILE* f = std::fopen(ppd.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                   "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"SHEET.PPD\"\n"
                   "*Manufacturer: \"Papyr\"\n*Product: \"(Papyr Office)\"\n*ModelName: \"Papyr Office\"\n"
                   "*ShortNickName: \"Papyr Office\"\n*NickName: \"Papyr Office\"\n*PSVersion: \"(3010.000) 0\"\n"
                   "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*cupsVersion: 2.4\n"
                   "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n"
                   "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                   "*DefaultPageSize: A4\n"
                   "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                   "*PageSize A5/A5: \"<</PageSize[420 595]/ImagingBBox null>>setpagedevice\"\n"
                   "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
                   "*ImageableArea A5/A5: \"18 18 402 577\"\n*DefaultPaperDimension: A4\n"
                   "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension A5/A5: \"420 595\"\n"
                   "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 20 AnySetup *Resolution\n"
                   "*DefaultResolution: 300dpi\n*Resolution 300dpi/300dpi: \"<</HWResolution[300 300]>>setpagedevice\"\n"
                   "*CloseUI: *Resolution\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(cups.AddQueue("office", ppd));
    vx::print::ForgetDeviceInfo();
    CLayoutSheet sheet;
    ASSERT_TRUE(BindSheetPrinter(sheet, FALSE, u"office", 0));
    sheet.UpdateFromPrinter(0x61E);
    const int widthBefore = sheet.m_width;
    CPrintSetupDriver driver;
    driver.SetPaper(sheet);
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(driver.Create(VX_IDD_PRINTSETUP_DRIVER, &host));
    ASSERT_TRUE(driver.GetDlgItem(5125)->IsWindowEnabled());
    {
        vx::test::DialogAnswer answer([](CDialog& d) {
            EXPECT_TRUE(vx::test::ChooseComboItem(d, vx::printer::IDC_PRNOPT_PAPER, u"A5"));
        }, IDOK);
        driver.SendMessage(WM_COMMAND, WPARAM(MAKELONG(5125, BN_CLICKED)), LPARAM(driver.GetDlgItem(5125)->m_hWnd));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(printtest::Utf8(answer.caption), "office tulajdonságai");
    }
    EXPECT_EQ(driver.IsDlgButtonChecked(5121), 1u);
    // A5 is 148 mm wide, A4 210 mm (the sheet's lengths in tenths of a point).
    EXPECT_NEAR(widthBefore, 5953, 30);
    EXPECT_NEAR(driver.m_paper.m_width, 4196, 30);
    driver.DestroyWindow();
    host.DestroyWindow();
    sheet.SetPrinter(nullptr);
}

} // namespace
