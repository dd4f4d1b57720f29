// The spreadsheet add-in's setup dialog offscreen, driven through its controls' messages, and
// the dialog program as the office extension runs it.
#include "vx/sheetsetup/setupdlg.h"

#include "vx/addin/settings.h"
#include "vx/addintest/stubenv.h"
#include "vx/testing/testapp.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/wait.h>

using namespace vx::sheetsetup;
using namespace vx::addin;

namespace {

// Runs the dialog without a modal loop on a grid of three columns and two rows. The middle column
// has no heading, so tags, list items and previews are also tested with an empty text.
class SetupDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        lib_ = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_ADDINS_FOLDER")) + "/libVxSheetHookRes.so");
        ASSERT_NE(lib_, nullptr);
        vx::SetResourceLibrary(lib_);
        cells_.SetGrid({1, 2, 3}, {{u"Name", u"", u"Zip"}, {u"Ann", u"Rome", u"00100"}});
    }
    void TearDown() override
    {
        // The dialog goes before the resource library it was created from is taken away.
        dlg_.reset();
        vx::SetResourceLibrary(nullptr);
    }
    // Each call replaces the former dialog with a new one, which reads the stored settings again;
    // a test can thus close one dialog and see what the next starts with.
    void Open()
    {
        dlg_ = std::make_unique<CSetupDlg>(cells_);
        ASSERT_TRUE(dlg_->Create(IDD_SHEET_SETUP));
    }
    CString Text(int id)
    {
        CString s;
        dlg_->GetDlgItemText(id, s);
        return s;
    }
    void SetLayout(const CString& s) { dlg_->SetDlgItemText(IDC_DESIGN, s); }
    bool Enabled(int id) { return dlg_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    void Click(int id) { dlg_->GetDlgItem(id)->SendMessage(BM_CLICK); }
    CListBox* List() { return static_cast<CListBox*>(dlg_->GetDlgItem(IDC_COLUMNS)); }
    static CString Stored(const char16_t* name)
    {
        CString s;
        return ReadRegistryString(HKEY_CURRENT_USER, HostKey(Host::Excel), name, s) ? s : CString(u"<none>");
    }
    static DWORD StoredNumber(const char16_t* name)
    {
        // Flags are stored as 0 or 1, so 99 can only mean that nothing was read.
        DWORD d = 99;
        return ReadRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Excel), name, d) ? d : 99;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    vx::addintest::StubEnv env_;
    std::shared_ptr<vx::ResourceLibrary> lib_;
    CSheetCells cells_;
    std::unique_ptr<CSetupDlg> dlg_;
};

} // namespace

TEST_F(SetupDlgTest, StartsWithTheColumnsTagsAndTheirPreview)
{
    Open();
    EXPECT_EQ(Text(IDC_DESIGN), CString(u"[A:Name] [B:] [C:Zip]"));
    // Two spaces: column B is empty in the first row, and the spaces on both sides of its tag
    // remain.
    EXPECT_EQ(Text(IDC_PREVIEW), CString(u"Name  Zip"));
    ASSERT_EQ(List()->GetCount(), 3);
    CString item;
    List()->GetText(1, item);
    EXPECT_EQ(item, CString(u"B:"));
    auto* combo = static_cast<CComboBox*>(dlg_->GetDlgItem(IDC_CODECOLUMN));
    // Three columns and the "none" entry, which is chosen because no code column is stored.
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_FALSE(Enabled(IDC_INSERT));
    EXPECT_TRUE(Enabled(IDOK));
}

TEST_F(SetupDlgTest, InsertingClearingAndThePreviewFollowingTheBlankLineBox)
{
    Open();
    SetLayout(u"To:");
    static_cast<CEdit*>(dlg_->GetDlgItem(IDC_DESIGN))->SetSel(3, 3);
    List()->SetSel(0);
    List()->SetSel(2);
    // The notification is sent by hand, control id in the low word and code in the high word, so
    // that OnSelChangeColumns runs whether or not SetSel notifies.
    dlg_->SendMessage(WM_COMMAND, WPARAM(IDC_COLUMNS | (LBN_SELCHANGE << 16)), LPARAM(List()->GetSafeHwnd()));
    EXPECT_TRUE(Enabled(IDC_INSERT));
    Click(IDC_INSERT);
    // The caret stood right after the colon, so the dialog adds a space before the first tag and
    // one between the tags.
    EXPECT_EQ(Text(IDC_DESIGN), CString(u"To: [A:Name] [C:Zip]"));
    EXPECT_EQ(List()->GetSelCount(), 0);
    EXPECT_FALSE(Enabled(IDC_INSERT));

    // The middle line has a tag but expands to nothing in the first row, which makes it the blank
    // line the check box drops and brings back.
    SetLayout(u"[A:Name]\r\n[B:]\r\n[C:Zip]");
    EXPECT_EQ(Text(IDC_PREVIEW), CString(u"Name\r\n\r\nZip"));
    Click(IDC_TRIM);
    EXPECT_EQ(Text(IDC_PREVIEW), CString(u"Name\r\nZip"));
    Click(IDC_TRIM);
    EXPECT_EQ(Text(IDC_PREVIEW), CString(u"Name\r\n\r\nZip"));

    Click(IDC_CLEAR);
    EXPECT_EQ(Text(IDC_DESIGN), CString());
    // An empty layout disables both OK and the clear button.
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDC_CLEAR));
}

TEST_F(SetupDlgTest, OkStoresTheFourValuesAndCancelNothing)
{
    Open();
    static_cast<CComboBox*>(dlg_->GetDlgItem(IDC_CODECOLUMN))->SetCurSel(3);
    dlg_->CheckDlgButton(IDC_REUSE, BST_CHECKED);
    dlg_->CheckDlgButton(IDC_TRIM, BST_CHECKED);
    SetLayout(u"[A:Name] [C:Zip]");
    // All four values were changed before the cancel, so each one found in the settings would be a
    // failure.
    dlg_->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(Stored(u"AddinExcelCode"), CString(u"<none>"));
    EXPECT_EQ(StoredNumber(u"AddinExcelLastSetup"), 99u);
    EXPECT_EQ(Stored(u"AddinExcelText"), CString(u"<none>"));
    EXPECT_EQ(StoredNumber(u"AddinExcelRemoveSpaceRow"), 99u);

    Open();
    static_cast<CComboBox*>(dlg_->GetDlgItem(IDC_CODECOLUMN))->SetCurSel(3);
    dlg_->CheckDlgButton(IDC_REUSE, BST_CHECKED);
    dlg_->CheckDlgButton(IDC_TRIM, BST_CHECKED);
    SetLayout(u"[A:Name] [C:Zip]");
    // OK goes through OnOK, which reads the controls again before it stores them.
    dlg_->SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(dlg_->GetLayoutText(), CString(u"[A:Name] [C:Zip]"));
    // Combo entry 3 is "C:Zip"; only the letters before the colon are stored.
    EXPECT_EQ(Stored(u"AddinExcelCode"), CString(u"C"));
    EXPECT_EQ(StoredNumber(u"AddinExcelLastSetup"), 1u);
    // The text is stored because the reuse box is checked; Store leaves it out otherwise.
    EXPECT_EQ(Stored(u"AddinExcelText"), CString(u"[A:Name] [C:Zip]"));
    EXPECT_EQ(StoredNumber(u"AddinExcelRemoveSpaceRow"), 1u);

    // The stored code column is chosen again next time.
    Open();
    EXPECT_EQ(static_cast<CComboBox*>(dlg_->GetDlgItem(IDC_CODECOLUMN))->GetCurSel(), 3);
}

TEST(SheetGridText, TheGridGoesToTheDialogProgramWhole)
{
    CSheetCells cells;
    cells.SetGrid({2, 28}, {{u"Price [EUR]\nnet", u"a\tb\\c"}, {u"1\r\n2", u""}});
    const std::string text = GridToText(cells);
    // Column 28 is AB (1 * 26 + 2). Tabs, line ends and backslashes inside cells are escaped, and
    // the empty last cell still has its tab, so the row keeps its two cells.
    EXPECT_EQ(text, "columns\t2\t28\nrow\tPrice [EUR]\\nnet\ta\\tb\\\\c\nrow\t1\\r\\n2\t\n");
    CSheetCells back;
    ASSERT_TRUE(GridFromText(text, back));
    ASSERT_EQ(back.RowCount(), 2u);
    ASSERT_EQ(back.ColumnCount(), 2u);
    EXPECT_EQ(back.GetCell(0, 1).letters, CString(u"AB"));
    EXPECT_EQ(back.GetCell(0, 1).text, CString(u"a\tb\\c"));
    EXPECT_EQ(back.GetCell(1, 0).text, CString(u"1\r\n2"));
    // In order: no first line, a wrong first word, a column below 1, one that is no number, a row
    // with a cell too many, an unknown escape, and a column above 16384.
    for (const char* bad : {"", "rows\t1\n", "columns\t0\n", "columns\tA\n", "columns\t1\nrow\ta\tb\n",
                            "columns\t1\nrow\ta\\q\n", "columns\t16385\n"}) {
        EXPECT_FALSE(GridFromText(bad, back)) << bad;
        // The grid held two rows before the first bad text, so this also shows that a failed read
        // leaves nothing of the former one.
        EXPECT_EQ(back.RowCount(), 0u);
    }
}

// Exit code 2 tells a bad start from a cancel, which is 1. The cases reach both the argument check
// and the reading of the grid file, and neither may leave an out file.
TEST(SheetSetupProgram, ABadStartEndsWithTwoAndShowsNothing)
{
    vx::test::TempDir dir;
    // The assignment in front of the program name is for the shell that std::system starts; the
    // program then needs no display.
    const std::string program = std::string("QT_QPA_PLATFORM=offscreen ") + VxTestPath("VX_SHEET_SETUP");
    vx::test::WriteAll(dir / "bad.txt", "rows\n");
    const struct {
        const char* name;
        std::string args;
    } cases[] = {
        {"no arguments", ""},
        {"no out file", " --grid " + (dir / "bad.txt")},
        {"a missing grid", " --grid " + (dir / "missing.txt") + " --out " + (dir / "out.txt")},
        {"a grid that is none", " --grid " + (dir / "bad.txt") + " --out " + (dir / "out.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = std::system((program + c.args + " > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    }
}
