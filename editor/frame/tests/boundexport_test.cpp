// A bound label on a printer of the family exports its template and its table, and the
// converters read both.
#include "samplespooler.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include "editorwindows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// A converter build from the program folder.
struct Converter {
    using Convert = int (*)(const char*, const char*);
    explicit Converter(const std::string& build)
    {
        handle = dlopen((std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/lib" + build + ".so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        tdx = reinterpret_cast<Convert>(dlsym(handle, "CnvTdxToTq3"));
        csv = reinterpret_cast<Convert>(dlsym(handle, "CnvCsvToTq3"));
        lastError = reinterpret_cast<int (*)()>(dlsym(handle, "TcGetLastError"));
    }
    ~Converter()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    Convert tdx = nullptr, csv = nullptr;
    int (*lastError)() = nullptr;
};

class BoundExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::SetRegistryRoots(dir.path() + "/hkcu", dir.path() + "/hklm");
        cups = std::make_unique<frametest::SampleSpooler>();
        ASSERT_TRUE(cups->Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups->AddQueue("vx-q10", "vx-q10.ppd"));
        ASSERT_TRUE(cups->SetDefault("vx-q10"));
        // New labels take the current printer, which earlier tests may have chosen.
        CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(u"vx-q10", 0);
        ASSERT_NE(printer, nullptr);
        GetPrinterList().SetCurrentPrinter(printer);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(child->GetLabelDocument()->GetActivePage()->m_sheet.GetPrinterId() & 0xFFFF, 0x5130u);
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        cups.reset();
    }

    vx::test::TempDir dir;
    std::unique_ptr<frametest::SampleSpooler> cups;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(BoundExport, TheTemplateAndItsTableReadInTheConverter)
{
    const std::string csv = dir.path() + "/towns.csv";
    vx::test::WriteAll(csv, vx::ToAnsi(u"Code,Town\n1001,Pécs\n1002,Győr\n1003,Eger\n"));
    ASSERT_TRUE(child->OpenDatabase(frametest::Wide(csv), 0));
    CVxDoc* doc = child->GetLabelDocument();
    // This model's printer fills numbered texts only: the bound text reaches it in the
    // template's image, its records in the table.
    auto* text = new CTextObj(RECT{60, 60, 600, 200});
    doc->AddObject(text, FALSE, 0);
    CDBMergeField town(u"Town", 0);
    ASSERT_TRUE(doc->GetMergeBinding()->BindObjectToField(text, &town));
    doc->ApplyCurrentRecord(FALSE);

    // A label of its own length, whatever earlier tests left the new labels' paper with.
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    sheet.m_autoLength = FALSE;
    sheet.m_height = 2000;
    std::filesystem::create_directories(dir.path() + "/out");
    const std::string tdx = dir.path() + "/out/towns.tdx";
    ASSERT_EQ(CExportTDX(doc).Export(frametest::Wide(tdx), 0), 1);
    const std::string written = vx::test::ReadAll(tdx);
    // The table went beside the template under the name the template gives.
    const std::string key = "DatabaseFile=";
    const size_t at = written.find(key);
    ASSERT_NE(at, std::string::npos) << written;
    const std::string table = written.substr(at + key.size(), written.find_first_of("\r\n", at) - at - key.size());
    const std::string tableFile = dir.path() + "/out/" + table;
    EXPECT_EQ(vx::test::ReadAll(tableFile),
              vx::ToAnsi(u"\"Code\",\"Town\"\r\n\"1001\",\"Pécs\"\r\n\"1002\",\"Győr\"\r\n\"1003\",\"Eger\""));

    // The build of the label's printer (id 0x5130) takes the template; that build keeps no
    // tables, so a build that does reads the table.
    Converter printer("LcxWB33T"), tables("LcxZN70");
    ASSERT_TRUE(printer.tdx && printer.lastError && tables.csv && tables.lastError);
    const std::string tq3 = dir.path() + "/out/towns.tq3";
    EXPECT_EQ(printer.tdx(tdx.c_str(), tq3.c_str()), 1) << printer.lastError();
    EXPECT_FALSE(vx::test::ReadAll(tq3).empty());
    const std::string records = dir.path() + "/out/records.tq3";
    EXPECT_EQ(tables.csv(tableFile.c_str(), records.c_str()), 1) << tables.lastError();
    const std::string converted = vx::test::ReadAll(records);
    for (const char16_t* value : {u"1001", u"Győr", u"Eger"})
        EXPECT_NE(converted.find(vx::ToAnsi(value)), std::string::npos) << vx::ToUtf8(value);
}

} // namespace
