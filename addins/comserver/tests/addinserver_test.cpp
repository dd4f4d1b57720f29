// The server's core as a host drives it: the classifier, the hook library loaded from the
// server's folder and initialised, its errors, connecting and disconnecting.
#include "vx/comserver/addinserver.h"

#include "vx/addin/dochook.h"
#include "vx/addin/strings.h"
#include "vx/addintest/stubenv.h"
#include "vx/base/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vx::comserver;
namespace fs = std::filesystem;

namespace {

// Answers with success throughout and with fixed text, so a click goes all the way to the editor
// without an open document. The paragraphs are split by a bare \r.
class OneDocument : public vx::addin::DocHost {
public:
    int DocumentCount() override { return 1; }
    bool HasActiveDocument() override { return true; }
    bool SelectionText(CString& text) override
    {
        text = u"Name\rStreet\r12345 Town";
        return true;
    }
};

// A host that names itself and calls WordInitialize with its document.
class TestHost : public HostApplication {
public:
    // Only the pointer is kept, so the string passed in must outlive the host, as a literal or a
    // constant does. With readable false, ReadName fails and leaves the caller's name unchanged.
    explicit TestHost(const char16_t* name, bool readable = true) : name_(name), readable_(readable) {}
    bool ReadName(CString& name) override
    {
        if (!readable_)
            return false;
        name = name_;
        return true;
    }
    // The entry comes in as an untyped pointer, so the Init type here has to match the export's
    // real signature: a mismatch compiles and goes wrong only in the call. The count goes up
    // before the call, so an initialisation that fails is counted too.
    long Initialize(void* entry, void* custom) override
    {
        ++initialized;
        using Init = long (*)(void*, vx::addin::DocHost*, vx::addin::AddinUi*);
        return reinterpret_cast<Init>(entry)(custom, &doc, &ui);
    }
    int initialized = 0;
    // The library is given the addresses of doc and ui, so the host must live as long as one of
    // its entries may still use them.
    OneDocument doc;
    vx::addintest::RecordingUi ui;

private:
    const char16_t* name_;
    bool readable_;
};

// A server folder of the test's own, holding what the case puts there.
class ServerFolder {
public:
    ServerFolder() { fs::create_directories(Path()); }
    std::string Path() const { return dir_ / "Addins"; }
    // The link may carry another name than the built library, which lets a case put a wrong
    // library in a server's place. Creating a link whose name exists throws, so a name can be
    // linked once per folder.
    void Link(const std::string& built, const std::string& as) const
    {
        fs::create_symlink(std::string(VxTestPath("VX_ADDINS_FOLDER")) + "/" + built, Path() + "/" + as);
    }

private:
    vx::test::TempDir dir_;
};

} // namespace

TEST(AddinServer, ClassifiesHostNamesExactly)
{
    // Letter case and blanks count: "Microsoft Word" is Word, while "microsoft word" and
    // "Microsoft Word " with a blank at the end are other hosts. Two spellings of Excel and of
    // Outlook are listed because both are accepted.
    const struct {
        const char16_t* name;
        int hostClass;
    } cases[] = {
        {u"Microsoft FrontPage", kHostFrontPage}, {u"FrontPage Explorer", kHostFrontPage},
        {u"Microsoft Word", kHostWord},           {u"com.sun.star.text.TextDocument", kHostWord},
        {u"Microsoft EXCEL", kHostExcel},         {u"Microsoft Excel", kHostExcel},
        {u"Excel", kHostExcel},                   {u"com.sun.star.sheet.SpreadsheetDocument", kHostExcel},
        {u"Microsoft OUTLOOK", kHostOutlook},     {u"Outlook", kHostOutlook},
        {u"Microsoft Outlook", kHostOutlook},     {u"microsoft word", kHostOther},
        {u"Word", kHostOther},                    {u"Microsoft Word ", kHostOther},
        {u"com.sun.star.text.WebDocument", kHostOther}, {u"", kHostOther},
        {u"Thunderbird", kHostOutlook},          {u"thunderbird", kHostOther},
    };
    // EXPECT goes on after a failure, and the name printed with it tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyHost(c.name), c.hostClass) << vx::ToUtf8(c.name);
}

TEST(AddinServer, BuildsNameTheirLibrariesAndExports)
{
    // The STREQ form compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(DocServerBuild().progId, "VellixAddin50.ComAddinWord");
    EXPECT_STREQ(DocServerBuild().initExport, "WordInitialize");
    EXPECT_EQ(DocServerBuild().hostClass, kHostWord);
    EXPECT_STREQ(SheetServerBuild().progId, "VellixAddin50.ComAddinExcel");
    EXPECT_STREQ(SheetServerBuild().hookLibrary, "libVxSheetHook.so");
    EXPECT_EQ(SheetServerBuild().hostClass, kHostExcel);
    EXPECT_STREQ(MailServerBuild().progId, "VellixAddin50.ComAddin");
    EXPECT_STREQ(MailServerBuild().initExport, "OutLInitialize");
    EXPECT_EQ(MailServerBuild().hostClass, kHostOutlook);
    EXPECT_EQ(CString(MailServerBuild().initError), CString(u"OutLook initlialize error in COM"));
}

TEST(AddinServer, LoadsTheHookLibraryOfItsHostAndHandsItTheHost)
{
    vx::addintest::StubEnv env;
    ServerFolder folder;
    folder.Link("libVxDocHook.so", "libVxDocHook.so");
    // The hook library takes its texts from beside itself.
    folder.Link("libVxHookIcon50.so", "libVxHookIcon50.so");
    vx::addintest::RecordingUi serverUi;
    // The server reports through serverUi and the library through host.ui, so the two checks for
    // no message below tell whose message it was.
    AddinServer server(DocServerBuild(), &serverUi, folder.Path());
    TestHost host(kWriterModule);
    // Mode 1 only connects: the library is loaded by OnStartupComplete. The modes 0, 2 and 3 in
    // the next test load it within OnConnection.
    EXPECT_EQ(server.OnConnection(&host, 1), kSOk);
    EXPECT_FALSE(server.IsLoaded()); // the host calls OnStartupComplete itself
    EXPECT_EQ(server.OnStartupComplete(), kSOk);
    ASSERT_TRUE(server.IsLoaded());
    EXPECT_EQ(host.initialized, 1);
    // A second notice keeps the one library.
    EXPECT_EQ(server.OnStartupComplete(), kSOk);
    EXPECT_EQ(host.initialized, 1);

    // The click entry now reaches the host's document and the editor.
    auto click = reinterpret_cast<int (*)()>(server.Entry(DocServerBuild().clickExport));
    // ASSERT ends the test here, since calling a null entry would crash the whole program.
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click(), 1);
    EXPECT_TRUE(host.ui.shown.empty());
    // One click gives one line from the stub editor; a second line would mean the text was handed
    // over twice.
    ASSERT_EQ(env.Lines().size(), 1u);
    EXPECT_TRUE(serverUi.shown.empty());

    // The order is the host's own at shutdown: the host is dropped first, the library stays until
    // OnBeginShutdown. After that Entry gives null, and the click pointer fetched above must not
    // be called again.
    EXPECT_EQ(server.OnDisconnection(0), kSOk); // host shutdown: only the host goes
    EXPECT_TRUE(server.IsLoaded());
    EXPECT_FALSE(server.IsConnected());
    EXPECT_EQ(server.OnBeginShutdown(), kSOk);
    EXPECT_FALSE(server.IsLoaded());
    EXPECT_EQ(server.Entry(DocServerBuild().clickExport), nullptr);
}

TEST(AddinServer, ConnectingLateStartsAtOnceAndTheUserRemovingFrees)
{
    vx::addintest::StubEnv env;
    ServerFolder folder;
    folder.Link("libVxDocHook.so", "libVxDocHook.so");
    // Each round has its own server and host, so no mode profits from a library that an earlier
    // one loaded.
    for (int mode : {0, 2, 3}) {
        AddinServer server(DocServerBuild(), nullptr, folder.Path());
        TestHost host(u"Microsoft Word");
        EXPECT_EQ(server.OnConnection(&host, mode), kSOk);
        EXPECT_TRUE(server.IsLoaded()) << mode;
        // Mode 1 frees the library at once, without the OnBeginShutdown that mode 0 waits for.
        EXPECT_EQ(server.OnDisconnection(1), kSOk);
        EXPECT_FALSE(server.IsLoaded()) << mode;
    }
}

TEST(AddinServer, OtherHostsAndUnreadableNamesLoadNothing)
{
    ServerFolder folder;
    folder.Link("libVxDocHook.so", "libVxDocHook.so");
    vx::addintest::RecordingUi ui;
    AddinServer server(DocServerBuild(), &ui, folder.Path());
    // Without a host there is nothing to start: both a start before any connection and a null host
    // give kEPointer.
    EXPECT_EQ(server.OnStartupComplete(), kEPointer);
    EXPECT_EQ(server.OnConnection(nullptr, 0), kEPointer);

    // The Writer library is in the folder and would load; it is the class of the host that keeps
    // it out. The calls still succeed, so the host carries on undisturbed.
    TestHost calc(kCalcModule);
    EXPECT_EQ(server.OnConnection(&calc, 1), kSOk);
    EXPECT_EQ(server.OnStartupComplete(), kSOk);
    EXPECT_FALSE(server.IsLoaded());
    EXPECT_EQ(calc.initialized, 0);

    // An unreadable name gives kSFalse, unlike the kSOk for a host of another class. The same
    // server takes this second host with no disconnection between.
    TestHost mute(kWriterModule, false);
    EXPECT_EQ(server.OnConnection(&mute, 1), kSOk);
    EXPECT_EQ(server.OnStartupComplete(), kSFalse);
    EXPECT_FALSE(server.IsLoaded());
    EXPECT_TRUE(ui.shown.empty());
}

TEST(AddinServer, AMissingLibraryOrExportIsShownAndTheHostGoesOn)
{
    ServerFolder folder;
    vx::addintest::RecordingUi ui;
    {
        // The folder is still empty, so the load itself fails and the message is the full path of
        // the library. The inner block ends this server before the folder gets its link.
        AddinServer server(SheetServerBuild(), &ui, folder.Path());
        TestHost host(u"Microsoft Excel");
        EXPECT_EQ(server.OnConnection(&host, 0), kSOk);
        EXPECT_FALSE(server.IsLoaded());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, CString(vx::FromUtf8(folder.Path() + "/libVxSheetHook.so")));
        EXPECT_EQ(ui.shown[0].caption, CString(u"error"));
        EXPECT_EQ(ui.shown[0].style, vx::addin::kMbOk);
    }
    // A library of that name without the export.
    folder.Link("libVxHookIcon50.so", "libVxSheetHook.so");
    // Both servers share this ui, so it is cleared for the count of 1 below to mean the second
    // server's message alone.
    ui.shown.clear();
    AddinServer server(SheetServerBuild(), &ui, folder.Path());
    TestHost host(u"Excel");
    EXPECT_EQ(server.OnConnection(&host, 0), kSOk);
    // The library was found but its entry was not, so the host was never asked to initialise; the
    // text shown is now the build's initError and not a path.
    EXPECT_EQ(host.initialized, 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, CString(u"Excel initlialize error in COM"));
    EXPECT_EQ(ui.shown[0].caption, CString(u"error"));
}

TEST(AddinServer, FindsTheFolderOfTheFileThatHoldsTheCode)
{
    // Both sides go through canonical, so a link in either path makes no difference. The check
    // holds while the file with ClassifyHost lies in the test program's own folder.
    EXPECT_EQ(fs::canonical(vx::addin::ModuleFolder(reinterpret_cast<const void*>(&ClassifyHost))),
              fs::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(vx::addin::ModuleFolder(nullptr), std::string());
}
