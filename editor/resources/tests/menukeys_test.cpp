// Every shortcut a menu of the editor shows beside an item ("\tCtrl+G") is a key of the main
// frame's accelerators that sends that item's command.
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr UINT kFrameAccelerators = 90;

std::shared_ptr<vx::ResourceLibrary> KeysPack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

struct Shortcut {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
};

// "Ctrl+Shift+G", "Alt+Enter", "F1", "Del" as the keys a user presses.
std::optional<Shortcut> ParseShortcut(const std::string& text)
{
    Shortcut s;
    std::string rest = text;
    for (;;) {
        const std::size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string mod = rest.substr(0, plus);
        if (mod == "Ctrl")
            s.mods |= Qt::ControlModifier;
        else if (mod == "Shift")
            s.mods |= Qt::ShiftModifier;
        else if (mod == "Alt")
            s.mods |= Qt::AltModifier;
        else
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z')
        s.key = Qt::Key(int(Qt::Key_A) + (rest[0] - 'A'));
    else if (rest == "Enter")
        s.key = Qt::Key_Return;
    else if (rest == "Del")
        s.key = Qt::Key_Delete;
    else if (rest.size() >= 2 && rest[0] == 'F' && std::stoi(rest.substr(1)) >= 1 && std::stoi(rest.substr(1)) <= 12)
        s.key = Qt::Key(int(Qt::Key_F1) + std::stoi(rest.substr(1)) - 1);
    else
        return std::nullopt;
    return s;
}

// A top window that translates its keys through one accelerator table and notes the commands.
class KeyedWnd : public CWnd {
public:
    HACCEL accel = nullptr;
    std::vector<UINT> commands;
    BOOL PreTranslateMessage(MSG* pMsg) override { return TranslateAccelerator(m_hWnd, accel, pMsg); }
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        commands.push_back(LOWORD(w));
        return TRUE;
    }
};

void Press(QWidget* w, const Shortcut& s)
{
    QKeyEvent press(QEvent::KeyPress, s.key, s.mods);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, s.key, s.mods);
    QCoreApplication::sendEvent(w, &release);
    // The modifiers go up last, so that no later key sees them held.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

struct ShownItem {
    UINT menu;
    UINT id;
    std::string text;
    std::string shortcut;
};

void CollectShortcuts(UINT menu, const std::vector<vx::MenuItemTemplate>& items, std::vector<ShownItem>& out)
{
    for (const vx::MenuItemTemplate& item : items) {
        if (item.flags & vx::MF_POPUP) {
            CollectShortcuts(menu, item.children, out);
            continue;
        }
        const std::string text = vx::ToUtf8(item.text.View());
        if (const std::size_t tab = text.find('\t'); tab != std::string::npos)
            out.push_back({menu, item.id, text.substr(0, tab), text.substr(tab + 1)});
    }
}

// Items whose key sends another command that the window showing them answers in their stead.
struct StandIn {
    UINT shown;
    UINT sent;
};
const StandIn kStandIns[] = {
    {36020, 57635}, // a table's cells: the view's cut sends the table's cut
    {36021, 57634}, // ... and its copy the table's copy
    {11945, 2355},  // the database grid answers 2355 with its search
};

// Del deletes through the label view's tools (a key of the view, not of the frame: in text
// typed into a label it deletes a character, in the side bar's list a favourite).
bool TakenByTheView(const ShownItem& item) { return item.shortcut == "Del" && item.id == 57632; }

TEST(MenuShortcuts, EveryShownShortcutSendsItsItemsCommand)
{
    vx::EnsureTestApplication();
    auto lib = KeysPack();
    ASSERT_TRUE(lib);
    std::vector<ShownItem> shown;
    for (UINT id : lib->MenuIds())
        CollectShortcuts(id, *lib->FindMenu(id), shown);
    // The editor's menus show shortcuts in several places: the walk must find them.
    ASSERT_GE(shown.size(), 20u);

    KeyedWnd wnd;
    ASSERT_TRUE(wnd.Create(u"VxTest", u"keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    wnd.accel = LoadAcceleratorsW(lib.get(), kFrameAccelerators);
    ASSERT_NE(wnd.accel, nullptr);
    for (const ShownItem& item : shown) {
        SCOPED_TRACE("menu " + std::to_string(item.menu) + " \"" + item.text + "\" " + item.shortcut);
        const std::optional<Shortcut> key = ParseShortcut(item.shortcut);
        ASSERT_TRUE(key) << "a shortcut text this test does not know";
        if (TakenByTheView(item))
            continue;
        UINT expected = item.id;
        for (const StandIn& s : kStandIns)
            if (s.shown == item.id)
                expected = s.sent;
        wnd.commands.clear();
        Press(wnd.GetWidget(), *key);
        EXPECT_EQ(wnd.commands, std::vector<UINT>{expected});
    }
    DestroyAcceleratorTable(wnd.accel);
    wnd.DestroyWindow();
}

} // namespace
