// The user information dialog run offscreen through its messages: what each user keeps, what OK
// writes and Cancel does not, the picture choice, and where the preview draws a picture.
#include "fixture.h"

#include "vx/gdi/dc.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/userinfo.h"
#include "vx/testing/testapp.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/wnd.h"

#include <QtWidgets/QApplication>

#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <filesystem>
#include <functional>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;

namespace {

constexpr LPCWSTR kSection = u"Settings\\ReturnAddress";

class UserInfoTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        static std::shared_ptr<vx::ResourceLibrary> lib =
            launchertest::ShippedScripts({"launcher.vxrc", "userinfo.vxrc"}, "");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
    }
    void TearDown() override
    {
        vx::ScriptCommonDialogs({}, false);
        LauncherTest::TearDown();
    }

    // Runs the dialog, does what the user does and ends it with the button.
    INT_PTR Run(const std::function<void(CUserInfoDlg&)>& user, int button)
    {
        CUserInfoDlg dialog;
        QTimer::singleShot(0, [&] {
            user(dialog);
            dialog.SendMessage(WM_COMMAND, WPARAM(button));
        });
        return dialog.DoModal();
    }
    static CString Text(CDialog& dialog, int id)
    {
        CString s;
        dialog.GetDlgItemText(id, s);
        return s;
    }
    static void ChooseUser(CDialog& dialog, int index)
    {
        CWnd* combo = dialog.GetDlgItem(1260);
        combo->SendMessage(CB_SETCURSEL, WPARAM(index));
        dialog.SendMessage(WM_COMMAND, WPARAM(1260 | (CBN_SELCHANGE << 16)), LPARAM(combo));
    }
    static CString Stored(LPCWSTR name) { return CString(vx::CurrentProfile().GetProfileStringW(kSection, name, u"-")); }

    // A 24-bit picture of the size, all red.
    std::string Picture(const std::string& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(255, 0, 0));
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }
};

// A window whose message map has the main frame's entry of command 841.
class CommandHost : public CWnd {
public:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandHost, CWnd)
    VX_ON_USER_INFO_COMMAND()
END_MESSAGE_MAP()

} // namespace

TEST_F(UserInfoTest, CommandOpensTheDialog)
{
    vx::CurrentProfile().WriteProfileStringW(kSection, u"UserTextData1", u"Feladó");
    CommandHost host;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CUserInfoDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(dialog, nullptr);
        shown = true;
        dialog->SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(host.OnCmdMsg(kIdUserInfo, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(shown);
    EXPECT_EQ(N(Stored(u"TextData")), "Feladó");
}

TEST_F(UserInfoTest, EachUserKeepsItsEditsUntilOkAndCancelWritesNothing)
{
    auto& profile = vx::CurrentProfile();
    profile.WriteProfileStringW(kSection, u"UserTextData1", u"Első Kft.\r\nFő utca 1.");
    profile.WriteProfileStringW(kSection, u"UserTextData3", u"Harmadik");
    profile.WriteProfileInt(kSection, u"CurrentUser", 0);

    struct Case {
        int button;
        const char16_t* text2;    // what user 2's text is afterwards
        const char16_t* textData; // "TextData"
    } cases[] = {{IDCANCEL, u"-", u"-"}, {IDOK, u"Második Bt.", u"Harmadik"}};
    for (const Case& c : cases) {
        const INT_PTR result = Run(
            [](CUserInfoDlg& d) {
                EXPECT_EQ(N(Text(d, 1261)), "Első Kft.\r\nFő utca 1.");
                ChooseUser(d, 1);
                EXPECT_EQ(N(Text(d, 1261)), "");
                d.SetDlgItemText(1261, u"Második Bt.");
                ChooseUser(d, 2);
                EXPECT_EQ(N(Text(d, 1261)), "Harmadik");
                ChooseUser(d, 1);
                EXPECT_EQ(N(Text(d, 1261)), "Második Bt.");
                ChooseUser(d, 2);
            },
            c.button);
        EXPECT_EQ(result, c.button);
        EXPECT_EQ(N(Stored(u"UserTextData2")), N(c.text2));
        EXPECT_EQ(N(Stored(u"TextData")), N(c.textData));
        if (c.button == IDOK) {
            EXPECT_EQ(profile.GetProfileIntW(kSection, u"CurrentUser", -1), 2u);
            EXPECT_EQ(N(Stored(u"UserTextData1")), "Első Kft.\r\nFő utca 1.");
            EXPECT_EQ(N(Stored(u"UserTextData3")), "Harmadik");
            EXPECT_EQ(N(Stored(u"ImgPath")), "");
        } else {
            EXPECT_EQ(profile.GetProfileIntW(kSection, u"CurrentUser", 7), 0u);
        }
    }
}

TEST_F(UserInfoTest, OpensOnTheCurrentUserAndPublishesItsPair)
{
    const std::string picture = Picture("logo.bmp", 40, 20);
    auto& profile = vx::CurrentProfile();
    profile.WriteProfileStringW(kSection, u"UserTextData3", u"Feladó 3");
    profile.WriteProfileStringW(kSection, u"UserImgPath3", W(picture));
    profile.WriteProfileInt(kSection, u"CurrentUser", 2);
    Run(
        [&](CUserInfoDlg& d) {
            EXPECT_EQ(d.GetDlgItem(1260)->SendMessage(CB_GETCURSEL), 2);
            EXPECT_EQ(N(Text(d, 1261)), "Feladó 3");
            EXPECT_EQ(N(Text(d, 1262)), picture);
            EXPECT_NE(d.m_preview.GetImage(), nullptr);
            // A user without a picture clears the preview.
            ChooseUser(d, 0);
            EXPECT_EQ(d.m_preview.GetImage(), nullptr);
            ChooseUser(d, 2);
            EXPECT_NE(d.m_preview.GetImage(), nullptr);
        },
        IDOK);
    EXPECT_EQ(N(Stored(u"TextData")), "Feladó 3");
    EXPECT_EQ(N(Stored(u"ImgPath")), picture);
    EXPECT_EQ(N(Stored(u"UserImgPath3")), picture);
    EXPECT_EQ(N(Stored(u"UserTextData1")), "");
}

TEST_F(UserInfoTest, ChosenPictureFillsThePathAndThePreview)
{
    const std::string picture = Picture("pictures/stamp.bmp", 30, 30);
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {W(picture)}}});
    Run(
        [&](CUserInfoDlg& d) {
            d.SendMessage(WM_COMMAND, WPARAM(1263 | (BN_CLICKED << 16)), LPARAM(d.GetDlgItem(1263)));
            EXPECT_EQ(N(Text(d, 1262)), picture);
            EXPECT_NE(d.m_preview.GetImage(), nullptr);
        },
        IDOK);
    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(N(calls[0].kind), "open");
    EXPECT_EQ(calls[0].flags & 0x1806u, 0x1806u);
    EXPECT_EQ(N(Stored(u"ImgPath")), picture);
    EXPECT_EQ(N(Stored(u"UserImgPath1")), picture);
    // The picture folder starts there next time.
    EXPECT_EQ(N(GetInitialFileFolder(2, u"")).rfind(Path("pictures"), 0), 0u);
}

TEST_F(UserInfoTest, PictureThatDoesNotLoadLeavesThePathAsTyped)
{
    const std::string text = Path("notapicture.bmp");
    vx::test::WriteAll(text, "plain text");
    vx::CurrentProfile().WriteProfileStringW(kSection, u"UserImgPath1", W(text));
    Run([](CUserInfoDlg& d) { EXPECT_EQ(d.m_preview.GetImage(), nullptr); }, IDOK);
    EXPECT_EQ(N(Stored(u"ImgPath")), text);
}

TEST(UserInfoPreview, PictureIsFittedWithItsShapeAndCentred)
{
    struct Case {
        RECT box;
        int w, h;
        RECT fitted;
    } cases[] = {
        {{0, 0, 100, 50}, 400, 40, {0, 20, 100, 30}},   // very wide: full width, centred vertically
        {{0, 0, 100, 50}, 10, 50, {45, 0, 55, 50}},     // tall: full height, centred across
        {{10, 10, 110, 60}, 200, 100, {10, 10, 110, 60}}, // same shape: the whole box
        {{0, 0, 100, 50}, 0, 40, {0, 0, 0, 0}},
        {{0, 0, 0, 50}, 40, 40, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r = FitPictureRect(c.box, c.w, c.h);
        EXPECT_EQ(r.left, c.fitted.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.fitted.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.fitted.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.fitted.bottom) << c.w << "x" << c.h;
    }
}

TEST_F(UserInfoTest, WidePictureIsDrawnAcrossTheControlOnWhite)
{
    CPictCtrl preview;
    ASSERT_TRUE(preview.SetImage(W(Picture("wide.bmp", 200, 20))));
    QImage out(100, 60, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&out));
        preview.DrawItem(&dc, RECT{0, 0, 100, 60});
    }
    // The picture fills rows 25..34; white above and below.
    EXPECT_EQ(out.pixel(50, 2), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(50, 57), qRgb(255, 255, 255));
    EXPECT_EQ(QColor(out.pixel(50, 30)).red(), 255);
    EXPECT_LT(QColor(out.pixel(50, 30)).green(), 50);
    EXPECT_LT(QColor(out.pixel(1, 30)).green(), 50);
    preview.DeleteImage();
    out.fill(Qt::black);
    {
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&out));
        preview.DrawItem(&dc, RECT{0, 0, 100, 60});
    }
    EXPECT_EQ(out.pixel(50, 30), qRgb(255, 255, 255));
}
