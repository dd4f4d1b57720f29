// The small dialogs and lists of the shared controls: the export file dialog, the text ID
// list, the page tabs' renaming and the owner-drawn menu items.
#include "editorwindows.h"
#include "vx/frame/exportdlg.h"
#include "vx/frame/ownermenu.h"
#include "vx/frame/sheettab.h"
#include "vx/frame/textboxbar.h"

#include "vx/base/profile.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/gdi/dc.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::LoadPack;

// Copies the text up to its terminator into a standard string, so that the checks compare
// characters and not pointers, and can print both sides on a failure.
std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// Moves the current profile to a key and name of the tests' own for the length of each test, so
// the settings written here don't mix with those of other tests. The former key and name are kept
// in the fixture and put back afterwards.
class ControlDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadPack();
        keptKey = vx::CurrentProfile().RegistryKey();
        keptName = vx::CurrentProfile().ProfileName();
        vx::CurrentProfile().SetRegistryKey(u"Vellix");
        vx::CurrentProfile().SetProfileName(u"ControlDialogsTest");
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT skips its own clean-up, so the scripted answers are
        // dropped here too; otherwise the next test could be given them.
        vx::ScriptCommonDialogs({}, false);
        vx::CurrentProfile().SetRegistryKey(keptKey);
        vx::CurrentProfile().SetProfileName(keptName);
    }
    std::u16string keptKey, keptName;
};

// The kind may be given as a small number or as a command ID: 1 and 2702 ask with the same
// extension and filter. Kinds that open no dialog must return false and leave the caller's path
// alone.
TEST_F(ControlDialogs, ExportKindsChooseOneDialog)
{
    struct Case {
        UINT kind;
        bool dialog;
        const char16_t* ext;
        const char16_t* filter;
    } cases[] = {
        {1, true, u"lbp", u"Elrendezési rész fájl (*.lbp)|*.lbp|"},
        {2702, true, u"lbp", u"Elrendezési rész fájl (*.lbp)|*.lbp|"},
        {6, true, u"csv", u"CSV-fájl (*.csv)|*.csv|"},
        {2701, true, u"bmp", u"Képfájl (*.bmp)|*.bmp|"},
        {2699, false, nullptr, nullptr},
        {7, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The answer is scripted for the kinds without a dialog too. If one of them did open a
        // dialog, it would be answered with OK and show up in the record instead of waiting for a
        // user.
        vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {u"/tmp/out.file"}}});
        CString path = u"kept";
        EXPECT_EQ(vx::AskForExportFile(c.kind, path, u"label", false), c.dialog);
        const auto calls = vx::CommonDialogRecord();
        ASSERT_EQ(calls.size(), c.dialog ? 1u : 0u);
        if (!c.dialog) {
            EXPECT_EQ(U(path), u"kept");
            continue;
        }
        EXPECT_EQ(U(calls[0].kind), u"save");
        EXPECT_EQ(U(calls[0].title), u"Exportálás");
        EXPECT_EQ(U(calls[0].defExt), c.ext);
        EXPECT_EQ(U(calls[0].filter), c.filter);
        EXPECT_EQ(U(calls[0].fileName), u"label");
        // Only the change is checked, not the exact path that the answer led to.
        EXPECT_NE(U(path), u"kept");
        // Ends the case's script, because the next case expects its own call to be the only one in
        // the record.
        vx::ScriptCommonDialogs({}, false);
    }
    // Cancelled: the path stays.
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDCANCEL}});
    CString path = u"kept";
    EXPECT_FALSE(vx::AskForExportFile(2707, path, u"", true));
    EXPECT_EQ(U(path), u"kept");
    // Kind 0 has an entry in the table as well.
    ASSERT_NE(vx::LookUpExportKind(0), nullptr);
    EXPECT_EQ(vx::LookUpExportKind(0)->options, 257);
    // The two pointers are compared, so 2703 and 3 must lead to the same table entry and not just
    // to equal ones.
    EXPECT_EQ(vx::LookUpExportKind(2703), vx::LookUpExportKind(3));
}

// The combo box gets 27 built-in entries and then the user's own texts from the profile. Only user
// texts that are not empty are listed, and each keeps the ID of its number, so removing one in the
// middle doesn't change the IDs of those after it.
TEST_F(ControlDialogs, TextIdListHasNoGaps)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    std::unique_ptr<CWnd> w(vx::CreateTemplateControl(u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, 0,
                                                      CRect(0, 0, 100, 100), &parent, 4421));
    auto* list = dynamic_cast<CComboBox*>(w.get());
    ASSERT_TRUE(list);
    const LPCWSTR section = u"Settings\\AutoFormat";
    // A null entry name deletes the whole section, so that the list is built from just the four
    // values written below.
    vx::CurrentProfile().WriteProfileStringW(section, nullptr, nullptr);
    vx::CurrentProfile().WriteProfileStringW(section, u"UserID1", u"Saját");
    vx::CurrentProfile().WriteProfileStringW(section, u"UserID3", u"");
    vx::CurrentProfile().WriteProfileStringW(section, u"UserID4", u"Negyedik");
    vx::CurrentProfile().WriteProfileStringW(section, u"UserID10", u"Tizedik");
    CAutoText::FillIdList(list);
    // UserID2 is absent and UserID3 is empty, which leaves three user texts: 1, 4 and 10.
    ASSERT_EQ(list->GetCount(), 27 + 3);
    std::vector<DWORD_PTR> values;
    for (int i = 0; i < list->GetCount(); ++i)
        values.push_back(list->GetItemData(i));
    const std::vector<DWORD_PTR> builtIn = {0,  1,  10, 11, 12, 13, 14, 37, 2,  3,  4,  30, 41, 42,
                                            43, 40, 44, 45, 46, 36, 35, 38, 34, 31, 32, 33, 32767};
    EXPECT_EQ(std::vector<DWORD_PTR>(values.begin(), values.begin() + 27), builtIn);
    // UserIDn has the value 99 + n, so 1, 4 and 10 give 100, 103 and 109. The gaps are in the
    // values, not in the list's positions.
    EXPECT_EQ(std::vector<DWORD_PTR>(values.begin() + 27, values.end()), (std::vector<DWORD_PTR>{100, 103, 109}));
    CString text;
    // Position 27 holds UserID1, so position 28 is the next text in use, UserID4.
    list->GetLBText(28, text);
    EXPECT_EQ(U(text), u"Negyedik");
    list->GetLBText(0, text);
    EXPECT_EQ(U(text), u"(Nincs)");
    // 32 is listed twice: the last one is chosen; an unknown ID or no object gives item 0.
    const int serial = 32, unknown = 77, custom = 103;
    // The ID is passed by pointer so that a null can stand for no object. In the order checked
    // above, 32 sits at position 24 and the user text 103 at 28.
    CAutoText::SelectId(list, &serial);
    EXPECT_EQ(list->GetCurSel(), 24);
    CAutoText::SelectId(list, &custom);
    EXPECT_EQ(list->GetCurSel(), 28);
    CAutoText::SelectId(list, &unknown);
    EXPECT_EQ(list->GetCurSel(), 0);
    CAutoText::SelectId(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), 0);
    // The section is removed again before TearDown switches the profile back, since afterwards the
    // call would reach the other profile.
    vx::CurrentProfile().WriteProfileStringW(section, nullptr, nullptr);
}

// A parent that counts the page tabs' messages.
class TabParent : public CWnd {
public:
    // Counts first and then passes the message on, so the parent still behaves as a plain window.
    // The NMHDR is read only after the test for WM_NOTIFY, because for other messages lParam
    // needn't be a pointer.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == VXM_SHEETTAB_RENAMED)
            ++renamed;
        if (message == VXM_SHEETTAB_TYPING)
            ++typing;
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
            ++selchange;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int renamed = 0, typing = 0, selchange = 0;
};

// The rename is judged for the tab at index 1, whose old name is the fallback. Names are compared
// with case: Lap1 belongs to tab 0 and is refused, but lap1 and LAP3 are accepted. The tab's own
// name is no clash.
TEST(SheetTabs, RenameRefusesEmptyAndOtherTabsNames)
{
    const std::vector<CString> tabs = {u"Lap1", u"Lap2", u"Lap3"};
    struct Case {
        const char16_t* typed;
        const char16_t* result;
    } cases[] = {{u"Új", u"Új"}, {u"", u"Lap2"}, {u"Lap1", u"Lap2"}, {u"lap1", u"lap1"}, {u"Lap2", u"Lap2"}, {u"LAP3", u"LAP3"}};
    for (const Case& c : cases)
        EXPECT_EQ(U(vx::ResolveTabRename(tabs, 1, c.typed, u"Lap2")), c.result);
    // By the usual weights of 0.299, 0.587 and 0.114 the three colours come to about 240, 14.6 and
    // 148.9. Only the first is light enough for black text.
    EXPECT_TRUE(vx::SelectedTabTextIsBlack(RGB(240, 240, 240)));
    EXPECT_FALSE(vx::SelectedTabTextIsBlack(RGB(0, 0, 128)));
    EXPECT_FALSE(vx::SelectedTabTextIsBlack(RGB(150, 150, 140))); // luminance just under 150
}

// Walks one tab through a refused and an accepted rename. Typing shows on the tab at once without
// any check; the name is judged only when the rename ends, and a refused one is then replaced by
// the old name.
TEST(SheetTabs, InPlaceRenameEndsWithEnterOrScrolling)
{
    vx::EnsureTestApplication();
    TabParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 400, 100), nullptr, 0));
    CSheetTab tabs;
    ASSERT_TRUE(tabs.CreateEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 30), &parent,
                              CSheetTab::kId));
    // The edit box is made once, before any rename, and m_edit is then used for both renames
    // below.
    ASSERT_TRUE(tabs.CreateEdit());
    parent.ShowWindow(SW_SHOW);
    for (int i = 0; i < 3; ++i) {
        CString name;
        name.Format(u"Lap%d", i + 1);
        tabs.InsertTab(i, name);
    }
    tabs.SetCurSel(1);
    // The message carries no position here; the rename starts on the selected tab, which the line
    // before made tab 1.
    tabs.SendMessage(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(tabs.IsRenaming());
    // Lap3 is already the name of tab 2, so this text is bound to be refused at the end, yet it
    // must be shown while it is typed.
    tabs.m_edit.SetWindowText(u"Lap3"); // the edit reports the change
    EXPECT_EQ(U(tabs.GetTabText(1)), u"Lap3"); // the tab follows the typing
    EXPECT_EQ(parent.typing, 1);
    tabs.m_edit.SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(tabs.IsRenaming());
    EXPECT_EQ(U(tabs.GetTabText(1)), u"Lap2"); // another tab's name is refused
    // The parent is told that the rename ended even though the name went back to the old one, so
    // it can't take the message as proof of a new name.
    EXPECT_EQ(parent.renamed, 1);
    // Accepted, ended by a sideways scroll.
    tabs.BeginRename();
    // Differs from tab 2's Lap3 in case alone, which is enough to be accepted.
    tabs.m_edit.SetWindowText(u"LAP3");
    tabs.SendMessage(WM_HSCROLL);
    EXPECT_EQ(U(tabs.GetTabText(1)), u"LAP3");
    EXPECT_EQ(parent.renamed, 2);
    // Not allowed: a double click does nothing.
    tabs.m_bRenameAllowed = 0;
    tabs.SendMessage(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(tabs.IsRenaming());
    // A right click outside every tab still tells the parent.
    tabs.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(390, 25));
    // This is the first TCN_SELCHANGE in the whole test, so neither SetCurSel nor the renames sent
    // one. The selection itself stays at tab 1.
    EXPECT_EQ(parent.selchange, 1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // Lookup by text follows the current names, so Lap1 is found at index 0.
    tabs.SelectTabByText(u"Lap1");
    EXPECT_EQ(tabs.GetCurSel(), 0);
    tabs.DeleteTabByText(u"lap1"); // case counts
    EXPECT_EQ(tabs.GetItemCount(), 3);
    tabs.DeleteTabByText(u"Lap1");
    EXPECT_EQ(tabs.GetItemCount(), 2);
}

} // namespace

namespace {

// A command string may hold a prompt, a line break and a short text. CEffectMenu shows the part
// after the break and so has nothing to show for 2700, while CMenuEx takes that string as it is.
// An ID without a string gives an empty text.
TEST_F(ControlDialogs, MenuItemsTakeTheirTextFromTheCommandString)
{
    // 2701 is a prompt and a short text; 2700 has no line break.
    EXPECT_EQ(U(CEffectMenu::ItemText(2701)), u"Képfájl");
    EXPECT_EQ(U(CEffectMenu::ItemText(2700)), u"");
    EXPECT_EQ(U(CMenuEx::ItemText(2700)), u"Exportálás");
    EXPECT_EQ(U(CMenuEx::ItemText(65001)), u"");

    const QFontMetrics m(QGuiApplication::font());
    CMenuEx plain;
    // The expected sizes are worked out from the application's font at run time, so the test
    // doesn't depend on which font the machine has.
    const SIZE p = plain.MeasureItem(2700);
    EXPECT_EQ(p.cx, m.horizontalAdvance(QStringLiteral("Exportálás")) + 3);
    EXPECT_EQ(p.cy, m.height() + 4);

    // A picture taller than the text makes the item as tall as the picture.
    CEffectMenu effect(0, 0);
    // Picture height and text height compete: 60 is compared with the font's height plus 6. The
    // width has no such choice; it adds the picture's 24, the text's advance and 20 of spacing.
    ASSERT_TRUE(effect.ImageList().Create(24, 60, ILC_COLOR, 1, 1));
    const SIZE e = effect.MeasureItem(2701);
    EXPECT_EQ(e.cy, std::max(60, m.height() + 6));
    EXPECT_EQ(e.cx, 24 + m.horizontalAdvance(QStringLiteral("Képfájl")) + 20);
    CEffectMenu low(0, 0);
    // With a picture only 2 pixels high the text decides the height.
    ASSERT_TRUE(low.ImageList().Create(24, 2, ILC_COLOR, 1, 1));
    EXPECT_EQ(low.MeasureItem(2701).cy, m.height() + 6);

    // The mark is a dot at the item's left; without it that square stays clear.
    QImage marked(120, 20, QImage::Format_RGB32), unmarked(120, 20, QImage::Format_RGB32);
    plain.DrawItem(marked, QRect(0, 0, 120, 20), 2700, VX_MENU_MARK, false);
    plain.DrawItem(unmarked, QRect(0, 0, 120, 20), 2700, 0, false);
    EXPECT_NE(marked.pixelColor(9, 9), unmarked.pixelColor(9, 9));
    // From column 20 on, to the right of the mark's square, the two items must be the same: the
    // mark may not shift or change the text.
    EXPECT_EQ(marked.copy(20, 0, 100, 20), unmarked.copy(20, 0, 100, 20));
}

// A menu can be asked directly, by ID and image, or through the records a shown menu sends. Both
// ways must agree, for measuring and for drawing, or the item drawn wouldn't fit the place
// measured for it.
TEST_F(ControlDialogs, TheMenusAnswerTheShownMenusRecordsAsTheyMeasureAndDraw)
{
    CMenuEx plain;
    CEffectMenu effect(0, 0);
    ASSERT_TRUE(effect.ImageList().Create(24, 40, ILC_COLOR, 1, 1));
    struct Case {
        CMenu* menu;
        UINT id;
        SIZE size;
    } cases[] = {{&plain, 2700, plain.MeasureItem(2700)}, {&effect, 2701, effect.MeasureItem(2701)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MEASUREITEMSTRUCT m;
        m.CtlType = ODT_MENU;
        m.itemID = c.id;
        c.menu->MeasureItem(&m);
        EXPECT_EQ(m.itemWidth, UINT(c.size.cx));
        EXPECT_EQ(m.itemHeight, UINT(c.size.cy));

        // Drawn through the record, selected and marked, into a DC whose origin is moved: the
        // same pixels as drawn straight into the item's place.
        for (const bool selected : {false, true}) {
            // Both images start black, so a pixel painted outside the item by just one of the two
            // ways shows up as a difference too.
            QImage expected(160, 80, QImage::Format_RGB32), drawn(160, 80, QImage::Format_RGB32);
            expected.fill(Qt::black);
            drawn.fill(Qt::black);
            // The direct drawing is placed at (10, 30); the record's rectangle starts at (0, 0)
            // and gets there by the DC's viewport origin. Ignoring the origin would put the item
            // in the image's corner.
            const QRect place(10, 30, c.size.cx, c.size.cy);
            // The drawing into an image is called on the concrete menu objects, so the case's
            // CMenu pointer only tells which one to use.
            if (c.menu == &plain)
                plain.DrawItem(expected, place, c.id, VX_MENU_MARK, selected);
            else
                effect.DrawItem(expected, place, c.id, VX_MENU_MARK, selected);
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&drawn));
            dc.SetViewportOrg(10, 30);
            VXDRAWITEM d;
            d.CtlType = ODT_MENU;
            d.itemID = c.id;
            d.itemData = VX_MENU_MARK;
            d.itemState = selected ? VX_ODS_SELECTED : 0;
            d.pDC = &dc;
            d.rcItem = RECT{0, 0, c.size.cx, c.size.cy};
            c.menu->DrawItem(&d);
            dc.DeleteDC();
            EXPECT_EQ(drawn, expected) << selected;
        }
    }
}

} // namespace

namespace {

// What differs from the menu's ground in columns [from, to).
QRect MenuInk(const QImage& img, int from, int to)
{
    // Starts as a null rectangle, which takes over the first differing pixel's square and then
    // grows. An image without ink returns it empty. The mask leaves the alpha byte out of the
    // comparison.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = from; x < to; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xF0F0F0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Draws each item twice, left to right and with LAYOUT_RTL on the DC. The item's parts must change
// sides, but the letters themselves must not be turned over.
TEST_F(ControlDialogs, MenuItemsOfAMirroredDcAreMirroredAndStillRead)
{
    CMenuEx plain;
    CEffectMenu effect(0, 0);
    ASSERT_TRUE(effect.ImageList().Create(24, 20, ILC_COLOR, 1, 1));
    const QFontMetrics m(QGuiApplication::font());
    struct Case {
        CMenu* menu;
        UINT id;
        int textX;  // where the text starts left to right
    } cases[] = {{&plain, 2700, 20 - 1}, {&effect, 2701, 20 + 24 + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The mark's square is as wide as the item is high, so columns 0 to 19 belong to it left
        // to right, and 140 to 159 right to left.
        const int w = 160, h = 20;
        auto draw = [&](DWORD layout) {
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(Qt::black);
            CDC dc;
            EXPECT_TRUE(dc.AttachImage(&image));
            dc.SetLayout(layout);
            VXDRAWITEM d;
            d.CtlType = ODT_MENU;
            d.itemID = c.id;
            d.itemData = VX_MENU_MARK;
            d.pDC = &dc;
            d.rcItem = RECT{0, 0, w, h};
            c.menu->DrawItem(&d);
            dc.DeleteDC();
            return image;
        };
        const QImage ltr = draw(0), rtl = draw(LAYOUT_RTL);
        // The mark goes to the right edge.
        EXPECT_EQ(rtl.pixel(w - 1 - 9, 9), ltr.pixel(9, 9));
        EXPECT_NE(rtl.pixel(9, 9), ltr.pixel(9, 9));
        // The text: the same picture, ending where it started left to right.
        const QString text = QString::fromUtf16((c.menu == &plain ? CMenuEx::ItemText(c.id) : CEffectMenu::ItemText(c.id)).GetString());
        const int advance = m.horizontalAdvance(text);
        // Each range leaves out the 20 columns of the mark's square on its own side, so the boxes
        // don't take in the mark.
        const QRect a = MenuInk(ltr, h, w), b = MenuInk(rtl, 0, w - h);
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(rtl.copy(b), ltr.copy(a));
        // The ink needn't start exactly where the text does, so the distance between the two is
        // compared. For the plain menu the text starts at 19; with an advance of 60 the mirrored
        // text would start at 160 - 19 - 60 = 81, and the ink must lie as far from 81 as it did
        // from 19.
        EXPECT_EQ(b.left() - (w - c.textX - advance), a.left() - c.textX);
    }
}

} // namespace
