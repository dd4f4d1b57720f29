// The Snap window's controls come from its template (ids, texts, kinds) and stand in pixels
// where the face has room for them.
#include "vx/base/profile.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/res.h"
#include "editorwindows.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks the Snap window's dialog template against the window made from it. The fixture loads the
// resource pack, points the profile at a place of its own and makes a plain main window; each test
// then reads the template or creates the Snap window over it. Positions are compared in client
// pixels, and the set of child ids shows that nothing is missing or doubled. The last test stands
// outside the fixture because it needs the resource library gone.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

std::u16string Text(const CString& s) { return std::u16string(s.View()); }

class SnapLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Noted before the pack is loaded, since afterwards there is a library in any case.
        // TearDown removes the library only if there was none before.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"SnapLayout");
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
    }
    void TearDown() override
    {
        // The Snap window goes before the main window it was created on.
        snap.DestroyWindow();
        main.DestroyWindow();
        vx::CurrentProfile().SetRegistryKey(u"");
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    // The window's direct child controls by id.
    std::vector<int> ChildIds()
    {
        std::vector<int> ids;
        // Only direct children count, and widgets with no CWnd behind them are skipped. Sorting
        // makes the result independent of the order in which the controls were made.
        for (QWidget* w : snap.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (CWnd* c = CWnd::FromWidget(w))
                ids.push_back(c->GetDlgCtrlID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    bool hadResources = false;
    CWnd main;
    CAsstDlg snap;
};

TEST_F(SnapLayout, TheTemplateHoldsTheThreeButtonsAndTheTextBox)
{
    const vx::DialogTemplate* t = vx::CurrentResourceLibrary()->FindDialog(VX_IDD_SNAP);
    ASSERT_TRUE(t);
    // The template measures in dialog units, so these numbers are not the pixel sizes used in the
    // next test.
    EXPECT_EQ(t->cx, 160);
    EXPECT_EQ(t->cy, 20);
    struct Expected {
        int id;
        const char16_t* className;
        const char16_t* text;
        DWORD kind;
    } expected[] = {
        {7552, u"Button", u"&B", BS_OWNERDRAW},
        {7553, u"Button", u"&A", BS_OWNERDRAW},
        {7554, u"Button", u"&X", BS_OWNERDRAW},
        {7555, u"Edit", u"", ES_AUTOHSCROLL},
    };
    // Checked first because the loop indexes the template's controls by the expected count.
    ASSERT_EQ(t->controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const vx::DialogControl& c = t->controls[i];
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(Text(c.className), expected[i].className) << c.id;
        EXPECT_EQ(Text(c.text), expected[i].text) << c.id;
        // Asks only that the bits of the kind are set; others may stand beside them. An edit style
        // of WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL passes, as masking leaves ES_AUTOHSCROLL.
        EXPECT_EQ(c.style & expected[i].kind, expected[i].kind) << c.id;
        EXPECT_TRUE(c.style & WS_VISIBLE) << c.id;
    }
}

TEST_F(SnapLayout, TheTemplatesControlsStandInPixelsOverTheFace)
{
    ASSERT_TRUE(snap.Create(&main));
    struct Place {
        UINT id;
        int x, y, cx, cy;
    } places[] = {
        {VX_IDC_SNAP_RETURN, 3, 5, 27, 26},
        {VX_IDC_SNAP_ACTION, 201, 8, 21, 23},
        {VX_IDC_SNAP_CLOSE, 224, 8, 12, 13},
        {VX_IDC_SNAP_TEXT, 74, 8, 100, 20},
    };
    const vx::DialogTemplate* t = vx::CurrentResourceLibrary()->FindDialog(VX_IDD_SNAP);
    ASSERT_TRUE(t);
    for (const Place& p : places) {
        CWnd* control = snap.GetDlgItem(int(p.id));
        ASSERT_TRUE(control) << p.id;
        CRect r;
        control->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates; taking them to the client area makes the
        // result independent of where the window stands. The text box then gives left 74, top 8,
        // right 174, bottom 28.
        snap.ScreenToClient(&r);
        EXPECT_EQ(r, CRect(CPoint(p.x, p.y), CSize(p.cx, p.cy))) << p.id;
        EXPECT_EQ(CAsstDlg::ControlPlace(p.id), r) << p.id;
        // A control counts as hidden while its parent is, so its own visibility is asked for only
        // when the Snap window is showing.
        EXPECT_TRUE(control->IsWindowVisible() || !snap.IsWindowVisible()) << p.id;
        // Its text is the template's.
        const auto item = std::find_if(t->controls.begin(), t->controls.end(),
                                       [&](const vx::DialogControl& c) { return c.id == int(p.id); });
        // The iterator is dereferenced below, so a missing id has to end the test here.
        ASSERT_NE(item, t->controls.end());
        CString text;
        control->GetWindowText(text);
        EXPECT_EQ(Text(text), Text(item->text)) << p.id;
    }
    // Nothing else stands on the face.
    EXPECT_EQ(ChildIds(), (std::vector<int>{7552, 7553, 7554, 7555}));
    // The buttons are drawn by the window's own button classes, the text box is the box.
    EXPECT_EQ(snap.GetDlgItem(int(VX_IDC_SNAP_TEXT)), &snap.GetTextBox());
    EXPECT_TRUE(snap.GetDlgItem(int(VX_IDC_SNAP_RETURN))->GetStyle() & BS_OWNERDRAW);
}

TEST_F(SnapLayout, AWindowMadeAgainLaysItsControlsOutTheSameWay)
{
    ASSERT_TRUE(snap.Create(&main));
    snap.DestroyWindow();
    ASSERT_TRUE(snap.Create(&main));
    // The exact list shows that the second creation neither lost a control nor left one of the
    // first window's behind.
    EXPECT_EQ(ChildIds(), (std::vector<int>{7552, 7553, 7554, 7555}));
    CRect r;
    snap.GetDlgItem(int(VX_IDC_SNAP_TEXT))->GetWindowRect(&r);
    snap.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(74, 8, 174, 28));
}

TEST(SnapLayoutWithoutTemplate, NoWindowIsMade)
{
    vx::EnsureTestApplication();
    // The library the tests load, given back afterwards when there was one.
    struct KeepResources {
        // Its destructor runs even when an ASSERT leaves the test early. Declared before both
        // windows, it also runs after they are destroyed.
        bool had = vx::CurrentResourceLibrary() != nullptr;
        ~KeepResources()
        {
            if (had)
                frametest::LoadPack();
        }
    } keep;
    vx::SetResourceLibrary(nullptr);
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
    CAsstDlg snap;
    EXPECT_FALSE(snap.Create(&main));
    snap.DestroyWindow();
    main.DestroyWindow();
}

} // namespace
