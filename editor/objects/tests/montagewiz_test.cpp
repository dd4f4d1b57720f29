// The montage's quick-format wizard (parts visited, attribute lists, the variants that match,
// the page's question and Finish) and the credits of the montage page.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/objects/montagedlg.h"
#include "vx/objects/montagewiz.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <cstring>
#include <functional>
#include <set>

namespace {

using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Select;
using dlgtest::Text;

// Drives the montage wizard and the montage page through the messages a user would cause, inside
// modal loops, and reads back the face, the lists and the grid. The wizard tests run
// CMontageFormat on its own; the page tests run CMontageDlg in a property sheet and script the
// answer to its question before the click that asks it. The credits tests first step
// CMontageCredits by hand, then send timer messages to the page. All fixtures share the two
// montage switches, which TearDown sets back to TRUE.
class MontageWizard : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        // Both functions return references to settings that outlive a test. The grid test turns
        // each of them off, so without these two lines the tests after it would start with them
        // off.
        vx::MontageRightAndLeftTogether() = TRUE;
        vx::MontageShowWithOtherParts() = TRUE;
        mttest::ObjectsTest::TearDown();
    }
    // Gives null when the control is missing or is no combo box. The callers use the result
    // unchecked, so the id has to be that of a list.
    static CComboBox* List(CWnd& dlg, int id) { return DYNAMIC_DOWNCAST(CComboBox, dlg.GetDlgItem(id)); }
    static bool Visible(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowVisible() != FALSE; }
};

TEST_F(MontageWizard, TheRightEyeAndEarStandForTheirPairs)
{
    struct Case {
        int from, next, back;
    };
    // Parts 5 and 7 never turn up as a target: 4 goes on to 6 and 6 to 8, and back from 8 leads to
    // 6. The ends hold still, with 0 going back to 0 and 12 going on to 12.
    const Case cases[] = {
        {0, 1, 0},   {1, 2, 0},   {3, 4, 2},   {4, 6, 3},   {6, 8, 4},
        {8, 9, 6},   {9, 10, 8},  {11, 12, 10}, {12, 12, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MontageWizardNext(c.from), c.next) << c.from;
        EXPECT_EQ(MontageWizardBack(c.from), c.back) << c.from;
    }
    CMontageObj m(RECT{0, 0, 400, 400});
    CMontageFormat wizard(m, FALSE);
    dlgtest::RunModal(wizard, [&](CMontageFormat& w) {
        EXPECT_EQ(w.GetCurrentPart(), 0);
        EXPECT_FALSE(Enabled(w, 22598));
        EXPECT_TRUE(Enabled(w, 22599));
        // Six clicks on Next from part 0 follow the same path as the table, stepping over 5 and 7,
        // and end on 8. The two clicks on Back below then undo the last two steps.
        for (int part : {1, 2, 3, 4, 6, 8}) {
            Click(w, 22599);
            EXPECT_EQ(w.GetCurrentPart(), part);
        }
        Click(w, 22598);
        EXPECT_EQ(w.GetCurrentPart(), 6);
        Click(w, 22598);
        EXPECT_EQ(w.GetCurrentPart(), 4);
        // A double-click on a cell goes on like Next.
        w.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22596, LBN_DBLCLK)), 0);
        EXPECT_EQ(w.GetCurrentPart(), 6);
        // Jumps straight to the last part instead of walking there, to see both buttons at the far
        // end: Next off, Back on.
        w.ShowPart(12);
        EXPECT_FALSE(Enabled(w, 22599));
        EXPECT_TRUE(Enabled(w, 22598));
        // Next is disabled here and the last part is its own successor, so the click must leave
        // the wizard on 12.
        Click(w, 22599);
        EXPECT_EQ(w.GetCurrentPart(), 12);
    });
}

TEST_F(MontageWizard, TheListsComeFromThePartsAttributes)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    // The variants are set before the wizard is built on the object, so they are the ones its
    // lists show. Nose 5 stands for a variant with chosen attributes, mouth 0 for the lowest one.
    m.m_face.variants[VX_PART_NOSE] = 5;
    m.m_face.variants[VX_PART_MOUTH] = 0;
    CMontageFormat wizard(m, FALSE);
    dlgtest::RunModal(wizard, [&](CMontageFormat& w) {
        // A part with a partner names both.
        w.ShowPart(VX_PART_RIGHT_EYE);
        EXPECT_EQ(Text(w, 22590), "Rész jellemzői - \"Jobb szem, Bal szem\"");
        // One attribute: the second list and its label are hidden.
        w.ShowPart(VX_PART_RIGHT_EAR);
        EXPECT_EQ(Text(w, 22591), "&Alak:");
        EXPECT_TRUE(Visible(w, 22592));
        EXPECT_FALSE(Visible(w, 22593));
        EXPECT_FALSE(Visible(w, 22594));
        // Two attributes; "any" first, and the current variant's values chosen.
        w.ShowPart(VX_PART_NOSE);
        EXPECT_EQ(Text(w, 22590), "Rész jellemzői - \"Orr\"");
        EXPECT_EQ(Text(w, 22591), "&Méret:");
        EXPECT_EQ(Text(w, 22593), "&Alak:");
        EXPECT_TRUE(Visible(w, 22594));
        CComboBox* size = List(w, 22592);
        // Four entries are "any" at index 0 and three sizes after it, so index 3 read below is the
        // last size.
        ASSERT_EQ(size->GetCount(), 4);
        CString item;
        size->GetLBText(0, item);
        EXPECT_EQ(mttest::Narrow(item), "Mind");
        size->GetLBText(3, item);
        EXPECT_EQ(mttest::Narrow(item), "Nagy");
        // The attribute byte holds the first list's value in its low four bits and the second's in
        // the high four. One is added because "any" takes index 0: a low half of 1 is entry 2.
        EXPECT_EQ(size->GetCurSel(), 1 + (MontageVariantAttributes(VX_PART_NOSE, 5) & 0x0F));
        EXPECT_EQ(List(w, 22594)->GetCurSel(), 1 + (MontageVariantAttributes(VX_PART_NOSE, 5) >> 4));
        // Filling the lists and choosing their entries must not count as a user's choice, which
        // would replace the variant by the first match.
        EXPECT_EQ(w.m_montage.m_face.variants[VX_PART_NOSE], 5);
        // The lowest variant: every list says "any".
        w.ShowPart(VX_PART_MOUTH);
        EXPECT_EQ(List(w, 22592)->GetCurSel(), 0);
        EXPECT_EQ(List(w, 22594)->GetCurSel(), 0);
    });
}

TEST_F(MontageWizard, TheGridListsTheVariantsThatMatch)
{
    // With right and left apart, the eye check further down shows that the wizard sets both eyes
    // regardless of this setting.
    vx::MontageRightAndLeftTogether() = FALSE;
    CMontageObj m(RECT{0, 0, 400, 400});
    // The lowest variant makes both lists open on "any", so the grid starts unfiltered.
    m.m_face.variants[VX_PART_NOSE] = 0;
    CMontageFormat wizard(m, FALSE);
    dlgtest::RunModal(wizard, [&](CMontageFormat& w) {
        w.ShowPart(VX_PART_NOSE);
        // Everything is listed while both lists say "any"; the current variant is selected.
        EXPECT_EQ(w.m_grid.GetCellCount(), 44);
        EXPECT_EQ(w.m_grid.GetSelectedCell(), 0);
        EXPECT_EQ(w.m_grid.GetColumns(), 5);
        EXPECT_EQ(w.m_grid.GetVisibleRows(), 2);
        // A size asked: only those variants, and the first becomes current.
        Select(w, 22592, 1 + 1);
        // Entry 1 + 1 is attribute value 1, so each match must have 1 in its low half. An empty
        // list would pass this loop unnoticed, hence the assertion after it, which also protects
        // the call to front().
        for (int v : w.Matches())
            EXPECT_EQ(MontageVariantAttributes(VX_PART_NOSE, v) & 0x0F, 1) << v;
        ASSERT_FALSE(w.Matches().empty());
        EXPECT_EQ(w.m_grid.GetCellCount(), int(w.Matches().size()));
        EXPECT_EQ(w.m_montage.m_face.variants[VX_PART_NOSE], w.Matches().front());
        EXPECT_TRUE(Visible(w, 22596));
        EXPECT_FALSE(Visible(w, 22595));
        // A combination no variant has: the grid goes, the message shows.
        Select(w, 22592, 1 + 2);
        // Together the two lists now ask for value 2 in the low half and 2 in the high half of the
        // attribute byte, which none of the 44 noses has.
        Select(w, 22594, 1 + 2);
        EXPECT_TRUE(w.Matches().empty());
        EXPECT_FALSE(Visible(w, 22596));
        EXPECT_TRUE(Visible(w, 22595));
        EXPECT_EQ(Text(w, 22595), "Egyik részvariáció sem felel meg a megadott jellemzőknek.");
        // Only the second list goes back to "any". The size is still asked for, and that alone has
        // matches, so the grid returns in place of the message.
        Select(w, 22594, 0);
        EXPECT_TRUE(Visible(w, 22596));
        EXPECT_FALSE(Visible(w, 22595));
        // A cell of an eye sets both eyes, even with right and left apart.
        w.ShowPart(VX_PART_RIGHT_EYE);
        // The cell number is an index into Matches(), not a variant number; the two differ as soon
        // as a list filters. The selection is made in code, so the test sends the change
        // notification itself.
        w.m_grid.SelectCell(7);
        w.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22596, LBN_SELCHANGE)), 0);
        EXPECT_EQ(w.m_montage.m_face.variants[VX_PART_RIGHT_EYE], w.Matches()[7]);
        EXPECT_EQ(w.m_montage.m_face.variants[VX_PART_LEFT_EYE], w.Matches()[7]);
        // Alone, the part's own grid.
        vx::MontageShowWithOtherParts() = FALSE;
        // The part is shown again after the setting has changed, so the grid is laid out under the
        // new value. The head keeps 5 by 2, while the eyebrows get 4 by 5.
        w.ShowPart(VX_PART_HEAD);
        EXPECT_EQ(w.m_grid.GetColumns(), 5);
        EXPECT_EQ(w.m_grid.GetVisibleRows(), 2);
        w.ShowPart(VX_PART_EYEBROWS);
        EXPECT_EQ(w.m_grid.GetColumns(), 4);
        EXPECT_EQ(w.m_grid.GetVisibleRows(), 5);
    });
}

} // namespace

namespace {

class MontagePageWizard : public MontageWizard {
protected:
    // The body runs while the sheet is open, so the page's controls exist and can be clicked in
    // it.
    static void Run(CMontageDlg& page, const std::function<void(CMontageDlg&)>& body)
    {
        dlgtest::RunInSheet(u"Portré", page, body);
    }
};

TEST_F(MontagePageWizard, TheQuestionDecidesWhereTheWizardStarts)
{
    struct Case {
        int answer;
        bool opens;
        int mouthSeen; // the mouth's variant as the wizard opens
    };
    // Yes starts the wizard from a new face, so the mouth is 0; No hands over the present one with
    // mouth 9. Cancel opens nothing, and its third value is not used.
    const Case cases[] = {{IDCANCEL, false, 0}, {IDYES, true, 0}, {IDNO, true, 9}};
    for (const Case& c : cases) {
        CMontageDlg page;
        Run(page, [&](CMontageDlg& p) {
            // SetVariant works on the current part, so the mouth is selected first. Moving on to
            // the nose leaves the page on a part other than 0, which makes the return to the first
            // part visible after Finish.
            p.SetCurrentPart(VX_PART_MOUTH);
            p.SetVariant(9);
            p.SetCurrentPart(VX_PART_NOSE);
            vx::ScriptMessageBoxes({c.answer});
            bool opened = false;
            int seen = -1, chosen = -1;
            // Arranged before the click, because the wizard is modal and the click does not return
            // until it has closed.
            dlgtest::OkWhenOpen<CMontageFormat>([&](CMontageFormat& w) {
                opened = true;
                seen = w.m_montage.m_face.variants[VX_PART_MOUTH];
                w.ShowPart(VX_PART_NOSE);
                w.m_grid.SelectCell(4);
                w.SendMessage(WM_COMMAND, WPARAM(MAKELONG(22596, LBN_SELCHANGE)), 0);
                chosen = w.Matches().at(4);
            });
            Click(p, 22577);
            // Lets whatever is still queued run now, while the locals captured by reference are
            // alive. This matters most for Cancel, where no wizard came to use the callback.
            QCoreApplication::processEvents();
            const auto asked = vx::MessageBoxRecord();
            // Each of the three rounds expects exactly one box, so the record has to start afresh
            // every time and not add up.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(mttest::Narrow(asked[0].text), "Szeretne új montázst létrehozni?");
            EXPECT_EQ(opened, c.opens) << c.answer;
            // Cancel must leave the page as it was, down to the selected part. The return leaves
            // only the body, and the loop goes on with the next case.
            if (!c.opens) {
                EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_MOUTH], 9);
                EXPECT_EQ(p.GetCurrentPart(), VX_PART_NOSE);
                return;
            }
            // Finish: the wizard's face, the part list back on the first part.
            EXPECT_EQ(seen, c.mouthSeen) << c.answer;
            EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_NOSE], chosen);
            EXPECT_EQ(p.m_montage.m_face.variants[VX_PART_MOUTH], c.mouthSeen);
            EXPECT_EQ(p.GetCurrentPart(), 0);
            EXPECT_EQ(DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(22571))->GetCurSel(), 0);
        });
        vx::ScriptMessageBoxes({}, false);
    }
}

} // namespace

namespace {

class MontageCreditsTest : public MontageWizard {};

TEST_F(MontageCreditsTest, SixteenFacesBuiltFromTheLastPart)
{
    CMontageObj m(RECT{0, 0, 400, 400});
    CMontageCredits credits;
    std::set<std::string> captions;
    int ticks = 0;
    int firstCaptionAt = -1;
    CString caption;
    // The call that returns false is not counted: 320 ticks report true and the next one ends the
    // loop.
    while (credits.Tick(m, caption)) {
        ++ticks;
        // The caption is emptied after reading, so a text found later was written by that later
        // tick and is not left over.
        if (!caption.IsEmpty()) {
            if (firstCaptionAt < 0)
                firstCaptionAt = ticks;
            captions.insert(mttest::Narrow(caption));
            caption.Empty();
        }
        // Stops a sequence that never ends; the expected 320 ticks stay well below the limit.
        ASSERT_LT(ticks, 1000);
    }
    // 13 parts, then 7 ticks of pause, for each of 16 faces.
    EXPECT_EQ(ticks, 16 * 20);
    EXPECT_EQ(firstCaptionAt, 13);
    // The set drops duplicates, so sixteen entries mean that no two faces share a caption.
    EXPECT_EQ(captions.size(), 16u);
    EXPECT_TRUE(captions.count("Ötlet"));
    // The variants left by the last face must lie in the range of their part, both ends included.
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p) {
        EXPECT_GE(m.m_face.variants[p], MontagePart(p).lowest) << p;
        EXPECT_LE(m.m_face.variants[p], MontagePart(p).highest) << p;
    }
}

TEST_F(MontageCreditsTest, ShiftDoubleClickOnTheCaptionWithTheGlassesInTheCorner)
{
    struct Case {
        UINT keys;
        bool cornered;
        bool onCaption;
        bool starts;
    };
    // The first row meets all three conditions; each of the others lacks one, so every condition
    // is shown to be needed.
    const Case cases[] = {
        {MK_SHIFT, true, true, true},
        {0, true, true, false},
        {MK_SHIFT, false, true, false},
        {MK_SHIFT, true, false, false},
    };
    for (const Case& c : cases) {
        CMontageDlg page;
        CPropertySheet sheet(u"Portré");
        dlgtest::RunSheet(sheet, page, [&](CMontageDlg& p) {
            if (c.cornered)
                p.m_montage.m_face.boxes[VX_PART_EYEGLASSES] = RECT{2, 3, 120, 60};
            // The window rectangle is in screen coordinates, while a mouse message carries client
            // ones, so it is converted before the point is taken from it.
            CRect caption;
            p.GetDlgItem(22578)->GetWindowRect(&caption);
            p.ScreenToClient(&caption);
            const CPoint at = c.onCaption ? caption.CenterPoint() : CPoint(caption.left, caption.bottom + 200);
            // Neither point may lie on a part of the face, or the double-click would be about that
            // part and prove nothing about the caption.
            ASSERT_EQ(p.PartAt(at), -1);
            p.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | c.keys, MAKELPARAM(at.x, at.y));
            EXPECT_EQ(p.CreditsRunning() != FALSE, c.starts);
            if (c.starts) {
                CString text;
                p.GetWindowText(text);
                EXPECT_EQ(mttest::Narrow(text), "** R&D Staff **");
                EXPECT_FALSE(Enabled(p, 22577));
                CWnd* ok = sheet.GetDlgItem(IDOK);
                ASSERT_NE(ok, nullptr);
                EXPECT_FALSE(ok->IsWindowEnabled());
                // The first face is complete after thirteen ticks.
                for (int i = 0; i < 13; ++i)
                    p.SendMessage(WM_TIMER, 2);
                EXPECT_EQ(Text(p, 22578), "Ötlet");
                // Stops the page's own timer, so no further tick changes the page while the sheet
                // closes.
                p.KillTimer(2);
            } else {
                EXPECT_TRUE(Enabled(p, 22577));
            }
            sheet.SendMessage(WM_COMMAND, IDCANCEL);
        });
    }
}

TEST_F(MontageCreditsTest, TheLastFaceClosesTheSheetAsCancelled)
{
    // Has to be set before EditProperties is called, and is put back to -1 afterwards so that
    // later tests do not inherit it.
    vx::SetMontageAvailableForTests(1);
    CMontageObj m(RECT{0, 0, 1000, 1000});
    m.m_face.variants[VX_PART_MOUTH] = 3;
    const MontageFace before = m.m_face;
    bool ran = false, forced = false;
    // Context object of the two-second timer below. It is destroyed with the test, which cancels a
    // timer still pending before its lambda can touch dead locals.
    QObject guard;
    // EditProperties blocks in the sheet's modal loop, so the steps are queued first and run
    // inside it. Should the sheet or page not be found, ran stays false and the test fails on it.
    QTimer::singleShot(0, [&] {
        auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
        auto* page = sheet ? DYNAMIC_DOWNCAST(CMontageDlg, sheet->GetPage(0)) : nullptr;
        if (!page)
            return;
        ran = true;
        // The sheet's copy is dragged into the corner; the object's face stays.
        page->m_montage.m_face.boxes[VX_PART_EYEGLASSES] = RECT{0, 0, 100, 50};
        CRect caption;
        page->GetDlgItem(22578)->GetWindowRect(&caption);
        page->ScreenToClient(&caption);
        const CPoint at = caption.CenterPoint();
        page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, MAKELPARAM(at.x, at.y));
        // The 320 ticks draw the sixteen faces with their pauses; the one after them finds nothing
        // left and ends the run.
        for (int i = 0; i < 16 * 20 + 1; ++i)
            page->SendMessage(WM_TIMER, 2);
        EXPECT_FALSE(page->CreditsRunning());
        // Should the credits not have closed the sheet, this does it after two seconds, so the
        // test fails through forced and does not hang.
        QTimer::singleShot(2000, &guard, [&] {
            if (CWnd* still = CWnd::FromWidget(QApplication::activeModalWidget())) {
                forced = true;
                still->SendMessage(WM_COMMAND, IDOK);
            }
        });
    });
    EXPECT_FALSE(m.EditProperties());
    vx::SetMontageAvailableForTests(-1);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(forced);
    EXPECT_EQ(m.m_face.variants[VX_PART_MOUTH], 3);
    // Compares the whole face, boxes included, so the glasses dragged into the corner on the page
    // must not have reached the object.
    EXPECT_EQ(0, std::memcmp(&m.m_face, &before, sizeof before));
}

} // namespace
