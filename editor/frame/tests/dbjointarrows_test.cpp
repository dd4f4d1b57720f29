// The joined-field editor's move arrows as the frame's icon buttons: owner drawn, the picture
// without its grey and without caption on the flat face, greyed when disabled, and the click
// still moving the entry.
#include "uipack.h"

#include "vx/base/codepage.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbeditjoint.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/iconbtn.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <functional>
#include <memory>

namespace {

constexpr QRgb kArrow = 0xFF1E4696; // the arrows' blue (30, 70, 150)
constexpr QRgb kMaskGrey = 0xFFC0C0C0;

int Count(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000) == colour;
    return n;
}

class JointArrows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        VxInstallDialogIconButtons();
        // No printer here: the label's question about it is answered.
        vx::ScriptMessageBoxes({});
        label = std::make_unique<CVxDoc>();
        binding = label->CreateMergeBinding();
        const std::string db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');");
        doc = std::make_unique<CDBDocEx>(binding);
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->Connect(CString(vx::FromUtf8(db)), 0, u"", u"", u"", TRUE));
        doc->m_strTableName = u"People";
        ASSERT_TRUE(doc->OpenCurrentTable());
        binding->SetDBDoc(doc.get());
        CDBJointCtl table;
        table.m_strPath = CString(vx::FromUtf8(db));
        table.m_strTable = u"People";
        table.m_fields.push_back({u"Name", 0, TRUE});
        table.m_fields.push_back({u"City", 0, TRUE});
        table.m_fields.push_back({u"[Name] [City]", 1, TRUE});
        table.m_fields.push_back({u"[City]\\n[Name]", 1, FALSE});
        binding->m_store.m_joint.m_tables.push_back(table);
    }
    void TearDown() override
    {
        vx::dbwindow::SetIconButtonMaker(nullptr);
        binding->SetDBDoc(nullptr);
        doc.reset();
        label.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    // The dialog run with the actions inside its loop, then cancelled.
    void Run(std::function<void(CDBEditJointDlg&)> actions)
    {
        CDBEditJointDlg dialog;
        dialog.SetLabelDocument(label.get());
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [&, timer, tries] {
            const bool shown = dialog.GetSafeHwnd() && dialog.IsWindowVisible();
            if (!shown && ++*tries < 500)
                return;
            timer->stop();
            timer->deleteLater();
            if (shown)
                actions(dialog);
            dialog.SendMessage(WM_COMMAND, WPARAM(IDCANCEL));
        });
        timer->start(10);
        dialog.DoModal();
    }

    vx::test::TempDir dir;
    std::unique_ptr<CVxDoc> label;
    CDBMerge* binding = nullptr;
    std::unique_ptr<CDBDocEx> doc;
};

TEST_F(JointArrows, TheArrowsAreIconButtonsWithTheFlatFace)
{
    bool ran = false;
    Run([&](CDBEditJointDlg& d) {
        ran = true;
        // The first entry is selected: up is disabled, down enabled.
        for (UINT id : {IDC_JOINT_UP, IDC_JOINT_DOWN}) {
            SCOPED_TRACE(id);
            auto* b = dynamic_cast<CIconButton*>(d.GetDlgItem(int(id)));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetStyle() & 0xF, BS_OWNERDRAW);
            EXPECT_TRUE(b->m_hasImage);
            EXPECT_EQ(b->m_flags, 0);
            QImage face;
            b->Render(face, 0);
            // The picture is there, its grey left out; no caption is drawn.
            EXPECT_GT(Count(face, kArrow), 10);
            EXPECT_EQ(Count(face, kMaskGrey), 0);
            QImage greyed;
            b->Render(greyed, ODS_DISABLED);
            EXPECT_EQ(Count(greyed, kArrow), 0);
            // Pressed, the content shifts down and right.
            QImage pressed;
            b->Render(pressed, ODS_SELECTED);
            EXPECT_NE(pressed, face);
        }
        EXPECT_FALSE(d.GetDlgItem(int(IDC_JOINT_UP))->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(int(IDC_JOINT_DOWN))->IsWindowEnabled());
        // The button's own click reaches the dialog: the entry moves down.
        dynamic_cast<CIconButton*>(d.GetDlgItem(int(IDC_JOINT_DOWN)))->Click();
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_JOINT_LIST)));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCurSel(), 1);
        CString moved;
        list->GetText(1, moved);
        EXPECT_EQ(moved, CString(u"[Name] [City]"));
        EXPECT_TRUE(d.GetDlgItem(int(IDC_JOINT_UP))->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(int(IDC_JOINT_DOWN))->IsWindowEnabled());
    });
    EXPECT_TRUE(ran);
}

} // namespace
