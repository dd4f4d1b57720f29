// The value entry dialogs: what each gives back on OK, Cancel and closing, and the new-record
// dialog's OK rule.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbvalue.h"
#include "vx/merge/dbctl.h"

namespace dbwtest {
namespace {

using ValueTest = DBWindowTest;

// SendMessage returns only after the dialog has handled the command, so the next line can read the
// result. The control id goes in the low word and the notification code in the high word.
void Command(CDialog& d, int id, int code = BN_CLICKED) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); }

TEST_F(ValueTest, NewRecordDialogNeedsAValue)
{
    CDBAddNewDlg dlg;
    dlg.m_strFieldName = u"Név";
    std::vector<std::string> seen;
    // Queued before DoModal, which blocks: the polling timer fires inside the modal loop and
    // drives the dialog from there.
    WhenDialog<CDBAddNewDlg>([&](CDBAddNewDlg& d) {
        CString name;
        d.GetDlgItemText(11400, name);
        seen.push_back(N(name));
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        d.SetDlgItemText(11371, u"Anna");
        // The edit's change notification is sent by hand, so the OK button's state is read after
        // the dialog has handled it.
        Command(d, 11371, EN_CHANGE);
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        d.SetDlgItemText(11371, u"");
        Command(d, 11371, EN_CHANGE);
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        d.SetDlgItemText(11371, u"Béla");
        Command(d, 11371, EN_CHANGE);
        Command(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The field name, then the OK button at opening, after "Anna" and after emptying.
    EXPECT_EQ(seen, (std::vector<std::string>{"Név", "no ok", "ok", "no ok"}));
    EXPECT_EQ(N(dlg.m_strValue), "Béla");
}

TEST_F(ValueTest, QueryParameterTakesAnEmptyValueAndCancelGivesNothing)
{
    vx::dbwindow::InstallDBPrompts();
    WhenDialog<CDBQueryDlg>([](CDBQueryDlg& d) { Command(d, IDOK); });
    // A non-empty start value shows that OK on an untouched field overwrites it with the empty
    // text.
    CString value = u"old";
    EXPECT_TRUE(vx::GetDBPrompts()->AskQueryParameter(u"Év", value));
    EXPECT_EQ(N(value), "");
    WhenDialog<CDBQueryDlg>([](CDBQueryDlg& d) {
        d.SetDlgItemText(11371, u"2024");
        Command(d, IDCANCEL);
    });
    value = u"kept";
    EXPECT_FALSE(vx::GetDBPrompts()->AskQueryParameter(u"Év", value));
    EXPECT_EQ(N(value), "kept");
    WhenDialog<CDBPassWordDlg>([](CDBPassWordDlg& d) {
        d.SetDlgItemText(11240, u"titok");
        Command(d, IDOK);
    });
    CString password;
    EXPECT_TRUE(vx::GetDBPrompts()->AskPassword(password));
    EXPECT_EQ(N(password), "titok");
    WhenDialog<CDBPassWordDlg>([](CDBPassWordDlg& d) {
        d.SetDlgItemText(11240, u"x");
        Command(d, IDCANCEL);
    });
    // Still holds "titok" from the accepted dialog, which would fail the emptiness check after
    // Cancel.
    password.Empty();
    EXPECT_FALSE(vx::GetDBPrompts()->AskPassword(password));
    EXPECT_TRUE(password.IsEmpty());
    vx::SetDBPrompts(nullptr);
}

} // namespace
} // namespace dbwtest
