// The joined-field editor run modally from its template: filling, the buttons' enabling, moves,
// deletes, adds through the add dialog, OK and Cancel.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbeditjoint.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"

#include <QtGui/QIcon>
#include <QtWidgets/QAbstractButton>

namespace dbwtest {
namespace {

// Runs the joined-field dialog modally with scripted actions and checks its list, its buttons and
// the definitions left in the merge binding. The fixture opens People, ties the document to the
// label's binding and stores three plain and two joined fields there. This function stands in for
// the add dialog: it appends or replaces one list entry and reports OK. Run performs a test's
// actions inside the modal loop and then sends the closing command, after which Definitions shows
// whether OK stored the new order or Cancel left the old one.
INT_PTR AddOne(CWnd*, CVxDoc*, BOOL adding, int number, CListBox* list, int& option)
{
    CString text;
    text.Format(u"[Name] %d", number);
    if (adding) {
        list->AddString(text);
    } else {
        const int at = list->GetCurSel();
        // Deleting the selected entry drops the selection, so after the new text goes in at the
        // same index it has to be selected again.
        list->DeleteString(UINT(at));
        list->InsertString(at, text);
        list->SetCurSel(at);
    }
    option = 0;
    return IDOK;
}

class JointTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        vx::dbwindow::SetAddJointRunner(&AddOne);
        label = std::make_unique<CVxDoc>();
        binding = label->CreateMergeBinding();
        const std::string db = People();
        doc = new CDBDocEx(binding);
        ASSERT_TRUE(doc->Connect(U(db), 0, u"", u"", u"", TRUE));
        doc->m_strTableName = u"People";
        ASSERT_TRUE(doc->OpenCurrentTable());
        binding->SetDBDoc(doc);
        CDBJointCtl table;
        table.m_strPath = U(db);
        table.m_strTable = u"People";
        for (const char16_t* plain : {u"Name", u"City", u"Age"})
            table.m_fields.push_back({plain, 0, TRUE});
        // The two joined entries differ in their last value, TRUE and FALSE, so a test can tell
        // whether the option travels with its entry when the order changes.
        table.m_fields.push_back({u"[Name] [City]", 1, TRUE});
        table.m_fields.push_back({u"[City]\\n[Age]", 1, FALSE});
        binding->m_store.m_joint.m_tables.push_back(table);
    }
    void TearDown() override
    {
        vx::dbwindow::SetAddJointRunner(nullptr);
        // The binding lets go of the document before it is deleted, so it is not left holding a
        // dangling pointer.
        binding->SetDBDoc(nullptr);
        delete doc;
        label.reset();
        DBWindowTest::TearDown();
    }
    // The dialog run with the actions inside its loop, then closed with the button.
    INT_PTR Run(std::function<void(CDBEditJointDlg&)> actions, int button)
    {
        CDBEditJointDlg dialog;
        dialog.SetLabelDocument(label.get());
        // The actions must be registered before DoModal, which returns only when the dialog has
        // ended.
        WhenShown(dialog, [&] {
            actions(dialog);
            dialog.SendMessage(WM_COMMAND, WPARAM(button));
        });
        return dialog.DoModal();
    }
    static bool On(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
    static CListBox* List(CDialog& d) { return dynamic_cast<CListBox*>(d.GetDlgItem(IDC_JOINT_LIST)); }
    static void Click(CDialog& d, int id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED)); }
    std::string Definitions() const
    {
        std::string out;
        // Joined fields get a trailing star, so a plain Name and a joined [Name] [City] read as
        // "Name|[Name] [City]*".
        for (const CDBJointFld& f : binding->m_store.m_joint.m_tables.front().m_fields)
            out += (out.empty() ? "" : "|") + N(f.m_strFieldName) + (f.m_nJoined ? "*" : "");
        return out;
    }

    std::unique_ptr<CVxDoc> label;
    CDBMerge* binding = nullptr;
    CDBDocEx* doc = nullptr;
};

TEST_F(JointTest, FillsTheJoinedFieldsAndDeletingTheLastDisablesTheButtons)
{
    Run([&](CDBEditJointDlg& d) {
            CListBox* list = List(d);
            // Five fields are stored, but only the two joined ones are listed; the three plain
            // ones are just counted.
            ASSERT_EQ(list->GetCount(), 2);
            EXPECT_EQ(d.GetPlainFieldCount(), 3);
            EXPECT_EQ(list->GetCurSel(), 0);
            EXPECT_EQ(d.GetOptions(), (std::vector<int>{1, 0}));
            EXPECT_TRUE(On(d, IDC_JOINT_DOWN));
            EXPECT_FALSE(On(d, IDC_JOINT_UP));
            Click(d, IDC_JOINT_DELETE);
            ASSERT_EQ(list->GetCount(), 1);
            // Selecting from code sends no change notification, so the buttons are refreshed by
            // hand. With one entry left it is both first and last, and neither move is possible.
            list->SetCurSel(0);
            d.UpdateButtons();
            EXPECT_FALSE(On(d, IDC_JOINT_DOWN));
            EXPECT_FALSE(On(d, IDC_JOINT_UP));
            Click(d, IDC_JOINT_DELETE);
            EXPECT_EQ(list->GetCount(), 0);
            EXPECT_EQ(list->GetCurSel(), -1);
            for (int id : {IDC_JOINT_DELETE, IDC_JOINT_EDIT, IDC_JOINT_DOWN, IDC_JOINT_UP})
                EXPECT_FALSE(On(d, id)) << id;
            EXPECT_TRUE(On(d, IDC_JOINT_ADD));
        },
        IDCANCEL);
    // Cancelled: the definitions are as they were.
    EXPECT_EQ(Definitions(), "Name|City|Age|[Name] [City]*|[City]\\n[Age]*");
}

TEST_F(JointTest, OkKeepsThePlainFieldsAndTheNewOrder)
{
    EXPECT_EQ(Run([&](CDBEditJointDlg& d) {
                  Click(d, IDC_JOINT_DOWN);
                  EXPECT_EQ(List(d)->GetCurSel(), 1);
                  // The options swap along with the entries, from 1, 0 to 0, 1.
                  EXPECT_EQ(d.GetOptions(), (std::vector<int>{0, 1}));
                  Click(d, IDC_JOINT_ADD);
                  EXPECT_EQ(List(d)->GetCount(), 3);
              },
              IDOK),
              IDOK);
    EXPECT_EQ(Definitions(), "Name|City|Age|[City]\\n[Age]*|[Name] [City]*|[Name] 5*");
    // Index 3 is the first place after the three plain fields. The entry moved there from index 4
    // must still carry its own FALSE.
    EXPECT_FALSE(binding->m_store.m_joint.m_tables.front().m_fields[3].m_bRemoveEmptyLine);
}

TEST_F(JointTest, WithoutADatabaseOnlyAddIsUsable)
{
    // The definitions stay in the binding; only the document is detached, and that alone leaves
    // the list empty.
    binding->SetDBDoc(nullptr);
    Run([&](CDBEditJointDlg& d) {
            EXPECT_EQ(List(d)->GetCount(), 0);
            for (int id : {IDC_JOINT_DELETE, IDC_JOINT_EDIT, IDC_JOINT_DOWN, IDC_JOINT_UP})
                EXPECT_FALSE(On(d, id)) << id;
            EXPECT_TRUE(On(d, IDC_JOINT_ADD));
        },
        IDCANCEL);
}

TEST_F(JointTest, TheMoveButtonsShowTheirArrowsWithoutTheMaskGrey)
{
    struct Case {
        int id;
        // Rows in pixel column 7, where the arrow has its tip and where it must be transparent.
        // The two arrows mirror each other in 16 rows: 15 - 2 = 13 and 15 - 14 = 1.
        int tipRow, emptyRow;
    } cases[] = {{IDC_JOINT_UP, 2, 14}, {IDC_JOINT_DOWN, 13, 1}};
    Run([&](CDBEditJointDlg& d) {
            for (const Case& c : cases) {
                auto* b = qobject_cast<QAbstractButton*>(d.GetDlgItem(c.id)->GetWidget());
                ASSERT_TRUE(b) << c.id;
                EXPECT_TRUE(b->text().isEmpty()) << c.id;
                ASSERT_EQ(b->iconSize(), QSize(16, 16)) << c.id;
                const QImage image = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
                // The pixel positions below hold only for an unscaled 16 by 16 image.
                ASSERT_EQ(image.size(), QSize(16, 16)) << c.id;
                EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.id;
                EXPECT_EQ(qAlpha(image.pixel(7, c.emptyRow)), 0) << c.id;
                EXPECT_EQ(image.pixel(7, c.tipRow), qRgb(30, 70, 150)) << c.id;
                // This pixel lies inside both arrows, so one check serves the two cases.
                EXPECT_EQ(image.pixel(8, 10), qRgb(30, 70, 150)) << c.id;
            }
            // The command still reaches the dialog: the arrow moves the entry.
            Click(d, IDC_JOINT_DOWN);
            EXPECT_EQ(List(d)->GetCurSel(), 1);
        },
        IDCANCEL);
}

} // namespace
} // namespace dbwtest
