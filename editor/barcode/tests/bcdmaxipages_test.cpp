// The MaxiCode and DataBar settings pages driven offscreen through their controls and
// messages: what they offer, what they enable, what they refuse and what OK stores.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdmaxipages.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sheettest::Click;
using sheettest::CountOf;
using sheettest::Enabled;
using sheettest::PageClasses;
using sheettest::ResetBoxes;
using sheettest::RunningSheet;
using sheettest::SheetTest;

// Checks one radio button of the group first..last and clicks it.
void ChooseRadio(CWnd* page, int first, int last, int id)
{
    // The check states are set before the message goes out, so the page's handler already reads
    // the new choice. Ids in the range without a button are skipped.
    for (int other = first; other <= last; ++other)
        if (auto* o = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(other)))
            o->SetCheck(other == id ? BST_CHECKED : BST_UNCHECKED);
    CWnd* b = page->GetDlgItem(id);
    // A fatal assertion leaves only this helper: the calling test runs on, with the failure
    // recorded.
    ASSERT_TRUE(b);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
}

// Gives the place within the group, not the control id: with 15315 to 15318, a checked 15318 gives
// 3. With nothing checked the result is -1, which no expected index equals.
int CheckedRadio(CDialog* page, int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (page->IsDlgButtonChecked(id))
            return id - first;
    return -1;
}

// SetCurSel changes the selection without notifying the parent, so CBN_SELCHANGE is sent by hand;
// otherwise the page would go on with its old kind or mode.
void ChooseIndex(CWnd* page, CComboBox& list, int id, int index)
{
    list.SetCurSel(index);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), CBN_SELCHANGE)), reinterpret_cast<LPARAM>(list.m_hWnd));
}

// Sets the text and then sends EN_CHANGE itself, for the tests where the page must react to the
// edit at once. Where only the later check of the field matters, the tests call SetDlgItemText
// instead.
void TypeText(CWnd* page, int id, const char16_t* text)
{
    CWnd* field = page->GetDlgItem(id);
    ASSERT_TRUE(field);
    field->SetWindowText(text);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_CHANGE)), reinterpret_cast<LPARAM>(field->m_hWnd));
}

// Copies the texts out, so that they can be compared after the sheet has closed and its controls
// are gone.
std::vector<CString> Items(const CComboBox& list)
{
    std::vector<CString> items;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetLBText(i, text);
        items.push_back(text);
    }
    return items;
}

// The spin's step as the page leaves it: true when the page let it through.
bool SpinStep(CWnd* page, int spinId, int pos, int delta)
{
    NMUPDOWN ud{};
    ud.hdr.hwndFrom = page->GetDlgItem(spinId)->m_hWnd;
    ud.hdr.idFrom = UINT_PTR(spinId);
    ud.hdr.code = UDN_DELTAPOS;
    ud.iPos = pos;
    ud.iDelta = delta;
    // A nonzero answer to UDN_DELTAPOS blocks the step, so zero means allowed. Only the
    // notification is sent: neither the spin nor its field is moved by this helper.
    return page->SendMessage(WM_NOTIFY, WPARAM(spinId), reinterpret_cast<LPARAM>(&ud)) == 0;
}

// Gives each test an object set up as a MaxiCode with default settings and opens the sheet on its
// settings page. Tests change the object before Run, because the page fills its controls from it,
// and check it again afterwards.
class BcdMaxiPageTest : public SheetTest {
protected:
    BcdMaxiPageTest() : SheetTest(RECT{720, 720, 2880, 2880}) {}
    void SetUp() override
    {
        SheetTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is asked for
        // here before the object is touched.
        if (HasFatalFailure())
            return;
        obj->m_protocol = TDX_MAXICODE;
        obj->m_maxi = MaxiCodeSettings{};
        obj->SetData("HELLO");
    }

    // Runs the actions against the open MaxiCode page and then closes the sheet, with OK when ok
    // is true and with Cancel otherwise. Tests that expect something stored assert the result.
    BOOL Run(const std::function<void(CBcdSheet*, CBcdMaxiDlg*)>& actions, bool ok = true)
    {
        return RunOn<CBcdMaxiDlg>(actions, ok);
    }
};

// Opens the page on values outside its ranges and reads back what it shows. Everything is gathered
// inside the callback and judged after the sheet has closed.
TEST_F(BcdMaxiPageTest, OffersTheModesAndClampsTheJoint)
{
    obj->m_maxi.model = 3;
    obj->m_maxi.jointCount = 12; // past the page's range: shown clamped
    obj->m_maxi.jointSpace = 0;
    std::string classes;
    CString title;
    std::vector<CString> modes;
    int selected = -1, shownCount = 0, shownSpace = 0, lo = 0, hi = 0, spaceLo = 0, spaceHi = 0;
    std::vector<bool> before, after;
    Run(
        [&](CBcdSheet* sheet, CBcdMaxiDlg* page) {
            classes = PageClasses(sheet);
            page->GetDlgItemText(15450, title);
            modes = Items(page->modeList);
            selected = page->modeList.GetCurSel();
            shownCount = int(page->GetDlgItemInt(15455));
            shownSpace = int(page->GetDlgItemInt(15458));
            page->jointCountSpin.GetRange32(lo, hi);
            page->jointSpaceSpin.GetRange32(spaceLo, spaceHi);
            // The seven ids 15454 to 15460 belong to structured append. They are read once with it
            // off and once after the click on 15452 has turned it on.
            for (int id = 15454; id <= 15460; ++id)
                before.push_back(Enabled(page, id));
            Click(page, 15452);
            for (int id = 15454; id <= 15460; ++id)
                after.push_back(Enabled(page, id));
        },
        false);
    // The order of the classes gives the page indexes used below: 0 is the input page, 1 the
    // protocol page and 2 the symbology's own settings page.
    EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdMaxiDlg CPosDlg CVxObjExDlg");
    EXPECT_NE(title.Find(u"MaxiCode"), -1) << CStringA(title).GetString();
    EXPECT_EQ(modes.size(), 4u);
    EXPECT_EQ(selected, 3);
    // The stored 12 is shown as 8 and the stored space 0 as 1, the nearest ends of the ranges.
    EXPECT_EQ(shownCount, 8);
    EXPECT_EQ(shownSpace, 1);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 8);
    EXPECT_EQ(spaceLo, 1);
    EXPECT_EQ(spaceHi, 999);
    EXPECT_EQ(before, std::vector<bool>(7, false));
    EXPECT_EQ(after, std::vector<bool>(7, true));
    // Cancel: the record is the object's still.
    EXPECT_EQ(obj->m_maxi.jointCount, 12);
    EXPECT_EQ(obj->m_maxi.model, 3);
}

// Leaving the page is what checks the fields: a refused switch to page 0 leaves index 2 active and
// puts up a message box. The count may be 2 to 8 and the space 1 to 99, which is narrower than the
// spin's 1 to 999.
TEST_F(BcdMaxiPageTest, StructuredAppendRangesKeepThePage)
{
    struct Case {
        const char16_t* count;
        const char16_t* space;
        bool leaves;
    };
    const Case cases[] = {
        {u"2", u"1", true},   {u"8", u"99", true}, {u"9", u"8", false},
        {u"1", u"8", false},  {u"5", u"100", false}, {u"5", u"0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(CString(c.count) + u"/" + c.space).GetString());
        obj->m_maxi.joint = 1;
        // The boxes recorded by the previous case must be cleared, or an accepted case after a
        // refused one would seem to have complained.
        ResetBoxes();
        int at = -1;
        Run(
            [&](CBcdSheet* sheet, CBcdMaxiDlg* page) {
                page->SetDlgItemText(15455, c.count);
                page->SetDlgItemText(15458, c.space);
                sheet->SetActivePage(0);
                at = sheet->GetActiveIndex();
            },
            false);
        EXPECT_EQ(at, c.leaves ? 0 : 2);
        EXPECT_EQ(vx::MessageBoxRecord().empty(), c.leaves);
    }
    // Off, the fields are not checked.
    obj->m_maxi.joint = 0;
    // The count 40 lies far outside 2 to 8, yet with structured append off the switch to page 0
    // goes through.
    int at = -1;
    Run(
        [&](CBcdSheet* sheet, CBcdMaxiDlg* page) {
            page->SetDlgItemText(15455, u"40");
            sheet->SetActivePage(0);
            at = sheet->GetActiveIndex();
        },
        false);
    EXPECT_EQ(at, 0);
}

// The starting mode index 2 differs from the chosen 3, so both the stored value and the list on
// return prove that the choice was taken. The clicks on 15452 and 15460 turn on flags that are off
// in default settings.
TEST_F(BcdMaxiPageTest, OkStoresTheChoicesAndTheModeSurvivesAVisit)
{
    obj->m_maxi.model = 2;
    int modeOnReturn = -1;
    ASSERT_TRUE(Run([&](CBcdSheet* sheet, CBcdMaxiDlg* page) {
        ChooseIndex(page, page->modeList, 15451, 3);
        Click(page, 15452);
        page->SetDlgItemInt(15455, 4);
        page->SetDlgItemInt(15458, 12);
        Click(page, 15460);
        // Leaving stores the mode; the list rebuilt on return shows it.
        sheet->SetActivePage(1);
        sheet->SetActivePage(2);
        modeOnReturn = page->modeList.GetCurSel();
    }));
    EXPECT_EQ(modeOnReturn, 3);
    const MaxiCodeSettings& m = obj->m_maxi;
    EXPECT_EQ(m.model, 3);
    EXPECT_EQ(m.joint, 1);
    EXPECT_EQ(m.jointCount, 4);
    EXPECT_EQ(m.jointSpace, 12);
    EXPECT_EQ(m.jointVertical, 1);
}

TEST_F(BcdMaxiPageTest, ModeChosenOnThePageDecidesTheHeader)
{
    // Mode 2 with its header, changed to mode 4 on the page: the message stands alone.
    obj->m_maxi.model = 0;
    obj->SetData("12345,840,001,HELLO");
    // The list index is the mode less 2, so index 2 picks mode 4. The first three comma-separated
    // fields are the header; after OK only the fourth, HELLO, is left as the data.
    ASSERT_TRUE(Run([&](CBcdSheet*, CBcdMaxiDlg* page) { ChooseIndex(page, page->modeList, 15451, 2); }));
    EXPECT_EQ(obj->m_maxi.model, 2);
    EXPECT_EQ(obj->GetData(), "HELLO");
}

// ---- DataBar -------------------------------------------------------------------------------------

TEST(BcdRssButtons, WidthAndAlignmentIndexes)
{
    struct WidthCase {
        int stored;
        bool fine;
        int button;
        int storedBack;
    };
    // With fine printing the button is 3 less the stored width: 3 gives button 0 and 0 gives
    // button 3. Without it a stored 0 falls to button 2, the small width, and so comes back as 1.
    // That is the one case here whose value changes on the round trip.
    const WidthCase widths[] = {
        {3, true, 0, 3}, {2, true, 1, 2}, {1, true, 2, 1}, {0, true, 3, 0}, {0, false, 2, 1}, {1, false, 2, 1},
    };
    for (const WidthCase& c : widths) {
        // The trace packs both inputs into one number: 31 is width 3 with fine printing, 30 would
        // be width 3 without it.
        SCOPED_TRACE(c.stored * 10 + c.fine);
        const int button = CBcdRssDlg::WidthIndexOf(c.stored, c.fine);
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(CBcdRssDlg::ModuleWidthOf(button, c.fine), c.storedBack);
    }
    // Minimum chosen without fine printing is the small width.
    EXPECT_EQ(CBcdRssDlg::ModuleWidthOf(3, false), 1);
    EXPECT_EQ(CBcdRssDlg::ModuleWidthOf(3, true), 0);

    // textAlign, button (0 left, 1 centre, 2 right, 3 justified), textAlign back.
    const int aligns[][3] = {{1, 0, 1}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}, {7, 0, 1}, {-1, 0, 1}};
    // Left and centre are swapped between the stored value and the button order. Values outside 0
    // to 3 select left, so 7 and -1 both come back as 1.
    for (const auto& a : aligns) {
        SCOPED_TRACE(a[0]);
        EXPECT_EQ(CBcdRssDlg::AlignIndexOf(a[0]), a[1]);
        EXPECT_EQ(CBcdRssDlg::TextAlignOf(a[1]), a[2]);
    }
}

// Builds on the MaxiCode fixture and then turns its object into a DataBar, so the base SetUp has
// to run first.
class BcdRssPageTest : public BcdMaxiPageTest {
protected:
    void SetUp() override
    {
        BcdMaxiPageTest::SetUp();
        if (HasFatalFailure())
            return;
        obj->m_protocol = BCD_RSS;
        obj->m_rss = RssSettings{};
        // The count of ten digits matters: the test of the OK button compares it with the fixed
        // count typed on the page.
        obj->SetData("0123456789");
    }
    // Hides the inherited Run, so callbacks in these tests receive the DataBar page.
    BOOL Run(const std::function<void(CBcdSheet*, CBcdRssDlg*)>& actions, bool ok = true)
    {
        return RunOn<CBcdRssDlg>(actions, ok);
    }
};

// The same stored width 0 selects the minimum button at 300 dpi, and the small one at 200 dpi,
// where the minimum is not offered. Alignment does not depend on the resolution.
TEST_F(BcdRssPageTest, ShowsTheRecordAndTheMinimumOnlyForFinePrinting)
{
    struct Case {
        int dpi;
        int moduleWidth;
        int textAlign;
        int widthButton;
        int alignButton;
        bool minimumShown;
    };
    const Case cases[] = {
        {300, 0, 0, 3, 1, true},
        {200, 0, 3, 2, 3, false},
        {300, 3, 2, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi * 10 + c.moduleWidth);
        // The resolution has to be set before the sheet opens, because the page picks its width
        // buttons from it while filling its controls.
        SetResolution(c.dpi);
        obj->m_rss = RssSettings{};
        obj->m_rss.model = 4;
        obj->m_rss.moduleWidth = c.moduleWidth;
        obj->m_rss.textAlign = c.textAlign;
        std::string classes;
        CString title;
        std::vector<CString> kinds;
        int kind = -1, width = -1, align = -1;
        // Starts as the opposite of what is expected, so a callback that never ran cannot pass.
        bool minimum = !c.minimumShown;
        Run(
            [&](CBcdSheet* sheet, CBcdRssDlg* page) {
                classes = PageClasses(sheet);
                page->GetDlgItemText(15308, title);
                kinds = Items(page->kindList);
                kind = page->kindList.GetCurSel();
                width = CheckedRadio(page, 15315, 15318);
                align = CheckedRadio(page, 15321, 15324);
                CWnd* w = page->GetDlgItem(15318);
                minimum = w && w->IsWindowVisible() && w->IsWindowEnabled();
            },
            false);
        EXPECT_EQ(classes, "CBcdInputDlg CBcdProtocolDlg CBcdRssDlg CPosDlg CVxObjExDlg");
        EXPECT_NE(title.Find(u"DataBar"), -1) << CStringA(title).GetString();
        EXPECT_EQ(kinds.size(), 7u);
        // The list position is the stored model itself, with no mapping between them.
        EXPECT_EQ(kind, 4);
        EXPECT_EQ(width, c.widthButton);
        EXPECT_EQ(align, c.alignButton);
        EXPECT_EQ(minimum, c.minimumShown);
    }
}

// Follows one open page through several changes, so each step relies on the state left by the one
// before it.
TEST_F(BcdRssPageTest, CheckBoxesAndKindEnableTheirFields)
{
    obj->m_rss.lengthAuto = 1;
    obj->m_rss.showText = 1;
    obj->m_rss.model = 0;
    bool countAuto = true, countFixed = false, segmentsPlain = true, segmentsStacked = false;
    bool alignShown = false, alignHidden = true;
    CString clampedSegments;
    Run(
        [&](CBcdSheet*, CBcdRssDlg* page) {
            // A group expected to be disabled is read with "or" and one expected to be enabled
            // with "and", so a single wrong control in either group fails the test.
            countAuto = Enabled(page, 15310) || Enabled(page, 15311);
            Click(page, 15312);
            countFixed = Enabled(page, 15310) && Enabled(page, 15311);
            segmentsPlain = Enabled(page, 15325) || Enabled(page, 15326) || Enabled(page, 15327);
            // The 30 goes in while the segment fields are disabled for kind 0. Changing to kind 6
            // enables them and brings the value down to 20.
            page->SetDlgItemText(15326, u"30");
            ChooseIndex(page, page->kindList, 15328, 6);
            segmentsStacked = Enabled(page, 15325) && Enabled(page, 15326) && Enabled(page, 15327);
            page->GetDlgItemText(15326, clampedSegments);
            alignShown = Enabled(page, 15321) && Enabled(page, 15324);
            Click(page, 15320);
            alignHidden = Enabled(page, 15321) || Enabled(page, 15322) || Enabled(page, 15323) || Enabled(page, 15324);
        },
        false);
    EXPECT_FALSE(countAuto);
    EXPECT_TRUE(countFixed);
    EXPECT_FALSE(segmentsPlain);
    EXPECT_TRUE(segmentsStacked);
    EXPECT_EQ(clampedSegments, CString(u"20"));
    EXPECT_TRUE(alignShown);
    EXPECT_FALSE(alignHidden);
}

// The upper limit of the count depends on the kind: 74 for kind 5 and 15 for kind 4. A stored 50
// therefore stands at first and drops to 15 when the kind changes.
TEST_F(BcdRssPageTest, KindAndAutomaticCapTheCount)
{
    obj->m_rss.model = 5;
    obj->m_rss.lengthAuto = 0;
    obj->m_rss.length = 50;
    CString shown, afterKind, afterAuto;
    int lo = 0, hi = 0, expandedHi = 0;
    Run(
        [&](CBcdSheet*, CBcdRssDlg* page) {
            page->GetDlgItemText(15310, shown);
            int ignored = 0;
            page->countSpin.GetRange32(ignored, expandedHi);
            ChooseIndex(page, page->kindList, 15328, 4);
            page->GetDlgItemText(15310, afterKind);
            page->countSpin.GetRange32(lo, hi);
            // Setting the text alone does not clamp it, so 40 stays in the field until the click
            // on the automatic box brings it to 15.
            page->SetDlgItemText(15310, u"40");
            Click(page, 15312);
            page->GetDlgItemText(15310, afterAuto);
        },
        false);
    EXPECT_EQ(shown, CString(u"50"));
    EXPECT_EQ(expandedHi, 74);
    EXPECT_EQ(afterKind, CString(u"15"));
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 15);
    EXPECT_EQ(afterAuto, CString(u"15"));
}

// Tries each text twice, by a spin step and by leaving the page, since both check the field. A
// refused step shows one box and puts the kind's maximum in the field: 2 with kind 0 becomes 15,
// 75 with kind 6 becomes 74. Empty text and "12a" are refused as well.
TEST_F(BcdRssPageTest, CountIsRefusedWithTheKindsMaximum)
{
    struct Case {
        int kind;
        const char16_t* typed;
        bool accepted;
        const char16_t* after;
    };
    const Case cases[] = {
        {0, u"12", true, u"12"},  {0, u"3", true, u"3"},   {0, u"2", false, u"15"}, {0, u"16", false, u"15"},
        {0, u"12a", false, u"15"}, {0, u"", false, u"15"}, {5, u"74", true, u"74"}, {6, u"75", false, u"74"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(CString(c.typed)).GetString());
        obj->m_rss.model = c.kind;
        obj->m_rss.lengthAuto = 0;
        ResetBoxes();
        int at = -1, boxes = 0;
        bool stepped = false;
        CString after;
        Run(
            [&](CBcdSheet* sheet, CBcdRssDlg* page) {
                page->SetDlgItemText(15310, c.typed);
                // The position 10 sent with the step is in range for every kind, so a refusal can
                // come only from the text in the field.
                stepped = SpinStep(page, 15311, 10, 1);
                // Read before the page switch below, which may show a box of its own.
                boxes = CountOf(15853);
                page->GetDlgItemText(15310, after);
                // A refused step has replaced the text with the maximum, which would be accepted,
                // so the original is put back before leaving.
                page->SetDlgItemText(15310, c.typed);
                sheet->SetActivePage(0);
                at = sheet->GetActiveIndex();
            },
            false);
        EXPECT_EQ(stepped, c.accepted);
        EXPECT_EQ(boxes, c.accepted ? 0 : 1);
        EXPECT_EQ(after, CString(c.after));
        EXPECT_EQ(at, c.accepted ? 0 : 2);
    }
    // Ties the number counted in the loop to the text of its message.
    EXPECT_EQ(vx::LoadStringOrEmpty(15853), CString(u"A számjegyek készletszáma nem megfelelő!"));
}

TEST_F(BcdRssPageTest, MinimumWidthWarnsOnce)
{
    // The start must be another width than the minimum, so that the first click below is a real
    // change.
    obj->m_rss.moduleWidth = 1;
    ResetBoxes();
    int afterMinimum = 0, afterRepeat = 0, afterOther = 0;
    Run(
        [&](CBcdSheet*, CBcdRssDlg* page) {
            ChooseRadio(page, 15315, 15318, 15318);
            afterMinimum = CountOf(15866);
            // The counts accumulate, so staying at 1 shows that neither choosing the minimum again
            // nor moving to another width adds a warning.
            ChooseRadio(page, 15315, 15318, 15318);
            afterRepeat = CountOf(15866);
            ChooseRadio(page, 15315, 15318, 15315);
            afterOther = CountOf(15866);
        },
        false);
    EXPECT_EQ(afterMinimum, 1);
    EXPECT_EQ(afterRepeat, 1);
    EXPECT_EQ(afterOther, 1);
}

TEST_F(BcdRssPageTest, Add01IsMirroredIntoTheInputPage)
{
    obj->m_rss.autoAdd01 = 0;
    int flag = -1, box = -1;
    ASSERT_TRUE(Run([&](CBcdSheet* sheet, CBcdRssDlg* page) {
        // The input page has been shown: its own box follows too.
        sheet->SetActivePage(0);
        sheet->SetActivePage(2);
        Click(page, 15329);
        // Read while the sheet is open, which shows that the flag is passed on at the click and
        // not only by OK.
        flag = sheet->inputPage->add01;
        box = sheet->inputPage->IsDlgButtonChecked(15166) ? 1 : 0;
    }));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(box, 1);
    EXPECT_EQ(obj->m_rss.autoAdd01, 1);
}

TEST_F(BcdRssPageTest, OkButtonFollowsThePagesCount)
{
    // Ten digits without "01": OK only while the page's fixed count is ten, or automatic.
    obj->m_rss.autoAdd01 = 0;
    obj->m_rss.lengthAuto = 0;
    obj->m_rss.length = 10;
    obj->m_rss.model = 0;
    // Each flag starts as the opposite of its expected value, so the test also fails if the
    // assertion inside the callback ends it early.
    bool atTen = false, atTwelve = true, automatic = false;
    Run(
        [&](CBcdSheet* sheet, CBcdRssDlg* page) {
            CWnd* ok = sheet->GetDlgItem(IDOK);
            ASSERT_TRUE(ok);
            // TypeText is needed here: the OK button is judged again on the change message. Ten
            // digits match the fixed count 10 but not 12, and the automatic count lifts the limit.
            TypeText(page, 15310, u"10");
            atTen = ok->IsWindowEnabled();
            TypeText(page, 15310, u"12");
            atTwelve = ok->IsWindowEnabled();
            Click(page, 15312);
            automatic = ok->IsWindowEnabled();
        },
        false);
    EXPECT_TRUE(atTen);
    EXPECT_FALSE(atTwelve);
    EXPECT_TRUE(automatic);
}

TEST_F(BcdRssPageTest, OkStoresTheChoicesAndCancelKeepsTheRecord)
{
    obj->m_rss = RssSettings{};
    obj->m_rss.autoAdd01 = 0;
    const RssSettings before = obj->m_rss;
    // The same edits run twice, first cancelled and then confirmed. Several are toggles and depend
    // on the starting state: had the cancelled run changed the margin, the second click would turn
    // it on again.
    auto change = [&](CBcdSheet*, CBcdRssDlg* page) {
        ChooseIndex(page, page->kindList, 15328, 6);
        Click(page, 15313);                      // margin off
        page->SetDlgItemInt(15310, 30);          // kept while the count is automatic
        page->SetDlgItemInt(15326, 6);
        ChooseRadio(page, 15315, 15318, 15316);  // medium
        ChooseRadio(page, 15321, 15324, 15323);  // right
        Click(page, 15320);                      // no readable line
    };
    Run(change, false);
    EXPECT_EQ(obj->m_rss.model, before.model);
    EXPECT_EQ(obj->m_rss.length, before.length);
    EXPECT_EQ(obj->m_rss.moduleWidth, before.moduleWidth);
    EXPECT_EQ(obj->m_rss.margin, before.margin);

    // The buttons come back as stored values: width button 1 as 2, alignment button 2 as 2. The
    // count 30 is stored although automatic is on; it is within the 74 that kind 6 allows.
    ASSERT_TRUE(Run(change));
    const RssSettings& r = obj->m_rss;
    EXPECT_EQ(r.model, 6);
    EXPECT_EQ(r.margin, 0);
    EXPECT_EQ(r.lengthAuto, 1);
    EXPECT_EQ(r.length, 30);
    EXPECT_EQ(r.segments, 6);
    EXPECT_EQ(r.moduleWidth, 2);
    EXPECT_EQ(r.textAlign, 2);
    EXPECT_EQ(r.showText, 0);
    EXPECT_EQ(r.autoAdd01, 0);
}

} // namespace
