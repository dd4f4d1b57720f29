// The montage page: face type and part lists, the variant bar with its partner, the part menu's
// states and commands, and dragging parts in the sample with their constraints.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/document/propsheetobj.h"
#include "vx/objects/montagedlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"
#include "vx/ui/propsheet.h"

#include <functional>
#include <map>

namespace {

using dlgtest::Select;
using dlgtest::Text;

// Runs the page inside a property sheet and drives it with window messages, as a user's mouse and
// controls would. The tests read the results from the page's m_montage, the sample that the page
// edits.
class MontagePage : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        // The switch is global and a test turns it off, so it is set back to TRUE. The menu
        // handler goes too, since it holds references to locals of the test.
        vx::MontageRightAndLeftTogether() = TRUE;
        vx::SetPopupMenuHandler(nullptr);
        mttest::ObjectsTest::TearDown();
    }
    static void Run(CMontageDlg& page, const std::function<void(CMontageDlg&)>& body)
    {
        dlgtest::RunInSheet(u"Portré", page, body);
    }
    static void MoveBar(CMontageDlg& page, int pos) { dlgtest::MoveSlider(page, 22574, pos); }
    static void Drag(CMontageDlg& page, CPoint from, CPoint to, UINT keys = 0)
    {
        // Button down, one move and button up. The extra keys, such as Ctrl, go into all three
        // messages, and MK_LBUTTON is absent from the last because the button is already up.
        page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(from.x, from.y));
        page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(to.x, to.y));
        page.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(to.x, to.y));
    }
    static CPoint Centre(const CMontageDlg& page, int part)
    {
        // The sample lies in the page's own coordinates, so the centre of a part box can be sent
        // as a mouse position directly.
        const CRect r(page.m_montage.GetPartBox(part));
        return r.CenterPoint();
    }
};

TEST_F(MontagePage, TheListsAndTheVariantBarWithItsPartner)
{
    CMontageDlg page;
    Run(page, [&](CMontageDlg& p) {
        EXPECT_EQ(DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(22570))->GetCount(), 6);
        EXPECT_EQ(DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(22571))->GetCount(), 13);
        const CRect sample(p.m_montage.m_rect);
        EXPECT_EQ(sample.Width(), sample.Height());
        EXPECT_EQ(sample.Width() % 2, 0);
        // Choosing a face type reloads every box from its defaults.
        p.m_montage.m_face.boxes[VX_PART_RIGHT_EYE] = RECT{0, 0, 10, 10};
        Select(p, 22570, 5);
        EXPECT_EQ(p.m_montage.m_face.faceType, 5);
        // The same box that reading an element of face type 5 without a rect gives; the small one
        // set above must be gone.
        EXPECT_EQ(CRect(p.m_montage.m_face.boxes[VX_PART_RIGHT_EYE]), CRect(94, 187, 173, 231));
        // The right eye with its partner, then alone.
        Select(p, 22571, VX_PART_RIGHT_EYE);
        EXPECT_EQ(p.GetCurrentPart(), VX_PART_RIGHT_EYE);
        MoveBar(p, 12);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_RIGHT_EYE], 12);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_LEFT_EYE], 12);
        // The current variant and the highest one of the part.
        EXPECT_EQ(Text(p, 22575), "12/96");
        p.SendMessage(WM_COMMAND, 36321); // right and left apart
        MoveBar(p, 20);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_RIGHT_EYE], 20);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_LEFT_EYE], 12);
        // The head's bar starts at 1.
        Select(p, 22571, VX_PART_HEAD);
        // The head must always have a variant, so 0 can't be reached with the bar.
        EXPECT_EQ(DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(22574))->GetRangeMin(), 1);
        EXPECT_EQ(Text(p, 22575), "30/54");
    });
}

TEST_F(MontagePage, ThePartMenuOffersShapesOnlyWhereTheyApply)
{
    CMontageDlg page;
    std::map<UINT, UINT> states;
    UINT choose = 0;
    // Takes the place of the popup menu: notes the state of each command as the menu opens and
    // returns the command to be carried out, where 0 means that nothing was chosen.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) {
        CMenu* m = CMenu::FromHandle(menu);
        for (UINT id : {36310u, 36311u, 36312u, 36313u, 36314u, 36300u, 36302u, 36321u})
            states[id] = m->GetMenuState(id, MF_BYCOMMAND);
        return choose;
    });
    Run(page, [&](CMontageDlg& p) {
        // The hair: all five shape commands greyed.
        p.SetCurrentPart(VX_PART_HAIR);
        // The click on the button opens the menu, which runs the handler before SendMessage
        // returns, so states can be read on the next line.
        p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22572, BN_CLICKED)), 0);
        for (UINT id = 36310; id <= 36314; ++id)
            EXPECT_TRUE(states[id] & MF_GRAYED) << id;
        EXPECT_TRUE(states[36300] & MF_CHECKED);
        EXPECT_TRUE(states[36321] & MF_CHECKED);
        // The mouth: the current shape is checked; choosing "bigger" applies it.
        p.SetCurrentPart(VX_PART_MOUTH);
        choose = 36311;
        p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22572, BN_CLICKED)), 0);
        EXPECT_FALSE(states[36311] & MF_GRAYED);
        // The states were noted before the choice took effect, so the normal shape is still the
        // checked one although the mouth is bigger by now.
        EXPECT_TRUE(states[36310] & MF_CHECKED);
        EXPECT_EQ(p.m_montage.GetPartShape(VX_PART_MOUTH), VX_SHAPE_BIGGER);
        // Shapes of the right eye go to the left eye too; wrinkles set the age.
        p.SetCurrentPart(VX_PART_RIGHT_EYE);
        p.SendMessage(WM_COMMAND, 36313);
        EXPECT_EQ(p.m_montage.GetPartShape(VX_PART_LEFT_EYE), VX_SHAPE_WIDER);
        p.SendMessage(WM_COMMAND, 36302);
        // The age is the command's distance from 36300, the entry that was checked while the age
        // was still 0.
        EXPECT_EQ(p.m_montage.m_face.effects[2], 2);
        p.SendMessage(WM_COMMAND, 36343);
        EXPECT_EQ(p.m_montage.m_face.effects[1], 2);
    });
}

TEST_F(MontagePage, DraggingMovesPartsWithinTheirConstraints)
{
    CMontageDlg page;
    Run(page, [&](CMontageDlg& p) {
        const CMontageObj& m = p.m_montage;
        // A copy of the face to compare with, whereas m refers to the live object and follows the
        // drags.
        const MontageFace start = m.m_face;
        // The head does not move without Ctrl.
        const CRect sample(m.m_rect);
        // In face units this is about 100, 300: inside the head box but left of the mouth, which
        // begins at 141. The hair's default box covers the point as well, yet PartAt must answer
        // with the head.
        const CPoint head(sample.left + sample.Width() / 4, sample.top + sample.Height() * 3 / 4);
        ASSERT_EQ(p.PartAt(head), VX_PART_HEAD);
        Drag(p, head, head + CPoint(30, 30));
        EXPECT_EQ(CRect(m.m_face.boxes[VX_PART_HEAD]), CRect(start.boxes[VX_PART_HEAD]));
        // The press still selects the part, even though the drag was refused.
        EXPECT_EQ(p.GetCurrentPart(), VX_PART_HEAD);
        // The nose moves only vertically.
        const CPoint nose = Centre(p, VX_PART_NOSE);
        ASSERT_EQ(p.PartAt(nose), VX_PART_NOSE);
        Drag(p, nose, nose + CPoint(20, 20));
        const CRect moved(m.m_face.boxes[VX_PART_NOSE]);
        // The sideways 20 pixels are dropped and only the downward part of the drag counts.
        EXPECT_EQ(moved.left, start.boxes[VX_PART_NOSE].left);
        EXPECT_GT(moved.top, start.boxes[VX_PART_NOSE].top);
        // With Ctrl the head moves; a tiny movement is a click.
        Drag(p, head, head + CPoint(1, 1), MK_CONTROL);
        // One pixel each way is too little to start a drag, even with Ctrl held.
        EXPECT_EQ(CRect(m.m_face.boxes[VX_PART_HEAD]), CRect(start.boxes[VX_PART_HEAD]));
        Drag(p, head, head + CPoint(0, -20), MK_CONTROL);
        EXPECT_LT(m.m_face.boxes[VX_PART_HEAD].top, start.boxes[VX_PART_HEAD].top);
        // The right eye takes the left eye the other way round.
        const CPoint eye = Centre(p, VX_PART_RIGHT_EYE);
        ASSERT_EQ(p.PartAt(eye), VX_PART_RIGHT_EYE);
        Drag(p, eye, eye + CPoint(-10, 6), MK_CONTROL);
        // The shift is read back in face units, since the drag was given in pixels of a scaled
        // sample. The left eye is then compared with it: opposite across, equal down.
        const int dx = m.m_face.boxes[VX_PART_RIGHT_EYE].left - start.boxes[VX_PART_RIGHT_EYE].left;
        const int dy = m.m_face.boxes[VX_PART_RIGHT_EYE].top - start.boxes[VX_PART_RIGHT_EYE].top;
        EXPECT_LT(dx, 0);
        EXPECT_GT(dy, 0);
        EXPECT_EQ(m.m_face.boxes[VX_PART_LEFT_EYE].left - start.boxes[VX_PART_LEFT_EYE].left, -dx);
        EXPECT_EQ(m.m_face.boxes[VX_PART_LEFT_EYE].top - start.boxes[VX_PART_LEFT_EYE].top, dy);
    });
}

TEST_F(MontagePage, TheObjectTakesTheFaceBackAfterOk)
{
    vx::SetMontageAvailableForTests(1);
    CMontageObj m(RECT{0, 0, 1000, 1000});
    m.m_logBrush.lbColor = RGB(9, 8, 7);
    // Must be set before EditProperties, which blocks until the sheet is closed.
    dlgtest::OkWhenSheetOpen<CMontageDlg>([&](CMontageDlg& page) {
        page.SetCurrentPart(VX_PART_MOUTH);
        page.SetVariant(5);
    });
    ASSERT_TRUE(m.EditProperties());
    // The TearDown of this fixture does not clear the forced availability, so the test does it.
    vx::SetMontageAvailableForTests(-1);
    EXPECT_EQ(m.m_face.variants[VX_PART_MOUTH], 5);
    // The colours are not part of the face and must stay as they were, while the accepted face
    // also becomes the panel's default.
    EXPECT_EQ(m.m_logBrush.lbColor, RGB(9, 8, 7));
    EXPECT_EQ(GetMontagePanel()->m_face.variants[VX_PART_MOUTH], 5);
}

TEST_F(MontagePage, TheColourPagesChoiceShowsWhenThePageIsActiveAgain)
{
    CMontageObj m(RECT{0, 0, 1000, 1000});
    m.m_logBrush.lbColor = RGB(1, 2, 3);
    m.m_backColor = RGB(4, 5, 6);
    CVxObjProperty sheet(u"Portré");
    sheet.m_monochrome = 0; // a colour paper: the sheet has its colour page
    CMontageDlg page;
    // The test builds the sheet itself instead of calling EditProperties, so it has to hand the
    // object's colours to the page.
    page.m_montage.m_logBrush.lbColor = m.m_logBrush.lbColor;
    page.m_montage.m_backColor = m.m_backColor;
    sheet.AddPage(&page);
    // Noted while the sheet is open and checked after it has closed.
    COLORREF hairBefore = 0, hair = 0, face = 0;
    dlgtest::OkWhenSheetOpen<CMontageDlg>([&](CMontageDlg& open) {
        hairBefore = open.m_montage.m_logBrush.lbColor;
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_colorPage));
        CColorSelectButton& fore = sheet.m_colorPage.m_foreButton;
        // AddColor gives the index of the entry, which is then selected; both buttons are set
        // before the page is told of the change.
        fore.SetCurSel(fore.AddColor(RGB(200, 0, 0)));
        CColorSelectButton& back = sheet.m_colorPage.m_backButton;
        back.SetCurSel(back.AddColor(RGB(0, 0, 210)));
        sheet.m_colorPage.OnColorChanged();
        // Going back to the montage page is what makes it take over the new colours, so they are
        // read only after this call.
        sheet.SetActivePage(&open);
        hair = open.m_montage.m_logBrush.lbColor;
        face = open.m_montage.m_backColor;
    });
    ASSERT_EQ(sheet.SetupPages(&m, VX_PAGE_COLOR), IDOK);
    EXPECT_EQ(hairBefore, RGB(1, 2, 3));
    EXPECT_EQ(hair, RGB(200, 0, 0));
    EXPECT_EQ(face, RGB(0, 0, 210));
}

} // namespace

namespace {

// Also puts back the global switch between showing a variant alone and with the other parts, which
// the first test turns off.
class VariantList : public MontagePage {
protected:
    void TearDown() override
    {
        vx::MontageShowWithOtherParts() = TRUE;
        MontagePage::TearDown();
    }
};

TEST_F(VariantList, OneCellAVariantInTheLayoutOfTheSwitch)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    m.m_face.variants[VX_PART_NOSE] = 10;
    CMontageView list(m, VX_PART_NOSE);
    dlgtest::OkWhenOpen<CMontageView>([&](CMontageView& open) {
        CString title;
        open.GetWindowText(title);
        EXPECT_EQ(mttest::Narrow(title), "Részvariációk listája - \"Orr\"");
        // A cell's index is the variant's number. The nose goes up to 43, and 0 counts too, which
        // makes 44 cells.
        EXPECT_EQ(open.m_grid.GetCellCount(), 44); // 0..43
        EXPECT_EQ(open.m_grid.GetSelectedCell(), 10);
        EXPECT_EQ(open.m_grid.GetColumns(), 5);
        EXPECT_EQ(open.m_grid.GetVisibleRows(), 3);
        // Alone: the part's own columns and half as many rows again.
        open.CheckDlgButton(22597, 0);
        // CheckDlgButton only changes the mark, so the click notification that makes the list lay
        // itself out again is sent separately.
        open.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22597, BN_CLICKED)), 0);
        EXPECT_EQ(open.m_grid.GetColumns(), 5);
        EXPECT_EQ(open.m_grid.GetVisibleRows(), 6);
        open.m_grid.SelectCell(25);
    });
    ASSERT_EQ(list.DoModal(), IDOK);
    EXPECT_EQ(list.m_variant, 25);
    // OK keeps the state of the switch beyond the life of the dialog.
    EXPECT_FALSE(vx::MontageShowWithOtherParts());
}

TEST_F(VariantList, ThePageAppliesTheChoiceWithThePartner)
{
    CMontageDlg page;
    Run(page, [&](CMontageDlg& p) {
        p.SetCurrentPart(VX_PART_LEFT_EAR);
        // Prepared before the click, because the list is modal and the click does not return until
        // it is closed.
        dlgtest::OkWhenOpen<CMontageView>([&](CMontageView& open) {
            open.m_grid.SelectCell(8);
        });
        p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22576, BN_CLICKED)), 0);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_LEFT_EAR], 8);
        // The pairing also works from the left part to the right one.
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_RIGHT_EAR], 8);
        EXPECT_EQ(Text(p, 22575), "8/14");
        // A double-click on a part opens its list.
        const CPoint nose = Centre(p, VX_PART_NOSE);
        dlgtest::OkWhenOpen<CMontageView>([&](CMontageView& open) {
            EXPECT_EQ(open.m_part, VX_PART_NOSE);
            open.m_grid.SelectCell(3);
        });
        p.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(nose.x, nose.y));
        // The double-click makes the nose current before its list opens, so the choice goes to the
        // nose and not to the ear selected earlier.
        EXPECT_EQ(p.GetCurrentPart(), VX_PART_NOSE);
        EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_NOSE], 3);
    });
}

} // namespace
