// The tool bar: the buttons of each view mode, their equal size, and the printer label and
// combo box right of the buttons in the transfer view.
#include "framefixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using frametest::FrameTest;

namespace {

class CntToolBar : public FrameTest {
protected:
    static std::vector<UINT> Buttons(const CCntToolBar& bar)
    {
        std::vector<UINT> out;
        for (int i = 0; i < bar.GetCount(); ++i)
            out.push_back(bar.GetItemID(i));
        return out;
    }
};

} // namespace

TEST_F(CntToolBar, ButtonsFollowTheViewMode)
{
    struct Case {
        short mode;
        std::vector<UINT> buttons;
    };
    const Case cases[] = {
        {VX_VIEW_LIBRARY, {ID_VX_EDIT, ID_FILE_PRINT, ID_EDIT_FIND, ID_VX_VIEW_STYLE_MENU}},
        {VX_VIEW_TRANSFER,
         {ID_VX_TRANSFER, ID_VX_BACKUP_FROM_PRINTER, ID_VX_EDIT, ID_EDIT_FIND, ID_VX_VIEW_STYLE_MENU}},
        {VX_VIEW_BOTH,
         {ID_VX_TRANSFER, ID_VX_BACKUP_FROM_PRINTER, ID_VX_EDIT, ID_FILE_PRINT, ID_EDIT_FIND, ID_VX_VIEW_STYLE_MENU}},
    };
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    CCntToolBar& bar = f->GetToolBarCtl();
    // Switched back and forth, each mode gets its own set, never one left over.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            f->SwitchViewMode(c.mode);
            EXPECT_EQ(Buttons(bar), c.buttons) << "mode " << c.mode;
            EXPECT_EQ(bar.GetButtonCount(), int(c.buttons.size()));
        }
    }
    // The list-style button opens its menu from the whole button.
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_VX_VIEW_STYLE_MENU)) & TBBS_DROPDOWN);
    EXPECT_EQ(bar.GetButtonText(bar.CommandToIndex(ID_EDIT_FIND)), vx::LoadStringOrEmpty(10005));
    // The tool bar window carries the program's property too.
    EXPECT_NE(bar.GetProp(u"LabelManagerWindow"), nullptr);
}

TEST_F(CntToolBar, PrinterControlsStandTwentyPixelsRightOfTheButtonsInTheTransferView)
{
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    CCntToolBar& bar = f->GetToolBarCtl();
    auto check = [&](const char* when) {
        CRect last, combo, label;
        bar.GetItemRect(bar.GetCount() - 1, &last);
        ASSERT_GT(last.Width(), 0) << when;
        bar.GetPrinterCombo().GetWindowRect(&combo);
        bar.ScreenToClient(&combo);
        bar.GetPrinterLabel().GetWindowRect(&label);
        bar.ScreenToClient(&label);
        EXPECT_EQ(combo.left, last.right + VX_TOOLBAR_CONTROL_GAP) << when;
        EXPECT_EQ(combo.top, 20) << when;
        EXPECT_EQ(combo.Width(), 150) << when;
        EXPECT_EQ(label.left, combo.left) << when;
        EXPECT_EQ(label.top, 6) << when;
        EXPECT_TRUE(bar.GetPrinterCombo().IsWindowVisible()) << when;
    };
    check("at start");
    // The combo lists every printer after the entry for all of them.
    EXPECT_EQ(bar.GetPrinterCombo().GetCount(), 2);
    f->SwitchViewMode(VX_VIEW_LIBRARY);
    QApplication::processEvents();
    EXPECT_FALSE(bar.GetPrinterCombo().IsWindowVisible());
    EXPECT_FALSE(bar.GetPrinterLabel().IsWindowVisible());
    EXPECT_EQ(bar.GetPrinterCombo().GetCurSel(), 0);
    f->SwitchViewMode(VX_VIEW_BOTH);
    QApplication::processEvents();
    check("both sides");
}

TEST_F(CntToolBar, ButtonsAreSizedFromTheStripAndEqual)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    CCntToolBar& bar = f->GetToolBarCtl();
    // Eight cells of 40 pixels; the button is the picture plus (50, 20).
    EXPECT_EQ(bar.GetImageSizeOfStrip().cx, 40);
    EXPECT_EQ(bar.GetButtonSize().cx, 90);
    EXPECT_EQ(bar.GetButtonSize().cy, bar.GetImageSizeOfStrip().cy + 20);
    QApplication::processEvents();
    QToolBar* qbar = bar.GetToolBar();
    auto width = [&](UINT id) {
        CRect r;
        bar.GetItemRect(bar.CommandToIndex(id), &r);
        return r.Width();
    };
    EXPECT_EQ(width(ID_VX_EDIT), 90);
    EXPECT_EQ(width(ID_EDIT_FIND), 90);
    ASSERT_NE(qbar, nullptr);
}
