// The setup dialog offscreen: what it proposes, what it enables, how fields go in and what OK
// gives back.
#include "vx/mailhost/setupdlg.h"

#include "vx/addintest/stubenv.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

using namespace vx::addin;
using vx::mailhost::CSetupDlg;

namespace {

// The dialog keeps hold of design_, and OK writes into it, so the fixture owns all the dialog
// works on. Declaration order matters: design_ is loaded with table_, which therefore has to be
// constructed first.
class SetupDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetResourceLibrary(vx::ResourceLibrary::Load(std::string(VxTestPath("VX_ADDINS_FOLDER")) + "/libVxMailHookRes.so"));
        // A fatal failure here keeps the test body from running without the dialog's resources.
        ASSERT_TRUE(vx::CurrentResourceLibrary());
        contact_.fields[kFieldFullName] = u"Ann";
        contact_.fields[15] = u"Rome";
    }
    void TearDown() override
    {
        // The dialog goes while its resource library is still set.
        dlg_.reset();
        vx::SetResourceLibrary(nullptr);
    }
    void Open()
    {
        dlg_ = std::make_unique<CSetupDlg>(contact_, table_, design_);
        ASSERT_TRUE(dlg_->Create(1023));
    }
    bool Enabled(int id) { return dlg_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    CString Text(int id)
    {
        CString s;
        dlg_->GetDlgItemText(id, s);
        return s;
    }
    CListBox* Fields() { return static_cast<CListBox*>(dlg_->GetDlgItem(1011)); }
    CEdit* Design() { return static_cast<CEdit*>(dlg_->GetDlgItem(1010)); }
    // Turns a field id into its place in the list, then into the name shown there. A negative
    // position would become a huge index, which at() rejects.
    CString Name(int field) { return table_.Names().at(std::size_t(table_.PositionOf(field))); }

    vx::addintest::StubEnv env_;
    ContactFieldTable table_{MailResources()};
    Contact contact_;
    ContactDesign design_ = ContactDesign::Load(MailResources(), table_);
    std::unique_ptr<CSetupDlg> dlg_;
};

} // namespace

TEST_F(SetupDlgTest, ItProposesThePostalCodeAndEnablesWhatCanBeDone)
{
    Open();
    // No stored code field: the mailing address's postal code is proposed.
    EXPECT_EQ(int(dlg_->GetDlgItem(1016)->SendMessage(CB_GETCURSEL)), table_.PositionOf(kFieldMailingPostalCode));
    EXPECT_EQ(Text(1010), MailResources().Load(kMailDefaultDesign));
    EXPECT_TRUE(dlg_->GetDlgItem(1014)->GetStyle() & 0x80);
    EXPECT_FALSE(Enabled(1012));
    EXPECT_TRUE(Enabled(IDOK));
    // Emptying the text is enough to update the buttons; no handler is called by hand.
    dlg_->SetDlgItemText(1010, u"");
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(1013));
    // The bracketed name is a tag, replaced in 1014 by the contact's value: field 15 holds Rome.
    dlg_->SetDlgItemText(1010, u"[" + Name(15) + u"]");
    EXPECT_EQ(Text(1014), CString(u"Rome"));
    // Selecting from code sends no notification in Win32, so the handler is called directly to
    // refresh 1012.
    Fields()->SetSel(0);
    dlg_->OnChangeDesign();
    EXPECT_TRUE(Enabled(1012));
    dlg_->OnClearDesign();
    EXPECT_EQ(Text(1010), CString());
}

TEST_F(SetupDlgTest, FieldsGoInAtTheCaretWithABlankAfterATag)
{
    Open();
    const CString city = u"[" + Name(15) + u"]";
    dlg_->SetDlgItemText(1010, city);
    // Equal start and end make a bare caret, here just behind the closing bracket.
    Design()->SetSel(city.GetLength(), city.GetLength());
    Fields()->SetSel(table_.PositionOf(kFieldTitle));
    Fields()->SetSel(table_.PositionOf(kFieldFullName));
    dlg_->OnInsertFields();
    // One blank parts the old tag from the first new one, another parts the two new tags, and none
    // trails.
    EXPECT_EQ(Text(1010), city + u" [" + Name(kFieldTitle) + u"] [" + Name(kFieldFullName) + u"]");
    EXPECT_EQ(Fields()->GetSelCount(), 0);
    // A selected range is replaced.
    dlg_->SetDlgItemText(1010, u"ab XX cd");
    // Characters 3 and 4 are the XX. The text already has a blank on each side, so none is added.
    Design()->SetSel(3, 5);
    Fields()->SetSel(table_.PositionOf(15));
    dlg_->OnInsertFields();
    EXPECT_EQ(Text(1010), u"ab " + city + u" cd");
}

TEST_F(SetupDlgTest, OkGivesTheDesignTheCodeFieldAndTheFlags)
{
    Open();
    dlg_->SetDlgItemText(1010, u"mine");
    // The combo box takes a list position, not a field id.
    dlg_->GetDlgItem(1016)->SendMessage(CB_SETCURSEL, WPARAM(table_.PositionOf(kFieldCompanyName)));
    dlg_->CheckDlgButton(1015, BST_UNCHECKED);
    dlg_->CheckDlgButton(1018, BST_UNCHECKED);
    // SendMessage returns only after the command is handled, so design_ can be read at once.
    dlg_->SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(design_.design, CString(u"mine"));
    EXPECT_EQ(design_.codeName, Name(kFieldCompanyName));
    // codeName holds the bare name; CodeTag adds the brackets.
    EXPECT_EQ(design_.CodeTag(), u"[" + Name(kFieldCompanyName) + u"]");
    EXPECT_FALSE(design_.saveDesign);
    EXPECT_FALSE(design_.trim);
}
