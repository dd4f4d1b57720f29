// The print dialogs: the options they offer, the cut pictures, the label total, the stamp
// flags, and the label dialog's groups and values.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/view/printdlg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reduces the rows to their flags, so that one vector comparison checks both which options are
// offered and their order.
std::vector<DWORD> Flags(const std::vector<VxPrintOption>& rows)
{
    std::vector<DWORD> out;
    for (const auto& r : rows)
        out.push_back(r.flag);
    return out;
}

TEST(PrintDialogs, OptionsFollowThePrinterAndTheSheet)
{
    // The sum of the eight option bits the cases below can offer. The expected lists are not in
    // the order of the bits: 0x4000000, the highest, comes before 0x400.
    const DWORD all = 1 | 2 | 4 | 0x200 | 0x400 | 0x10000 | 0x80000 | 0x4000000;
    struct Case {
        const char* what;
        DWORD available;
        BOOL option20;
        // In these cases 0 adds a last row whose flag is 0, and -1 leaves that row out. With
        // option20 set, 0x200 and 0x400 drop out; if the printer lacks 0x200 as well, 1, 2,
        // 0x4000000 and 0x80000 go too, leaving 4 and 0x10000. Without option20 a missing 0x200
        // does not take 1 away, as the last case shows.
        int direct;
        std::vector<DWORD> want;
    } cases[] = {
        {"every option, in the list's order", all, FALSE, 0, {1, 2, 0x200, 0x4000000, 0x400, 0x80000, 4, 0x10000, 0}},
        {"no direct output for a sheet that cannot", all, FALSE, -1, {1, 2, 0x200, 0x4000000, 0x400, 0x80000, 4, 0x10000}},
        {"option 0x20: no half cut, no chain printing", all, TRUE, -1, {1, 2, 0x4000000, 0x80000, 4, 0x10000}},
        {"option 0x20 without half cut: no cut options", all & ~DWORD(0x200), TRUE, -1, {4, 0x10000}},
        {"only what the printer offers", 1 | 4, FALSE, -1, {1, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Flags(vx::PrintOptionRows(c.available, c.option20, c.direct)), c.want) << c.what;
}

TEST(PrintDialogs, CutPictureComesFromThePrintersTable)
{
    // The id carries two characters: 0x4F30 is 'O' in the high byte and '0' in the low one. The
    // checked value is a sum of option flags, so 1537 is 1 + 0x200 + 0x400 and 513 is 1 + 0x200.
    struct Case {
        DWORD id;
        BOOL tape;
        BOOL option20;
        int table;
        DWORD checked;
        int picture;
    } cases[] = {
        {0x4F30, TRUE, FALSE, 11, 1, 16},       // label group, model 'O'
        {0x5134, TRUE, FALSE, 12, 0x4000000, 17},
        {0x5435, TRUE, FALSE, 12, 0, 15},       // series '5'
        {0x5437, TRUE, FALSE, 17, 1, 0},        // series '7': no picture for a cut
        {0x4631, FALSE, FALSE, 6, 1537, 5},     // 'F': auto cut, half cut, chain
        {0x3131, FALSE, TRUE, 13, 1, 18},       // '1' with option 0x20
        {0x3131, FALSE, FALSE, 7, 513, 9},
        {0x5A30, FALSE, FALSE, 15, 0x80000 | 1, 21}, // special tape drops the cut
        {0x4130, FALSE, FALSE, 0, 1, 0},        // 'A': no table
        {0x5030, FALSE, FALSE, 8, 1025, 6},     // another model above 'N'
        {0x4230, FALSE, FALSE, 1, 1, 2},        // another model below 'N'
    };
    for (const auto& c : cases) {
        // Starts at -1, which no case expects, so a lookup that leaves it unset fails even for the
        // 'A' row, whose table number is 0.
        int table = -1;
        const int* t = vx::GetOutputPictureTable(c.id, c.tape, c.option20, &table);
        EXPECT_EQ(table, c.table) << std::hex << c.id;
        EXPECT_EQ(vx::FindOutputPicture(t, c.checked), c.picture) << std::hex << c.id;
    }
}

TEST(PrintDialogs, StampFlags)
{
    // The low bit survives, 0x80 follows the BOOL, and the last argument picks one high bit in
    // place of the old one: 0 gives 0x8000, 2 gives 0x2000, 3 gives 0x4000. So 0x1001 with TRUE
    // and 0 loses 0x1000 and becomes 0x8000 + 0x80 + 1 = 0x8081.
    EXPECT_EQ(vx::StampPrintModeFlags(0x1001, TRUE, 0), 0x8081u);
    EXPECT_EQ(vx::StampPrintModeFlags(0x8081, FALSE, 3), 0x4001u);
    EXPECT_EQ(vx::StampPrintModeFlags(0x2080, TRUE, 2), 0x2080u);
}

class LabelDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        CLayoutSheet& s = doc.GetActivePage()->m_sheet;
        printtest::FixedTape(s, 7200);
        CVXPrinterAccess::Name(printer, u"tape");
        CVXPrinterAccess::Media(printer).wMaxCopies = 100;
        s.SetPrinter(&printer);
        // Starts the record of message boxes afresh, so that Boxes() holds only what the test
        // itself causes.
        printtest::Prepare();
    }
    // The printer is declared after the document and so is destroyed before it; the sheet has to
    // let go of its pointer first.
    void TearDown() override { doc.GetActivePage()->m_sheet.SetPrinter(nullptr); }
    CVxDoc doc;
    CVXPrinter printer;
};

TEST_F(LabelDialog, TotalOfLabelsIsCheckedAgainstTheMaximum)
{
    // Copies 10, 5 records and 3 pieces: 150 labels against 100.
    CDBMergeField field(u"Name", 202);
    auto* bound = new CVxObj(RECT{10, 10, 100, 100});
    bound->m_mergeField = &field;
    doc.AddObject(bound, FALSE, 0);
    doc.CreateMergeBinding()->m_recordCount = 5;
    CLayoutPage* page = doc.GetActivePage();
    // Two cuts in a tape of 7200 leave three pieces, numbered 0 to 2 in the context.
    page->m_cutlines.m_positions.Add(2000);
    page->m_cutlines.m_positions.Add(4000);
    CPrintContext context(&doc);
    context.m_nRangeChoice = VX_RANGE_ALL;
    context.m_nCopies = 10;
    context.m_nFirstPiece = 0;
    context.m_nLastPiece = 2;
    EXPECT_EQ(vx::CountLabels(&doc, context, FALSE), 150);

    doc.CreateMergeBinding()->m_recordCount = 10;
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    // Control 5148 holds the copies, and 5157 and 5158 the pieces, counted from 1. Ten copies of
    // three pieces are 30 labels a record, so the maximum of 100 is passed from the fourth record
    // on.
    dlg.SetDlgItemInt(5148, 10);
    dlg.CheckRadioButton(5160, 5163, 5160);
    dlg.SetDlgItemInt(5157, 3);
    dlg.SetDlgItemInt(5158, 1);
    CPrintContext out = context;
    EXPECT_FALSE(dlg.StoreToContext(out));
    ASSERT_EQ(printtest::Boxes().size(), 1u);
    EXPECT_EQ(printtest::Boxes()[0], u"A címkék/oldalak darabszáma meghaladja a(z) 100-t.");
    // Within the maximum the values go to the context, pieces and records in order.
    dlg.SetDlgItemInt(5148, 6);
    dlg.CheckRadioButton(5160, 5163, 5163);
    // The ends are typed the wrong way round. Records 3 to 7 are five, and 6 copies x 5 records x
    // 3 pieces = 90 stays within 100.
    dlg.SetDlgItemInt(5164, 7);
    dlg.SetDlgItemInt(5165, 3);
    EXPECT_TRUE(dlg.StoreToContext(out));
    EXPECT_EQ(out.m_nRangeChoice, VX_RANGE_SPAN);
    EXPECT_EQ(out.m_nFromRecord, 3);
    EXPECT_EQ(out.m_nToRecord, 7);
    // The pieces typed as 3 and 1 come out sorted and counted from 0, while the record numbers
    // above are stored as typed.
    EXPECT_EQ(out.m_nFirstPiece, 0);
    EXPECT_EQ(out.m_nLastPiece, 2);
    EXPECT_EQ(out.m_nCopies, 6);
    dlg.DestroyWindow();
    // The object points at the local field, and the document outlives this function, so the object
    // is taken off the page and deleted here.
    page->m_objects.RemoveAll();
    delete bound;
}

TEST_F(LabelDialog, GroupsWithNothingToChooseAreHidden)
{
    CPrintContext context(&doc);
    CRect full, shorter, copies;
    {
        CPrintDlgLabel dlg(&doc, context);
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
        dlg.GetDlgItem(IDOK)->GetWindowRect(&full);
        dlg.GetDlgItem(5147)->GetWindowRect(&copies);
        // One page, one piece, nothing numbered or bound: only the copies stay.
        EXPECT_TRUE(dlg.GetDlgItem(5147)->IsWindowEnabled());
        for (int group : {5150, 5156, 5159, 5200})
            EXPECT_FALSE(dlg.GetDlgItem(group)->IsWindowEnabled()) << group;
        dlg.DestroyWindow();
    }
    // Hiding the copies group takes its height and the gap, and the buttons move up by that.
    CPrintDlgLabel dlg(&doc, context);
    ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_LABEL, nullptr));
    const int taken = dlg.HideGroups({5147});
    dlg.GetDlgItem(IDOK)->GetWindowRect(&shorter);
    EXPECT_FALSE(dlg.GetDlgItem(5147)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(5148)->IsWindowEnabled());
    // The gap is 4 vertical dialog units, which MapDialogRect turns into pixels for this dialog's
    // font, the unit of the window rectangles.
    CRect gap(0, 0, 0, 4);
    dlg.MapDialogRect(&gap);
    EXPECT_EQ(taken, copies.Height() + gap.Height());
    // These are screen coordinates from two dialogs, so the comparison relies on both opening at
    // the same height on the screen.
    EXPECT_EQ(full.top - shorter.top, taken);
    // A printer that makes one copy at most loses the group when the dialog opens.
    CVXPrinterAccess::Media(printer).wMaxCopies = 1;
    CPrintDlgLabel single(&doc, context);
    ASSERT_TRUE(single.Create(VX_IDD_PRINT_LABEL, nullptr));
    EXPECT_FALSE(single.GetDlgItem(5147)->IsWindowEnabled());
    single.DestroyWindow();
    dlg.DestroyWindow();
}

TEST_F(LabelDialog, StampSheetWithItsOptionOffersOnlyTheStamp)
{
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.m_mediaKind = 10;
    struct Case {
        DWORD options;
        DWORD flags;
        bool idEnabled;
        int checked;
    } cases[] = {
        {0x2000, 0, false, 5192},
        {0, 0, true, 5191},
    };
    for (const auto& c : cases) {
        sheet.m_options = c.options;
        // The printer's flags are 0 in both cases, so only the sheet's 0x2000 option makes the
        // difference: with it 5191 is disabled and 5192 checked, without it 5191 is enabled and
        // checked.
        printer.SetPrintModeFlags(c.flags);
        CPrintContext context(&doc);
        CPrintDlgStamp dlg(&doc, context);
        ASSERT_TRUE(dlg.Create(VX_IDD_PRINT_STAMP, nullptr));
        EXPECT_EQ(dlg.GetDlgItem(5191)->IsWindowEnabled() != FALSE, c.idEnabled) << std::hex << c.options;
        EXPECT_EQ(dlg.IsDlgButtonChecked(c.checked), 1u) << std::hex << c.options;
        dlg.DestroyWindow();
    }
    sheet.m_options = 0;
}

} // namespace
