// The user information command of the main frame: where its menus offer it, and the sender
// fields of every open label after the dialog's OK (and not after Cancel).
#include "editorwindows.h"
#include "vx/base/profile.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/mainfrm.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/userinfo.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Text(CVxObj* obj)
{
    CString text;
    obj->GetText(text);
    return vx::ToUtf8(text.View());
}

TEST(UserInfoCommand, BothMenusOfTheFrameOfferIt)
{
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    for (UINT id : {90u, 2001u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        HMENU owner = nullptr;
        UINT position = 0;
        // The search reports the popup that holds the command, which is then compared with the
        // menu's first one.
        ASSERT_TRUE(vx::FindMenuCommand(menu, vx::launcher::kIdUserInfo, &owner, &position)) << id;
        // In the first popup, among the program's own commands.
        EXPECT_EQ(owner, GetSubMenu(menu, 0)) << id;
    }
    CString prompt;
    ASSERT_TRUE(vx::LoadString(prompt, vx::launcher::kIdUserInfo));
    // The string holds the prompt, a line break and the short tip; the part after the break is
    // compared. Without a break Find gives -1, so Mid(0) would compare the whole string.
    EXPECT_EQ(vx::ToUtf8(prompt.Mid(prompt.Find(u'\n') + 1).View()), "Felhasználói adatok");
}

TEST(UserInfoCommand, OkRefillsTheSenderFieldsOfEveryOpenLabel)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    auto& profile = vx::CurrentProfile();
    // The profile is shared by the whole process, so its names are kept here and put back at the
    // end.
    const std::u16string keptKey = profile.RegistryKey(), keptName = profile.ProfileName();
    profile.SetRegistryKey(u"Vellix");
    profile.SetProfileName(u"UserInfoCommandTest");
    // TextData is left empty, so the expected sender can come only from UserTextData1.
    profile.WriteProfileStringW(u"Settings\\ReturnAddress", u"TextData", u"");
    profile.WriteProfileStringW(u"Settings\\ReturnAddress", u"UserTextData1", u"Feladó Kft.\r\nFő utca 1.");
    profile.WriteProfileInt(u"Settings\\ReturnAddress", u"CurrentUser", 0);
    CTextObj* fields[2] = {};
    CTextObj* plain = nullptr;
    for (CTextObj*& field : fields) {
        // A null path makes a new label instead of opening a file; each round adds one, so two are
        // open when the command runs.
        auto* doc = vx::DynamicDowncast<CVxDoc>(app->GetDocTemplate()->OpenDocumentFile(nullptr, FALSE));
        ASSERT_NE(doc, nullptr);
        field = new CTextObj(RECT{10, 10, 300, 80});
        doc->AddObject(field, FALSE, 0);
        field->SetText(u"régi");
        // Apart from place and text, the name and the mark are all that set this field apart from
        // the plain text below.
        field->m_objectName = u"[@INS_1]";
        field->m_insertMark = 1;
        plain = new CTextObj(RECT{10, 100, 300, 180});
        doc->AddObject(plain, FALSE, 0);
        plain->SetText(u"marad");
    }
    // Cancel has to come first, while the fields still hold "régi"; after OK there would be no old
    // text left to show that Cancel keeps it.
    struct Case {
        int button;
        const char* field;
    } cases[] = {{IDCANCEL, "régi"}, {IDOK, "Feladó Kft.\r\nFő utca 1."}};
    for (const Case& c : cases) {
        bool shown = false;
        // The command does not return until its modal dialog closes, so the button press is queued
        // beforehand and runs from the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<vx::launcher::CUserInfoDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_NE(dialog, nullptr);
            shown = true;
            dialog->SendMessage(WM_COMMAND, WPARAM(c.button));
        });
        frame->SendMessage(WM_COMMAND, vx::launcher::kIdUserInfo);
        // Without this the Cancel case would pass even if no dialog came up, since the fields stay
        // as they were.
        EXPECT_TRUE(shown);

        for (CTextObj* field : fields)
            EXPECT_EQ(Text(field), c.field) << c.button;
        // Only insertion fields take the sender.
        EXPECT_EQ(Text(plain), "marad");
    }
    // The windows close while the test's profile names are still set, so anything written on
    // closing stays out of the kept profile.
    frametest::CloseEditorWindows(app, frame);
    profile.SetRegistryKey(keptKey);
    profile.SetProfileName(keptName);
}

} // namespace
