// The side bar's extras page in the main frame: its head texts and switch pictures, its context
// menu and the text box bar's ID list following an attribute id chosen in the page.
#include "editorwindows.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/sidebarextras.h"
#include "vx/frame/textboxbar.h"
#include "vx/frame/vxapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/arrange.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/menu.h"
#include "vx/view/vxview.h"

#include <QtGui/QImage>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the expectations a plain standard string, which compares with u"" literals.
std::u16string Text(const CString& s) { return std::u16string(s.View()); }

// Each test runs in its own application with one new label that holds a single arranged text, and
// the side bar stands on its extras tab. The text is in the document but not selected; a test
// calls SelectOnly before it expects the page to show it.
class SideBarExtrasPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside the helper only leaves the helper; the wrapper makes SetUp stop
        // as well, before the frame is used.
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_TRUE(view);
        doc = view->GetVxDoc();
        ASSERT_TRUE(doc);
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
        bar->SelectTab(VX_SBTAB_EXTRAS);
        extras = &bar->m_pane.m_extras;
        page = &extras->m_wnd;
        ASSERT_TRUE(page->GetSafeHwnd());
        text = new CArrangeObj(RECT{10, 10, 400, 120});
        doc->AddObject(text, FALSE, 0);
    }
    void TearDown() override
    {
        // The handler from OpenMenu refers to that function's locals, so none may stay installed
        // while the windows close.
        vx::SetPopupMenuHandler({});
        frametest::CloseEditorWindows(app, frame);
    }
    // Changes the view's list directly and then tells the dock itself. Null leaves the selection
    // empty.
    void SelectOnly(CVxObj* obj)
    {
        view->m_selection.RemoveAll();
        if (obj)
            view->m_selection.AddTail(obj);
        frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    }
    // The page's context menu as it shows: its commands in order, and what was checked and
    // greyed; the handler's answer is chosen.
    struct Shown {
        std::vector<UINT> ids;
        bool dockChecked = false;
        bool settingsGreyed = false;
    };
    // Stands in for the user at the popup: the handler records the menu while it is up and returns
    // the command to choose. The states are therefore those before the command takes effect.
    Shown OpenMenu(UINT choose)
    {
        Shown shown;
        // Without this count, a menu that never opened would look like one with nothing checked or
        // greyed.
        int count = 0;
        vx::SetPopupMenuHandler([&](HMENU h, UINT, POINT, HWND) -> UINT {
            ++count;
            CMenu* menu = CMenu::FromHandle(h);
            for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
                shown.ids.push_back(menu->GetMenuItemID(int(i)));
            shown.dockChecked = (menu->GetMenuState(VX_ID_SBLIST_DOCK, MF_BYCOMMAND) & MF_CHECKED) != 0;
            shown.settingsGreyed = (menu->GetMenuState(VX_ID_SBLIST_SETTINGS, MF_BYCOMMAND) & MF_GRAYED) != 0;
            return choose;
        });
        // MAKELPARAM keeps 16 bits of each coordinate; -5000 becomes 0xEC78, which is -5000 again
        // when read as a signed word.
        page->SendMessage(WM_CONTEXTMENU, WPARAM(page->GetSafeHwnd()), MAKELPARAM(-5000, -5000));
        // Runs before the handler is removed, so a menu opened by a posted message is still
        // answered and counted.
        vx::PumpMessages();
        vx::SetPopupMenuHandler({});
        EXPECT_EQ(count, 1);
        return shown;
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
    CSideBarDock* bar = nullptr;
    CSideBarExtraDlg* extras = nullptr;
    CDialog* page = nullptr;
    CArrangeObj* text = nullptr;
};

TEST_F(SideBarExtrasPage, HeadTextsShowTheirSquareAndTheSwitchesTheirPictures)
{
    const std::pair<int, const char16_t*> heads[] = {{3526, u"Objektum"}, {3524, u"Zárolás"}, {3525, u"Adatbázis"}};
    for (const auto& [id, caption] : heads) {
        SCOPED_TRACE(id);
        auto* head = dynamic_cast<CHeadSignStaticText*>(page->GetDlgItem(id));
        ASSERT_TRUE(head);
        // Opaque alpha, then the same red, green and blue bytes as the pixel checked below.
        EXPECT_EQ(head->GetColor(), 0xFF5967C8u);
        CString shown;
        head->GetWindowText(shown);
        EXPECT_EQ(Text(shown), caption);
        QImage image;
        head->Render(image);
        // Keeps the sampled point inside the square: at height 8 the margin is 0.8, so the square
        // spans about 0.8 to 7.2 and holds (4, 4) but not (0, 0).
        ASSERT_GE(image.height(), 8);
        // The square fills the text's height less a tenth on each side; the corner stays clear.
        EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(0x59, 0x67, 0xC8));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // The text is drawn beside the square.
        bool ink = false;
        // Starts past the square, which lies within the first height columns: at height 20 the
        // scan begins at column 25, so any ink found belongs to the caption.
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.height() + 5; x < image.width(); ++x)
                ink = ink || qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(ink);
    }

    struct Button {
        int id;
        WORD flags;
        bool picture;
    };
    const Button buttons[] = {{3514, CIconButton::GlossyOutline, true},
                              {3515, CIconButton::GlossyOutline, true},
                              {3522, CIconButton::ShowCaption | CIconButton::GlossyOutline, false},
                              {3523, CIconButton::ShowCaption | CIconButton::GlossyOutline, false}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.id);
        auto* button = dynamic_cast<CIconButton*>(page->GetDlgItem(b.id));
        ASSERT_TRUE(button);
        // The whole flag word is compared, so an extra flag fails as much as a missing one.
        EXPECT_EQ(button->m_flags, b.flags);
        EXPECT_EQ(button->m_hasImage, b.picture);
    }
    ASSERT_TRUE(extras->m_lockButtons.GetImageList());
    EXPECT_EQ(extras->m_lockButtons.GetImageList()->GetImageCount(), 2);

    // The pictured switches still switch the object.
    SelectOnly(text);
    // Set behind the page's back, so the text is deselected and selected again to make the page
    // read the cleared word.
    text->m_lock = 0;
    SelectOnly(nullptr);
    SelectOnly(text);
    page->GetDlgItem(3515)->SendMessage(BM_CLICK, 0, 0);
    EXPECT_EQ(page->IsDlgButtonChecked(3515), UINT(BST_CHECKED));
    // The click changes the page's check box; this message, with 1 as its last argument, is the
    // idle pass that carries the switch to the object.
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 1);
    EXPECT_TRUE(text->m_lock & VX_LOCK_MOVE);
}

TEST_F(SideBarExtrasPage, TheContextMenuHoldsTheBarsCommandsAndDocksTheBar)
{
    SelectOnly(text);
    ASSERT_FALSE(bar->IsFloating());
    Shown shown = OpenMenu(VX_ID_SBLIST_DOCK);
    EXPECT_EQ(shown.ids, (std::vector<UINT>{VX_ID_SBLIST_DOCK, VX_ID_SBLIST_HIDE, VX_ID_SBLIST_SETTINGS}));
    // Recorded while the bar was still docked; the choice then floats it, and the same command
    // docks it again below.
    EXPECT_TRUE(shown.dockChecked);
    EXPECT_FALSE(shown.settingsGreyed);
    EXPECT_TRUE(bar->IsFloating());

    shown = OpenMenu(VX_ID_SBLIST_DOCK);
    EXPECT_FALSE(shown.dockChecked);
    EXPECT_FALSE(bar->IsFloating());

    OpenMenu(VX_ID_SBLIST_HIDE);
    EXPECT_FALSE(bar->IsWindowVisible());
}

TEST_F(SideBarExtrasPage, WithoutALabelViewTheSettingsAreGreyed)
{
    // PrepareMenu is called directly on a loaded menu, so the greying is tested without opening a
    // popup. The view is put back before the windows close.
    vx::SetActiveVxView(nullptr);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(VX_IDM_SIDEBAR_LIST));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_TRUE(popup);
    extras->PrepareMenu(*popup);
    EXPECT_TRUE(popup->GetMenuState(VX_ID_SBLIST_SETTINGS, MF_BYCOMMAND) & MF_GRAYED);
    vx::SetActiveVxView(view);
}

TEST_F(SideBarExtrasPage, AnAttributeIdChosenInThePageShowsInTheTextBoxBar)
{
    auto* textBox = dynamic_cast<CAutoText*>(frame->GetControlBar(CAutoText::kBarId));
    ASSERT_TRUE(textBox);
    CComboBox* ids = textBox->GetIdList();
    ASSERT_TRUE(ids);
    SelectOnly(text);
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(3513));
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->IsWindowEnabled());
    // The entry is found by its item data, so its position and wording don't matter; -1 means it
    // wasn't found.
    int email = -1;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetItemData(i) == 14)
            email = i;
    ASSERT_GE(email, 0);
    // Puts the bar's list on a known entry before the choice is made in the page.
    ids->SetCurSel(0);
    auto* box = qobject_cast<QComboBox*>(combo->GetWidget());
    ASSERT_TRUE(box);
    // Goes through the Qt widget because its change signal is what reports a choice, as when the
    // user picks an item.
    box->setCurrentIndex(email);
    // No idle pass is needed here: unlike the lock switches, the id is in the object as soon as it
    // is chosen.
    EXPECT_EQ(text->m_attributeId, 14);
    // GetCurSel gives -1 when nothing is selected, so it is checked before it serves as an index.
    ASSERT_GE(ids->GetCurSel(), 0);
    EXPECT_EQ(ids->GetItemData(ids->GetCurSel()), 14u);
}

} // namespace
