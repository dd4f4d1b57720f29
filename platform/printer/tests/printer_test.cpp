// Printer access, model tables, the printer list and the settings exchange.
#include "vx/printer/vxprinter.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/print/models.h"
#include "vx/print/printdc.h"
#include "vx/print/printers.h"
#include "vx/printer/optionsdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include "vx/ui/dialoganswer.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The printers under test read their model files from this folder, found relative to the testing
// directory. The fixture hands it to SetDataFolder and takes its PPD templates from it, so a queue
// and its model file come from the same tree. Tests that need damaged or altered data write a
// changed copy under the temporary folder and leave this one as it is.
std::string RepoData()
{
    return vx::test::TestingDir() + "/../data";
}

// Turns a CString into a std::u16string, so that EXPECT_EQ compares the characters and can take a
// u"" literal on the other side.
std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// ---- tables

TEST(VxPrinterTables, TapeNamesOfPapers)
{
    // One lookup: the printer id and the two names passed in, then the category, tape id and names
    // expected back. The names are in-out, so a match on either one can rewrite the other: for id
    // 0x5430, "x" with 3/4" matches by the second name and comes back as 18mm with 3/4". Rows with
    // category 0 expect tape id 0 and both names untouched.
    struct Case {
        DWORD id;
        const char16_t* first;
        const char16_t* second;
        int category;
        WORD tapeId;
        const char16_t* wantFirst;
        const char16_t* wantSecond;
    } cases[] = {
        // Series '4': the inch name of the first die-cut row.
        {0x4C34, u"2/3\" x 2-1/8\"", u"2/3\" x 2-1/8\"", 10, 0x10D, u"17mm x 54mm", u"2/3\" x 2-1/8\""},
        {0x4C34, u"12mm", u"12mm", 1, 0x101, u"12mm", u"1/2\""},
        {0x4C34, u"102mm x 51mm", u"102mm x 51mm", 15, 0x16D, u"102mm x 51mm", u"4\" x 2\""},
        {0x4C34, u"58mm Dia", u"x", 13, 0x111, u"58mm Dia", u"2-1/3\" Dia"},
        // Series '0' with a label model behaves as series '4'.
        {0x5130, u"62mm x 29mm", u"62mm x 29mm", 10, 0x112, u"62mm x 29mm", u"2-3/7\" x 1-1/7\""},
        // Series '0', model 'Y': the short tapes.
        {0x5930, u"9mm (max length: 300mm)", u"9mm (max length: 300mm)", 1, 0x102, u"9mm (max length: 300mm)",
         u"3/8\" (max length: 11.81\")"},
        {0x5930, u"9mm", u"9mm", 0, 0, u"9mm", u"9mm"},
        // Series '0', other models: the tape group.
        {0x5430, u"3.5mm", u"3.5mm", 2, 0x107, u"3.5mm", u"9/64\""},
        {0x5430, u"36mm", u"36mm", 1, 0x106, u"36mm", u"1 1/2\""},
        {0x5430, u"x", u"3/4\"", 1, 0x104, u"18mm", u"3/4\""},
        // RFID: the tape rows and one more.
        {0x5233, u"SZ 24mm (RFID)", u"SZ 24mm (RFID)", 14, 0x183, u"SZ 24mm (RFID)", u"SZ 1\" (RFID)"},
        {0x5233, u"24mm", u"24mm", 1, 0x105, u"24mm", u"1\""},
        // Sheets compare first names only and rewrite nothing.
        {0x4132, u"A6", u"A6", 5, 0x46, u"A6", u"A6"},
        {0x4132, u"A8", u"A8", 0, 0, u"A8", u"A8"},
        {0x4136, u"Infinite", u"whatever", 6, 0x102, u"Infinite", u"whatever"},
        {0x4136, u"whatever", u"Letter", 0, 0, u"whatever", u"Letter"},
        // Any other series is a die-cut label without looking.
        {0x4137, u"A6", u"A6", 10, 0, u"A6", u"A6"},
        // Without both names nothing is found.
        {0x4C34, u"12mm", u"", 0, 0, u"12mm", u""},
    };
    for (const auto& c : cases) {
        CString first(c.first), second(c.second);
        // A new record for each row, so a row that expects id 0 can't be judged by a tape the row
        // before it found.
        _TAPELIST tape;
        EXPECT_EQ(TranslateTapeName(c.id, first, second, &tape), c.category) << std::hex << c.id << " " << vx::ToUtf8(c.first);
        EXPECT_EQ(tape.wId, c.tapeId) << vx::ToUtf8(c.first);
        EXPECT_EQ(U(first), c.wantFirst);
        EXPECT_EQ(U(second), c.wantSecond);
        // Category 10 is left out because it doesn't prove that a row was found: id 0x4137 returns
        // 10 with tape id 0. Sheets are checked, and there the record carries the caller's own
        // second name, so "Infinite" with "whatever" expects "whatever" in szName2.
        if (c.category && c.category != 10) {
            EXPECT_EQ(std::u16string(tape.szName2), c.wantSecond);
        }
    }
}

TEST(VxPrinterTables, IdsPrefixesSuffixAndFixes)
{
    // Normalizing turns a final '0' into '4' for the label models and keeps the higher bits, so
    // 0x15330 becomes 0x15334. A tape model such as 0x5430 keeps its '0', and an id already ending
    // in '4' is returned unchanged.
    EXPECT_EQ(NormalizePrinterId(0x5130), 0x5134u);
    EXPECT_EQ(NormalizePrinterId(0x15330), 0x15334u);
    EXPECT_EQ(NormalizePrinterId(0x5430), 0x5430u);
    EXPECT_EQ(NormalizePrinterId(0x4C34), 0x4C34u);
    // The family test ignores letter case, accepts more than one brand prefix and answers false
    // for a null name.
    EXPECT_TRUE(IsFamilyPrinterName(u"quillon vx-T12"));
    EXPECT_TRUE(IsFamilyPrinterName(u"R-VAL 4"));
    EXPECT_FALSE(IsFamilyPrinterName(u"Office Laser"));
    EXPECT_FALSE(IsFamilyPrinterName(nullptr));

    const CString s = GetSpecialTapeSuffix();
    EXPECT_EQ(U(s), u"(Special Tape)");
    const CString a = AppendSpecialTapeSuffix(CString(u"colour"));
    EXPECT_EQ(U(a), u"colour(Special Tape)");
    // Appending is idempotent: a name that already ends in the suffix isn't given a second one.
    // Removing is just as tolerant and returns "plain" as it came.
    EXPECT_EQ(U(AppendSpecialTapeSuffix(a)), U(a));
    EXPECT_TRUE(HasSpecialTapeSuffix(a));
    EXPECT_EQ(U(RemoveSpecialTapeSuffix(a)), u"colour");
    EXPECT_EQ(U(RemoveSpecialTapeSuffix(CString(u"plain"))), u"plain");

    DEVMODEW dm;
    dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPaperWidth = 59;
    dm.dmPaperLength = 100;
    ApplyModelDevModeFixes(u"Quillon VX-510", &dm);
    EXPECT_EQ(dm.dmPaperWidth, 60);
    EXPECT_EQ(dm.dmPaperLength, 140);
    // With no field flagged as valid, the width of 59 must survive the call. The length is still
    // the 140 left by the first call, because only the width was set back.
    dm.dmFields = 0;
    dm.dmPaperWidth = 59;
    ApplyModelDevModeFixes(u"Quillon VX-31N", &dm);
    EXPECT_EQ(dm.dmPaperWidth, 59);
    EXPECT_EQ(dm.dmPaperLength, 140);

    // The offset depends on the full model name: the "Sample" variant keeps its option byte four
    // bytes earlier than the plain one, at 265 instead of 269.
    EXPECT_EQ(GetPrivateOptionByteOffset(u"Quillon WB-20"), 269);
    EXPECT_EQ(GetPrivateOptionByteOffset(u"Quillon WB-20 Sample"), 265);
    // Both limits are in-out and are pulled inwards: the maximum drops from 12000 to 9900 and the
    // minimum rises from 250 to 280.
    LONG maxL = 12000, minL = 250;
    GetModelExtentFixes(u"Quillon VX-710C/705D", 0x5430, &maxL, &minL);
    EXPECT_EQ(maxL, 9900);
    EXPECT_EQ(minL, 280);
    minL = 100;
    // Here the name is meaningless, so the id alone must raise the minimum from 100 to 127.
    GetModelExtentFixes(u"x", 0x3234, &maxL, &minL);
    EXPECT_EQ(minL, 127);
}

// ---- with a private cupsd

class VxPrinterCups : public ::testing::Test {
protected:
    // Gives each test its own registry roots under the temporary folder, its own profile names and
    // a private cupsd with four queues. Cached device information is dropped after the data folder
    // is set, so nothing remembered from an earlier test describes these queues. The ASSERTs
    // matter: a fatal failure here makes gtest skip the test body instead of running it without
    // its queues.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
        vx::CurrentProfile().SetRegistryKey(u"Quillon Industries, Ltd.");
        vx::CurrentProfile().SetProfileName(u"VxDesigner");
        vx::print::SetDataFolder(RepoData());
        vx::print::ForgetDeviceInfo();
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(cups.AddQueue("label", "q-l62.ppd"));
        ASSERT_TRUE(cups.AddQueue("colour", "q-l62c.ppd"));
        // A printer outside the family: the tape PPD under another make-and-model.
        std::string ppd = vx::test::ReadAll(RepoData() + "/models/ppd/vx-t12.ppd");
        // 21 is the length of the make-and-model text being replaced. The new text doesn't contain
        // the old one, so searching from the start each time still comes to an end.
        for (size_t at; (at = ppd.find("Quillon VX-T12 Sample")) != std::string::npos;) ppd.replace(at, 21, "Generic Label Printer");
        vx::test::WriteAll(tmp.path() + "/generic.ppd", ppd);
        ASSERT_TRUE(cups.AddQueue("generic", tmp.path() + "/generic.ppd"));
    }
    // Runs before the fixture's members are destroyed, so the shared printer list is emptied while
    // the private cupsd and the temporary folder still exist. The list, the device cache, the data
    // folder and the registry roots are reached through global calls and would otherwise carry
    // over into the next test.
    void TearDown() override
    {
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
        vx::ResetRegistryRoots();
    }
    // Declared before the cupsd member, so it is created first and destroyed last.
    vx::test::TempDir tmp;
    vx::test::PrivateCups cups;
};

TEST_F(VxPrinterCups, OpensAFamilyPrinterFromItsModelFile)
{
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"tape", 0));
    EXPECT_TRUE(p.IsOpen());
    EXPECT_EQ(U(p.DriverName()), u"Quillon VX-T12 Sample");
    EXPECT_EQ(p.GetDriverKind(), 0);
    const _MEDIARECORD* m = p.GetMediaRecord();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dwPrinterId, 0x5430u);
    ASSERT_EQ(m->tapes.GetSize(), 5);
    EXPECT_EQ(std::u16string(m->tapes[2].szName2), u"1/2\"");
    EXPECT_EQ(m->tapes[2].sWidth, 85);
    // The copies bit is masked out, so only the remaining media flags are compared.
    EXPECT_EQ(m->dwMediaFlags & ~DWORD(MEDIA_COPIES), 0x55u);
    EXPECT_EQ(m->wOptions & 0x0F, 0x0F);
    EXPECT_EQ(m->wMediaKind, 0);
    EXPECT_EQ(m->lResX, 180);
    EXPECT_EQ(m->lMarginLeft, 5);   // least left offset
    EXPECT_EQ(m->lMarginTop, 0);
    EXPECT_EQ(m->feed.Code(), 3);   // the last feed is current
    EXPECT_EQ(p.GetFeeds().GetSize(), 3);
    EXPECT_EQ(p.GetAvailablePrintModes(), 0x5u);
    EXPECT_EQ(p.GetResolution().cx, 180);
    // Lengths in mm are given in tenths: 120 is 12 mm, and 12 / 25.4 * 180 dpi is 85.04, so 85
    // dots. Going back, 85 dots make 11.99 mm, which rounds to 120 again.
    EXPECT_EQ(p.MmToDotsX(120), 85);
    EXPECT_EQ(p.DotsToMmX(85), 120);
    // The page settings come from the driver's private area: the default tape.
    PageSettingsRecord r;
    p.GetPageSettings(&r);
    EXPECT_EQ(r.wTapeId, 0x103);
    EXPECT_EQ(r.lWidth, 85);
    EXPECT_EQ(r.wOrientation, 1);
    // Lookups.
    EXPECT_EQ(p.FindTapeById(0x105).sWidth, 170);
    // An unknown id gives a record whose wId is 0, so callers must test the id before using the
    // sizes.
    EXPECT_EQ(p.FindTapeById(0x999).wId, 0);
    _TAPELIST near;
    // The width needn't be exact: 80 is asked for and the tape of 85 dots is accepted.
    ASSERT_TRUE(p.FindTapeBySize(80, 0, 2, 2, &near));
    EXPECT_EQ(near.wId, 0x103);
    EXPECT_EQ(p.MatchTapeCode(18, 0, 0).wId, 0x104);
    EXPECT_EQ(p.FindFeedByMargin(30, 40).Code(), 2);
    EXPECT_EQ(p.FindFeedByCode(1).Code(), 1);
    CString name;
    // Tape ids have a meaning only within one printer model. Here 0x101 is the 1/4" tape, while in
    // the table test above the same id under 0x4C34 is the 12mm one.
    ASSERT_TRUE(p.GetTapeName(name, TRUE, 0, 0, 0x101));
    EXPECT_EQ(U(name), u"1/4\"");
    WCHAR buf[8];
    ASSERT_TRUE(p.GetDisplayName(buf, 8));
    EXPECT_EQ(std::u16string(buf), u"tape");
    p.Close();
    EXPECT_FALSE(p.IsOpen());
    // The buffer still holds "tape" from the call before Close, so the return value is what tells
    // the caller that there is no name.
    EXPECT_FALSE(p.GetDisplayName(buf, 8));
}

TEST_F(VxPrinterCups, PrinterWithoutModelTakesTheDefaults)
{
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"generic", 0));
    const _MEDIARECORD* m = p.GetMediaRecord();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wMediaKind, 2);
    // The defaults differ from a modelled printer in ways callers can see: media kind 2 instead of
    // 0, and low option bits 9 instead of 0x0F.
    EXPECT_EQ(m->wOptions & 0x0F, 9);
    EXPECT_EQ(m->dwMediaFlags & ~DWORD(MEDIA_COPIES), 0x51u);
    ASSERT_EQ(m->tapes.GetSize(), 5);  // one per paper
    EXPECT_EQ(std::u16string(m->tapes[2].szName), u"12mm");
    // Without a model file there is no inch name, so the paper's own name fills both fields. The
    // same tape on the modelled queue has 1/2" here.
    EXPECT_EQ(std::u16string(m->tapes[2].szName2), u"12mm");
    EXPECT_EQ(m->tapes[2].sWidthMm, 120);
    EXPECT_EQ(m->tapes[2].sWidth, 85);  // measured through the escapes
    EXPECT_EQ(m->dwColour, 2u);

    EXPECT_FALSE(p.Open(u"nosuch", 0));
    EXPECT_FALSE(p.Open(u"", 0));
}

TEST_F(VxPrinterCups, BrokenModelFileFallsBackToThePapers)
{
    // A copy of the data folder whose label model lies about its tape count.
    const std::string data = tmp.path() + "/data";
    std::filesystem::create_directories(data + "/models");
    // The two other models are copied unharmed, so only the label queue meets a bad file.
    for (const char* f : {"vx-t12.vxm", "q-l62c.vxm"}) std::filesystem::copy(RepoData() + "/models/" + f, data + "/models/" + f);
    std::string text = vx::test::ReadAll(RepoData() + "/models/q-l62.vxm");
    // Claims nine tapes where the file had five; the 9 passed to replace is the length of the text
    // "Tapes = 5". If that text ever left the model file, find would return npos and replace would
    // throw, so the test can't pass on an undamaged copy.
    text.replace(text.find("Tapes = 5"), 9, "Tapes = 9");
    vx::test::WriteAll(data + "/models/q-l62.vxm", text);
    vx::print::SetDataFolder(data);
    // Has to follow the change of folder, or information cached from the intact model could still
    // answer for the queue.
    vx::print::ForgetDeviceInfo();
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"label", 0));
    const _MEDIARECORD* m = p.GetMediaRecord();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wMediaKind, 2);
    EXPECT_EQ(m->wOptions & 0x0F, 9);
    EXPECT_EQ(m->tapes.GetSize(), 5);
    // A truncated copy too.
    vx::test::WriteAll(data + "/models/q-l62.vxm", text.substr(0, text.size() / 3));
    CVXPrinter q;
    ASSERT_TRUE(q.Open(u"label", 0));
    EXPECT_EQ(q.GetMediaRecord()->wMediaKind, 2);
}

TEST_F(VxPrinterCups, EnumerationAndTheSpecialTapeVariant)
{
    std::vector<PrinterEntry> family;
    // Three family queues give four entries, because the colour queue is listed a second time as
    // its special tape variant. The generic queue isn't counted here.
    EXPECT_EQ(EnumPrinters(ENUM_FAMILY, &family), 4);
    std::vector<std::u16string> names;
    for (const auto& e : family) names.push_back(U(e.name));
    // Sorted so that the comparison doesn't depend on the order in which the queues are
    // enumerated.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"colour", u"colour(Special Tape)", u"label", u"tape"}));
    // A null list is allowed and just returns the count.
    EXPECT_EQ(EnumPrinters(ENUM_FAMILY, nullptr), 4);
    std::vector<PrinterEntry> others;
    EnumPrinters(ENUM_OTHERS, &others);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(U(others[0].name), u"generic");

    CVXPrinter special;
    ASSERT_TRUE(special.Open(u"colour(Special Tape)", 0));
    EXPECT_EQ(U(special.DisplayName()), u"colour(Special Tape)");
    // The variant has no queue of its own: the suffix belongs to the display name, while the
    // device behind it is still "colour".
    EXPECT_EQ(U(special.DeviceName()), u"colour");
    ASSERT_NE(special.GetMediaRecord(), nullptr);
    // The variant's id is the plain printer's id with 0x10000 added: 0x4334 becomes 0x14334. That
    // bit is what lets a lookup by id tell the two entries apart, and alone it matches no printer.
    EXPECT_EQ(special.GetMediaRecord()->dwPrinterId, 0x14334u);
    EXPECT_EQ(special.GetMediaRecord()->dwColour, 0xFFu);
    EXPECT_TRUE(special.GetAvailablePrintModes() & 8);  // the colour field
    CVXPrinter plain;
    ASSERT_TRUE(plain.Open(u"colour", 0));
    EXPECT_EQ(plain.GetMediaRecord()->dwPrinterId, 0x4334u);

    WCHAR found[64];
    ASSERT_TRUE(FindPrinterNameById(0x4C34, found, 64, nullptr));
    EXPECT_EQ(std::u16string(found), u"label");
    ASSERT_TRUE(FindPrinterNameById(0x14334, found, 64, nullptr));
    EXPECT_EQ(std::u16string(found), u"colour(Special Tape)");
    EXPECT_FALSE(FindPrinterNameById(0x10000, found, 64, nullptr));
}

TEST_F(VxPrinterCups, PrinterListFindsQueuesAndTheCurrentPrinter)
{
    CPrinterList& list = GetPrinterList();
    CVXPrinter* tape = list.FindOrAddPrinter(u"tape", 0);
    ASSERT_NE(tape, nullptr);
    // The same pointer must come back: asking twice for one name shares one open printer and
    // leaves the count at 1.
    EXPECT_EQ(list.FindOrAddPrinter(u"tape", 0), tape);
    EXPECT_EQ(list.GetCount(), 1);
    // By id: a printer installed under another name.
    CVXPrinter* label = list.FindOrAddPrinter(u"gone", 0x4C34);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(U(label->DisplayName()), u"label");
    // The id leads to the entry already in the list, so a second unknown name with the same id
    // adds nothing and the count stays at 2.
    EXPECT_EQ(list.FindOrAddPrinter(u"also gone", 0x4C34), label);
    EXPECT_EQ(list.GetCount(), 2);
    // Nothing asked for: the first family printer that opens.
    CVXPrinter* any = list.FindOrAddPrinter(u"nosuch", 0);
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(IsFamilyPrinterName(any->DriverName()));

    // Empties the list so the current printer is worked out afresh from the default queue and the
    // profile. The pointers obtained above aren't used after this.
    list.RemoveAll();
    ASSERT_TRUE(cups.SetDefault("label"));
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"DefPrn", u"label");
    CVXPrinter* current = list.GetCurrentPrinter();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(U(list.m_currentName), u"label");
    EXPECT_EQ(list.m_currentId, 0x4C34u);
    CString key;
    // TRUE asks for the key by id, written in hexadecimal without a prefix; FALSE asks for it by
    // name.
    ASSERT_TRUE(list.GetCurrentPrinterKey(key, TRUE));
    EXPECT_EQ(U(key), u"4C34");
    ASSERT_TRUE(list.GetCurrentPrinterKey(key, FALSE));
    EXPECT_EQ(U(key), u"label");
    CString def;
    ASSERT_TRUE(GetDefaultPrinterName(def));
    EXPECT_EQ(U(def), u"label");

    // A name that opens another printer is remembered as the new default.
    list.RemoveAll();
    // Succeeds although "missing" doesn't exist, because another printer is opened in its place.
    // The return value therefore doesn't say which printer was chosen; m_currentName does.
    ASSERT_TRUE(list.SelectDefaultPrinter(u"missing"));
    EXPECT_NE(U(list.m_currentName), u"missing");
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Settings", u"DefPrn", u""), U(list.m_currentName));
}

TEST_F(VxPrinterCups, RememberedSettingsRoundTrip)
{
    CPrinterList& list = GetPrinterList();
    list.m_rememberSettings = TRUE;
    CVXPrinter* p = list.FindOrAddPrinter(u"tape", 0);
    ASSERT_NE(p, nullptr);
    // The tape queue offers modes 0x5, so 0x45 & 0x5 leaves 5, and that is the number stored
    // below.
    p->SetPrintModeFlags(0x45);  // 0x40 is not available and is dropped
    p->SetLengthAdjustment(15);
    list.SaveSettings();
    // One profile value per printer, named after it, with the mode flags first and the length
    // adjustment after the comma.
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Settings\\Print", u"tape", u""), u"5,15");
    // Without this the next lookup would return the printer still in memory, and nothing would be
    // read back from the profile.
    list.RemoveAll();
    CVXPrinter* again = list.FindOrAddPrinter(u"tape", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPrintModeFlags(), 5u);
    EXPECT_EQ(again->GetLengthAdjustment(), 15);
    // A value that does not parse leaves the defaults.
    list.RemoveAll();
    // One bad part spoils the whole value: the 1 after the comma is readable, yet the adjustment
    // stays at 0.
    vx::CurrentProfile().WriteProfileStringW(u"Settings\\Print", u"tape", u"zz,1");
    again = list.FindOrAddPrinter(u"tape", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLengthAdjustment(), 0);
    // TearDown removes the list's printers but doesn't touch this flag, so it is switched off here
    // for the tests that follow.
    list.m_rememberSettings = FALSE;
}

TEST_F(VxPrinterCups, SettingsBlockRoundTripThroughThePrivateArea)
{
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"tape", 0));
    ASSERT_TRUE(p.IsPrivateAreaValid());
    PageSettingsRecord r;
    p.GetPageSettings(&r);
    r.wTapeId = 0x105;
    // The flags say which fields of the record are to be applied. The record is also an output:
    // only the tape id was changed, and the width comes back as 170, which is 24 mm at 180 dpi.
    ASSERT_TRUE(p.UpdateDevMode(PS_TAPE, &r));
    EXPECT_EQ(r.wTapeId, 0x105);
    EXPECT_EQ(r.lWidth, 170);
    const BYTE* priv = p.PrivateArea();
    // The tape id lies in bytes 6 and 7, low byte first: 0x05 and then 0x01 make 0x105.
    EXPECT_EQ(priv[6] | (priv[7] << 8), 0x105);
    // Length of a continuous tape, kept in the private area and read back.
    r.lLength = 354;
    ASSERT_TRUE(p.UpdateDevMode(PS_LENGTH, &r));
    PageSettingsRecord back;
    p.GetPageSettings(&back);
    EXPECT_EQ(back.wTapeId, 0x105);
    EXPECT_EQ(back.lLength, 354);
    // The length is stored the same way in bytes 18 and 19: 354 is 0x162, so 0x62 and then 0x01.
    EXPECT_EQ(LONG(priv[18] | (priv[19] << 8)), 354);
    // Below the shortest length it is raised; a tape the printer lacks is refused.
    r.lLength = 3;
    ASSERT_TRUE(p.UpdateDevMode(PS_LENGTH, &r));
    EXPECT_EQ(r.lLength, p.GetMediaRecord()->lMinLength);
    r.wTapeId = 0x999;
    EXPECT_FALSE(p.UpdateDevMode(PS_TAPE, &r));
    // A refused update puts the tape in force back into the caller's record, so after a failure it
    // again describes the printer.
    EXPECT_EQ(r.wTapeId, 0x105);
    // A copy is independent.
    auto copy = CVXPrinter::Clone(p);
    PageSettingsRecord c;
    copy->GetPageSettings(&c);
    c.wTapeId = 0x101;
    ASSERT_TRUE(copy->UpdateDevMode(PS_TAPE, &c));
    p.GetPageSettings(&back);
    EXPECT_EQ(back.wTapeId, 0x105);
    // The same resolution again changes nothing; one the printer lacks is refused.
    EXPECT_TRUE(p.SelectResolution(180, 180));
    EXPECT_FALSE(p.SelectResolution(600, 600));
    EXPECT_TRUE(p.SetCopies(1));
    EXPECT_FALSE(p.SetCopies(0));
}

// A continuous roll's offsets come from the tape alone: however long a label is asked for,
// the trailing offset stays the tape's and never covers the label.
TEST_F(VxPrinterCups, ContinuousRollOffsetsDoNotFollowTheLabelLength)
{
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"label", 0));
    const _TAPELIST roll = p.FindTapeById(0x103);
    // Makes sure the tape really is continuous; with a fixed or die-cut label the expectations
    // below would test something else.
    ASSERT_EQ(roll.dwFlags & (TAPE_FIXED | TAPE_DIECUT), 0u);
    // The same printer is used throughout, so each pass starts from the length the pass before it
    // left in the settings.
    for (const LONG length : {LONG(343), LONG(2400), LONG(11000)}) {
        PageSettingsRecord r;
        p.GetPageSettings(&r);
        r.wTapeId = 0x103;
        r.lLength = length;
        ASSERT_TRUE(p.UpdateDevMode(PS_TAPE | PS_LENGTH, &r)) << length;
        ASSERT_EQ(r.lLength, length);
        // The top offset is the tape's own and the bottom one is 0 at all three lengths, so a
        // label of 11000 dots gets the same offsets as one of 343.
        EXPECT_EQ(r.rcOffset.top, roll.sTopOffset) << length;
        EXPECT_EQ(r.rcOffset.bottom, 0) << length;
        EXPECT_EQ(r.rcPrintable.bottom, 0) << length;
        // Keeps at least half of the label free: at 343 dots the two margins together must stay
        // below 171.
        EXPECT_LT(r.rcMargin.top + r.rcMargin.bottom, length / 2) << length;
        PageSettingsRecord withMargins;
        ASSERT_TRUE(p.GetPageSettingsWithMargins(&withMargins, 1));
        EXPECT_EQ(withMargins.rcMargin.top, roll.sTopOffset) << length;
        // With margins asked for, the bottom one equals the tape's top offset, although the plain
        // settings above report a bottom offset of 0.
        EXPECT_EQ(withMargins.rcMargin.bottom, roll.sTopOffset) << length;
    }
}

TEST_F(VxPrinterCups, TwoLabelsOfTwoLengthsInOneJob)
{
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"tape", 0));
    PageSettingsRecord r;
    p.GetPageSettings(&r);
    r.lLength = 354;  // 50 mm at 180 dpi
    ASSERT_TRUE(p.UpdateDevMode(PS_LENGTH, &r));
    // The caller owns the DC that is returned. The CPrinterDC pointer below is only a view of it
    // and mustn't be deleted.
    std::unique_ptr<CDC> dc(p.CreatePrinterDC());
    ASSERT_NE(dc, nullptr);
    auto* pdc = dynamic_cast<CPrinterDC*>(dc.get());
    ASSERT_NE(pdc, nullptr);
    DOCINFOW di;
    di.lpszDocName = u"Labels";
    ASSERT_GT(pdc->StartDoc(&di), 0);
    ASSERT_GT(pdc->StartPage(), 0);
    pdc->Rectangle(0, 0, 30, 30);
    ASSERT_GT(pdc->EndPage(), 0);
    // Unchanged length and no cut mode: nothing to reset.
    EXPECT_EQ(p.ResetPrinterDC(dc.get(), 354, 0, 0), 0);
    EXPECT_EQ(p.ResetPrinterDC(dc.get(), 567, 0, 0), 1);  // 80 mm
    ASSERT_GT(pdc->StartPage(), 0);
    pdc->Rectangle(0, 0, 30, 30);
    ASSERT_GT(pdc->EndPage(), 0);
    ASSERT_GT(pdc->EndDoc(), 0) << pdc->LastError();
    // The queue writes its output on its own after EndDoc returns, so the file has to be waited
    // for.
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string sizes = vx::test::PdfPageSizes(cups.Output("tape"));
    // Sizes are in points, 72 to the inch: 85 dots at 180 dpi give 34, 354 give 141.6 and so 142,
    // and 567 on the second page give 226.8 and so 227.
    EXPECT_NE(sizes.find("Page    1 size:  34 x 142 pts"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    2 size:  34 x 227 pts"), std::string::npos) << sizes;
}

using vx::test::DialogAnswer;

CComboBox* ComboOf(CDialog& d, int id) { return static_cast<CComboBox*>(d.GetDlgItem(id)); }

// A failed choice is recorded as a test failure but doesn't stop the dialog from being answered,
// so ShowProperties can still return.
void Choose(CDialog& d, int id, const char16_t* text) { EXPECT_TRUE(vx::test::ChooseComboItem(d, id, text)) << vx::ToUtf8(text); }

// The properties dialog offers the queue's papers and resolutions; OK hands the choice to the
// driver, so that the page settings and the next job follow it; cancel changes nothing.
TEST_F(VxPrinterCups, PropertiesShowTheQueuesOptionsAndTheJobFollowsTheChoice)
{
    // One visit to the dialog: what is done in it, which button closes it, and the settings
    // expected afterwards. pageSize is the start of the page size in points, without the length,
    // and null means that nothing is printed.
    struct Case {
        const char* what;
        std::function<void(CDialog&)> act;
        int button;
        int answer;
        WORD tape;
        LONG width, resY;
        short orientation;
        const char* pageSize;
    } cases[] = {
        {"untouched OK", [](CDialog&) {}, IDOK, IDOK, 0x103, 85, 180, DMORIENT_PORTRAIT, "34 x "},
        {"wider tape", [](CDialog& d) { Choose(d, vx::printer::IDC_PRNOPT_PAPER, u"24mm"); }, IDOK, IDOK, 0x105, 170,
         180, DMORIENT_PORTRAIT, "68 x "},
        {"finer feed, landscape",
         [](CDialog& d) {
             // Only the vertical resolution rises, so the width in dots stays at 85 while the
             // expected resY becomes 360.
             Choose(d, vx::printer::IDC_PRNOPT_RESOLUTION, u"180 x 360 dpi");
             d.CheckRadioButton(vx::printer::IDC_PRNOPT_PORTRAIT, vx::printer::IDC_PRNOPT_LANDSCAPE,
                                vx::printer::IDC_PRNOPT_LANDSCAPE);
         },
         IDOK, IDOK, 0x103, 85, 360, DMORIENT_LANDSCAPE, nullptr},
        {"cancelled", [](CDialog& d) { Choose(d, vx::printer::IDC_PRNOPT_PAPER, u"6mm"); }, IDCANCEL, IDCANCEL, 0x103, 85,
         180, DMORIENT_PORTRAIT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened anew for each case, so every dialog starts from the default tape and portrait,
        // whatever the case before it chose.
        CVXPrinter p;
        ASSERT_TRUE(p.Open(u"tape", 0));
        std::vector<std::u16string> papers, resolutions;
        // Has to be in place before ShowProperties, which returns only once the dialog has been
        // answered. The callback reads the lists and the starting state before act changes
        // anything.
        DialogAnswer answer(
            [&](CDialog& d) {
                papers = vx::test::ComboItems(d, vx::printer::IDC_PRNOPT_PAPER);
                resolutions = vx::test::ComboItems(d, vx::printer::IDC_PRNOPT_RESOLUTION);
                // Index 2 is 12mm in the list of papers, the default tape 0x103.
                EXPECT_EQ(ComboOf(d, vx::printer::IDC_PRNOPT_PAPER)->GetCurSel(), 2);
                EXPECT_EQ(d.IsDlgButtonChecked(vx::printer::IDC_PRNOPT_PORTRAIT), 1u);
                c.act(d);
            },
            c.button);
        EXPECT_EQ(p.ShowProperties(nullptr), c.answer);
        // Proves that the dialog came up; without it the checks inside the callback might never
        // have run.
        ASSERT_TRUE(answer.shown);
        EXPECT_EQ(U(answer.caption), u"tape tulajdonságai");
        EXPECT_EQ(papers, (std::vector<std::u16string>{u"6mm", u"9mm", u"12mm", u"18mm", u"24mm"}));
        EXPECT_EQ(resolutions, (std::vector<std::u16string>{u"180 dpi", u"180 x 360 dpi"}));
        PageSettingsRecord r;
        p.GetPageSettings(&r);
        EXPECT_EQ(r.wTapeId, c.tape);
        EXPECT_EQ(r.lWidth, c.width);
        EXPECT_EQ(p.GetResolution().cy, c.resY);
        EXPECT_EQ(p.GetDevMode()->dmOrientation, c.orientation);
        if (!c.pageSize)
            continue;
        // Clears the output of an earlier case, which would otherwise satisfy the wait at once and
        // be measured in place of this job's page.
        std::filesystem::remove(cups.Output("tape"));
        std::unique_ptr<CDC> dc(p.CreatePrinterDC());
        auto* pdc = dynamic_cast<CPrinterDC*>(dc.get());
        ASSERT_NE(pdc, nullptr);
        DOCINFOW di;
        di.lpszDocName = u"Label";
        ASSERT_GT(pdc->StartDoc(&di), 0);
        ASSERT_GT(pdc->StartPage(), 0);
        pdc->Rectangle(0, 0, 30, 30);
        ASSERT_GT(pdc->EndPage(), 0);
        ASSERT_GT(pdc->EndDoc(), 0) << pdc->LastError();
        ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
        const std::string sizes = vx::test::PdfPageSizes(cups.Output("tape"));
        EXPECT_NE(sizes.find(std::string("Page    1 size:  ") + c.pageSize), std::string::npos) << sizes;
    }
}

} // namespace

// Reaches the printer's resolution choice with settings a driver could hand back.
struct CVXPrinterAccess {
    // dmFields is assigned, not added to, so the print quality is the only field marked as valid.
    // ReadResolutions must run afterwards, since it is what turns the quality into the current
    // resolution.
    static void ChooseResolution(CVXPrinter& p, short quality)
    {
        p.m_devmode.Get()->dmFields = DM_PRINTQUALITY;
        p.m_devmode.Get()->dmPrintQuality = quality;
        p.ReadResolutions();
    }
};

namespace {

TEST_F(VxPrinterCups, ResolutionChosenByNegativeQuality)
{
    std::string ppd = vx::test::ReadAll(RepoData() + "/models/ppd/q-l62.ppd");
    const std::string one = "*Resolution 300x300dpi/300x300dpi: \"<</HWResolution[300 300]>>setpagedevice\"\n";
    std::string four;
    // Deliberately not in ascending order, so the sorting checked below has something to do. Each
    // entry yields a key and a value, such as 300x600dpi with [300 600].
    for (const char* r : {"600 600", "150 150", "300 600", "300 300"}) {
        std::string xy = r;
        std::string key = xy;
        key[key.find(' ')] = 'x';
        four += "*Resolution " + key + "dpi/" + key + "dpi: \"<</HWResolution[" + xy + "]>>setpagedevice\"\n";
    }
    // The line must match the PPD to the letter; if it didn't, find would return npos and replace
    // would throw.
    ppd.replace(ppd.find(one), one.size(), four);
    vx::test::WriteAll(tmp.path() + "/four.ppd", ppd);
    ASSERT_TRUE(cups.AddQueue("four", tmp.path() + "/four.ppd"));
    CVXPrinter p;
    ASSERT_TRUE(p.Open(u"four", 0));
    // Fatal on a wrong count, because the next lines index the list up to 3.
    ASSERT_EQ(p.GetResolutions().size(), 4u);
    EXPECT_EQ(p.GetResolutions()[0].x, 150);  // ascending by x * y
    EXPECT_EQ(p.GetResolutions()[3].x, 600);
    // Ascending order is 150x150, 300x300, 300x600, 600x600. Quality -1 takes the first and -4 the
    // last, but -3 takes index 1 and -2 index 2, so the index can't be had by just negating the
    // quality and subtracting one.
    struct Case { short quality; LONG x, y; } cases[] = {{-3, 300, 300}, {-2, 300, 600}, {-1, 150, 150}, {-4, 600, 600}};
    for (const auto& c : cases) {
        CVXPrinterAccess::ChooseResolution(p, c.quality);
        EXPECT_EQ(p.GetResolution().cx, c.x) << c.quality;
        EXPECT_EQ(p.GetResolution().cy, c.y) << c.quality;
    }
}

} // namespace
