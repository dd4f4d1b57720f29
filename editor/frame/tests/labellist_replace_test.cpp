// The label list opened in a label window that shows a user database: the database document
// is kept through the replace, a text bound to one of the old table's fields is given a field
// of the list on the merge-field page, Cancel there leaves the label without a database, and
// without such a text every object loses its field.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/dbsheets.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/rectobj.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

std::u16string FieldName(const CVxObj* obj)
{
    if (!obj || !obj->m_mergeField)
        return u"<none>";
    CString name;
    obj->m_mergeField->GetName(name);
    return std::u16string(name.GetString());
}

class LabelListReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        const std::string db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');");
        // The file opens for editing in place; its lone table passes the sheet by itself.
        OnModal([](CWnd* modal) {
            if (auto* mode = dynamic_cast<CDBModeDlg*>(modal)) {
                mode->CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_ORIGINAL);
                mode->SendMessage(WM_COMMAND, MAKELONG(IDC_DB_MODE_ORIGINAL, BN_CLICKED));
                mode->SendMessage(WM_COMMAND, IDOK);
            }
        });
        ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
        StopWatching();
        label = child->GetLabelDocument();
        merge = label->GetMergeBinding();
        userDoc = child->GetDBDocument();
        ASSERT_NE(userDoc, nullptr);
        ASSERT_FALSE(userDoc->IsLabelListMode());
        // A text of the page shows the name of each record.
        text = new CTextObj(RECT{10, 10, 200, 60});
        label->AddObject(text, FALSE, 0);
        CDBMergeField name(u"Name", 0);
        ASSERT_TRUE(merge->BindObjectToField(text, &name));
        ASSERT_EQ(FieldName(text), u"Name");
        // The list names its fields by string 12801.
        CStringArray fields;
        GetLabelListFieldNames(fields);
        ASSERT_GT(fields.GetSize(), 1);
        title = fields[1];
    }
    void TearDown() override
    {
        StopWatching();
        frametest::CloseEditorWindows(app, frame);
    }
    // Runs f on every modal window seen until StopWatching.
    void OnModal(std::function<void(CWnd*)> f)
    {
        StopWatching();
        watcher = std::make_unique<QTimer>();
        QObject::connect(watcher.get(), &QTimer::timeout, [f] {
            if (CWnd* modal = CWnd::FromWidget(QApplication::activeModalWidget()))
                f(modal);
        });
        watcher->start(5);
    }
    void StopWatching()
    {
        if (watcher)
            watcher->stop();
        watcher.reset();
    }
    // Answers the open sheet by run (once) and counts the sheets seen.
    void OnSheet(std::function<void(vx::launcher::CDBOpenSheet&)> run)
    {
        auto done = std::make_shared<bool>(false);
        OnModal([this, run, done](CWnd* modal) {
            auto* sheet = dynamic_cast<vx::launcher::CDBOpenSheet*>(modal);
            if (!sheet || *done)
                return;
            *done = true;
            for (int i = 0; i < 20; ++i)
                vx::PumpMessages();
            ++sheets;
            mode = sheet->m_mode;
            pages = sheet->GetPageCount();
            run(*sheet);
        });
    }

    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    CVxDoc* label = nullptr;
    CDBMerge* merge = nullptr;
    CDBDocEx* userDoc = nullptr;
    CTextObj* text = nullptr;
    CString title;
    std::unique_ptr<QTimer> watcher;
    int sheets = 0, mode = -1, pages = 0;
};

TEST_F(LabelListReplace, TheFieldPageGivesTheBoundTextAFieldOfTheList)
{
    OnSheet([this](vx::launcher::CDBOpenSheet& sheet) {
        auto& page = sheet.m_fieldPage;
        // The text is the page's one row, still showing its old field.
        ASSERT_EQ(page.m_rows.size(), 1u);
        EXPECT_EQ(page.m_rows[0].object, text);
        int choice = 0;
        for (size_t i = 0; i < page.m_fields.size(); ++i)
            if (page.m_fields[i]->m_fieldName == title)
                choice = int(i + 1);
        ASSERT_GT(choice, 0);
        page.OnAfterEditField(1, choice);
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    });
    ASSERT_TRUE(child->OpenDatabase(nullptr, 1));
    StopWatching();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(pages, 1);
    // The same document now holds the list, shown in the pane.
    EXPECT_EQ(child->GetDBDocument(), userDoc);
    EXPECT_TRUE(userDoc->IsLabelListMode());
    EXPECT_TRUE(userDoc->IsTableOpen());
    EXPECT_NE(child->GetDBPane(), nullptr);
    // Finish keeps the text the page bound.
    CVxObjList* objects = label->GetObjectList();
    ASSERT_EQ(objects->GetCount(), 1);
    POSITION pos = objects->GetHeadPosition();
    CVxObj* kept = objects->GetNextObj(pos);
    EXPECT_EQ(FieldName(kept), std::u16string(title.GetString()));
    EXPECT_GE(merge->GetFieldIndex(kept->m_mergeField), 0);
}

TEST_F(LabelListReplace, CancelOnTheFieldPageLeavesTheLabelWithoutADatabase)
{
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { sheet.PostMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(child->OpenDatabase(nullptr, 1));
    StopWatching();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    // The page put back the text as it was before it opened: that one is unbound now.
    CVxObjList* objects = label->GetObjectList();
    ASSERT_EQ(objects->GetCount(), 1);
    POSITION pos = objects->GetHeadPosition();
    EXPECT_EQ(FieldName(objects->GetNextObj(pos)), u"<none>");
}

TEST_F(LabelListReplace, WithoutABoundObjectOfThePageNoPageIsShownAndEveryFieldGoes)
{
    // The text is no longer bound; a shape keeps a field it cannot take on the page.
    ASSERT_TRUE(merge->BindObjectToField(text, nullptr));
    auto* shape = new CRectObj(RECT{10, 80, 100, 120});
    label->AddObject(shape, FALSE, 0);
    CDBMergeField city(u"City", 0);
    shape->SetMergeField(merge->AddMergeField(&city), 0xFFFFFFFF);
    ASSERT_EQ(FieldName(shape), u"City");
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { sheet.PostMessage(WM_COMMAND, IDCANCEL, 0); });
    ASSERT_TRUE(child->OpenDatabase(nullptr, 1));
    StopWatching();
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(child->GetDBDocument(), userDoc);
    EXPECT_TRUE(userDoc->IsLabelListMode());
    EXPECT_EQ(FieldName(shape), u"<none>");
}

} // namespace
