// The user-defined template dialog run offscreen from the shipped template: the text forms in
// and out, adding field names, clearing, the duplicate check against the label's user-data
// list and the control-code palette's refresh.
#include "jointdlg_env.h"

#include "vx/document/vxdoc.h"
#include "vx/merge/joindlg.h"
#include "vx/merge/tmpldlg.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <functional>

namespace mergetest {
namespace {

// Each test gets a fresh label document and passes it to the dialog through SetContext, or passes
// null to do without one. The lambda given to Run drives the dialog, and the code Run returns
// tells how the dialog ended.
class TemplateDlgTest : public JointDlgTest {
protected:
    void SetUp() override
    {
        JointDlgTest::SetUp();
        label = std::make_unique<CVxDoc>();
    }
    void TearDown() override
    {
        // The label is released before the base fixture tears down, the reverse of SetUp, so the
        // document never outlives the environment it was made in.
        label.reset();
        JointDlgTest::TearDown();
    }
    // Keeps the order given, which the tests rely on when they pick list entries by index.
    static CStringArray Names(std::initializer_list<const char16_t*> names)
    {
        CStringArray out;
        for (const char16_t* n : names)
            out.Add(n);
        return out;
    }

    std::unique_ptr<CVxDoc> label;
};

TEST_F(TemplateDlgTest, NewTemplateOpensOnTwoLinesAndComesBackTheSame)
{
    CJointDlg d;
    d.SetFieldNames(Names({u"Keresztnév", u"Vezetéknév"}));
    // The template form holds a backslash and an n as two characters, not a line break. The edit
    // shows that pair as CR LF, and GetTemplate gives the pair back after OK.
    d.SetTemplate(u"[A]\\n[B]");
    d.SetContext(label.get(), TRUE);
    EXPECT_EQ(Run(d,
                  [](CJointDlg& dlg) {
                      EXPECT_EQ(Title(dlg), "Kapcsolt mező hozzáadása");
                      EXPECT_EQ(Text(dlg), "[A]\r\n[B]");
                      // Opening is no change: OK waits for the user's.
                      EXPECT_FALSE(On(dlg, IDOK));
                      // Add starts enabled although no field is selected; the next test shows it
                      // going off after a selection-change notice.
                      EXPECT_TRUE(On(dlg, IDC_ADDJOINT_ADD));
                      CWnd* fill = dlg.GetDlgItem(int(IDC_ADDJOINT_FILL));
                      // Visibility and enabling are separate window states, so a hidden button
                      // could still be enabled; both are checked.
                      EXPECT_FALSE(fill->IsWindowVisible());
                      EXPECT_FALSE(fill->IsWindowEnabled());
                      auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
                      // A failed ASSERT leaves only the lambda, not the test: the checks on Run's
                      // result and on the template still follow.
                      ASSERT_EQ(list->GetCount(), 2);
                      CString first;
                      list->GetText(0, first);
                      EXPECT_EQ(N(first), "Keresztnév");
                      // The user types at the end and takes it back again.
                      Edit(dlg)->SetWindowText(u"[A]\r\n[B]x");
                      Edit(dlg)->SetWindowText(u"[A]\r\n[B]");
                      // The text equals the opening text again, yet OK stays on: it follows the
                      // fact of an edit, not a comparison with the start.
                      EXPECT_TRUE(On(dlg, IDOK));
                      Click(dlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(N(d.GetTemplate()), "[A]\\n[B]");
}

TEST_F(TemplateDlgTest, AddingFieldNamesBracketsOnlyWhatLacksBrackets)
{
    CJointDlg d;
    // The middle name already has its brackets and must not come out as [[Kód]].
    d.SetFieldNames(Names({u"Cím", u"[Kód]", u"Név"}));
    d.SetTemplate(u"x");
    d.SetContext(label.get(), TRUE);
    EXPECT_EQ(Run(d,
                  [](CJointDlg& dlg) {
                      auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
                      // Nothing selected: nothing added.
                      Click(dlg, IDC_ADDJOINT_ADD);
                      EXPECT_EQ(Text(dlg), "x");
                      list->SetSel(0);
                      list->SetSel(1);
                      // Selecting from code sends no LBN_SELCHANGE to the parent, so the test
                      // sends the notice a user's click would cause.
                      dlg.SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_FIELDS, LBN_SELCHANGE));
                      EXPECT_TRUE(On(dlg, IDC_ADDJOINT_ADD));
                      Click(dlg, IDC_ADDJOINT_ADD);
                      // Entries 0 and 1 are appended to the existing x in list order; Név, not
                      // selected, stays out.
                      EXPECT_EQ(Text(dlg), "x[Cím][Kód]");
                      EXPECT_TRUE(On(dlg, IDOK));
                      // Index -1 addresses every entry of a multiple-selection list, so this
                      // clears the whole selection.
                      list->SetSel(-1, FALSE);
                      dlg.SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_FIELDS, LBN_SELCHANGE));
                      EXPECT_FALSE(On(dlg, IDC_ADDJOINT_ADD));
                      // The accept key of the record form confirms as OK does.
                      dlg.SendMessage(WM_VX_ACCEPT_KEY);
                  }),
              IDOK);
    EXPECT_EQ(N(d.GetTemplate()), "x[Cím][Kód]");
}

TEST_F(TemplateDlgTest, AnExistingTextIsRefusedEvenItsOwnInEditMode)
{
    // The list holds the backslash form while the edit holds CR LF, so the duplicate check has to
    // match across the two forms.
    label->m_userFields.AddTail(u"[A]\\n[B]");
    label->m_userFields.AddTail(u"other");
    CJointDlg d;
    d.SetTemplate(u"[A]\\n[B]");
    // FALSE selects edit mode, as the title shows. The template being edited is itself in the list
    // and gets no exemption.
    d.SetContext(label.get(), FALSE);
    EXPECT_EQ(Run(d,
                  [](CJointDlg& dlg) {
                      EXPECT_EQ(Title(dlg), "Kapcsolt mező szerkesztése");
                      EXPECT_FALSE(On(dlg, IDOK));
                      EXPECT_TRUE(StaysOpenOnOk(dlg, u"[A]\r\n[B]"));
                      EXPECT_TRUE(StaysOpenOnOk(dlg, u"other"));
                      // Differs from the listed "other" only in case and is accepted, so the
                      // comparison is case-sensitive.
                      Edit(dlg)->SetWindowText(u"Other");
                      Click(dlg, IDOK);
                  }),
              IDOK);
    // One message for each of the two refusals; the accepted text adds none.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Ezt a kapcsolt mezőt már definiálták.",
                                                 "Ezt a kapcsolt mezőt már definiálták."}));
    EXPECT_EQ(N(d.GetTemplate()), "Other");
}

TEST_F(TemplateDlgTest, CancelKeepsTheTemplateAndClearDisablesOk)
{
    CJointDlg d;
    d.SetTemplate(u"[A]");
    d.SetContext(nullptr, TRUE);
    EXPECT_EQ(Run(d,
                  [](CJointDlg& dlg) {
                      Edit(dlg)->SetWindowText(u"[B]");
                      EXPECT_TRUE(On(dlg, IDOK));
                      Click(dlg, IDC_ADDJOINT_CLEAR);
                      EXPECT_EQ(Text(dlg), "");
                      EXPECT_FALSE(On(dlg, IDOK));
                      // With OK disabled the accept key must not confirm either, so the dialog is
                      // still up afterwards.
                      dlg.SendMessage(WM_VX_ACCEPT_KEY);
                      EXPECT_TRUE(dlg.IsWindowVisible());
                  }),
              IDCANCEL);
    // Neither the typed [B] nor the clearing reached the template, since the dialog was not
    // confirmed.
    EXPECT_EQ(N(d.GetTemplate()), "[A]");
}

TEST_F(TemplateDlgTest, PaletteCodeRefreshesTheDialog)
{
    CJointDlg d;
    d.SetContext(nullptr, TRUE);
    EXPECT_EQ(Run(d,
                  [](CJointDlg& dlg) {
                      CDBJointCtlDlg* palette = dlg.GetCodePalette();
                      ASSERT_TRUE(palette);
                      EXPECT_FALSE(palette->IsWindowVisible());
                      Click(dlg, IDC_ADDJOINT_CODES);
                      EXPECT_TRUE(palette->IsWindowVisible());
                      // Showing the palette is no edit, so OK stays off until a code is inserted.
                      EXPECT_FALSE(On(dlg, IDOK));
                      // No template was set, so the edit holds just the inserted code, a backslash
                      // and an a. The insertion enables OK as typing does.
                      Click(*palette, IDC_JOINT_CODE_FIRST + 33);
                      EXPECT_EQ(Text(dlg), "\\a");
                      EXPECT_TRUE(On(dlg, IDOK));
                      Click(dlg, IDOK);
                  }),
              IDOK);
    // Without a label document every non-empty text is taken.
    EXPECT_EQ(N(d.GetTemplate()), "\\a");
}

} // namespace
} // namespace mergetest
