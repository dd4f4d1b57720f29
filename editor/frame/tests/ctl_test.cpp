// The shared controls: the colour button and its palette, the silenced message boxes, the
// rulers' marks and the icon buttons.
#include "editorwindows.h"
#include "imagecompare.h"
#include "vx/document/colorbtn.h"
#include "vx/frame/altmsgbox.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/ruler.h"

#include "vx/base/profile.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/res.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <QtGui/QFocusEvent>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that notes the selection-change notifications of its controls.
class NoteParent : public CWnd {
public:
    // Records the control's ID from the low word and the notification from the high one.
    // BN_CLICKED is 0, as is the high word of a menu command, so the click also needs a control's
    // handle in lParam. The message is then handled as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == 1)
            notes.push_back(LOWORD(wParam));
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam)
            clicks.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> notes;
    std::vector<int> clicks;
};

using frametest::LoadPack;

// Gives each test a parent window and keeps the 16 custom colours, which are one array shared by
// the whole process and are overwritten by several tests.
class ColorButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadPack();
        // Copied before the ASSERT, so that TearDown has valid colours to put back even when the
        // window can't be made.
        std::copy(CColorDialog::GetSavedCustomColors(), CColorDialog::GetSavedCustomColors() + 16, savedCustom);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    }
    void TearDown() override
    {
        std::copy(savedCustom, savedCustom + 16, CColorDialog::GetSavedCustomColors());
        vx::SetPaletteScreenSize(SIZE{0, 0});
        vx::ScriptCommonDialogs({}, false);
    }
    // A placeholder combo box of the type given, replaced by the button.
    void Place(CColorSelectButton& button, DWORD type, DWORD rows = 0x04030201)
    {
        placeholder = vx::CreateTemplateControl(u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type,
                                                0, CRect(10, 10, 110, 32), &parent, 3611);
        ASSERT_TRUE(placeholder);
        // The button takes over the control ID 3611 of the combo box, so notifications and data
        // exchange go on using that number. The default rows are 1, 2, 3 and 4, read from the
        // lowest byte up.
        ASSERT_EQ(button.ReplaceDlgItem(&parent, 3611, rows), &button);
    }
    void Notes()
    {
        // Delivers the messages still waiting in the queue. The tests call this before they look
        // at parent.notes; without it a notification could be missed or be counted in a later
        // step.
        vx::PumpMessages();
    }

    COLORREF savedCustom[16]{};
    NoteParent parent;
    CWnd* placeholder = nullptr;
};

TEST_F(ColorButton, TableRowsAndSelectors)
{
    // Corners and a few cells of the table, copied exactly.
    struct Cell {
        // Rows count from 1 and columns from 0. The last cell asks for row 7, past the table's six
        // rows, and gets the value that means no colour.
        int row, column;
        COLORREF colour;
    } cells[] = {{1, 0, RGB(0, 0, 0)},         {1, 7, RGB(255, 255, 255)}, {2, 3, RGB(0, 255, 51)},
                 {3, 1, RGB(255, 204, 51)},    {4, 6, RGB(51, 0, 153)},    {5, 4, RGB(153, 255, 153)},
                 {6, 2, RGB(204, 204, 102)},   {6, 7, RGB(153, 102, 153)}, {7, 0, 0xFFFFFFFF}};
    for (const Cell& c : cells)
        EXPECT_EQ(vx::PaletteTableColor(c.row, c.column), c.colour) << c.row << "," << c.column;
    // Each byte names a row, the lowest byte first, and bytes outside 1 to 6 are dropped.
    // 0x07050009 holds 9, 0, 5 and 7, so only 5 remains.
    EXPECT_EQ(vx::PaletteRows(0x04030201), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(vx::PaletteRows(0x00060301), (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(vx::PaletteRows(0x07050009), (std::vector<int>{5}));

    // Rows 1, 3, 6 share no colour; rows 4 and 6 share (153, 102, 51), listed once.
    CColorSelectButton a, b;
    // White custom colours add no swatch here, so the counts below come from the table's rows
    // alone.
    std::fill_n(CColorDialog::GetSavedCustomColors(), 16, RGB(255, 255, 255));
    a.m_options = 0x00060301;
    EXPECT_EQ(a.GetCount(), 24);
    b.m_options = 0x06040201;
    EXPECT_EQ(b.GetCount(), 31);
    // The 31 colours have the indexes 0 to 30, so 31 is the first one past the end.
    EXPECT_EQ(b.GetColor(31), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetCurSel(), -1);
}

// A dialog may load a colour that the palette doesn't offer. It is appended and selected, survives
// the showing of the palette and comes back unchanged when the dialog saves.
TEST_F(ColorButton, ExchangedColourOutsideTheRowsIsKept)
{
    std::fill_n(CColorDialog::GetSavedCustomColors(), 16, RGB(255, 255, 255));
    CColorSelectButton button;
    Place(button, CBS_DROPDOWN);
    ASSERT_EQ(button.GetCount(), 32);
    COLORREF colour = RGB(1, 2, 3);
    // FALSE is the direction from the variable to the control, TRUE the way back.
    CDataExchange load(&parent, FALSE);
    DDX_ColorButton(&load, 3611, colour);
    // The rows fill the indexes 0 to 31, so the added colour becomes index 32.
    EXPECT_EQ(button.GetCount(), 33);
    EXPECT_EQ(button.GetCurSel(), 32);
    // The next showing trims the list back to the table, then keeps the selected colour.
    button.m_palette_wnd.ShowFor(&button);
    EXPECT_EQ(button.GetCurSel(), 32);
    EXPECT_EQ(button.GetColor(32), RGB(1, 2, 3));
    // 33 colours at eight to a row need a fifth row for the last one.
    EXPECT_EQ(button.m_palette_wnd.GetRows(), 5);
    button.m_palette_wnd.Hide();
    COLORREF saved = 0;
    CDataExchange save(&parent, TRUE);
    DDX_ColorButton(&save, 3611, saved);
    EXPECT_EQ(saved, RGB(1, 2, 3));
    // A table colour selects its own cell and appends nothing.
    colour = RGB(0, 0, 128);
    DDX_ColorButton(&load, 3611, colour);
    // The colour is in row 4, column 5: 3 * 8 + 5 = 29.
    EXPECT_EQ(button.GetCurSel(), 29);
    button.m_palette_wnd.ShowFor(&button);
    // The extra colour is still in the list after the exchange and is dropped only by this
    // showing, because it is no longer the selected one.
    EXPECT_EQ(button.GetCount(), 32);
    button.m_palette_wnd.Hide();
    Notes();
    // Neither data exchange nor opening and hiding the palette may look like a choice of the user.
    EXPECT_TRUE(parent.notes.empty());
}

// The 16 custom colours are made different from one another and from the table, so they add
// exactly two rows: 32 + 16 = 48 colours in six rows. The palette reads them anew at each showing.
TEST_F(ColorButton, CustomColoursAddRows)
{
    COLORREF* custom = CColorDialog::GetSavedCustomColors();
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(10 + i, 20, 30);
    CColorSelectButton button;
    Place(button, CBS_DROPDOWN);
    button.SetCurSel(3);
    button.m_palette_wnd.ShowFor(&button);
    EXPECT_EQ(button.GetCount(), 48);
    EXPECT_EQ(button.m_palette_wnd.GetRows(), 6);
    CRect r;
    button.m_palette_wnd.GetWindowRect(&r);
    // Eight swatches of 16 pixels and a border of 4 on both sides: 8 * 16 + 2 * 4 = 136. The
    // height follows the same sum for six rows, 104, with 24 more in this mode.
    EXPECT_EQ(r.Width(), 136);
    EXPECT_EQ(r.Height(), 24 + 2 * (4 + 8 * 6));
    button.m_palette_wnd.Hide();
    // Changed custom colours replace the old ones on the next showing.
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(255, 255, 255);
    button.m_palette_wnd.ShowFor(&button);
    EXPECT_EQ(button.GetCount(), 32);
    EXPECT_EQ(button.m_palette_wnd.GetRows(), 4);
    button.m_palette_wnd.Hide();
}

// The steps build on each other: each starts at the selection the one before left, and the notes
// are a running total. A key that can't move the selection, such as End at 31 or Up at 0, adds no
// note. Page Up and Page Down move by one swatch, like the arrows.
TEST_F(ColorButton, KeysStepAndNotifyOnChangeOnly)
{
    std::fill_n(CColorDialog::GetSavedCustomColors(), 16, RGB(255, 255, 255));
    CColorSelectButton button;
    Place(button, CBS_DROPDOWN);
    // Selecting by code is silent: the first End brings the total to just 1.
    button.SetCurSel(0);
    struct Step {
        UINT key;
        int sel;
        size_t notes;
    } steps[] = {{VK_END, 31, 1},  {VK_END, 31, 1},  {VK_RIGHT, 31, 1}, {VK_LEFT, 30, 2},
                 {VK_PRIOR, 29, 3}, {VK_HOME, 0, 4}, {VK_UP, 0, 4},     {VK_NEXT, 1, 5}};
    for (const Step& s : steps) {
        button.SendMessage(WM_KEYDOWN, s.key);
        Notes();
        EXPECT_EQ(button.GetCurSel(), s.sel) << s.key;
        EXPECT_EQ(parent.notes.size(), s.notes) << s.key;
    }
}

// In this mode the button has two parts. A click on the colour part applies the current colour
// again and so notifies without a change; the arrow opens the palette, where a swatch must be
// picked.
TEST_F(ColorButton, SplitModeColourPartIsAPushButton)
{
    CColorSelectButton button;
    Place(button, CBS_DROPDOWNLIST);
    EXPECT_FALSE(button.GetExStyle() & WS_EX_CLIENTEDGE);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_TRUE(button.m_bColorPressed);
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    Notes();
    // The note comes even though no other colour was chosen.
    EXPECT_EQ(parent.notes, std::vector<int>{3611});
    EXPECT_FALSE(button.m_palette_wnd.IsShown());
    // The arrow opens the palette; a move and a release over a swatch choose it.
    CRect client;
    button.GetClientRect(&client);
    // Three pixels from the right edge lies within the arrow. The cast to WORD packs the
    // coordinate into its half of lParam.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(client.right - 3), 5));
    ASSERT_TRUE(button.m_palette_wnd.IsShown());
    EXPECT_TRUE(button.m_bArrowPressed);
    CColorPalette& pop = button.m_palette_wnd;
    // Swatch 10 (row 1, column 2) lies at (4 + 2*16 + 5, 4 + 16 + 5) of the pop-up.
    pop.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(41, 25));
    // The selection follows the pointer before anything is released, which is why cancelling later
    // needs the selection from the opening.
    EXPECT_EQ(button.GetCurSel(), 10);
    pop.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(41, 25));
    Notes();
    EXPECT_FALSE(pop.IsShown());
    EXPECT_EQ(parent.notes.size(), 2u);
    // Index 10 is the table's row 2, column 2.
    EXPECT_EQ(button.GetColor(), RGB(255, 255, 0));
    // A press outside puts back the opening's selection and tells nobody.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(client.right - 3), 5));
    pop.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
    // (9, 9) is in the first swatch, so the previewed selection leaves 10 and the cancel below has
    // something to undo.
    EXPECT_EQ(button.GetCurSel(), 0);
    // Negative coordinates lie outside the pop-up to the upper left; they are packed as words and
    // come back as signed numbers.
    pop.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(-20), WORD(-20)));
    Notes();
    EXPECT_FALSE(pop.IsShown());
    EXPECT_EQ(button.GetCurSel(), 10);
    EXPECT_EQ(parent.notes.size(), 2u);
}

// The pop-up opens under its owner, left edges in line, unless it would pass the screen. At the
// bottom 580 + 96 is more than 600, so it goes above, at 560 - 96 = 464. At the right 700 + 136 is
// more than 800, so it moves to 800 - 136 = 664. The two corrections are independent of each
// other.
TEST_F(ColorButton, PopupStaysOnTheScreen)
{
    const SIZE screen{800, 600};
    const SIZE popup{136, 96};
    struct Case {
        RECT owner;
        POINT at;
    } cases[] = {
        {{100, 100, 200, 120}, {100, 120}}, // below
        {{100, 560, 200, 580}, {100, 464}}, // above: it would pass the bottom
        {{700, 100, 790, 120}, {664, 120}}, // moved left
        {{700, 560, 790, 580}, {664, 464}},
    };
    for (const Case& c : cases) {
        const POINT at = vx::PalettePosition(c.owner, popup, screen);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
    // Four rows of 16 and two borders of 4 make 72; the flag adds 24 to that.
    EXPECT_EQ(vx::PaletteSize(32, true).cy, 24 + 72);
    EXPECT_EQ(vx::PaletteSize(32, false).cy, 72);
}

TEST_F(ColorButton, CreateColourTakesTheDialogsColour)
{
    CColorSelectButton button;
    Place(button, CBS_DROPDOWN);
    button.SetCurSel(0);
    // Two answers are queued, one for each ChooseColor below: first a chosen colour, then a
    // cancel.
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {}, 0, RGB(7, 8, 9), {}}, vx::CommonDialogAnswer{IDCANCEL}});
    button.ChooseColor();
    Notes();
    EXPECT_EQ(button.GetColor(), RGB(7, 8, 9));
    EXPECT_EQ(parent.notes.size(), 1u);
    // The cancelled dialog changes neither the colour nor the number of notes.
    button.ChooseColor();
    Notes();
    EXPECT_EQ(button.GetColor(), RGB(7, 8, 9));
    EXPECT_EQ(parent.notes.size(), 1u);
}

using frametest::DifferingShare;
using frametest::Reference;

// Compares the drawn palette with a stored picture and allows fewer than one pixel in a hundred to
// differ. With VX_WRITE_REFERENCES naming a folder the new picture is also saved there; the
// comparison runs either way.
TEST_F(ColorButton, PaletteLooksAsItsReference)
{
    std::fill_n(CColorDialog::GetSavedCustomColors(), 16, RGB(255, 255, 255));
    CColorSelectButton button;
    Place(button, CBS_SIMPLE);
    button.SetCurSel(12);
    button.m_palette_wnd.ShowFor(&button);
    QImage image;
    button.m_palette_wnd.Render(image);
    button.m_palette_wnd.Hide();
    if (const char* out = std::getenv("VX_WRITE_REFERENCES"))
        image.save(QString::fromUtf8(out) + QStringLiteral("/palette.png"));
    EXPECT_LT(DifferingShare(image, Reference("palette.png"), 8), 0.01);
}

// ---- message boxes -------------------------------------------------------------------------

class AltMessageBox : public ::testing::Test {
protected:
    // The record of silenced messages is kept in the profile, so the tests work under a profile
    // name of their own and a message silenced here stays silenced only there.
    void SetUp() override
    {
        LoadPack();
        keptKey = vx::CurrentProfile().RegistryKey();
        keptName = vx::CurrentProfile().ProfileName();
        vx::CurrentProfile().SetRegistryKey(u"Vellix");
        vx::CurrentProfile().SetProfileName(u"ControlsTest");
    }
    void TearDown() override
    {
        vx::CurrentProfile().SetRegistryKey(keptKey);
        vx::CurrentProfile().SetProfileName(keptName);
    }
    std::u16string keptKey, keptName;
    // Runs the answer once the box's modal loop runs.
    static void Answer(std::function<void()> f) { QTimer::singleShot(0, [f] { f(); }); }
};

TEST_F(AltMessageBox, TickedOkSilencesAndEscRecordsNothing)
{
    const UINT id = 602;
    // An earlier run may have left the message silenced, and then the first box would never open.
    vx::SuppressMessage(id, FALSE);
    // The order matters: the step that silences the message has to come last, since the box
    // wouldn't be shown for any step after it. Only the tick together with OK is recorded; the
    // tick with Cancel is not, nor is OK alone.
    struct Step {
        int tick;
        UINT command;
        INT_PTR result;
        int recorded;
    } steps[] = {{1, IDCANCEL, IDCANCEL, 0}, {0, IDOK, IDOK, 0}, {1, IDOK, IDOK, 1}};
    for (const Step& s : steps) {
        CAltMessageBox box;
        box.m_nMessageId = id;
        CString shown;
        // Queued before DoModal, because that call doesn't return until the box is closed. The
        // lambda may use the local variables by reference, as they outlive the modal loop.
        Answer([&] {
            box.GetDlgItemText(150, shown);
            box.CheckDlgButton(151, UINT(s.tick));
            box.SendMessage(WM_COMMAND, s.command);
        });
        EXPECT_EQ(box.DoModal(), s.result);
        EXPECT_EQ(std::u16string(shown.GetString()), u"A fájlt nem lehet megnyitni!");
        EXPECT_EQ(IsMsgSuppressed(id), s.recorded);
    }
    // Silenced: nothing is shown.
    CAltMessageBox again;
    again.m_nMessageId = id;
    bool shown = false;
    // The answer is prepared here too, so that a box shown by mistake is closed and the test fails
    // instead of hanging.
    Answer([&] {
        shown = again.GetSafeHwnd() != nullptr;
        if (shown)
            again.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(again.DoModal(), -1);
    // Without a modal loop the queued answer hasn't run yet. It must run now, while the variables
    // it refers to still exist and before shown is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    vx::SuppressMessage(id, FALSE);
    CAltMessageBox none;
    // A box without a message number has nothing to show and returns the same -1 as a silenced
    // one.
    EXPECT_EQ(none.DoModal(), -1);
}

// The tick counts only with the answer Yes. After the ticked No the message isn't silenced, and
// that is also what lets the second box open with the same number.
TEST_F(AltMessageBox, YesNoRecordsOnlyYes)
{
    const UINT id = 3700;
    vx::SuppressMessage(id, FALSE);
    {
        CAltMessageBoxYesNo box;
        box.m_nMessageId = id;
        // A text set by the caller is what the box shows.
        box.SetMessageText(u"Kérdés?");
        CString shown;
        Answer([&] {
            box.GetDlgItemText(150, shown);
            box.CheckDlgButton(151, 1);
            box.SendMessage(WM_COMMAND, IDNO);
        });
        EXPECT_EQ(box.DoModal(), IDNO);
        EXPECT_EQ(std::u16string(shown.GetString()), u"Kérdés?");
        EXPECT_EQ(IsMsgSuppressed(id), 0);
    }
    {
        CAltMessageBoxYesNo box;
        box.m_nMessageId = id;
        // With this flag the Yes button comes first among the box's children, which the test reads
        // by the first child's ID.
        box.m_nDefaultYes = 1;
        int first = 0;
        Answer([&] {
            first = box.GetChildren().front()->GetDlgCtrlID();
            box.CheckDlgButton(151, 1);
            box.SendMessage(WM_COMMAND, IDYES);
        });
        EXPECT_EQ(box.DoModal(), IDYES);
        EXPECT_EQ(IsMsgSuppressed(id), 1);
        EXPECT_EQ(first, IDYES);
    }
    // Removes the record from the profile, so the next run can show the box again.
    vx::SuppressMessage(id, FALSE);
}

// ---- rulers --------------------------------------------------------------------------------

struct Marks {
    // The first two lists run side by side, one entry for each tick. The numbers are a shorter
    // list of their own, so their indexes don't match the others.
    std::vector<int> positions;
    std::vector<int> kinds;
    std::vector<int> numbers; // of the numbered marks
};

Marks MarksOf(const std::vector<vx::RulerTick>& ticks)
{
    Marks m;
    for (const auto& t : ticks) {
        m.positions.push_back(t.position);
        m.kinds.push_back(t.kind);
        if (t.numbered)
            m.numbers.push_back(t.number);
    }
    return m;
}

// The test passes the zoom in thousandths, so 1000 is 100 % and 500 is 50 %. The corner is 17
// pixels, and an unscrolled zero lies right behind it, which is why the positions start at 17.
TEST(Ruler, MarksFollowUnitAndZoom)
{
    // Millimetres at 100 %, 96 dpi: a mark every millimetre (about 3.8 pixels, rounded up),
    // middle marks every 5 without numbers, full marks numbered 10, 20, 30.
    Marks mm = MarksOf(vx::RulerTicks(true, 0, 96, 1000, 0, 17, 17, 0, 17 + 130));
    ASSERT_GE(mm.positions.size(), 31u);
    // One millimetre is 96 / 25.4 = 3.78 pixels. The second mark is at 17 + 4, the third at 17 + 8
    // from 7.56, the sixth at 17 + 19 from 18.9. Rounding the position and not the step keeps the
    // error from adding up.
    EXPECT_EQ(std::vector<int>(mm.positions.begin(), mm.positions.begin() + 6),
              (std::vector<int>{17, 21, 25, 29, 33, 36}));
    EXPECT_EQ(std::vector<int>(mm.kinds.begin(), mm.kinds.begin() + 11),
              (std::vector<int>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}));
    EXPECT_EQ(mm.numbers, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(vx::RulerScaleFor(0, 96, 1000).multiplier, 1);

    // At 50 % a millimetre would be 2 pixels: a mark every centimetre, 50 and 100 numbered.
    EXPECT_EQ(vx::RulerScaleFor(0, 96, 500).multiplier, 10);
    Marks half = MarksOf(vx::RulerTicks(true, 0, 96, 500, 0, 17, 17, 0, 17 + 400));
    // Ten millimetres at half size are 18.9 pixels, rounded up to 19, and twenty are 37.8, rounded
    // up to 38: 17, 36, 55.
    EXPECT_EQ(std::vector<int>(half.positions.begin(), half.positions.begin() + 3), (std::vector<int>{17, 36, 55}));
    EXPECT_EQ(std::vector<int>(half.numbers.begin(), half.numbers.begin() + 5), (std::vector<int>{0, 50, 100, 150, 200}));

    // Inches: sixteenths of 6 pixels, quarter marks, whole inches numbered 1, 2, 3.
    Marks in = MarksOf(vx::RulerTicks(true, 1, 96, 1000, 0, 17, 17, 0, 17 + 300));
    EXPECT_EQ(std::vector<int>(in.positions.begin(), in.positions.begin() + 4), (std::vector<int>{17, 23, 29, 35}));
    // Sixteenths make mark 4 a quarter inch and mark 16 the whole inch, 96 pixels from the zero.
    EXPECT_EQ(in.kinds[4], 1);
    EXPECT_EQ(in.kinds[16], 2);
    EXPECT_EQ(in.numbers, (std::vector<int>{0, 1, 2, 3}));
    // Coarse inches switch to tenths.
    const vx::RulerScale coarse = vx::RulerScaleFor(1, 96, 500);
    EXPECT_EQ(coarse.unitRow, 3);
    EXPECT_EQ(coarse.multiplier, 10);
    // Points keep their own row.
    EXPECT_EQ(vx::RulerScaleFor(2, 96, 1000).multiplier, 10);
}

TEST(Ruler, NothingBeforeTheZeroOrTheCorner)
{
    // The zero 40 pixels into the ruler: no mark before it, none over the corner box.
    for (bool horizontal : {true, false}) {
        const auto ticks = vx::RulerTicks(horizontal, 0, 96, 1000, -40, 17, 17, 0, 200);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().index, 0);
        // The horizontal ruler adds its 17-pixel corner to the 40, the vertical one here doesn't.
        EXPECT_EQ(ticks.front().position, horizontal ? 57 : 40);
        for (const auto& t : ticks) {
            EXPECT_GE(t.index, 0);
            EXPECT_LT(t.position, 200);
        }
    }
    // Scrolled: the zero left of the ruler, marks start at the corner.
    const auto scrolled = vx::RulerTicks(true, 0, 96, 1000, 100, 17, 17, 0, 200);
    ASSERT_FALSE(scrolled.empty());
    EXPECT_GE(scrolled.front().position, 17);
    EXPECT_LT(scrolled.front().position, 17 + 4);
    // Mark 26 is 98.3 pixels from the zero, rounded up to 99, and so at 17 + 99 - 100 = 16, still
    // under the corner. Mark 27 is 102.05, rounded up to 103, and lands at 20.
    EXPECT_EQ(scrolled.front().index, 27);
}

TEST(Ruler, LooksAsItsReference)
{
    vx::EnsureTestApplication();
    // Millimetres, whatever unit an earlier window started with.
    CRulerWnd::SetUnit(0);
    CRulerWnd ruler;
    ruler.SetCornerSize(17, 17);
    ruler.m_nPaperStart = 20;
    ruler.m_nPaperLength = 150;
    ASSERT_TRUE(ruler.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 220, 17), nullptr, 0));
    // Puts the zero 20 pixels into the ruler, where the paper was set to start.
    ruler.UpdateOrigin(-20);
    QImage image;
    ruler.Render(image);
    if (const char* dir = std::getenv("VX_WRITE_REFERENCES"))
        image.save(QString::fromUtf8(dir) + QStringLiteral("/ruler.png"));
    // The numbers' font may differ a little between machines; the marks may not.
    EXPECT_LT(DifferingShare(image, Reference("ruler.png"), 8), 0.05);
}

// Guides are kept beside the ruler's picture: Render gives the same image with and without them. A
// negative position removes one guide, and a mouse move over the ruler removes one too.
TEST(Ruler, GuidesAreAnOverlay)
{
    vx::EnsureTestApplication();
    CRulerWnd ruler;
    ruler.SetCornerSize(17, 17);
    ASSERT_TRUE(ruler.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 200, 17), nullptr, 0));
    QImage before;
    ruler.Render(before);
    ruler.DrawGuide(30, 0);
    ruler.DrawGuide(60, 1);
    EXPECT_EQ(ruler.GetGuide(0), 30);
    EXPECT_EQ(ruler.GetGuide(1), 60);
    QImage after;
    ruler.Render(after);
    EXPECT_EQ(before, after);
    ruler.DrawGuide(-5, 0);
    // Removed guides read as -1, whatever negative position was given.
    EXPECT_EQ(ruler.GetGuide(0), -1);
    ruler.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(ruler.GetGuide(1), -1);
}

// ---- icon buttons --------------------------------------------------------------------------

class IconButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 300, 100), nullptr, 0));
    }
    // Controls in child order: id and style.
    void Make(std::initializer_list<std::pair<UINT, DWORD>> controls)
    {
        // Places the controls side by side with a gap of 2 pixels. The order of the list is the
        // child order, and radio groups are found by walking the neighbours in that order.
        int x = 0;
        for (const auto& [id, style] : controls) {
            made.emplace_back(vx::CreateTemplateControl(u"Button", u"", WS_CHILD | WS_VISIBLE | style, 0,
                                                        CRect(x, 0, x + 24, 24), &parent, id));
            x += 26;
        }
    }
    NoteParent parent;
    // Declared after parent, so the controls are destroyed before the window they belong to.
    std::vector<std::unique_ptr<CWnd>> made;
};

TEST_F(IconButtons, CheckBoxesFlipAndRadiosKeepTheirGroup)
{
    // 10 push, 11-13 radios (11 starts the group), 14 a check box, 15 a radio of its own group.
    Make({{10, BS_PUSHBUTTON},
          {11, BS_AUTORADIOBUTTON | WS_GROUP},
          {12, BS_AUTORADIOBUTTON},
          {13, BS_AUTORADIOBUTTON},
          {14, BS_AUTOCHECKBOX},
          {15, BS_AUTORADIOBUTTON | WS_GROUP}});
    const IconButtonEntry table[] = {{10, 0, 0}, {11, 1, 0}, {12, 2, 0}, {13, 3, 0},
                                     {14, 4, 0}, {15, 5, 0}, {99, 6, 0}};
    CIconButtonSet set;
    set.CreateButtons(&parent, table, 7, nullptr);
    ASSERT_EQ(set.GetCount(), 7);
    // The entry keeps its place in the set with no window behind it, so the indexes of the set
    // still match the table's.
    EXPECT_EQ(set.GetButton(6)->GetSafeHwnd(), nullptr); // no control 99: skipped
    EXPECT_EQ(set.GetButton(7), nullptr);
    // The low four bits of the style hold the button's type. Once that is owner-drawn, the
    // original kind can't be read from it any more, so the set must have noted it, as m_toggles
    // does for the check box.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(set.GetButton(i)->GetStyle() & 0xF, BS_OWNERDRAW) << i;
    EXPECT_FALSE(set.GetButton(0)->m_toggles);
    EXPECT_TRUE(set.GetButton(4)->m_toggles);

    auto checks = [&] {
        std::vector<int> c;
        for (int i = 0; i < 6; ++i)
            c.push_back(int(set.GetButton(i)->SendMessage(BM_GETCHECK)));
        return c;
    };
    // The expected lists are the state after each click, starting from what the click before left.
    // The radio 15 begins a group of its own and so stays checked while 11 to 13 change.
    struct Step {
        int button;
        std::vector<int> checks;
    } steps[] = {
        {4, {0, 0, 0, 0, 1, 0}}, // the check box flips on
        {4, {0, 0, 0, 0, 0, 0}}, // and off
        {2, {0, 0, 1, 0, 0, 0}},
        {2, {0, 0, 1, 0, 0, 0}}, // a second click keeps it checked
        {5, {0, 0, 1, 0, 0, 1}}, // another group
        {1, {0, 1, 0, 0, 0, 1}}, // the first of the group unchecks forwards
        {3, {0, 0, 0, 1, 0, 1}}, // the last unchecks backwards
    };
    for (const Step& s : steps) {
        set.GetButton(s.button)->SendMessage(BM_CLICK);
        EXPECT_EQ(checks(), s.checks) << s.button;
    }
    // The tab stop moves with the check: the chosen radio has it and another one of the group has
    // lost it.
    EXPECT_TRUE(set.GetButton(3)->GetStyle() & WS_TABSTOP);
    EXPECT_FALSE(set.GetButton(1)->GetStyle() & WS_TABSTOP);
    // The parent still hears every click.
    EXPECT_EQ(parent.clicks, (std::vector<int>{14, 14, 12, 12, 15, 11, 13}));
}

// The group ends at a neighbour that isn't a radio, even though 23 has no WS_GROUP. Neither click
// finds the other radio, so both end up checked.
TEST_F(IconButtons, WalkStopsAtAControlThatIsNoRadio)
{
    // 21 and 23 are radios of one group with a check box between them.
    Make({{21, BS_AUTORADIOBUTTON | WS_GROUP}, {22, BS_AUTOCHECKBOX}, {23, BS_AUTORADIOBUTTON}});
    const IconButtonEntry table[] = {{21, 0, 0}, {22, 0, 0}, {23, 0, 0}};
    CIconButtonSet set;
    set.CreateButtons(&parent, table, 3, nullptr);
    set.GetButton(0)->SendMessage(BM_CLICK);
    set.GetButton(2)->SendMessage(BM_CLICK);
    EXPECT_EQ(set.GetButton(0)->GetCheckState(), 1);
    EXPECT_EQ(set.GetButton(2)->GetCheckState(), 1);
}

// The focus events are sent straight to the widget, so only the stated reason differs between the
// cases. A radio is clicked when the focus was moved to it, by the keyboard or by a program, and
// not when it comes with a window, a pop-up or the mouse.
TEST_F(IconButtons, FocusSelectsARadioOnlyWhenMovedToIt)
{
    // A radio that opens a dialog (the mode bar's Snap) gets the focus back when the dialog
    // closes: that must not click it again, or the dialog comes back for ever.
    Make({{31, BS_AUTORADIOBUTTON | WS_GROUP}, {32, BS_AUTORADIOBUTTON}, {33, BS_PUSHBUTTON}});
    const IconButtonEntry table[] = {{31, 0, 0}, {32, 1, 0}, {33, 2, 0}};
    CIconButtonSet set;
    set.CreateButtons(&parent, table, 3, nullptr);
    struct Case {
        int button;
        Qt::FocusReason reason;
        bool clicks;
    } cases[] = {
        {0, Qt::ActiveWindowFocusReason, false},
        {0, Qt::PopupFocusReason, false},
        {0, Qt::MouseFocusReason, false},
        {0, Qt::TabFocusReason, true},
        {1, Qt::BacktabFocusReason, true},
        {1, Qt::OtherFocusReason, true},
        {2, Qt::TabFocusReason, false}, // a push button is not selected by the focus
    };
    for (const Case& c : cases) {
        parent.clicks.clear();
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QCoreApplication::sendEvent(set.GetButton(c.button)->GetWidget(), &in);
        // The IDs run on from 31, so the button's index gives the expected one.
        const std::vector<int> want = c.clicks ? std::vector<int>{31 + c.button} : std::vector<int>{};
        EXPECT_EQ(parent.clicks, want) << c.button << " reason " << int(c.reason);
    }
}

TEST_F(IconButtons, StatesLookAsTheirReference)
{
    Make({{31, BS_AUTOCHECKBOX}});
    CIconButton button;
    ASSERT_TRUE(button.Setup(31, &parent, nullptr, -1, 0));
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    QPainter p(&picture);
    p.fillRect(2, 2, 8, 8, QColor(0, 96, 192));
    p.fillRect(4, 4, 4, 4, QColor(255, 200, 0));
    p.end();
    // The colour passed with the picture is the one that fills its rim, marking what is to be
    // transparent.
    button.SetIconImage(picture, RGB(255, 0, 255));
    // Normal, hot, pressed, checked, disabled side by side.
    QImage strip(24 * 5, 24, QImage::Format_RGB32);
    QPainter out(&strip);
    QImage one;
    button.Render(one, 0);
    out.drawImage(0, 0, one);
    // The states are reached by messages sent between the pictures, so their order matters: what
    // one message leaves behind would be seen in the next picture.
    button.SendMessage(WM_MOUSEMOVE);
    button.Render(one, 0);
    out.drawImage(24, 0, one);
    button.SendMessage(0x02A3);
    button.Render(one, ODS_SELECTED);
    out.drawImage(48, 0, one);
    // The control was a check box, so the first click checks it for the fourth picture and the
    // second clears it again for the disabled one.
    button.SendMessage(BM_CLICK);
    button.Render(one, 0);
    out.drawImage(72, 0, one);
    button.SendMessage(BM_CLICK);
    button.Render(one, ODS_DISABLED);
    out.drawImage(96, 0, one);
    // The painter must be finished before its image is saved or compared.
    out.end();
    if (const char* dir = std::getenv("VX_WRITE_REFERENCES"))
        strip.save(QString::fromUtf8(dir) + QStringLiteral("/iconbutton.png"));
    EXPECT_LT(DifferingShare(strip, Reference("iconbutton.png"), 8), 0.01);
    // A caption is drawn only with its flag.
    button.SetWindowText(u"Szöveg");
    QImage plain, captioned;
    button.Render(plain, 0);
    button.m_flags = CIconButton::ShowCaption;
    button.Render(captioned, 0);
    button.m_flags = 0;
    QImage again;
    button.Render(again, 0);
    // Clearing the flag brings back the plain face, so the caption leaves nothing behind in the
    // button.
    EXPECT_EQ(plain, again);
    EXPECT_NE(plain, captioned);
}

// Right to left the face turns over but the caption still reads: its pixels are the left-to-right
// caption's, moved, not mirrored.
TEST_F(IconButtons, ARightToLeftCaptionReads)
{
    Make({{32, BS_PUSHBUTTON}});
    CIconButton button;
    ASSERT_TRUE(button.Setup(32, &parent, nullptr, -1, 0));
    // Wide enough that neither end of the caption is cut.
    button.SetWindowPos(nullptr, 0, 0, 160, 24, SWP_NOMOVE | SWP_NOZORDER);
    button.SetWindowText(u"Szöveg");
    // Where the caption changes the face, and the box around that.
    struct Caption {
        std::vector<std::vector<bool>> ink;
        QRect box;
        bool At(int x, int y) const
        {
            // Positions outside the image count as no ink, so the comparison may run past an edge
            // when the two boxes differ in width.
            return y >= 0 && y < int(ink.size()) && x >= 0 && x < int(ink[y].size()) && ink[y][x];
        }
    };
    // Renders the button without and with its caption and takes the pixels that differ as ink. The
    // face, whichever way it is turned, drops out of the comparison.
    auto caption = [&button] {
        QImage plain, captioned;
        button.m_flags = 0;
        button.Render(plain, 0);
        button.m_flags = CIconButton::ShowCaption;
        button.Render(captioned, 0);
        Caption c;
        c.ink.assign(plain.height(), std::vector<bool>(plain.width()));
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != captioned.pixel(x, y)) {
                    c.ink[y][x] = true;
                    c.box |= QRect(x, y, 1, 1);
                }
        return c;
    };
    const Caption ltr = caption();
    button.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    const Caption rtl = caption();
    ASSERT_FALSE(ltr.box.isEmpty());
    ASSERT_FALSE(rtl.box.isEmpty());
    // Pixels that disagree once the boxes' left edges meet, read straight or turned over.
    auto disagree = [&](bool turned) {
        // Walks the left-to-right caption's box and lines up the two left edges; the rows are
        // compared at the same height. Turned reads the first caption from its right edge, which
        // is how it would look if it had been mirrored.
        int n = 0;
        for (int y = ltr.box.top(); y <= ltr.box.bottom(); ++y)
            for (int i = 0; i < ltr.box.width(); ++i) {
                const int x = turned ? ltr.box.right() - i : ltr.box.left() + i;
                n += ltr.At(x, y) != rtl.At(rtl.box.left() + i, y);
            }
        return n;
    };
    // Right alignment may fall on another sub-pixel, so the smoothing can differ a little.
    const int straight = disagree(false), mirrored = disagree(true);
    // The straight reading must disagree in less than a quarter as many pixels as the mirrored
    // one: 30 against 121 passes, 30 against 120 doesn't.
    EXPECT_LT(straight * 4, mirrored) << straight << " " << mirrored;
}

} // namespace

namespace {

// Paint reports whether the look has changed since the last call, so the parent is repainted only
// when needed. The steps are one sequence, and each answer depends on the look left by the one
// before.
TEST_F(IconButtons, ZoomKnobRepaintsItsParentOnlyOnAChange)
{
    Make({{41, BS_PUSHBUTTON}, {42, BS_PUSHBUTTON}});
    CZoomBtn plus, minus;
    ASSERT_TRUE(plus.Subclass(0, 41, &parent));
    ASSERT_TRUE(minus.Subclass(1, 42, &parent));
    QImage a, b;
    struct Step {
        UINT message;
        UINT state;
        bool repaint;
    } steps[] = {{0, 0, false}, {WM_MOUSEMOVE, 0, true}, {0, 0, false}, {0, ODS_SELECTED, true},
                 {0x02A3, ODS_SELECTED, false}, {0x02A3, 0, true}, {0, 0, false}};
    for (const Step& s : steps) {
        // A step with message 0 only paints again, to show that an unchanged state asks for no
        // repaint.
        if (s.message)
            plus.SendMessage(s.message);
        // The second pressed step sends another message yet expects no repaint: the pressed look
        // is still the one to show.
        EXPECT_EQ(plus.Paint(a, s.state), s.repaint) << s.message << "/" << s.state;
    }
    // The two signs differ only by the vertical bar; the corners stay transparent.
    plus.Paint(a, 0);
    minus.Paint(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    // The middle column at height 6 crosses the upright bar of the plus, which the minus lacks.
    EXPECT_EQ(a.pixel(a.width() / 2, 6) == b.pixel(b.width() / 2, 6), false);
}

} // namespace

namespace {

// Only the layout style changes between the two pictures. The face has to be an exact mirror
// image, and the clickable parts must move along with it, or a press would hit the part that used
// to be there.
TEST_F(ColorButton, RightToLeftPutsTheArrowOnTheLeft)
{
    std::fill_n(CColorDialog::GetSavedCustomColors(), 16, RGB(255, 255, 255));
    CColorSelectButton button;
    Place(button, CBS_DROPDOWNLIST);
    button.SetCurSel(2);
    QImage ltr;
    button.Render(ltr);
    button.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    QImage rtl;
    button.Render(rtl);
    EXPECT_EQ(rtl, ltr.mirrored(true, false));
    // A press near the left edge is on the arrow now.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
    EXPECT_TRUE(button.m_palette_wnd.IsShown());
    EXPECT_FALSE(button.m_bColorPressed);
    button.m_palette_wnd.Hide();
    // Ends the press begun above, since hiding the palette doesn't send the button its release.
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 5));
}

} // namespace
