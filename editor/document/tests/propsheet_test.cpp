// The object property sheet and its shared pages, driven through commands, notifications and
// control state: which pages appear, clamps and units of the position page, what OK and
// Cancel leave in the object, and the remembered page.
#include "vxdlg_testenv.h"

#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/ui/commdlg.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStyleOptionViewItem>

#include <algorithm>
#include <functional>

namespace {

using namespace d12atest;

// An object whose answers to the pages' questions the test chooses.
class CProbeObj : public CVxObj {
public:
    // The tests' arithmetic starts from this rectangle: left 720, top 1440, width 1440 and height
    // 720, so the sides stand 2 to 1.
    CProbeObj() : CVxObj(RECT{720, 1440, 2160, 2160}) {}
    // Five of the queries are answered from the fields below, read at the moment of the call, so a
    // test sets a field before it opens the sheet. Other codes go to the base class and get its
    // ordinary answer.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        switch (code) {
        case VxQuery::TextEditable: return textEditable;
        case VxQuery::FieldTypes: return fieldKinds;
        case VxQuery::StyleKind: return kindBits;
        case VxQuery::AnchorEditable: return anchors;
        case VxQuery::Mirrorable: return mirrors;
        default: return CVxObj::QueryState(code, arg, out);
        }
    }
    // Returns the asked bits that are present, not a plain yes or no; zero means none of them is.
    UINT HasStyle(UINT mask) override { return mask & styles; }
    INT_PTR textEditable = 1;
    INT_PTR fieldKinds = 0x40AFF;
    INT_PTR kindBits = 0xC0;
    INT_PTR anchors = 1;
    INT_PTR mirrors = 1;
    // Tests take single parts away by clearing bits of this value, for example 0x30FF &
    // ~VX_STYLE_BRUSH, and leave the rest as it is.
    UINT styles = 0x30FF;
};

// Fixture for the sheet tests: a document holding one probe object, and Run, which opens the modal
// sheet, acts inside it and closes it. The display unit, the remembered page and the scripted
// dialogs are shared by the whole process, so SetUp and TearDown bring them to a known state
// around each test.
class D12aObjectSheet : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The unit in force has to be read before it is replaced, as TearDown restores it from
        // here.
        m_unit = GetDisplayUnit(TRUE);
        SetDisplayUnit(VX_UNIT_MM);
        // A page name left by an earlier test would otherwise decide which page the first sheet
        // opens on.
        vx::RememberedPropertyPage().Empty();
        // The object is handed to the document on the next line and the fixture never deletes it;
        // obj stays a plain pointer for looking at the results.
        obj = new CProbeObj;
        doc.AddObject(obj, FALSE, 0);
        sheet().m_monochrome = FALSE;
    }
    // Undoes the process-wide settings a test may have left behind, so the order in which tests
    // run does not matter.
    void TearDown() override
    {
        vx::ScriptCommonDialogs({}, false);
        SetDisplayUnit(m_unit);
        g_textureMonochrome = 0;
        DialogTest::TearDown();
    }
    CLayoutSheet& sheet() { return doc.GetActivePage()->m_sheet; }

    // Opens a sheet for the object, runs the actions inside it, then presses OK or Cancel.
    INT_PTR Run(int mask, const std::function<void(CVxObjProperty&)>& actions, bool ok = true,
                const std::function<void(CVxObjProperty&)>& before = nullptr)
    {
        CVxObjProperty props(u"Objektum");
        // Runs before the pages have windows, for settings they read while being set up, such as
        // the label id the colour test puts in m_backLabel.
        if (before)
            before(props);
        // This must come before SetupPages, which blocks until the sheet closes. A failed ASSERT
        // inside the actions returns from the actions alone, so the OK or Cancel below is still
        // sent and the sheet still ends.
        WhenModal([&] {
            actions(props);
            props.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        const INT_PTR r = props.SetupPages(obj, mask);
        // props is gone when Run returns, so what tests ask about afterwards is copied into the
        // fixture.
        pages = props.GetPageCount();
        changedStyle = props.m_changedStyle;
        return r;
    }

    CVxDoc doc;
    CProbeObj* obj = nullptr;
    doctest::RecordingFrame frame;
    int pages = 0;
    int changedStyle = 0;
    int m_unit = VX_UNIT_MM;
};

// The mask bits select pages: 1 line/fill, 2 colour, 4 position, 8 extras, so 15 asks for all
// four. The result also depends on the paper, and on the position page pulling in the extras page.
TEST_F(D12aObjectSheet, MaskAndMonochromeChooseThePages)
{
    std::vector<CString> classes;
    auto names = [&](CVxObjProperty& p) {
        // The lambda is used for several sheets, so the list starts empty each time; otherwise the
        // classes of the previous sheet would still be in front.
        classes.clear();
        for (int i = 0; i < p.GetPageCount(); ++i)
            classes.push_back(CString(p.GetPage(i)->GetRuntimeClass()->m_lpszClassName));
    };
    EXPECT_EQ(Run(15, names), IDOK);
    EXPECT_EQ(classes, (std::vector<CString>{u"CDrawDlg", u"CColorDlg", u"CPosDlg", u"CVxObjExDlg"}));
    EXPECT_EQ(changedStyle, 0x5B);
    // Four pages were applied, yet the frame hears of the object once.
    EXPECT_EQ(frame.Count(VXM_OBJECT_CHANGED, "post-bars"), 1);

    // A monochrome paper leaves the colour page out, and it is not applied after OK.
    sheet().m_monochrome = TRUE;
    // The colour page exists as a member even when it is not shown. It is given a new pen colour
    // and marked as changed to prove that OK passes over a page which is not in the sheet.
    const COLORREF pen = obj->m_logPen.lopnColor;
    EXPECT_EQ(Run(15, [&](CVxObjProperty& p) {
                  names(p);
                  p.m_colorPage.pen = RGB(9, 8, 7);
                  p.m_colorPage.changed = TRUE;
              }),
              IDOK);
    EXPECT_EQ(classes, (std::vector<CString>{u"CDrawDlg", u"CPosDlg", u"CVxObjExDlg"}));
    // 0x53 is 0x5B without 0x08, the bit the colour page contributes; the colour test below sees
    // that bit alone.
    EXPECT_EQ(changedStyle, 0x53);
    EXPECT_EQ(obj->m_logPen.lopnColor, pen);

    // The position page brings the extras page with it.
    EXPECT_EQ(Run(4, names), IDOK);
    EXPECT_EQ(classes, (std::vector<CString>{u"CPosDlg", u"CVxObjExDlg"}));
    EXPECT_EQ(changedStyle, 0);
}

// Edits one field on each of two pages and then cancels. Neither the rectangle nor the name may
// reach the object, no style change is reported and the frame gets no change message.
TEST_F(D12aObjectSheet, CancelLeavesTheObjectAlone)
{
    const RECT before = obj->m_rect;
    const CString name = obj->m_objectName;
    EXPECT_EQ(Run(15,
                  [&](CVxObjProperty& p) {
                      p.SetActivePage(&p.m_posPage);
                      Type(&p.m_posPage, 3416, u"100");
                      p.SetActivePage(&p.m_extraPage);
                      Type(&p.m_extraPage, 3510, u"új név");
                      // The name edit is followed by an explicit EN_CHANGE, the notification
                      // through which the page learns of new text.
                      p.m_extraPage.SendMessage(WM_COMMAND, MAKELONG(3510, EN_CHANGE));
                  },
                  false),
              IDCANCEL);
    EXPECT_EQ(obj->m_rect, before);
    EXPECT_EQ(obj->m_objectName, name);
    EXPECT_EQ(changedStyle, 0);
    EXPECT_EQ(frame.Count(VXM_OBJECT_CHANGED), 0);
}

// Follows values through the position page in both directions: object units shown as text in the
// display unit, and typed text parsed, clamped and shown again. Expected texts come from a
// converter set up in the test, so they do not depend on how millimetres are rounded.
TEST_F(D12aObjectSheet, PositionEditsShowTheDisplayUnitAndClamp)
{
    CUnitConv mm;
    mm.Set(VX_UNIT_MM, 720);
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        CPosDlg& pos = p.m_posPage;
        // The edits used here are 3411 for left, 3413 for top, 3416 for width and 3418 for height.
        // The first shows the object's 720 and the third its width, 2160 - 720 = 1440.
        EXPECT_EQ(U(Text(&pos, 3411)), U(mm.Format(720, TRUE, TRUE)));
        EXPECT_EQ(U(Text(&pos, 3416)), U(mm.Format(1440, TRUE, TRUE)));
        EXPECT_NE(Text(&pos, 3416).Find(u"mm"), -1);
        // Too wide: clamped to about 30 metres.
        Type(&pos, 3416, u"99999999");
        EXPECT_EQ(pos.m_rect.right - pos.m_rect.left, VX_POS_LIMIT);
        EXPECT_EQ(U(Text(&pos, 3416)), U(mm.Format(VX_POS_LIMIT, TRUE, TRUE)));
        // The left edge has a lower limit as well, the same distance on the negative side.
        Type(&pos, 3411, u"-99999999");
        EXPECT_EQ(pos.m_rect.left, -VX_POS_LIMIT);
        // Not a number: the value stays.
        Type(&pos, 3413, u"abc");
        EXPECT_EQ(pos.m_rect.top, 1440);
        EXPECT_EQ(U(Text(&pos, 3413)), U(mm.Format(1440, TRUE, TRUE)));
        // The width is typed before the left edge, and both hold after OK: moving the left edge
        // shifts the rectangle and keeps its width. The height was never edited and stays at 720.
        Type(&pos, 3416, u"50");
        Type(&pos, 3411, u"10");
    });
    // 50 mm wide at 10 mm from the left, as typed.
    EXPECT_EQ(obj->m_rect.left, mm.Parse(u"10", 0));
    EXPECT_EQ(obj->m_rect.right - obj->m_rect.left, mm.Parse(u"50", 0));
    EXPECT_EQ(obj->m_rect.bottom - obj->m_rect.top, 720);

    // The unit is changed between two sheets, since the page is expected to show the unit in force
    // when it opens.
    SetDisplayUnit(VX_UNIT_INCH);
    CUnitConv inch;
    inch.Set(VX_UNIT_INCH, 720);
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        EXPECT_EQ(U(Text(&p.m_posPage, 3418)), U(inch.Format(720, TRUE, TRUE)));
        EXPECT_NE(Text(&p.m_posPage, 3418).Find(u"\""), -1);
    });
}

// Sends the up-down notification by hand, as the control would before it moves. The page has to
// work out the next value itself, store it in its rectangle, show it, and write the step it used
// back into the structure.
TEST_F(D12aObjectSheet, SpinStepsOnTheDisplayGrid)
{
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        CPosDlg& pos = p.m_posPage;
        NMUPDOWN ud{};
        ud.hdr.hwndFrom = pos.m_widthSpin.m_hWnd;
        ud.hdr.idFrom = 3417;
        ud.hdr.code = UDN_DELTAPOS;
        ud.iPos = 1440;
        ud.iDelta = 1;
        EXPECT_EQ(pos.SendMessage(WM_NOTIFY, 3417, reinterpret_cast<LPARAM>(&ud)), 0);
        // StepSpinValue may alter delta, so it starts at the same 1 that was sent and is then
        // compared with what the page left in ud.iDelta.
        int delta = 1;
        const int want = pos.m_unit.StepSpinValue(1440, delta, -VX_POS_LIMIT, VX_POS_LIMIT);
        EXPECT_EQ(ud.iDelta, delta);
        EXPECT_EQ(pos.m_rect.right - pos.m_rect.left, want);
        EXPECT_EQ(U(Text(&pos, 3416)), U(pos.m_unit.Format(want, TRUE, TRUE)));
        // Bit 0x1 marks the position or size as edited; without a mark of change OK would have no
        // reason to write the new width.
        EXPECT_TRUE(pos.m_changed & 0x1);
    });
    EXPECT_NE(obj->m_rect.right - obj->m_rect.left, 1440);
}

// With the ratio kept, an edit of one side recomputes the other from the current rectangle. The
// width goes from 1440 to 2880, a factor of 2, so the height goes from 720 to 1440. The height
// then goes to 360, a quarter, so the width becomes 2880 / 4 = 720.
TEST_F(D12aObjectSheet, KeepingTheAspectRatioScalesTheOtherSide)
{
    CUnitConv mm;
    mm.Set(VX_UNIT_MM, 720);
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        CPosDlg& pos = p.m_posPage;
        // The switch has to be on before typing, because the other side is scaled at the moment an
        // edit is taken.
        Click(&pos, 3420);
        // 1440 x 720: twice the width covers, so the height doubles.
        Type(&pos, 3416, mm.Format(2880, FALSE, TRUE).GetString());
        EXPECT_EQ(pos.m_rect.right - pos.m_rect.left, 2880);
        EXPECT_EQ(pos.m_rect.bottom - pos.m_rect.top, 1440);
        EXPECT_EQ(U(Text(&pos, 3418)), U(mm.Format(1440, TRUE, TRUE)));
        // A smaller height fits inside.
        Type(&pos, 3418, mm.Format(360, FALSE, TRUE).GetString());
        EXPECT_EQ(pos.m_rect.bottom - pos.m_rect.top, 360);
        EXPECT_EQ(pos.m_rect.right - pos.m_rect.left, 720);
    });
    EXPECT_EQ(obj->m_rect.right - obj->m_rect.left, 720);
    EXPECT_EQ(obj->m_rect.bottom - obj->m_rect.top, 360);
}

// Goes through what the object allows: anchors, mirroring and rotation each govern their own
// controls. The last sheet with all of them on checks that the choices reach the object.
TEST_F(D12aObjectSheet, AnchorRotationAndMirrorControls)
{
    // Without anchor support the anchor controls are off and OK reports no anchor change.
    obj->anchors = 0;
    obj->mirrors = 1;
    // Starts with all bits set, so the check of bit 0x4 below fails if the actions never ran.
    UINT changed = 0xFF;
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        CPosDlg& pos = p.m_posPage;
        EXPECT_FALSE(Enabled(&pos, 3427));
        EXPECT_FALSE(Enabled(&pos, 3428));
        EXPECT_FALSE(Enabled(&pos, 3431)); // after the anchor group in window order
        EXPECT_FALSE(Visible(&pos, 3429));
        EXPECT_FALSE(Visible(&pos, 3430));
        changed = pos.m_changed;
    });
    EXPECT_EQ(changed & 0x4, 0u);

    // The two controls follow different answers: 3431 is visible by the object's Mirrorable reply,
    // while 3432 is enabled by style bit 0x80, which 0x307F lacks. The second and third rows
    // change one of them at a time.
    struct Case {
        INT_PTR mirrors;
        UINT styles;
        bool visible;
        bool enabled;
    } cases[] = {{1, 0x30FF, true, true}, {0, 0x30FF, false, true}, {1, 0x307F, true, false}};
    obj->anchors = 1;
    for (const Case& c : cases) {
        obj->mirrors = c.mirrors;
        obj->styles = c.styles;
        Run(4, [&](CVxObjProperty& p) {
            p.SetActivePage(&p.m_posPage);
            EXPECT_EQ(Visible(&p.m_posPage, 3431), c.visible);
            EXPECT_EQ(Enabled(&p.m_posPage, 3432), c.enabled);
        });
    }

    // Anchor 5 is the right column, middle row; a new choice reaches the object.
    obj->m_anchor = 5;
    obj->styles = 0x30FF;
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        auto* column = static_cast<CComboBox*>(p.m_posPage.GetDlgItem(3427));
        auto* row = static_cast<CComboBox*>(p.m_posPage.GetDlgItem(3428));
        EXPECT_EQ(column->GetCurSel(), 2);
        EXPECT_EQ(row->GetCurSel(), 1);
        CString text;
        column->GetLBText(2, text);
        EXPECT_EQ(U(text), u"Jobb");
        Select(&p.m_posPage, 3428, 2);
        // CheckRadioButton only sets the check marks; the click that follows sends the command
        // which makes the page take the angle.
        p.m_posPage.CheckRadioButton(3422, 3425, 3423); // 90 degrees
        Click(&p.m_posPage, 3423);
        Click(&p.m_posPage, 3431);
    });
    EXPECT_EQ(obj->m_anchor, 8);
    EXPECT_EQ(obj->m_angle, 90);
    EXPECT_EQ(obj->m_flip, 1);

    // Without rotation the angle radios are off.
    obj->styles = 0x30DF;
    Run(4, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        EXPECT_FALSE(Enabled(&p.m_posPage, 3421));
        EXPECT_FALSE(Enabled(&p.m_posPage, 3424));
    });
}

// The page is remembered by class name, not by index, since the same page stands at different
// places under different masks. With mask 15 the position page is third, with mask 4 it is first.
TEST_F(D12aObjectSheet, TheNextSheetOpensOnTheSamePage)
{
    Run(15, [&](CVxObjProperty& p) { p.SetActivePage(&p.m_posPage); });
    EXPECT_EQ(std::string(vx::RememberedPropertyPage().GetString()), "CPosDlg");
    CString active;
    Run(15, [&](CVxObjProperty& p) { active = p.GetActivePage()->GetRuntimeClass()->m_lpszClassName; });
    EXPECT_EQ(U(active), u"CPosDlg");

    // A sheet without that page opens on its first page; one for an object without a
    // document forgets the page.
    Run(1, [&](CVxObjProperty& p) { active = p.GetActivePage()->GetRuntimeClass()->m_lpszClassName; });
    EXPECT_EQ(U(active), u"CDrawDlg");
    // This object is never added to a document, so the sheet has no paper and no layout to
    // consult.
    CProbeObj loose;
    CVxObjProperty props(u"Alapértékek");
    // Set by hand because the sheet before this one showed only the line/fill page. A value other
    // than the expected CDrawDlg lets the last check tell that it was replaced.
    vx::RememberedPropertyPage() = "CPosDlg";
    WhenModal([&] { props.SendMessage(WM_COMMAND, IDCANCEL); });
    props.SetupPages(&loose, 15);
    // Without a document: no colour (no paper to ask), no position and no extras page.
    EXPECT_EQ(props.GetPageCount(), 1);
    EXPECT_EQ(std::string(vx::RememberedPropertyPage().GetString()), "CDrawDlg");
}

// Covers which colour buttons are enabled, where their labels come from, and the difference
// between extending the palettes and choosing a colour. Only the latter marks the page as changed.
TEST_F(D12aObjectSheet, ColourPageRulesAndChanges)
{
    obj->styles = 0x30FF & ~VX_STYLE_BRUSH; // no brush: the foreground pair is off
    Run(2, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_colorPage);
        CColorDlg& c = p.m_colorPage;
        EXPECT_FALSE(Enabled(&c, 3612));
        EXPECT_FALSE(Enabled(&c, 3613));
        EXPECT_TRUE(Enabled(&c, 3611));
        EXPECT_EQ(U(Text(&c, 3610)), u"&Vonal:");   // -1 keeps the template's label
        EXPECT_EQ(U(Text(&c, 3614)), u"(Nincs)");   // a string id replaces it
        EXPECT_TRUE(DYNAMIC_DOWNCAST(CColorSelectButton, c.GetDlgItem(3611)));
        EXPECT_EQ(c.m_lineButton.m_options, 0x04030201u);
        EXPECT_EQ(c.m_backButton.m_options, 0x05030201u);
        // The create-colour button fills the palettes, never the colours.
        vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {}, 0, RGB(1, 2, 3), {RGB(4, 5, 6)}}});
        const COLORREF line = c.m_lineButton.GetColor();
        Click(&c, 3616);
        EXPECT_EQ(c.m_lineButton.GetColor(), line);
        EXPECT_FALSE(c.m_bChanged);
        const auto& pal = c.m_lineButton.m_palette;
        EXPECT_NE(std::find(pal.begin(), pal.end(), RGB(4, 5, 6)), pal.end());
        // Picking a line colour is a change.
        vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {}, 0, RGB(200, 10, 20), {}}});
        Click(&c, 3611);
        EXPECT_TRUE(c.m_bChanged);
    }, true, [](CVxObjProperty& p) { p.m_colorPage.m_backLabel = 309; });
    EXPECT_EQ(obj->m_logPen.lopnColor, RGB(200, 10, 20));
    // The colour page was the only one in the sheet, so its bit stands alone.
    EXPECT_EQ(changedStyle, 0x8);
}

// Builds a merge list of two fields, so the field combo holds three rows: the none entry, then the
// fields in the order they were added. Row 1 is therefore the first field, and the page must hand
// back that same pointer.
TEST_F(D12aObjectSheet, ExtrasPageNameLocksAndField)
{
    CDBMerge* merge = doc.CreateMergeBinding();
    merge->m_store.m_lists.push_back(std::make_unique<CDBMergeList>());
    CDBMergeField* city = merge->m_store.m_lists.back()->AddField(CDBMergeField(u"Város", 1));
    merge->m_store.m_lists.back()->AddField(CDBMergeField(u"Név", 1));
    Run(8, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_extraPage);
        CVxObjExDlg& x = p.m_extraPage;
        auto* fields = static_cast<CComboBox*>(x.GetDlgItem(3528));
        // The rows below are read by index, so a wrong count ends the actions here; Run still
        // closes the sheet.
        ASSERT_EQ(fields->GetCount(), 3);
        CString none;
        fields->GetLBText(0, none);
        EXPECT_EQ(U(none), u"(Nincs)");
        EXPECT_EQ(fields->GetCurSel(), 0);
        Type(&x, 3510, u"Címke");
        x.SendMessage(WM_COMMAND, MAKELONG(3510, EN_CHANGE));
        Click(&x, 3515);
        Select(&x, 3528, 1);
        EXPECT_EQ(x.m_pField, city);
    });
    EXPECT_EQ(U(obj->m_objectName), u"Címke");
    EXPECT_TRUE(obj->m_lock & VX_LOCK_MOVE);
    EXPECT_EQ(obj->m_mergeField, city);

    // A linked child cannot change its field or the layout-style option.
    obj->m_linkStatus = VX_LINK_CHILD;
    Run(8, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_extraPage);
        EXPECT_FALSE(Enabled(&p.m_extraPage, 3528));
        EXPECT_FALSE(Enabled(&p.m_extraPage, 3527));
        EXPECT_FALSE(Enabled(&p.m_extraPage, 3517));
    });
    obj->m_linkStatus = 0;
    // The object is left without a pointer to a field that lives in the document's merge lists
    // before both are torn down.
    obj->m_mergeField = nullptr;
}

// The combo's texts and item data, in order.
std::vector<std::pair<std::u16string, DWORD>> ComboItems(CWnd* page, int id)
{
    std::vector<std::pair<std::u16string, DWORD>> out;
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    // A missing control gives an empty list instead of a crash; the callers check the size before
    // they index.
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
        CString t;
        combo->GetLBText(i, t);
        out.emplace_back(std::u16string(t.GetString()), DWORD(combo->GetItemData(i)));
    }
    return out;
}

// The item data tells what an entry is: the high word is 1 for a user template, 2 for a preset and
// 3 for a source field, and the low word is the index within that kind. The test reads the lists
// by this data, then follows one chosen template into the object.
TEST_F(D12aObjectSheet, TemplateTargetsFollowTheLayoutStyleOption)
{
    // Empty user-defined templates are skipped but keep their index.
    doc.m_userFields.RemoveAll();
    // The three templates have indexes 0, 1 and 2. The empty one in the middle gets no row, so B
    // stands directly after A but keeps 0x10002. Renumbering it to 0x10001 would make a stored
    // choice point at the empty template.
    doc.m_userFields.AddTail(u"A");
    doc.m_userFields.AddTail(u"");
    doc.m_userFields.AddTail(u"B");
    obj->m_lock = 0; // modified by layout styles
    Run(8, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_extraPage);
        CVxObjExDlg& x = p.m_extraPage;
        const auto sources = ComboItems(&x, 3519);
        // No address book: its entry goes.
        ASSERT_EQ(sources.size(), 3u);
        EXPECT_EQ(sources[0].second, 0u);
        EXPECT_EQ(sources[1].second, 2u);
        EXPECT_EQ(sources[2].second, 3u);
        // The label list: none, the templates, the ten fields, the presets.
        const auto items = ComboItems(&x, 3521);
        // One none entry, two templates and ten fields make 13 rows, 0 to 12; the presets start at
        // row 13, hence the second size check before that row is read.
        ASSERT_GE(items.size(), 13u);
        EXPECT_EQ(items[0], std::make_pair(std::u16string(u"(Nincs)"), DWORD(0)));
        EXPECT_EQ(items[1], std::make_pair(std::u16string(u"A"), DWORD(0x10000)));
        EXPECT_EQ(items[2], std::make_pair(std::u16string(u"B"), DWORD(0x10002)));
        EXPECT_EQ(items[3], std::make_pair(std::u16string(u"Dátum"), DWORD(0x30000)));
        EXPECT_EQ(items[12], std::make_pair(std::u16string(u"Memo6"), DWORD(0x30009)));
        ASSERT_GT(items.size(), 13u);
        EXPECT_EQ(items[13], std::make_pair(std::u16string(u"[Memo1][Memo2]"), DWORD(0x20000 + 12809)));
        // User data: none and its fields, no templates.
        Select(&x, 3519, 2);
        const auto user = ComboItems(&x, 3521);
        ASSERT_GE(user.size(), 2u);
        EXPECT_EQ(user[0].second, 0u);
        EXPECT_EQ(user[1], std::make_pair(std::u16string(u"Felhasználói adatok"), DWORD(0x30000)));
        Select(&x, 3519, 0);
        EXPECT_TRUE(Enabled(&x, 3519));
        EXPECT_TRUE(Enabled(&x, 3522));
        EXPECT_FALSE(Enabled(&x, 3523)); // the none entry is not a template
        // Row 2 is B again after the return to the label list, and the page stores its item data
        // unchanged.
        Select(&x, 3521, 2);
        EXPECT_TRUE(Enabled(&x, 3523));
        EXPECT_EQ(x.m_templateMerge, 0x00010002u);
        // Switching the option off disables the template controls.
        Click(&x, 3517);
        EXPECT_FALSE(Enabled(&x, 3519));
        EXPECT_FALSE(Enabled(&x, 3523));
        // Switched on again before OK. The chosen template outlasts the switch being off, as the
        // object receives 0x00010002 afterwards.
        Click(&x, 3517);
    });
    EXPECT_EQ(obj->m_templateMerge, 0x00010002u);
    doc.m_userFields.RemoveAll();
}

// The captions of the angle radios depend on the ANSI code page: under 874 the degree sign is
// replaced by another character with spaces around it. The same reading is made twice, once in
// each code page.
TEST_F(D12aObjectSheet, ThaiCodePageRadioCaptions)
{
    std::vector<std::u16string> seen;
    auto captions = [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_posPage);
        seen.clear();
        for (int id = 3422; id <= 3425; ++id)
            seen.push_back(U(Text(&p.m_posPage, id)));
    };
    Run(4, captions);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"&0°", u"&90°", u"&180°", u"2&70°"}));
    // The code page is process-wide, so it is saved first and restored right after the sheet
    // closes, before the comparison. If the switch fails, the ASSERT leaves while the old one is
    // still in force.
    const UINT acp = vx::GetAnsiCodePage();
    ASSERT_TRUE(vx::SetAnsiCodePage(874));
    Run(4, captions);
    vx::SetAnsiCodePage(acp);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"&0  \u00ED ", u"&90  \u00ED ", u"&180  \u00ED ", u"&270  \u00ED "}));
}

class CTestPane : public vx::IVxExtraPane {
public:
    CExtraPage* GetPanePage() override { return &page; }
    void RefreshPane() override { ++refreshes; }
    CExtraPage page;
    int refreshes = 0;
};

TEST_F(D12aObjectSheet, TheExtrasPaneFollowsTheSheet)
{
    // Both refusals are tried: an object with no pane registered, and then a pane with no object.
    EXPECT_FALSE(ShowObjectInExtraPane(obj)); // no pane yet
    CTestPane pane;
    vx::SetExtraPane(&pane);
    EXPECT_FALSE(ShowObjectInExtraPane(nullptr));
    Run(8, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_extraPage);
        Type(&p.m_extraPage, 3510, u"Ár");
        p.m_extraPage.SendMessage(WM_COMMAND, MAKELONG(3510, EN_CHANGE));
    });
    // Unregistered as soon as the sheet is closed, since the pane is a local. Its page can still
    // be read here: it shows the object with the new name, and is no longer marked as being in a
    // sheet.
    vx::SetExtraPane(nullptr);
    EXPECT_EQ(pane.refreshes, 1);
    EXPECT_FALSE(pane.page.inSheet);
    EXPECT_EQ(pane.page.object, obj);
    EXPECT_EQ(U(pane.page.name), u"Ár");
}

// The dialog handler is a plain function that cannot capture anything, so its calls are counted in
// a global.
int g_jointCalls = 0;
int ScriptedJointDialog(const CStringArray& names, CString& text, CVxDoc*, BOOL newEntry)
{
    ++g_jointCalls;
    // The fields the source offers (the label list's ten).
    EXPECT_EQ(names.GetSize(), 10);
    EXPECT_TRUE(names.GetSize() > 1 && names[1] == u"Cím");
    EXPECT_TRUE(newEntry);
    EXPECT_TRUE(text.IsEmpty());
    // The text goes in empty and comes back through the reference; with IDOK the page stores it as
    // a new template.
    text = u"{Név} {Cím}";
    return IDOK;
}

// Creates a template through the edit button, then removes an older one, all in one sheet. This
// shows that a new entry goes to the end of the user list and that the item data is renumbered
// after a removal.
TEST_F(D12aObjectSheet, EditingAnEntryStoresAUserEntry)
{
    doc.m_userFields.RemoveAll();
    doc.m_userFields.AddTail(u"Saját");
    // Registered before the sheet opens, as the click on 3522 calls the handler straight away.
    vx::SetJointDialogHandler(&ScriptedJointDialog);
    obj->m_lock = 0;
    Run(8, [&](CVxObjProperty& p) {
        p.SetActivePage(&p.m_extraPage);
        CVxObjExDlg& x = p.m_extraPage;
        Click(&x, 3522);
        auto* entries = static_cast<CComboBox*>(x.GetDlgItem(3521));
        CString chosen;
        entries->GetLBText(entries->GetCurSel(), chosen);
        EXPECT_EQ(U(chosen), u"{Név} {Cím}");
        // One template was there at index 0, so the new one gets index 1, which gives 0x10001.
        EXPECT_EQ(entries->GetItemData(entries->GetCurSel()), 0x10001u);
        EXPECT_TRUE(Enabled(&x, 3523)); // a user entry can go again
        // Removing the first template moves the new one to index 0.
        Select(&x, 3521, 1);
        Click(&x, 3523);
        EXPECT_EQ(ComboItems(&x, 3521)[1], std::make_pair(std::u16string(u"{Név} {Cím}"), DWORD(0x10000)));
    });
    // The handler is process-wide and is taken out before the checks.
    vx::SetJointDialogHandler(nullptr);
    EXPECT_EQ(g_jointCalls, 1);
    ASSERT_EQ(doc.m_userFields.GetCount(), 1);
    EXPECT_EQ(U(doc.m_userFields.GetHead()), u"{Név} {Cím}");
    doc.m_userFields.RemoveAll();
}

// ---- the line/fill page -----------------------------------------------------------------------

bool Checked(CWnd* page, int id)
{
    // DYNAMIC_DOWNCAST gives null for a missing control or one of another class, and that reads as
    // not checked.
    auto* b = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(id));
    return b && b->GetCheck() == BST_CHECKED;
}

// The item data of a combo's items, in order.
std::vector<int> Items(CWnd* page, int id)
{
    std::vector<int> out;
    if (auto* c = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id)))
        for (int i = 0; i < c->GetCount(); ++i)
            out.push_back(int(c->GetItemData(i)));
    return out;
}

// Returns the item data of the selected row, or -1 when the control is not a combo or nothing is
// selected. Rows shift when the lists are restricted or extended, so the tests compare data and
// not row numbers.
int Selected(CWnd* page, int id)
{
    auto* c = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
    return c && c->GetCurSel() >= 0 ? int(c->GetItemData(c->GetCurSel())) : -1;
}

// Selects the item with the data, as the user would.
void Choose(CWnd* page, int id, int data)
{
    const std::vector<int> items = Items(page, id);
    const auto at = std::find(items.begin(), items.end(), data);
    // The ASSERT returns from this helper alone, so the caller goes on without a selection; the
    // message names the control and the missing data.
    ASSERT_NE(at, items.end()) << id << " has no " << data;
    Select(page, id, int(at - items.begin()));
}

class E12LineFillPage : public D12aObjectSheet {
protected:
    // A sheet with the line/fill page alone, its actions run on the page.
    INT_PTR RunDraw(const std::function<void(CDrawDlg&)>& actions, bool ok = true)
    {
        // The mask holds one page, so that page is also the active one and needs no SetActivePage.
        return Run(VX_PAGE_DRAW, [&](CVxObjProperty& p) { actions(p.m_drawPage); }, ok);
    }
};

// The four supported operations are pairs of two switches: 13 is neither, 4 inverted, 9
// transparent, 8 both. Each is opened three times: only looked at, changed elsewhere, and
// inverted. The operation must be kept in the first two and become its twin in the third.
TEST_F(E12LineFillPage, InvertAndTransparentStandForTheRasterOperation)
{
    struct Case {
        int rop;
        bool transparent, invert;
    } cases[] = {{13, false, false}, {4, false, true}, {9, true, false}, {8, true, true}};
    for (const Case& c : cases) {
        // Shown as its pair of switches; a page only looked at gives the operation back.
        obj->m_ropMode = c.rop;
        // Started at the opposite of what is expected, so the checks fail if the page was never
        // read.
        bool transparent = !c.transparent, invert = !c.invert;
        bool shown = true;
        RunDraw([&](CDrawDlg& d) {
            transparent = Checked(&d, 3036);
            invert = Checked(&d, 3037);
            // The transparent switch is read for its state although it is neither visible nor
            // enabled on this page.
            shown = Visible(&d, 3036) || Enabled(&d, 3036);
        });
        EXPECT_EQ(transparent, c.transparent) << c.rop;
        EXPECT_EQ(invert, c.invert) << c.rop;
        EXPECT_FALSE(shown);
        EXPECT_EQ(obj->m_ropMode, c.rop);
        // A change elsewhere on the page gives the same operation back.
        RunDraw([&](CDrawDlg& d) { Choose(&d, 3042, 9); });
        EXPECT_EQ(obj->m_ropMode, c.rop);
        // 9 quarter points are 9 * 10 / 4 = 22.5 tenths, which rounds to 23.
        EXPECT_EQ(obj->m_logPen.lopnWidth.x, 23);
        // The invert switch turns the operation to its inverted twin and back.
        RunDraw([&](CDrawDlg& d) { Click(&d, 3037); });
        // Inverting swaps 13 with 4 and 9 with 8 and leaves the transparent half alone.
        const int twin = c.rop == 13 ? 4 : c.rop == 4 ? 13 : c.rop == 9 ? 8 : 9;
        EXPECT_EQ(obj->m_ropMode, twin) << c.rop;
    }
}

// Widths are stored in tenths of a point and listed in quarter points, so both conversions round
// and clamp. The test looks at the extra row for an unlisted width, the limits of what is shown,
// and what is written back.
TEST_F(E12LineFillPage, WidthItemsHoldTheObjectsWidth)
{
    const CString dec = GetLocaleString(LOCALE_SDECIMAL, u".");
    // Pen 5 quarter points (12 tenths of a point): an item of its own between 1 and 1.5 points.
    obj->m_logPen.lopnWidth = {12, 12};
    std::vector<int> items;
    CString label;
    RunDraw([&](CDrawDlg& d) {
        items = Items(&d, 3042);
        auto* c = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(3042));
        ASSERT_TRUE(c);
        ASSERT_EQ(c->GetCurSel(), 4);
        c->GetLBText(4, label);
    });
    // The list normally has nine widths. 12 tenths are 12 * 4 / 10 = 4.8, rounded to 5 quarters,
    // which is not among them, so a row is put in at its sorted place, index 4.
    EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 12, 18, 24}));
    EXPECT_EQ(U(label), U(u"1" + dec + u"25 pt."));
    EXPECT_EQ(U(FormatPenWidth(5)), U(u"1" + dec + u"25 pt."));
    // Untouched, the width stays as it was.
    EXPECT_EQ(obj->m_logPen.lopnWidth.x, 12);

    // The object's width in tenths of a point, shown in quarter points 1..24.
    struct Shown {
        LONG width;
        int quarters;
    } shown[] = {{0, 1}, {5, 2}, {15, 6}, {60, 24}, {100, 24}};
    // 15 tenths give exactly 6 quarters. 100 tenths would be 40 and are cut to 24, and 0 is raised
    // to 1. All these fall on listed widths, so the count stays at nine.
    for (const Shown& s : shown) {
        obj->m_logPen.lopnWidth = {s.width, s.width};
        int selected = 0;
        size_t count = 0;
        RunDraw([&](CDrawDlg& d) {
            selected = Selected(&d, 3042);
            count = Items(&d, 3042).size();
        });
        EXPECT_EQ(selected, s.quarters) << s.width;
        EXPECT_EQ(count, 9u) << s.width;
    }
    // Saved after a change elsewhere, such widths come back within the quarter points.
    for (const auto& [width, saved] : {std::pair<LONG, LONG>{100, 60}, {0, 3}}) {
        obj->m_logPen.lopnWidth = {width, width};
        RunDraw([&](CDrawDlg& d) { Choose(&d, 3040, PS_DOT); });
        EXPECT_EQ(obj->m_logPen.lopnWidth.x, saved) << width;
        EXPECT_EQ(obj->m_logPen.lopnStyle, UINT(PS_DOT));
    }
    // A chosen width reaches the object in tenths of a point.
    for (int q : {1, 3, 9, 24}) {
        obj->m_logPen.lopnWidth = {15, 15};
        RunDraw([&](CDrawDlg& d) { Choose(&d, 3042, q); });
        // MulDiv rounds to the nearest whole number: 1, 3, 9 and 24 quarters become 3, 8, 23 and
        // 60. Both members of the width are set.
        EXPECT_EQ(obj->m_logPen.lopnWidth.x, MulDiv(q, 10, 4));
        EXPECT_EQ(obj->m_logPen.lopnWidth.y, MulDiv(q, 10, 4));
    }
}

TEST_F(E12LineFillPage, WidthLabelsInPoints)
{
    const CString dec = GetLocaleString(LOCALE_SDECIMAL, u".");
    struct Case {
        int quarters;
        CString text;
    } cases[] = {{1, u"0" + dec + u"25"}, {2, u"0" + dec + u"5"}, {3, u"0" + dec + u"75"}, {4, u"1"},
                 {10, u"2" + dec + u"5"}, {24, u"6"},            {0, u"0" + dec + u"25"}, {30, u"6"}};
    // The separator comes from the locale, and trailing zeros are dropped: 2 quarters read 0.5 and
    // 4 read 1. Values outside 1 to 24 take the label of the nearest limit, so 0 reads as 1 and 30
    // as 24.
    for (const Case& c : cases) {
        EXPECT_EQ(U(CDrawDlg::FormatWidth(c.quarters)), U(c.text)) << c.quarters;
        EXPECT_EQ(U(FormatPenWidth(c.quarters)), U(c.text + u" pt.")) << c.quarters;
    }
}

// Compares the full lists with those of a restricted paper. An object may already have a pattern
// or pen style the restricted list would lack, so its own value is added; otherwise opening the
// page could not show it.
TEST_F(E12LineFillPage, ListsAndTheirRestrictedForms)
{
    std::vector<int> patterns, textures, pens, begins, ends;
    auto look = [&](CDrawDlg& d) {
        patterns = Items(&d, 3032);
        textures = Items(&d, 3034);
        pens = Items(&d, 3040);
        begins = Items(&d, 3045);
        ends = Items(&d, 3047);
    };
    // Pattern rows carry the hatch plus one, because data 0 is the none entry: hatch 30 is item
    // 31. That is neither of the first two patterns, so it can only appear in the short list as
    // the object's own.
    obj->m_logBrush = LOGBRUSH{BS_PATTERN, 0, 30};
    obj->m_logPen.lopnStyle = PS_DOT;
    RunDraw(look);
    EXPECT_EQ(patterns.size(), 61u);
    EXPECT_EQ(textures.size(), 21u);
    // The data are the pen style constants. The null and inside-frame styles lead, and PS_SOLID,
    // which is 0, has no row.
    EXPECT_EQ(pens, (std::vector<int>{5, 6, 1, 2, 3, 4}));
    EXPECT_EQ(begins, (std::vector<int>{0, 1, 16, 18, 19}));
    EXPECT_EQ(ends, begins);

    // A paper of media kind 10: none, the first two patterns and the object's own; the null
    // and inside-frame styles and the object's own.
    sheet().m_mediaKind = 10;
    RunDraw(look);
    EXPECT_EQ(patterns, (std::vector<int>{0, 1, 2, 31}));
    EXPECT_EQ(pens, (std::vector<int>{5, 6, 2}));
    EXPECT_EQ(textures.size(), 21u);
    sheet().m_mediaKind = 0;
}

// A brush holds either a pattern or a texture, so choosing one sets the other combo to its none
// entry. They store their index differently: a pattern's hatch is its item data less one, while a
// texture's is the item data itself.
TEST_F(E12LineFillPage, PatternAndTextureExcludeEachOther)
{
    obj->m_logBrush = LOGBRUSH{BS_PATTERN, RGB(1, 2, 3), 7};
    int pattern = -1, texture = -1;
    RunDraw([&](CDrawDlg& d) {
        EXPECT_EQ(Selected(&d, 3032), 8);
        EXPECT_EQ(Selected(&d, 3034), 0);
        Choose(&d, 3034, 12);
        pattern = Selected(&d, 3032);
        texture = Selected(&d, 3034);
    });
    EXPECT_EQ(pattern, 0);
    EXPECT_EQ(texture, 12);
    // Style 5 marks a texture brush; its hatch is 12, the same as the chosen data.
    EXPECT_EQ(obj->m_logBrush.lbStyle, 5u);
    EXPECT_EQ(obj->m_logBrush.lbHatch, 12u);
    EXPECT_EQ(obj->m_logBrush.lbColor, RGB(1, 2, 3)); // colours are the colour page's

    RunDraw([&](CDrawDlg& d) {
        EXPECT_EQ(Selected(&d, 3034), 12);
        Choose(&d, 3032, 60);
        texture = Selected(&d, 3034);
    });
    EXPECT_EQ(texture, 0);
    EXPECT_EQ(obj->m_logBrush.lbStyle, UINT(BS_PATTERN));
    // Item 60 is the last pattern and gives hatch 59.
    EXPECT_EQ(obj->m_logBrush.lbHatch, 59u);

    // "(Nincs)" of the patterns empties the brush.
    RunDraw([&](CDrawDlg& d) { Choose(&d, 3032, 0); });
    EXPECT_EQ(obj->m_logBrush.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(obj->m_logBrush.lbHatch, 0u);
}

// Ends 0 and 1 are plain caps, and the higher numbers are arrows. When a cap is chosen for the
// beginning and the other end is a cap too, that end takes the same one. An arrow on either side
// stops this.
TEST_F(E12LineFillPage, LineEndsKeepTheirCapsAlike)
{
    struct Case {
        int begin, end, chosen, wantEnd;
    } cases[] = {
        {0, 18, 1, 18}, // the end's arrow stays
        {0, 0, 1, 1},   // a square end turns round too
        {1, 1, 0, 0},
        {0, 0, 16, 0},  // an arrow changes its own end only
    };
    for (const Case& c : cases) {
        obj->m_arrowBegin = BYTE(c.begin);
        obj->m_arrowEnd = BYTE(c.end);
        RunDraw([&](CDrawDlg& d) { Choose(&d, 3045, c.chosen); });
        EXPECT_EQ(obj->m_arrowBegin, c.chosen);
        EXPECT_EQ(obj->m_arrowEnd, c.wantEnd) << c.begin << " " << c.end << " " << c.chosen;
    }
}

// Takes one part away from the object in each row and checks that only that part's controls go
// off; the last row takes them all. The ids in each loop belong together: pen, brush, raster
// operation and line ends.
TEST_F(E12LineFillPage, EnableSwitchesFollowTheObjectsParts)
{
    struct Case {
        UINT styles;
        bool pen, brush, rop, arrows;
    } cases[] = {{0x30FF, true, true, true, true},
                 {0x30FF & ~VX_STYLE_BRUSH, true, false, true, true},
                 {0x30FF & ~VX_STYLE_PEN, false, true, true, true},
                 {0x30FF & ~VX_STYLE_ROP, true, true, false, true},
                 {0x30FF & ~VX_STYLE_ARROWS, true, true, true, false},
                 {0, false, false, false, false}};
    // A null pen switches the line ends off by itself and would hide what the arrow bit does, so
    // the rows are run with a visible pen.
    obj->m_logPen.lopnStyle = PS_INSIDEFRAME;
    for (const Case& c : cases) {
        obj->styles = c.styles;
        RunDraw([&](CDrawDlg& d) {
            for (int id : {3038, 3039, 3040, 3041, 3042})
                EXPECT_EQ(Enabled(&d, id), c.pen) << id << " styles " << c.styles;
            for (int id : {3030, 3031, 3032, 3033, 3034})
                EXPECT_EQ(Enabled(&d, id), c.brush) << id << " styles " << c.styles;
            for (int id : {3035, 3037})
                EXPECT_EQ(Enabled(&d, id), c.rop) << id << " styles " << c.styles;
            for (int id : {3043, 3045, 3047})
                EXPECT_EQ(Enabled(&d, id), c.arrows) << id << " styles " << c.styles;
        });
    }
    // The null pen has no ends to shape.
    obj->styles = 0x30FF;
    RunDraw([&](CDrawDlg& d) {
        Choose(&d, 3040, PS_NULL);
        EXPECT_FALSE(Enabled(&d, 3045));
        EXPECT_FALSE(Enabled(&d, 3047));
        Choose(&d, 3040, PS_DASH);
        EXPECT_TRUE(Enabled(&d, 3045));
    });
    // The sheet closes with the dashed style selected, so that is what OK writes, not the null
    // style chosen on the way.
    EXPECT_EQ(obj->m_logPen.lopnStyle, UINT(PS_DASH));
}

// Makes the same three edits twice, first cancelled and then accepted, with an untouched OK in
// between. The starting values are picked so that any unwanted write would show.
TEST_F(E12LineFillPage, CancelAndUntouchedPagesChangeNothing)
{
    obj->m_logPen = LOGPEN{PS_INSIDEFRAME, {17, 17}, RGB(4, 5, 6)};
    obj->m_logBrush = LOGBRUSH{BS_PATTERN, 0, 4};
    obj->m_ropMode = 9;
    auto edit = [](CDrawDlg& d) {
        Choose(&d, 3032, 10);
        Choose(&d, 3042, 12);
        Click(&d, 3037);
    };
    auto unchanged = [&] {
        EXPECT_EQ(obj->m_logPen.lopnWidth.x, 17);
        EXPECT_EQ(obj->m_logBrush.lbStyle, UINT(BS_PATTERN));
        EXPECT_EQ(obj->m_logBrush.lbHatch, 4u);
        EXPECT_EQ(obj->m_ropMode, 9);
        EXPECT_EQ(obj->m_logPen.lopnStyle, UINT(PS_INSIDEFRAME));
    };
    EXPECT_EQ(RunDraw(edit, false), IDCANCEL);
    EXPECT_EQ(changedStyle, 0);
    unchanged();
    // Width 17 is not a whole quarter point: only a page the user changed writes it back.
    EXPECT_EQ(RunDraw([](CDrawDlg&) {}), IDOK);
    unchanged();
    // 12 quarters are 30 tenths, item 10 is hatch 9, and inverting operation 9 gives 8. This
    // proves that the edits which Cancel dropped do have an effect.
    EXPECT_EQ(RunDraw(edit), IDOK);
    EXPECT_EQ(obj->m_logPen.lopnWidth.x, 30);
    EXPECT_EQ(obj->m_logBrush.lbHatch, 9u);
    EXPECT_EQ(obj->m_ropMode, 8);
}

// Draws samples straight into an image through a device context, with no combo window. Single
// pixels are probed on and beside the shape, so the checks hold for its position without comparing
// whole pictures.
TEST(E12StyleCombos, SamplesArePaintedInTheItemRectangle)
{
    vx::EnsureTestApplication();
    // Declared before the device context that draws into it, so it is destroyed after it.
    QImage image(120, 24, QImage::Format_RGB32);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    dc.SetTextColor(0);
    // Any colour but white counts as ink; the image is filled with white before a sample is drawn,
    // or the previous shape would be counted too.
    auto ink = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
    const RECT item{0, 0, 120, 24};
    // A pen style: a line across the middle, 3 pixels in from the edges.
    image.fill(Qt::white);
    CPenComboBox pen;
    pen.DrawItemContent(&dc, item, PS_INSIDEFRAME, FALSE);
    EXPECT_TRUE(ink(60, 12));
    EXPECT_TRUE(ink(3, 12));
    EXPECT_FALSE(ink(1, 12));
    EXPECT_FALSE(ink(60, 6));
    // Line ends: a bar, and the head at its end of the sample.
    image.fill(Qt::white);
    CArrowComboBox end;
    end.DrawItemContent(&dc, item, 19, FALSE);
    EXPECT_TRUE(ink(60, 13));
    EXPECT_TRUE(ink(90, 9)); // within the head, whose apex is at 100 and base at 87
    EXPECT_FALSE(ink(60, 8));
    image.fill(Qt::white);
    CArrowComboBox begin;
    // The flag makes the combo draw the head on the left: the apex at 100 in a width of 120 is
    // mirrored to about 18.
    begin.m_begin = TRUE;
    begin.DrawItemContent(&dc, item, 19, FALSE);
    EXPECT_TRUE(ink(28, 9)); // mirrored: apex at 18
    EXPECT_FALSE(ink(90, 9));
    image.fill(Qt::white);
    end.DrawItemContent(&dc, item, 0, FALSE);
    EXPECT_TRUE(ink(19, 10));
    EXPECT_FALSE(ink(19, 16));
    // An item of data -1 is white in every combo.
    image.fill(Qt::black);
    pen.DrawItemContent(&dc, item, -1, FALSE);
    EXPECT_FALSE(ink(60, 12));
}

// The page's combos are owner-drawn: the list rows and the closed box show the samples.
TEST_F(E12LineFillPage, CombosShowTheirSamplesAsDrawnItems)
{
    obj->m_logPen.lopnStyle = PS_INSIDEFRAME;
    // Stricter than a test for any ink: only pure black counts, so the red ground, the sunken edge
    // and the highlight are not taken for the line.
    auto ink = [](const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; };
    RunDraw([&](CDrawDlg& d) {
        const struct {
            int id;
            DWORD kind;
            int height;
        } combos[] = {{3032, CBS_OWNERDRAWVARIABLE, 24}, {3034, CBS_OWNERDRAWVARIABLE, 40},
                      {3040, CBS_OWNERDRAWFIXED, 24},    {3042, CBS_OWNERDRAWFIXED, 24},
                      {3045, CBS_OWNERDRAWFIXED, 24},    {3047, CBS_OWNERDRAWFIXED, 24}};
        for (const auto& c : combos) {
            auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(c.id));
            ASSERT_TRUE(combo) << c.id;
            EXPECT_EQ(combo->GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE), c.kind) << c.id;
            QAbstractItemView* view = qobject_cast<QComboBox*>(combo->GetWidget())->view();
            // The height is asked of row 1, through the same delegate the list uses to lay out its
            // rows.
            EXPECT_EQ(view->itemDelegate()->sizeHint(QStyleOptionViewItem(), view->model()->index(1, 0)).height(),
                      c.height)
                << c.id;
        }
        // A row of a list as the list paints it.
        auto paintRow = [](CVxComboBox& combo, int data, bool selected) {
            auto* q = qobject_cast<QComboBox*>(combo.GetWidget());
            QImage row(120, 24, QImage::Format_RGB32);
            // Red is not expected in any sample, so a pixel the delegate leaves unpainted fails
            // the colour checks.
            row.fill(Qt::red);
            QStyleOptionViewItem option;
            option.initFrom(q->view());
            option.rect = QRect(0, 0, 120, 24);
            option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
            QPainter painter(&row);
            // The delegate wants a row, so the data value is first looked up among the combo's
            // items.
            q->view()->itemDelegate()->paint(&painter, option, q->model()->index(combo.FindItemData(DWORD_PTR(data)), 0));
            return row;
        };
        // Pattern rows sit in a sunken edge; the selected one in two highlight frames.
        const QImage none = paintRow(d.m_patternCombo, 0, false);
        // The left edge has two shades, at x = 0 and x = 1, and the right edge is white; together
        // they make the row look sunken.
        EXPECT_EQ(none.pixel(0, 10) & 0xFFFFFF, 0xA0A0A0u);
        EXPECT_EQ(none.pixel(1, 10) & 0xFFFFFF, 0x696969u);
        EXPECT_EQ(none.pixel(119, 10) & 0xFFFFFF, 0xFFFFFFu);
        const QImage chosen = paintRow(d.m_patternCombo, 0, true);
        EXPECT_EQ(chosen.pixel(1, 10) & 0xFFFFFF, 0x0078D7u);
        EXPECT_EQ(chosen.pixel(118, 10) & 0xFFFFFF, 0x0078D7u);
        // A row of the pen list: the solid line across its middle, 3 pixels in from the edges.
        auto* pens = qobject_cast<QComboBox*>(d.m_penCombo.GetWidget());
        const QImage row = paintRow(d.m_penCombo, PS_INSIDEFRAME, false);
        EXPECT_TRUE(ink(row, 60, 12));
        EXPECT_TRUE(ink(row, 4, 12));
        EXPECT_FALSE(ink(row, 1, 12));
        EXPECT_EQ(row.pixel(60, 5) & 0xFFFFFF, 0xFFFFFFu); // the window colour around it
        // The closed box draws the selected style's sample in its selection field.
        QStyleOptionComboBox option;
        option.initFrom(pens);
        // The style is asked where the selection field lies, as its place inside the closed box
        // depends on the style in use.
        const QRect field = pens->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, pens);
        const QImage shot = pens->grab().toImage();
        const int cy = field.top() + field.height() / 2;
        int dark = 0;
        for (int x = field.left() + 4; x < field.right() - 4; ++x)
            dark += ink(shot, x, cy) ? 1 : 0;
        // The loop runs from left + 4 up to, but not including, right - 4. A QRect's right is left
        // + width - 1, so it visits width - 9 columns, and the line must be black in every one.
        EXPECT_EQ(dark, field.width() - 9);
    });
}

// The helpers tell whether two objects agree on one property, whatever else differs. Pattern
// comparison ignores the colour, and treats two brushes without a pattern as alike: style 5 and
// BS_NULL match although their hatches are 3 and 9. Pen widths must agree in both members.
TEST(E12StyleCombos, CommonValuesOfSeveralObjects)
{
    EXPECT_TRUE(SamePatternBrush(LOGBRUSH{BS_PATTERN, 0, 3}, LOGBRUSH{BS_PATTERN, 5, 3}));
    EXPECT_FALSE(SamePatternBrush(LOGBRUSH{BS_PATTERN, 0, 3}, LOGBRUSH{BS_PATTERN, 0, 4}));
    EXPECT_FALSE(SamePatternBrush(LOGBRUSH{BS_PATTERN, 0, 3}, LOGBRUSH{BS_NULL, 0, 3}));
    EXPECT_TRUE(SamePatternBrush(LOGBRUSH{5, 0, 3}, LOGBRUSH{BS_NULL, 0, 9}));
    EXPECT_TRUE(SameTextureBrush(LOGBRUSH{5, 0, 3}, LOGBRUSH{5, 1, 3}));
    EXPECT_FALSE(SameTextureBrush(LOGBRUSH{5, 0, 3}, LOGBRUSH{BS_PATTERN, 0, 3}));
    EXPECT_TRUE(SamePenStyle(LOGPEN{PS_DOT, {5, 5}, 0}, LOGPEN{PS_DOT, {9, 9}, 1}));
    EXPECT_FALSE(SamePenWidth(LOGPEN{PS_DOT, {5, 5}, 0}, LOGPEN{PS_DOT, {5, 6}, 0}));
    EXPECT_TRUE(SamePenWidth(LOGPEN{PS_DOT, {5, 6}, 0}, LOGPEN{PS_NULL, {5, 6}, 0}));
    CBrushComboBox combo;
    EXPECT_EQ(combo.FindItemData(3), -1); // no window: no items
}

// ---- opening the sheet from the objects ------------------------------------------------------

// The object property sheet that is running modally now.
CVxObjProperty* RunningSheet()
{
    // Null when no modal window is up or when it is a different kind of dialog, which is why the
    // callers assert it before use.
    return DYNAMIC_DOWNCAST(CVxObjProperty, CWnd::FromWidget(QApplication::activeModalWidget()));
}

// Adds nothing to the fixture. In these tests the object creates the sheet itself, so they reach
// it through RunningSheet instead of Run.
class E12OpenSheet : public D12aObjectSheet {};

// Opens the sheet from the object and checks that EditProperties reports whether it was accepted.
// The same edits are made on two pages in both rounds; they stay out of the object on Cancel and
// arrive on OK.
TEST_F(E12OpenSheet, EditPropertiesOpensTheSheetTitledByTheKind)
{
    struct Case {
        bool ok;
        BOOL result;
        LONG width;
    } cases[] = {{false, FALSE, 5}, {true, TRUE, 30}};
    for (const Case& c : cases) {
        // The width is put back for each round, so that the value found afterwards comes from this
        // round's sheet.
        obj->m_logPen.lopnWidth = {5, 5};
        const CString name = obj->m_objectName;
        int pages = 0;
        CString title;
        WhenModal([&] {
            CVxObjProperty* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            pages = sheet->GetPageCount();
            sheet->GetWindowText(title);
            sheet->SetActivePage(&sheet->m_drawPage);
            Choose(&sheet->m_drawPage, 3042, 12); // 3 points
            sheet->SetActivePage(&sheet->m_extraPage);
            Type(&sheet->m_extraPage, 3510, u"Másik");
            sheet->m_extraPage.SendMessage(WM_COMMAND, MAKELONG(3510, EN_CHANGE));
            sheet->SendMessage(WM_COMMAND, c.ok ? IDOK : IDCANCEL);
        });
        // Blocks until the actions set up above have closed the sheet, so everything they copied
        // out can be checked after it.
        EXPECT_EQ(obj->EditProperties(), c.result);
        EXPECT_EQ(pages, 4);
        EXPECT_NE(title.Find(u"Objektum"), -1);
        EXPECT_EQ(obj->m_logPen.lopnWidth.x, c.width);
        EXPECT_EQ(U(obj->m_objectName), c.ok ? std::u16string(u"Másik") : U(name));
    }
    // Double-clicking an object (activation) is the same path.
    WhenModal([&] { RunningSheet()->SendMessage(WM_COMMAND, IDOK); });
    EXPECT_TRUE(obj->Activate(nullptr));
}

// The sheet receives the bare kind name as its caption, and PSH_PROPTITLE asks for the properties
// form in the title bar. Both are read, so a caption that already held the whole phrase would
// fail.
TEST_F(E12OpenSheet, TheCaptionIsTheKindsNameAndTheTitleBarItsPropertiesForm)
{
    CBkgrObj& back = doc.GetActivePage()->m_background;
    struct Case {
        CVxObj* object;
        const char16_t* caption;
    } cases[] = {{obj, u"Objektum"}, {&back, u"Háttér"}};
    for (const Case& c : cases) {
        CString caption, title;
        DWORD flags = 0;
        WhenModal([&] {
            CVxObjProperty* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            // Copied into a string while the sheet is running, because the sheet belongs to
            // EditProperties and is not there afterwards.
            caption = sheet->m_psh.pszCaption;
            flags = sheet->m_psh.dwFlags;
            sheet->GetWindowText(title);
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        EXPECT_FALSE(c.object->EditProperties());
        EXPECT_EQ(U(caption), std::u16string(c.caption));
        EXPECT_TRUE(flags & PSH_PROPTITLE);
        EXPECT_EQ(U(title), std::u16string(c.caption) + u" tulajdonságai");
    }
}

// The background is part of the page and has neither a position nor extras to edit, so two pages
// are expected. Cancel is tried first and must leave both values alone, which lets the OK round
// start from the same state without a reset.
TEST_F(E12OpenSheet, TheBackgroundHasTheLineFillAndColourPages)
{
    CBkgrObj& back = doc.GetActivePage()->m_background;
    back.m_logBrush = LOGBRUSH{BS_HOLLOW, 0, 0};
    back.m_backColor = RGB(255, 255, 255);
    struct Case {
        bool ok;
        BOOL result;
        UINT brushStyle;
        COLORREF backColour;
    } cases[] = {{false, FALSE, BS_HOLLOW, RGB(255, 255, 255)}, {true, TRUE, BS_PATTERN, RGB(10, 20, 30)}};
    for (const Case& c : cases) {
        std::vector<CString> classes;
        CString title;
        WhenModal([&] {
            CVxObjProperty* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                classes.push_back(CString(sheet->GetPage(i)->GetRuntimeClass()->m_lpszClassName));
            sheet->GetWindowText(title);
            sheet->SetActivePage(&sheet->m_drawPage); // the sheet opens on the page used last
            Choose(&sheet->m_drawPage, 3032, 1);      // the first fill pattern
            sheet->SetActivePage(&sheet->m_colorPage);
            // The answer has to be waiting before the click on 3615, which opens the colour
            // dialog.
            vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {}, 0, RGB(10, 20, 30), {}}});
            Click(&sheet->m_colorPage, 3615);
            sheet->SendMessage(WM_COMMAND, c.ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(back.EditProperties(), c.result);
        EXPECT_EQ(classes, (std::vector<CString>{u"CDrawDlg", u"CColorDlg"}));
        EXPECT_NE(title.Find(u"Háttér"), -1);
        // Choosing the first pattern turns the hollow brush into a pattern brush. The colour is
        // checked separately because it comes from the other page, so both pages must have been
        // applied.
        EXPECT_EQ(back.m_logBrush.lbStyle, c.brushStyle);
        EXPECT_EQ(back.m_backColor, c.backColour);
    }
}

} // namespace
