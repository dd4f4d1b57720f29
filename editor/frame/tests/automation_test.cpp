/*
 * Runs the editor's automation server and a client proxy inside one process, with a temporary
 * runtime folder. The client works on a thread of its own and writes what it gets into locals of
 * the test, while the test's thread pumps Qt events so that the server can answer; the checks
 * follow once the client thread is joined. The last case needs no server: it takes clipboard data
 * into a DataObject and back out.
 */
#include "vx/frame/automation.h"

#include "vx/base/fsutil.h"
#include "vx/document/vedoc.h"
#include "vx/frame/interprog.h"
#include "vx/ipc/runtime.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using namespace vx::ipc;

class Automation : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        SetRuntimeFolderForTests(dir.path());
        // A new document looks for a printer of the family; with the resources loaded by a case
        // before, its "no compatible driver" box would wait for a click.
        vx::ScriptMessageBoxes({}, true);
    }
    void TearDown() override
    {
        // The server stops before the documents are deleted, because it was handed raw pointers to
        // them and its callbacks use this fixture.
        editor.Stop();
        for (CVeDoc* d : docs)
            delete d;
        vx::ScriptMessageBoxes({}, false);
        SetRuntimeFolderForTests({});
    }
    // The editor as the application starts it: a new document per client, closed at its end.
    bool StartEditor(bool refuse = false)
    {
        CVxRequestServer::Callbacks cb;
        // A null return turns the client away; the proxy then reports kStatusRefused.
        cb.createAutomationDocument = [this, refuse]() -> CVeDoc* {
            if (refuse)
                return nullptr;
            auto* doc = new CVeDoc;
            // The fixture owns the document: closing must not delete it, since TearDown does.
            doc->m_bAutoDelete = FALSE;
            if (!doc->InitNewDocument(FALSE)) {
                delete doc;
                return nullptr;
            }
            docs.push_back(doc);
            return doc;
        };
        // Only notes the pointer. The document lives on, so a case can still look at it after its
        // client has quit.
        cb.releaseAutomationDocument = [this](CVeDoc* doc) { released.push_back(doc); };
        return editor.Start(cb);
    }
    // Runs the client on a thread of its own while this (the UI) thread serves the calls.
    void RunClient(const std::function<void()>& client)
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            client();
            done = true;
        });
        for (int i = 0; i < 2000 && !done; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The join makes the client's writes to the captured locals visible here, so callers may
        // read them without a lock.
        t.join();
    }
    // Gives up silently after 1000 rounds, at least two seconds of sleep, so the caller has to
    // check the condition's outcome itself.
    void PumpUntil(const std::function<bool()>& cond)
    {
        for (int i = 0; i < 1000 && !cond(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir / name); }

    vx::test::TempDir dir;
    CVxRequestServer editor;
    std::vector<CVeDoc*> docs;
    std::vector<CVeDoc*> released;
};

TEST_F(Automation, AClientOpensExportsAndQuits)
{
    {
        // The writer is gone before the server starts, so the client's document can get the title
        // only from in.lbx.
        CVeDoc writer;
        ASSERT_TRUE(writer.InitNewDocument(FALSE));
        writer.GetSummaryInfo()->SetTitle(u"Shipped");
        ASSERT_TRUE(writer.OnSaveDocument(Path("in.lbx").c_str()));
    }
    ASSERT_TRUE(StartEditor());
    // Each start value is the opposite of the expected result, so a call that never ran fails its
    // check.
    BOOL opened = FALSE, exported = FALSE, page = FALSE, unknown = TRUE;
    std::int32_t error = -99;
    RunClient([&] {
        CDesigner5Proxy proxy = CDesigner5Proxy::Create(VX_DESIGNER_ROLE, 10000);
        proxy.SetModifiedFlag(FALSE);
        opened = proxy.OpenDocument(CString(Path("in.lbx").c_str()), FALSE);
        exported = proxy.Export(0, CString(Path("out.lbx").c_str()), 0);
        page = proxy.Export(1, CString(Path("page.lbl").c_str()), 0);
        unknown = proxy.Export(99, CString(Path("x").c_str()), 0);
        proxy.QuitApp(FALSE);
        // Read after the export of unknown kind 99 has returned FALSE: that refusal is not
        // expected to leave an error status behind.
        error = proxy.LastError();
        proxy.Release();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(page);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(error, kStatusOk);
    ASSERT_EQ(docs.size(), 1u);
    // Export kind 0 gives the document its new path, as a save under another name would; kind 1,
    // run later to page.lbl, leaves that path alone.
    EXPECT_EQ(std::u16string(docs[0]->GetPathName().GetString()), Path("out.lbx"));
    // The release may reach the server after the client thread has ended, so events are pumped
    // until it is noted.
    PumpUntil([&] { return !released.empty(); });
    EXPECT_EQ(released, docs);
    EXPECT_EQ(editor.AutomationClientCount(), 0);

    CVeDoc reader;
    ASSERT_TRUE(reader.OpenDocumentEx(Path("out.lbx").c_str(), VX_OPEN_NO_DATABASE));
    EXPECT_EQ(std::u16string(reader.GetSummaryInfo()->GetTitle().GetString()), u"Shipped");
    EXPECT_FALSE(vx::test::ReadAll(dir / "page.lbl").empty());
}

TEST_F(Automation, AnEditorWithoutDocumentsRefusesTheClient)
{
    // The server itself starts; the refusal comes when a client asks for its document.
    ASSERT_TRUE(StartEditor(true));
    bool connected = true;
    std::int32_t error = 0;
    RunClient([&] {
        CDesigner5Proxy proxy = CDesigner5Proxy::Create(VX_DESIGNER_ROLE, 10000);
        connected = proxy.IsConnected();
        error = proxy.LastError();
    });
    EXPECT_FALSE(connected);
    EXPECT_EQ(error, kStatusRefused);
}

TEST_F(Automation, DataObjectsKeepTheirFormatsByName)
{
    // A registered format gets its number at run time, so it is looked up by name below, while the
    // predefined CF_DIB is found by number.
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    COleDataSource source;
    // The 8 bytes are the text without its terminating null, so the comparisons below match
    // exactly.
    source.CacheData(html, "<b>x</b>", 8);
    source.CacheData(CF_DIB, "DIB", 3);
    DataObject object;
    VxSourceToDataObject(source, object);
    ASSERT_EQ(object.formats.size(), 2u);
    const DataObject::Format* named = object.Find(CString(u"HTML Format"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->bytes.begin(), named->bytes.end()), "<b>x</b>");
    ASSERT_NE(object.Find(CF_DIB), nullptr);

    // A fresh source, so whatever is read from it must have come through the DataObject.
    COleDataSource back;
    VxDataObjectToSource(object, back);
    COleDataObject data;
    data.Attach(&back);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(html, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<b>x</b>");
    ASSERT_TRUE(data.GetBytes(CF_DIB, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "DIB");
}

} // namespace
