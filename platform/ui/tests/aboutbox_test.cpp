#include "vx/ui/aboutbox.h"

#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/msg.h"

#include "vxrc_helper.h"

#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kTemplate = 300;
constexpr int kCompany = 10, kUser = 11, kLink = 12, kPicture = 13, kNotice = 14, kOther = 15;
constexpr UINT kTarget = 61;

// A program's box: it records what it was asked to paint, show and open.
class ProgramAboutBox : public CAboutBox {
public:
    ProgramAboutBox() : CAboutBox(kTemplate, vx::AboutBoxParts{kCompany, kUser, kLink, kPicture, 0, kTarget}) {}
    BOOL OnInitDialog() override
    {
        CAboutBox::OnInitDialog();
        TakeLegalNotice(kNotice);
        return TRUE;
    }
    int painted = 0;
    std::vector<CString> status, opened;

protected:
    void PaintFace() override { ++painted; }
    void ShowStatusText(const CString& text) override { status.push_back(text); }
    void OpenLinkTarget(const CString& target) override { opened.push_back(target); }
};

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(dir.path() + "/hkcu", dir.path() + "/hklm");
        savedKey = vx::CurrentProfile().RegistryKey();
        savedName = vx::CurrentProfile().ProfileName();
        vx::CurrentProfile().SetRegistryKey(u"Test");
        vx::CurrentProfile().SetProfileName(u"About");
        lib = vxtest::CompileScript(dir.path(), R"(
STRINGTABLE BEGIN 61 "https://quillon.example/vellix" END
DIALOG 300 0, 0, 200, 80
STYLE WS_POPUP
BEGIN
  CONTROL "Cég", 10, "Static", WS_CHILD | WS_VISIBLE, 2, 2, 100, 10
  CONTROL "Név", 11, "Static", WS_CHILD | WS_VISIBLE, 2, 14, 100, 10
  CONTROL "quillon.example", 12, "Static", WS_CHILD | WS_VISIBLE, 2, 26, 80, 10
  CONTROL "", 13, "Static", WS_CHILD | WS_VISIBLE, 90, 26, 20, 10
  CONTROL "Copyright Quillon 2001-2020. Minden jog fenntartva.", 14, "Static", WS_CHILD | WS_VISIBLE, 2, 40, 190, 10
  CONTROL "Más", 15, "Static", WS_CHILD | WS_VISIBLE, 2, 54, 100, 10
END
VERSIONINFO BEGIN
  TRANSLATION 0x040E, 1250
  VALUE "LegalCopyright", "Copyright Quillon 2001-2026"
END
)");
        ASSERT_TRUE(lib);
        AfxSetResourceHandle(lib.get());
    }
    void TearDown() override
    {
        AfxSetResourceHandle(nullptr);
        vx::CurrentProfile().SetRegistryKey(savedKey);
        vx::CurrentProfile().SetProfileName(savedName);
        vx::ResetRegistryRoots();
        vx::PumpMessages();
    }
    static QColor LinkInk(CWnd* link) { return link->GetWidget()->palette().color(QPalette::WindowText); }
    static LPARAM CentreOf(CWnd& dlg, int id)
    {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        return MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
    }
    vx::test::TempDir dir;
    std::shared_ptr<vx::ResourceLibrary> lib;
    std::u16string savedKey, savedName;
};

TEST_F(AboutBox, ShowsTheUserTheNoticeAndALinkThatOpensTheAddress)
{
    // The company is the user's own; the user name an installation-wide default.
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CompanyName", u"Kovács Kft.");
    ASSERT_TRUE(WriteMachineProfileString(u"Settings", u"UserName", u"Kovács Anna"));
    ProgramAboutBox dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    // Only a shown link is found under the mouse.
    dlg.ShowWindow(SW_SHOW);
    CString text;
    dlg.GetDlgItemText(kCompany, text);
    EXPECT_EQ(text, CString(u"Kovács Kft."));
    dlg.GetDlgItemText(kUser, text);
    EXPECT_EQ(text, CString(u"Kovács Anna"));
    // The wording stays, the year comes from the version block.
    dlg.GetDlgItemText(kNotice, text);
    EXPECT_EQ(text, CString(u"Copyright Quillon 2001-2026. Minden jog fenntartva."));

    CWnd* link = dlg.GetDlgItem(kLink);
    ASSERT_TRUE(link && link->GetWidget());
    EXPECT_TRUE(link->GetWidget()->font().underline());
    EXPECT_FALSE(dlg.GetDlgItem(kOther)->GetWidget()->font().underline());
    EXPECT_EQ(LinkInk(link), QColor(0, 0, 255));

    // Over the link the address goes to the status bar and the cursor is taken; elsewhere the
    // idle text, and the framework's handling goes on.
    EXPECT_EQ(dlg.SendMessage(WM_SETCURSOR, WPARAM(link->GetSafeHwnd()), 0), TRUE);
    dlg.SendMessage(WM_SETCURSOR, WPARAM(dlg.GetDlgItem(kOther)->GetSafeHwnd()), 0);
    ASSERT_EQ(dlg.status.size(), 2u);
    EXPECT_EQ(dlg.status[0], CString(u"https://quillon.example/vellix"));
    EXPECT_EQ(dlg.status[1], vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));

    // A click on the picture opens the address and leaves the colour; on the text it turns
    // purple, for this box and every later one of the run.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(dlg, kPicture));
    ASSERT_EQ(dlg.opened.size(), 1u);
    EXPECT_EQ(dlg.opened[0], CString(u"https://quillon.example/vellix"));
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(0, 0, 255));
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(dlg, kLink));
    EXPECT_EQ(dlg.opened.size(), 2u);
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(128, 0, 128));
    EXPECT_EQ(LinkInk(link), QColor(128, 0, 128));
    // Anywhere else nothing opens.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(dlg, kOther));
    EXPECT_EQ(dlg.opened.size(), 2u);

    dlg.SendMessage(WM_PAINT, 0, 0);
    EXPECT_GE(dlg.painted, 1);
    dlg.DestroyWindow();

    ProgramAboutBox later;
    ASSERT_TRUE(later.Create(kTemplate, nullptr));
    EXPECT_EQ(LinkInk(later.GetDlgItem(kLink)), QColor(128, 0, 128));
    later.DestroyWindow();
}

} // namespace
