// Objects bound by name to the joined fields their table defines: the joined definition they
// spell out becomes their field, linked to its definition, and shows the record's values.
#include "vx/dbwindow/dbdoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/fieldbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include "editorwindows.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

std::string Narrow(const CString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength()).toStdString();
}

TEST(JoinedFieldBinding, ObjectsSpellingOutAJoinedDefinitionTakeItsJoinedField)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    app->OnFileNew();
    CChildFrame* child = frame->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    vx::test::TempDir dir;
    const std::string csv = dir / "names.csv";
    vx::test::WriteAll(csv, "Name,Town\nAnna,Pecs\nBela,Gyor\n");
    ASSERT_TRUE(child->OpenDatabase(frametest::Wide(csv), 0));
    CVxDoc* doc = child->GetLabelDocument();
    CDBMerge* merge = doc->GetMergeBinding();
    CDBDocEx* db = child->GetDBDocument();
    ASSERT_TRUE(merge->IsTableOpen());
    // The table's joined definitions, kept as the joined-field editor keeps them.
    CDBJointCtl joint;
    joint.m_strPath = db->m_strPath;
    joint.m_strTable = db->m_strTableName;
    joint.m_fields.push_back({u"Name", 0, TRUE});
    joint.m_fields.push_back({u"Town", 0, TRUE});
    joint.m_fields.push_back({u"[Name] - [Town]", 1, TRUE});
    merge->m_store.m_joint.m_tables.push_back(joint);
    merge->m_store.m_joint.m_bEmpty = FALSE;

    auto add = [&](const char16_t* name) {
        auto* t = new CTextObj(RECT{20, 20, 600, 200});
        t->SetText(name);
        t->m_insertMark = 1;
        t->m_lock = 0;
        doc->AddObject(t, FALSE, 0);
        // Adding names an object anew.
        t->m_objectName = name;
        return t;
    };
    CTextObj* byName = add(u"[Name] - [Town]");
    CTextObj* byTarget = add(u"Other");
    doc->m_userFields.AddTail(CString(u"  [Name] - [Town] "));
    byTarget->m_templateMerge = SetTemplateMergeKind(SetTemplateMergeId(0, 0), VX_TM_USERDEF);
    // References the table could fill, but no definition of it.
    CTextObj* undefined = add(u"[Town] [Name]");
    CTextObj* plain = add(u"Town");
    const int linksBefore = merge->m_linkJointCalls;

    VxAutoBindFieldsByName(doc);
    // The binding's list is the open document's, path and table.
    EXPECT_EQ(Narrow(merge->m_store.m_strDatabasePath), csv);
    EXPECT_EQ(Narrow(merge->GetMergeTable()), "names.csv");
    for (CTextObj* obj : {byName, byTarget}) {
        ASSERT_NE(obj->m_mergeField, nullptr);
        EXPECT_TRUE(obj->m_mergeField->m_joined);
        EXPECT_EQ(Narrow(obj->m_mergeField->m_jointName), "[Name] - [Town]");
        // Linked to its definition: a joined field of the table.
        EXPECT_EQ(obj->m_mergeField->m_type, 202);
        CString value;
        merge->GetFieldText(value, obj->m_mergeField, 0, 1);
        EXPECT_EQ(Narrow(value), "Anna - Pecs");
    }
    // Both share the binding's one descriptor of the joined field.
    EXPECT_EQ(byName->m_mergeField, byTarget->m_mergeField);
    EXPECT_GT(merge->m_linkJointCalls, linksBefore);
    EXPECT_EQ(undefined->m_mergeField, nullptr);
    ASSERT_NE(plain->m_mergeField, nullptr);
    EXPECT_FALSE(plain->m_mergeField->m_joined);
    EXPECT_EQ(Narrow(GetMergeFieldName(plain->m_mergeField)), "Town");
    frametest::CloseEditorWindows(app, frame);
}

} // namespace
