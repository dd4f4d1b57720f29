// The add-joined-field dialog and its control-code palette, run offscreen from the shipped
// templates on a real SQLite table: the field list, the definition check, adding and editing
// through the opener's list box, and the escapes the palette puts into the edit.
#include "jointdlg_env.h"

#include "vx/document/vxdoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/joindlg.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>

namespace mergetest {
namespace {

// The joined-field editor as the dialog sees it: a window holding the list of definitions.
vx::DialogTemplate OpenerTemplate()
{
    vx::DialogTemplate t;
    t.cx = 200;
    // The template holds one list box whose id, 100, is the one SetUp looks up to get the list
    // that the dialog under test reads and writes.
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION;
    t.caption = u"Opener";
    vx::DialogControl c;
    c.className = u"ListBox";
    c.id = 100;
    c.style = LBS_NOTIFY | WS_CHILD | WS_VISIBLE;
    c.cx = 150;
    c.cy = 80;
    t.controls.push_back(c);
    return t;
}

// Each test gets a one-row Items table, a label document whose merge binding has that table open,
// and an opener window with the list of definitions. A test fills the list, sets a dialog up with
// Prepare, and either runs it through Run or calls it directly; the list then shows what the
// dialog did.
class JoinDlgTest : public JointDlgTest {
protected:
    void SetUp() override
    {
        JointDlgTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be asked for here before the rest is built on it.
        if (HasFatalFailure())
            return;

        db = dir_ / "items.mdb";
        // Photo and Active are there for their types: a long binary and a boolean column must stay
        // out of the field list, while definitions may still name Photo.
        Sql(db, "CREATE TABLE Items (Name TEXT, City TEXT, Photo BLOB, Active BOOLEAN, Age INTEGER);"
                "INSERT INTO Items VALUES ('Anna', 'Pécs', NULL, 1, 31);");
        label = std::make_unique<CVxDoc>();
        binding = label->CreateMergeBinding();
        CDBSource* d = &binding->AttachRecordSource();
        // The table can be opened only after the source is connected and the table name set, hence
        // the order of these three steps.
        ASSERT_TRUE(d->ConnectSource(CString(U(db)), 0, u"", u"", u"", FALSE, FALSE));
        d->SetTableName(u"Items");
        ASSERT_TRUE(d->OpenCurrentTable());
        // JointTable gives its entries this same path and table name, so the stored joint table
        // describes the table that is open.
        binding->m_store.m_strDatabasePath = U(db);
        binding->m_store.m_strMergeTable = u"Items";

        ASSERT_TRUE(opener.CreateIndirect(OpenerTemplate(), nullptr));
        list = dynamic_cast<CListBox*>(opener.GetDlgItem(100));
        ASSERT_TRUE(list);
    }
    void TearDown() override
    {
        opener.DestroyWindow();
        // binding is still null when SetUp stopped early. It is a raw pointer got from label, so
        // it is used before label is reset.
        if (binding)
            binding->SetDBDoc(nullptr);
        label.reset();
        MergeTest::TearDown();
    }
    // The definitions of the opener's list, "|" between them.
    std::string Entries() const { return Items(list); }
    // Mode 1 adds and mode 0 edits. The entry index counts the joint table's plain entries ahead
    // of the joined ones, so with two plain entries index 3 means row 1 of the list.
    void Prepare(CDBAddJointDlg& d, int mode, int entry)
    {
        d.SetJoint(label.get(), mode);
        d.m_pJoinedList = list;
        d.m_nEntryIndex = entry;
    }
    static CListBox* Fields(CDialog& d) { return dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_ADDJOINT_FIELDS))); }
    static std::string Items(CListBox* l)
    {
        std::string out;
        for (int i = 0; i < l->GetCount(); ++i) {
            CString t;
            l->GetText(i, t);
            out += (i ? "|" : "") + N(t);
        }
        return out;
    }
    // The second member of an entry tells a plain field (0) from a joined definition (1). Clearing
    // m_bEmpty goes with adding the table, since the binding starts without a joint table.
    void JointTable(std::initializer_list<CDBJointFld> entries)
    {
        CDBJointCtl t;
        t.m_strPath = U(db);
        t.m_strTable = u"Items";
        t.m_fields = entries;
        binding->m_store.m_joint.m_tables.push_back(t);
        binding->m_store.m_joint.m_bEmpty = FALSE;
    }

    std::string db;
    std::unique_ptr<CVxDoc> label;
    CDBMerge* binding = nullptr;
    CDialog opener;
    CListBox* list = nullptr;
};

TEST_F(JoinDlgTest, FieldListLeavesOutLongBinaryBooleanAndRepeats)
{
    {
        // No joint table: the table's own fields.
        CDBAddJointDlg d(&opener);
        Prepare(d, 1, 0);
        Run(d, [&](CDBAddJointDlg& dlg) {
            EXPECT_EQ(Items(Fields(dlg)), "Name|City|Age");
            EXPECT_EQ(dlg.m_nPlainCount, 0);
            // Nothing is selected and the edit is empty, so neither Add nor OK has anything to
            // work on.
            EXPECT_FALSE(On(dlg, IDC_ADDJOINT_ADD));
            EXPECT_FALSE(On(dlg, IDOK));
        });
    }
    // The joint table's plain entries, each counted; the joined one neither counted nor offered.
    JointTable({{u"City", 0, TRUE}, {u"Photo", 0, TRUE}, {u"City", 0, TRUE}, {u"Active", 0, TRUE},
                {u"[Name] [City]", 1, TRUE}, {u"Name", 0, TRUE}});
    CDBAddJointDlg d(&opener);
    Prepare(d, 1, 0);
    Run(d, [&](CDBAddJointDlg& dlg) {
        EXPECT_EQ(Items(Fields(dlg)), "City|Name");
        // Five are City twice, Photo, Active and Name, though just two names reach the list. The
        // count therefore can't be taken from the list's length.
        EXPECT_EQ(dlg.m_nPlainCount, 5);
    });
}

// ValidateDefinition is called without running the dialog; it needs just the label document, the
// mode, the entry and the list. The rows also show that field names are matched by case ("[name]"
// fails) and that "[[" is a literal bracket, so "x[[y]" holds no reference.
TEST_F(JoinDlgTest, ValidateDefinition)
{
    list->AddString(u"[Name] [City]");
    list->AddString(u"[Nome]");
    list->AddString(u"plain");
    struct Case {
        const char* text;
        int mode;  // 0 edit, 1 add
        int entry; // the edited entry (no plain entries here)
        // 0 refuses the text, 1 accepts it and 2 says the list already has it. "[Nome]" gives 2
        // when added, because row 1 equals it, but 0 when row 1 itself is edited: the row is
        // passed over and the unknown field is then found.
        int expected;
    } cases[] = {
        {"", 1, 0, 0},
        {"no references at all", 1, 0, 1},
        {"[[literal", 1, 0, 1},
        {"x[[y]", 1, 0, 1},
        {"[Name]\\n[City], [Age]", 1, 0, 1},
        {"[Nomen]", 1, 0, 0},
        {"[Name", 1, 0, 0},
        {"[Name][City][Bad]", 1, 0, 0},
        {"[Photo]", 1, 0, 1},
        {"[name]", 1, 0, 0},
        // Equal to an entry: already defined, before any other finding.
        {"[Name] [City]", 1, 0, 2},
        {"[Nome]", 1, 0, 2},
        // The edited entry itself is passed over, the others are not.
        {"[Name] [City]", 0, 0, 1},
        {"[Nome]", 0, 1, 0},
        {"plain", 0, 0, 2},
    };
    for (const Case& c : cases) {
        CDBAddJointDlg d(&opener);
        Prepare(d, c.mode, c.entry);
        EXPECT_EQ(d.ValidateDefinition(CString(U(c.text))), c.expected) << c.text << " mode " << c.mode;
    }
    // Without a label document even text free of references gives 0, where the same kind of text
    // gave 1 above.
    CDBAddJointDlg none(&opener);
    none.m_pJoinedList = list;
    EXPECT_EQ(none.ValidateDefinition(u"plain text"), 0);
}

TEST_F(JoinDlgTest, AddingSelectedFieldsAndAcceptingAppendsANewEntry)
{
    list->AddString(u"[Age]");
    // The 7 marks the existing entry, so the checks at the end can tell that appending left its
    // item data alone.
    list->SetItemData(0, 7);
    CDBAddJointDlg d(&opener);
    Prepare(d, 1, 1);
    EXPECT_EQ(Run(d,
                  [&](CDBAddJointDlg& dlg) {
                      EXPECT_EQ(Text(dlg), "");
                      CListBox* fields = Fields(dlg);
                      fields->SetSel(0);
                      fields->SetSel(1);
                      // The test sends the notification itself after selecting by code: the
                      // control id goes in the low word and the notification code in the high
                      // word.
                      dlg.SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_FIELDS, LBN_SELCHANGE));
                      EXPECT_TRUE(On(dlg, IDC_ADDJOINT_ADD));
                      Edit(dlg)->SetWindowText(u"x ");
                      Click(dlg, IDC_ADDJOINT_ADD);
                      // Both selected fields go in behind the text already there, in list order
                      // and with no separator of their own.
                      EXPECT_EQ(Text(dlg), "x [Name][City]");
                      EXPECT_TRUE(On(dlg, IDOK));
                      // A double click adds the selection too.
                      fields->SetSel(-1, FALSE);
                      // Row 2 is the only one selected after the clearing above, so the double
                      // click adds [Age] alone and not the first two fields again.
                      fields->SetSel(2);
                      dlg.SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_FIELDS, LBN_DBLCLK));
                      EXPECT_EQ(Text(dlg), "x [Name][City][Age]");
                      // A line break goes into the entry as "\n".
                      Edit(dlg)->SetWindowText(u"x [Name]\r\n[City]");
                      Click(dlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Entries(), "[Age]|x [Name]\\n[City]");
    EXPECT_EQ(list->GetItemData(1), DWORD_PTR(0));
    EXPECT_EQ(list->GetItemData(0), DWORD_PTR(7));
    EXPECT_EQ(N(d.m_strDefinition), "x [Name]\\n[City]");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(JoinDlgTest, EditingShowsTheEntryAndReplacesItInPlace)
{
    // Two plain entries come before the joined ones, so entry 3 passed to Prepare is "[Age]", row
    // 1 of the list (3 - 2 = 1).
    JointTable({{u"Name", 0, TRUE}, {u"City", 0, TRUE}, {u"[Name]\\n[City]", 1, TRUE}, {u"[Age]", 1, TRUE}});
    list->AddString(u"[Name]\\n[City]");
    list->AddString(u"[Age]");
    list->SetItemData(0, 41);
    list->SetItemData(1, 42);
    list->SetCurSel(1);
    CDBAddJointDlg d(&opener);
    Prepare(d, 0, 3);
    EXPECT_EQ(Run(d,
                  [&](CDBAddJointDlg& dlg) {
                      EXPECT_EQ(Title(dlg), "Kapcsolt mező szerkesztése");
                      EXPECT_EQ(Text(dlg), "[Age]");
                      int start = -1, end = -1;
                      Edit(dlg)->GetSel(start, end);
                      // The whole text is selected on opening: "[Age]" has five characters, so the
                      // selection runs from 0 to 5.
                      EXPECT_EQ(start, 0);
                      EXPECT_EQ(end, 5);
                      // Unknown field: told, and the dialog stays.
                      EXPECT_TRUE(StaysOpenOnOk(dlg, u"[Age] [Nome]"));
                      // The other entry's text: told, and the dialog stays.
                      EXPECT_TRUE(StaysOpenOnOk(dlg, u"[Name]\r\n[City]"));
                      Edit(dlg)->SetWindowText(u"[City] [Age]");
                      Click(dlg, IDOK);
                  }),
              IDOK);
    // One box for each refused OK, in that order. The second text was typed with a real line break
    // and still matched row 0, so the break is turned into "\n" before the comparison.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "A kapcsolt mező olyan mezőnevet tartalmaz, amely nem található a táblában.",
                           "Ezt a kapcsolt mezőt már definiálták."}));
    EXPECT_EQ(Entries(), "[Name]\\n[City]|[City] [Age]");
    // Replacing the text must carry over the row's item data and the selection; 42 was set on this
    // row before the dialog ran.
    EXPECT_EQ(list->GetItemData(1), DWORD_PTR(42));
    EXPECT_EQ(list->GetCurSel(), 1);
}

TEST_F(JoinDlgTest, EditedEntryOpensOnTwoLinesAndUnchangedIsAccepted)
{
    JointTable({{u"Name", 0, TRUE}, {u"[Name]\\n[City]", 1, TRUE}});
    list->AddString(u"[Name]\\n[City]");
    CDBAddJointDlg d(&opener);
    Prepare(d, 0, 1);
    d.m_bFillEmptyLines = TRUE;
    EXPECT_EQ(Run(d,
                  [&](CDBAddJointDlg& dlg) {
                      EXPECT_EQ(Text(dlg), "[Name]\r\n[City]");
                      EXPECT_EQ(dlg.IsDlgButtonChecked(int(IDC_ADDJOINT_FILL)), UINT(BST_CHECKED));
                      // Click just sends the button's command, so the box's state is set
                      // separately on the next line to be sure that it ends up unchecked.
                      Click(dlg, IDC_ADDJOINT_FILL);
                      dlg.CheckDlgButton(int(IDC_ADDJOINT_FILL), BST_UNCHECKED);
                      dlg.UpdateOkButton();
                      Click(dlg, IDOK);
                  }),
              IDOK);
    // The text comes back as the one-line form it was opened from, and it is no duplicate because
    // the edited row is left out of the comparison.
    EXPECT_EQ(Entries(), "[Name]\\n[City]");
    EXPECT_FALSE(d.m_bFillEmptyLines);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(JoinDlgTest, ClearDisablesOkAndTheAcceptKeyNeedsAnEnabledOk)
{
    CDBAddJointDlg d(&opener);
    Prepare(d, 1, 0);
    EXPECT_EQ(Run(d,
                  [&](CDBAddJointDlg& dlg) {
                      // The edit is still empty and OK disabled, so the accept key must do
                      // nothing. Only the third one, sent after text was entered, ends the dialog.
                      dlg.SendMessage(WM_VX_ACCEPT_KEY);
                      EXPECT_TRUE(dlg.IsWindowVisible());
                      // The dialog manager leaves every key to the definition's edit.
                      EXPECT_EQ(Edit(dlg)->SendMessage(CEditJointEx::kGetDlgCode), CEditJointEx::kWantAllKeys);
                      Edit(dlg)->SetWindowText(u"Dear [Name]");
                      EXPECT_TRUE(On(dlg, IDOK));
                      Click(dlg, IDC_ADDJOINT_CLEAR);
                      EXPECT_EQ(Text(dlg), "");
                      EXPECT_FALSE(On(dlg, IDOK));
                      dlg.SendMessage(WM_VX_ACCEPT_KEY);
                      EXPECT_TRUE(dlg.IsWindowVisible());
                      Edit(dlg)->SetWindowText(u"Dear [Name]");
                      dlg.SendMessage(WM_VX_ACCEPT_KEY);
                  }),
              IDOK);
    EXPECT_EQ(Entries(), "Dear [Name]");
}

TEST_F(JoinDlgTest, WithoutALabelDocumentOrWithANegativeEntryItCancelsAtOnce)
{
    {
        CDBAddJointDlg d(&opener);
        d.m_pJoinedList = list;
        // DoModal is called without Run because it should return at once. If the dialog did open,
        // nothing here would close it.
        EXPECT_EQ(d.DoModal(), IDCANCEL);
    }
    CDBAddJointDlg d(&opener);
    Prepare(d, 1, -1);
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(JoinDlgTest, PaletteReplacesTheSelectionWithTheEscape)
{
    struct Case {
        const char16_t* text;
        int start, end;
        // In these rows the ids count up from 15330: 15339 is 9 further and gives "\9", 15343 is
        // 13 further and gives "\D", the digits being followed by A, B, C and D.
        UINT button;
        const char* expected;
        // An escape is two characters, so the caret ends at the selection's start plus 2: 1 + 2 =
        // 3 for the first row, whatever length was replaced.
        int caret;
    } cases[] = {
        {u"AB", 1, 1, 15330, "A\\0B", 3},   // NUL before the character at the caret
        {u"ABC", 1, 2, 15343, "A\\DC", 3},  // CR replaces the selection
        {u"AB", 2, 2, 15366, "AB\\d", 4},   // FNC4 appended at the end
        {u"", 0, 0, 15362, "\\W", 2},       // DEL
        {u"xyz", 0, 3, 15361, "\\V", 2},    // US for the whole text
        {u"xyz", 0, 0, 15339, "\\9xyz", 2}, // HT
    };
    CDBAddJointDlg d(&opener);
    Prepare(d, 1, 0);
    Run(d, [&](CDBAddJointDlg& dlg) {
        CDBJointCtlDlg* palette = dlg.GetCodePalette();
        // A failure here leaves only the lambda; Run then cancels the dialog, so the test still
        // ends.
        ASSERT_TRUE(palette);
        EXPECT_FALSE(palette->IsWindowVisible());
        Click(dlg, IDC_ADDJOINT_CODES);
        EXPECT_TRUE(palette->IsWindowVisible());
        for (const Case& c : cases) {
            Edit(dlg)->SetWindowText(c.text);
            Edit(dlg)->SetSel(c.start, c.end);
            Click(*palette, int(c.button));
            EXPECT_EQ(Text(dlg), c.expected) << c.button;
            int start = -1, end = -1;
            Edit(dlg)->GetSel(start, end);
            EXPECT_EQ(start, c.caret) << c.button;
            EXPECT_EQ(end, c.caret) << c.button;
            // The dialog's state follows the inserted code.
            EXPECT_TRUE(On(dlg, IDOK)) << c.button;
        }
        // OK on the palette hides the palette alone; the definition dialog behind it has to stay
        // open.
        Click(*palette, IDOK);
        EXPECT_FALSE(palette->IsWindowVisible());
        EXPECT_TRUE(dlg.IsWindowVisible());
    });
}

TEST_F(JoinDlgTest, RunnerHandsTheOptionInAndOut)
{
    int option = 1;
    // The runner makes its own dialog: looked for among the shown windows.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The opener is a top-level window too; the cast passes over it and picks the dialog
            // by its type.
            auto* dlg = dynamic_cast<CDBAddJointDlg*>(CWnd::FromWidget(w));
            if (!dlg || !dlg->IsWindowVisible())
                continue;
            // The timer is stopped before the dialog is touched, so a single tick does all the
            // work.
            timer->stop();
            timer->deleteLater();
            EXPECT_EQ(dlg->IsDlgButtonChecked(int(IDC_ADDJOINT_FILL)), UINT(BST_CHECKED));
            dlg->CheckDlgButton(int(IDC_ADDJOINT_FILL), BST_UNCHECKED);
            dlg->SetDlgItemText(int(IDC_ADDJOINT_TEXT), u"[Name]");
            Click(*dlg, IDOK);
            return;
        }
        // The search ends after 500 ticks of 10 ms, about five seconds.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    // The timer has to be started first, because the runner blocks in its modal loop until the
    // dialog closes, and that loop is what delivers the ticks.
    timer->start(10);
    EXPECT_EQ(vx::merge::RunAddJointDialog(&opener, label.get(), TRUE, 0, list, option), IDOK);
    // The option went in as 1 and showed as a checked box; unchecking it brings 0 back through the
    // reference.
    EXPECT_EQ(option, 0);
    EXPECT_EQ(Entries(), "[Name]");
}

} // namespace
} // namespace mergetest
