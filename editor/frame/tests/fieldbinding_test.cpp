// Objects bound to the open table's fields by the names they carry: directly, when a layout
// style is applied to a label with a database, and end to end when an add-in hands several
// records to an editor that prints them from memory.
#include "vx/base/datetime.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/addinhandover.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/cmdline.h"
#include "vx/frame/fieldbinding.h"
#include "vx/ui/view.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/sharedblock.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/tableobj.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "samplespooler.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

std::string Narrow(const CString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength()).toStdString();
}

void Pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A text that is a field to fill in, free for layout styles, carrying the name.
CTextObj* Placeholder(const char16_t* name, const RECT& r = RECT{20, 20, 600, 200})
{
    auto* t = new CTextObj(r);
    t->m_control = VX_FIXEDFRAME;
    t->m_shrink = FALSE;
    t->m_frameFollowsText = FALSE;
    t->SetText(name);
    t->m_objectName = name;
    t->m_insertMark = 1;
    t->m_lock = 0;
    return t;
}

// The field an object is bound to, "-" for none.
std::string BoundTo(CVxObj* obj)
{
    return obj && obj->m_mergeField ? Narrow(GetMergeFieldName(obj->m_mergeField)) : "-";
}

using frametest::KeepResources;

class FieldBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::ipc::SetRuntimeFolderForTests(dir.path());
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        VxInstallLabelListLinks();
        VxInstallFieldBinding();
        const char* data = std::getenv("XDG_DATA_HOME");
        hadData = data != nullptr;
        oldData = data ? data : "";
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        std::filesystem::create_directories(dir / "styles");
        LayoutStyleEnv().sharedFolder = frametest::Wide(dir / "styles");
        vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 0;
        vx::AppUserProfile().m_settings[vx::profile::kNewSize] = 0;
        vx::AppState().addInMode = VX_ADDIN_NONE;
        app->OnFileNew();
        ASSERT_NE(Child(), nullptr);
    }
    void TearDown() override
    {
        vx::AppState().addInMode = VX_ADDIN_NONE;
        hadData ? setenv("XDG_DATA_HOME", oldData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        frametest::CloseEditorWindows(app, frame);
        LayoutStyleEnv() = envBefore;
        SetLabelListPathSource(nullptr);
        vx::dbwindow::SetLabelListBroadcast(nullptr);
        vx::ipc::SetRuntimeFolderForTests({});
    }

    CChildFrame* Child() const { return frame->GetActiveChildFrame(); }
    CVxDoc* Doc() const { return Child()->GetLabelDocument(); }
    void OpenNames()
    {
        const std::string csv = dir / "names.csv";
        vx::test::WriteAll(csv, "Name,Town\nAnna,P\xC3\xA9" "cs\nB\xC3\xA9la,Gy\xC5\x91r\n");
        ASSERT_TRUE(Child()->OpenDatabase(frametest::Wide(csv), 0));
        ASSERT_TRUE(Doc()->GetMergeBinding()->IsTableOpen());
    }
    // A layout style whose only object is a placeholder of that name, as the shared style of
    // every paper.
    void WriteStyle(const char16_t* name)
    {
        CVeDoc style;
        style.m_bAutoDelete = FALSE;
        ASSERT_TRUE(style.OnNewDocument());
        style.GetActivePage()->m_sheet.SetPrinter(nullptr);
        style.AddObject(Placeholder(name), FALSE, 0);
        // Adding names an object anew.
        style.GetObjectList()->GetObjAt(style.GetObjectList()->GetHeadPosition())->m_objectName = name;
        ASSERT_TRUE(style.OnSaveDocument(frametest::Wide(dir / "styles/style.lbx")));
    }
    std::vector<std::uint8_t> HandOver(const std::vector<std::u16string>& records)
    {
        std::u16string text = u"junk";
        for (const std::u16string& r : records)
            text += u'\u0002' + r + u'\u0001';
        std::vector<std::uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        for (char16_t c : text) {
            bytes.push_back(std::uint8_t(c & 0xFF));
            bytes.push_back(std::uint8_t(c >> 8));
        }
        bytes.resize(bytes.size() + 2, 0);
        vx::ipc::SharedBlock block;
        EXPECT_TRUE(block.Create("test-addin", bytes.size()));
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        frame->ReadAddinTransfer(block.DupHandle(), bytes.size() - 2);
        Pump();
        return std::vector<std::uint8_t>(block.Data(), block.Data() + 4);
    }

    VxLayoutStyleEnv envBefore = LayoutStyleEnv();
    KeepResources resources;
    vx::test::TempDir dir;
    std::string oldData;
    bool hadData = false;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(FieldBinding, ObjectsTakeTheFieldsTheyName)
{
    ASSERT_NO_FATAL_FAILURE(OpenNames());
    CVxDoc* doc = Doc();
    CDBMerge* merge = doc->GetMergeBinding();
    auto add = [&](CVxObj* obj) {
        const CString name = obj->m_objectName;
        doc->AddObject(obj, FALSE, 0);
        obj->m_objectName = name;
        return obj;
    };
    CVxObj* byName = add(Placeholder(u"Name"));
    CVxObj* bracketed = add(Placeholder(u"[Town]"));
    CVxObj* locked = add(Placeholder(u"Name"));
    locked->m_lock = VX_LOCK_STYLE;
    CVxObj* notAField = add(Placeholder(u"Name"));
    notAField->m_insertMark = 0;
    // The merge target's text comes before the object's name.
    doc->m_userFields.AddTail(CString(u"Town"));
    CVxObj* byTarget = add(Placeholder(u"Name"));
    byTarget->m_templateMerge = SetTemplateMergeKind(SetTemplateMergeId(0, 0), VX_TM_USERDEF);
    CVxObj* stale = add(Placeholder(u"Nobody"));
    // A table takes part through its cells.
    auto* table = new CTableObj(RECT{0, 300, 600, 500});
    table->SetGridSize(2, 1);
    table->NormalizeCells();
    CTextObj* cell = Placeholder(u"Town");
    table->FindCell(1, 1, FALSE)->AttachObject(cell);
    cell->m_objectName = u"Town";
    doc->AddObject(table, FALSE, 0);

    VxAutoBindFieldsByName(doc);
    // A field to fill in that names nothing loses the field it was given since.
    ASSERT_EQ(BoundTo(stale), "-");
    CDBMergeField name(u"Name", 202);
    ASSERT_TRUE(merge->BindObjectToField(stale, &name));
    ASSERT_EQ(BoundTo(stale), "Name");
    VxAutoBindFieldsByName(doc);
    const struct {
        const char* what;
        CVxObj* obj;
        const char* field;
    } cases[] = {{"object name", byName, "Name"},
                 {"object name in brackets", bracketed, "Town"},
                 {"left alone by styles", locked, "-"},
                 {"no field to fill in", notAField, "-"},
                 {"merge target", byTarget, "Town"},
                 {"names no field", stale, "-"},
                 {"table cell", cell, "Town"}};
    for (const auto& c : cases)
        EXPECT_EQ(BoundTo(c.obj), c.field) << c.what;
    // A bound object shows the current record.
    CString value;
    merge->GetFieldText(value, byName->m_mergeField, 0, 1);
    EXPECT_EQ(Narrow(value), "Anna");
    EXPECT_EQ(VxMergeSourceKind(doc), 0);
}

TEST_F(FieldBinding, AStyleAppliedToALabelWithADatabaseBindsItsPlaceholders)
{
    ASSERT_NO_FATAL_FAILURE(WriteStyle(u"Town"));
    ASSERT_NO_FATAL_FAILURE(OpenNames());
    CVxDoc* doc = Doc();
    doc->GetActivePage()->m_sheet.SetPrinter(nullptr);
    ASSERT_TRUE(doc->ApplyLayoutStyle(frametest::Wide(dir / "styles/style.lbx"), FALSE, TRUE));
    std::vector<std::string> bound;
    for (POSITION pos = doc->GetObjectList()->GetHeadPosition(); pos;)
        bound.push_back(BoundTo(doc->GetObjectList()->GetNextObj(pos)));
    EXPECT_EQ(bound, std::vector<std::string>{"Town"});
}

TEST_F(FieldBinding, PrintModePrintsEveryHandedOverRecordThroughTheStyle)
{
    // The paper's style names the title field; a started editor's blank label takes it.
    ASSERT_NO_FATAL_FAILURE(WriteStyle(u"C\u00edm"));
    // The program draws every text through the text layer; without it a printer gets none.
    vx::InstallTextLayer();
    // Its printers leave the process's list with it: a later case's new label starts without.
    frametest::SampleSpooler cups;
    ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
    ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
    CVXPrinter printer;
    ASSERT_TRUE(printer.Open(u"tape", 0));
    CVxDoc* doc = Doc();
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    sheet.SetPrinter(&printer);
    sheet.UpdateFromPrinter(0x61E);
    sheet.m_autoLength = FALSE;
    ASSERT_EQ(doc->GetObjectList()->GetCount(), 0);

    vx::AppState().addInMode = VX_ADDIN_PRINT;
    EXPECT_EQ(HandOver({u"One\u0001B", u"Two\u0001B", u"Three\u0001B"}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    ASSERT_EQ(doc->GetObjectList()->GetCount(), 1);
    CVxObj* title = doc->GetObjectList()->GetObjAt(doc->GetObjectList()->GetHeadPosition());
    EXPECT_EQ(BoundTo(title), "C\xC3\xADm");
    // The label shows the current record's title.
    CString text;
    title->GetText(text, 0);
    EXPECT_EQ(Narrow(text), "One");
    EXPECT_EQ(VxMergeSourceKind(doc), 2);
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string pdf = cups.Output("tape");
    const std::string info = vx::test::PrivateCups::Run("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
    // Each page shows its record's title as text.
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        const std::string shown = vx::test::PrivateCups::Run("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
        EXPECT_NE(shown.find(std::vector<std::string>{"One", "Two", "Three"}[page - 1]), std::string::npos)
            << "page " << page << ": " << shown;
    }
    sheet.SetPrinter(nullptr);
}

} // namespace
