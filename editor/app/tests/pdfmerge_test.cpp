// A label bound to a CSV file printed to PDF: its database opened again and one page per
// record, through the print job in this process and through the program.
#include "pdfprint.h"
#include "vx/testing/testpaths.h"

#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <functional>
#include <pty.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds labels bound to CSV files, prints them and judges the PDF by its page count and by the
// text that pdftotext finds on a page. MakeLabel writes the label from a live document; a test
// then prints it in this process or starts the program through RunProgram, and PageCount and
// PageText read the file that results. Both ways share the fixture's temporary folder, which holds
// the settings, the registry and a socket path without a spooler, so SetUp must have run before
// anything prints. One test prints nothing and follows a merge field that several objects share
// through saving and reading.
constexpr const char* kPeople = "First,Last,City\nAnn,Lee,Pecs\nBob,Kis,Gyor\nCyd,Nagy,Eger\n";

// The code stays -1 when the program did not start or end in time, because RunProgram then returns
// before it reads the exit code.
struct ProgramRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A new fixture object is made for each test, so no label, CSV file or PDF carries over. The
// environment and the registry roots belong to the process, though, and SetUp has to point them at
// the new folder each time.
class DesignerMergePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // As the program does: every device context draws its text through the text layer.
        vx::InstallTextLayer();
        namespace fs = std::filesystem;
        // labels and data are separate folders so that a test can put the CSV file where the label
        // says or beside the label.
        for (const char* sub : {"config", "hkcu", "hklm", "run", "labels", "data"})
            fs::create_directories(fs::path(dir.path()) / sub);
        // RunProgram passes this folder as XDG_RUNTIME_DIR, which must be open to its owner alone.
        fs::permissions(dir / "run", fs::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Nothing listens here unless a test binds the socket itself, so the machine's own
        // printers cannot influence a result.
        setenv("CUPS_SERVER", (dir / "no-cups.sock").c_str(), 1);
        // These roots hold for this process only; RunProgram hands the same two folders to the
        // child through its environment.
        vx::SetRegistryRoots(dir / "hkcu", dir / "hklm");
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }

    // A label of three texts: the first name, the city and the joined "[First] [Last]", bound
    // to the table of the CSV file at csv.
    void MakeLabel(const std::string& label, const std::string& csv)
    {
        const CString path = vx::WidePath(csv).c_str();
        // data/people.csv gives the stem "people" and so the table name "people#csv", with # in
        // place of the dot.
        const std::string base = std::filesystem::path(csv).stem().string();
        const CString table = vx::WidePath(base + "#csv").c_str();
        const CString joined = u"[First] [Last]";
        CVeDoc doc;
        // A failed ASSERT leaves MakeLabel alone, not the test that called it; the test then runs
        // on and meets a label that was not written.
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CDBMerge& merge = *doc.GetMergeBinding();
        // Path and table are entered in the store, in the joint entry and in the list; a change to
        // one of them belongs in all three.
        merge.m_store.m_strDatabasePath = path;
        merge.m_store.m_strMergeTable = table;
        merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
        CDBJointCtl joint;
        joint.m_strPath = path;
        joint.m_strTable = table;
        joint.m_fields.push_back({joined, 1, TRUE});
        merge.m_store.m_joint.m_tables.push_back(joint);
        merge.m_store.m_joint.m_bEmpty = FALSE;
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = path;
        list->m_table = table;
        // These pointers are used after the list has moved into the store. That works because
        // moving the unique_ptr leaves the list object, and the fields it handed out, at their
        // addresses.
        std::vector<CDBMergeField*> fields;
        for (const char16_t* name : {u"First", u"City"}) {
            CDBMergeField f(name, 202);
            f.m_name = name;
            fields.push_back(list->AddField(f));
        }
        // A joined field has no column of its own in the CSV file; its name is the pattern that
        // the joint entry above also carries.
        CDBMergeField j(joined, 202);
        j.m_joined = TRUE;
        j.m_jointName = joined;
        j.m_name = joined;
        fields.push_back(list->AddField(j));
        merge.m_store.m_lists.push_back(std::move(list));
        // Three lines of small type that fit the sample paper.
        int top = 10;
        // The order of fields is the order down the label and so the order of the words in
        // PageText: first name, city, then both names, as in "Ann Pecs Ann Lee".
        for (CDBMergeField* f : fields) {
            // Tops are 10, 95 and 180 and each frame is 70 high, which leaves 15 between two texts
            // and ends the last one at 250.
            auto* text = new CTextObj(RECT{20, top, 500, top + 70});
            CVxFontInfo font = text->m_font;
            font.SetPoint(80);
            text->SetFontSettings(font);
            doc.AddObject(text, FALSE, -1);
            text->SetMergeField(f, DWORD(text->QueryState(VxQuery::FieldTypes)));
            top += 85;
        }
        ASSERT_TRUE(doc.SaveCopyWithFlags(vx::WidePath(label).c_str(), 0));
    }

    // The text pdftotext reads on one page, blanks and line ends squeezed to single blanks.
    std::string PageText(const std::string& pdf, int page)
    {
        const std::string txt = dir / "page.txt";
        // The same number for -f and -l limits the output to one page. The paths stand in single
        // quotes for the shell and so must not contain one.
        const std::string cmd = "pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                                "' '" + txt + "'";
        // The failure comes back as a text that no label here holds, so the caller's comparison
        // fails and shows the cause.
        if (std::system(cmd.c_str()) != 0)
            return "(pdftotext failed)";
        std::string out;
        for (char c : vx::test::ReadAll(txt)) {
            const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f' || c == '\t';
            // A blank at the start or after another blank is dropped: "Ann\n\nPecs\f" becomes "Ann
            // Pecs " in this loop and loses its last blank below.
            if (blank && (out.empty() || out.back() == ' '))
                continue;
            out += blank ? ' ' : c;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }

    // Scans the raw bytes, so it depends on page objects that are written uncompressed and with
    // just this spacing. The search also hits "/Type /Pages", the node of the page tree, and the
    // comparison over 12 characters leaves that out: three pages under one node give four hits and
    // a count of 3.
    static int PageCount(const std::string& pdf)
    {
        const std::string bytes = vx::test::ReadAll(pdf);
        int n = 0;
        for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
            n += bytes.compare(at, 12, "/Type /Pages") != 0;
        return n;
    }

    // VxDesigner --print-pdf label pdf in its own settings; childSetup runs in the child.
    ProgramRun RunProgram(const std::string& label, const std::string& pdf,
                          const std::function<void()>& childSetup = {})
    {
        // Starts from this process's environment, so that search paths and the like stay, and
        // overrides what must be private to the test.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir / "run"));
        env.insert(QStringLiteral("VX_REGISTRY_HKCU"), QString::fromStdString(dir / "hkcu"));
        env.insert(QStringLiteral("VX_REGISTRY_HKLM"), QString::fromStdString(dir / "hklm"));
        env.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(dir / "no-cups.sock"));
        QProcess p;
        p.setProcessEnvironment(env);
        // The modifier runs after the fork, once QProcess has connected the standard streams, and
        // just before the program is loaded. A dup2 in it therefore replaces the pipe on standard
        // error. Only calls that are allowed between fork and exec belong in it.
        if (childSetup)
            p.setChildProcessModifier(childSetup);
        p.start(QString::fromUtf8(VxTestPath("VX_PROGRAM_FOLDER")) + QStringLiteral("/VxDesigner"),
                {QStringLiteral("--print-pdf"), QString::fromStdString(label), QString::fromStdString(pdf)});
        ProgramRun ran;
        if (!p.waitForStarted(30000) || !p.waitForFinished(60000)) {
            // The wait after the kill collects the child, so that it does not outlive the test's
            // folder.
            p.kill();
            p.waitForFinished();
            // ADD_FAILURE records the failure and lets the function return a value; an ASSERT
            // would need a function that returns void.
            ADD_FAILURE() << "the program did not end";
            return ran;
        }
        ran.code = p.exitCode();
        ran.out = p.readAllStandardOutput();
        ran.err = p.readAllStandardError();
        return ran;
    }

    vx::test::TempDir dir;
};

// All three texts on a page must come from one record. A value left over from the record before
// would show, since page 2 has to read "Bob Gyor Bob Kis" throughout.
TEST_F(DesignerMergePrint, EveryRecordPrintsOnItsOwnPage)
{
    const std::string csv = dir / "data/people.csv";
    vx::test::WriteAll(csv, kPeople);
    const std::string label = dir / "labels/people.lbx";
    MakeLabel(label, csv);
    const std::string pdf = dir / "people.pdf";
    ASSERT_EQ(vx::PrintLabelToPdf(label.c_str(), pdf.c_str()), 0);
    ASSERT_EQ(PageCount(pdf), 3);
    EXPECT_EQ(PageText(pdf, 1), "Ann Pecs Ann Lee");
    EXPECT_EQ(PageText(pdf, 2), "Bob Gyor Bob Kis");
    EXPECT_EQ(PageText(pdf, 3), "Cyd Eger Cyd Nagy");
}

// No file is made at data/people.csv, the path in the label, so only the file's name can lead to
// the copy. Reading the last page shows that the whole table was used, not just its first record.
TEST_F(DesignerMergePrint, DatabaseMovedBesideTheLabelIsFoundThere)
{
    const std::string label = dir / "labels/people.lbx";
    MakeLabel(label, dir / "data/people.csv");
    // The file is no longer where the label says, but beside the label.
    vx::test::WriteAll(dir / "labels/people.csv", kPeople);
    const std::string pdf = dir / "moved.pdf";
    ASSERT_EQ(vx::PrintLabelToPdf(label.c_str(), pdf.c_str()), 0);
    ASSERT_EQ(PageCount(pdf), 3);
    EXPECT_EQ(PageText(pdf, 3), "Cyd Eger Cyd Nagy");
}

// gone.csv exists neither in data nor beside the label. With no records to step through, the print
// still succeeds and gives a single page.
TEST_F(DesignerMergePrint, VanishedDatabasePrintsTheLabelOnceWithoutIt)
{
    const std::string label = dir / "labels/people.lbx";
    MakeLabel(label, dir / "data/gone.csv");
    const std::string pdf = dir / "gone.pdf";
    ASSERT_EQ(vx::PrintLabelToPdf(label.c_str(), pdf.c_str()), 0);
    EXPECT_EQ(PageCount(pdf), 1);
}

// Follows the lifetime of a field that several objects share: three texts are bound to it, saved
// and read back, then two of them are unbound and the third must still be usable.
TEST_F(DesignerMergePrint, ObjectsReadFromALabelHoldTheirDescriptors)
{
    const std::string label = dir / "labels/shared.lbx";
    {
        // The writing document ends with this block, so the pointers checked later come from
        // reading the file alone.
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CDBMerge& merge = *doc.GetMergeBinding();
        // The path leads nowhere on purpose: the objects must get their fields from the label
        // itself, without a database.
        merge.m_store.m_strDatabasePath = u"/nowhere/people.csv";
        merge.m_store.m_strMergeTable = u"people#csv";
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = merge.m_store.m_strDatabasePath;
        list->m_table = merge.m_store.m_strMergeTable;
        CDBMergeField f(u"First", 202);
        f.m_name = u"First";
        CDBMergeField* first = list->AddField(f);
        merge.m_store.m_lists.push_back(std::move(list));
        for (int i = 0; i < 3; ++i) {
            auto* text = new CTextObj(RECT{20, 10 + 85 * i, 500, 80 + 85 * i});
            doc.AddObject(text, FALSE, -1);
            text->SetMergeField(first, DWORD(text->QueryState(VxQuery::FieldTypes)));
        }
        ASSERT_TRUE(doc.SaveCopyWithFlags(vx::WidePath(label).c_str(), 0));
    }
    CVeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(vx::WidePath(label).c_str()));
    CDBMerge& merge = *doc.GetMergeBinding();
    std::vector<CVxObj*> objects;
    // GetNextObj moves pos on and leaves it null after the last object, which ends the loop.
    for (POSITION pos = doc.GetObjectList()->GetHeadPosition(); pos;)
        objects.push_back(doc.GetObjectList()->GetNextObj(pos));
    ASSERT_EQ(objects.size(), 3u);
    for (CVxObj* obj : objects)
        ASSERT_NE(obj->m_mergeField, nullptr);
    // The pointers are compared, not the names: the objects have to share one descriptor,
    // otherwise unbinding two of them would say nothing about the third.
    EXPECT_EQ(objects[0]->m_mergeField, objects[2]->m_mergeField);
    // Two let go; the third still holds a live descriptor, which the list keeps.
    merge.BindObjectToField(objects[0], nullptr);
    merge.BindObjectToField(objects[1], nullptr);
    // Index 0 shows that the pointer is still one of the list's fields. This is an ASSERT because
    // the next line reads the name through that pointer.
    ASSERT_EQ(merge.GetFieldIndex(objects[2]->m_mergeField), 0);
    EXPECT_EQ(std::u16string(GetMergeFieldName(objects[2]->m_mergeField).GetString()), u"First");
}

// Takes the command line's route, where the exit code, the summary on standard output and the PDF
// must all agree on three records.
TEST_F(DesignerMergePrint, TheProgramPrintsEveryRecord)
{
    const std::string csv = dir / "data/people.csv";
    vx::test::WriteAll(csv, kPeople);
    const std::string label = dir / "labels/people.lbx";
    MakeLabel(label, csv);
    const std::string pdf = dir / "program.pdf";
    const ProgramRun ran = RunProgram(label, pdf);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    EXPECT_NE(ran.out.indexOf("3 page(s) printed"), -1);
    // Standard error is a pipe here: no progress lines in a log.
    EXPECT_EQ(ran.err.indexOf("records printed"), -1) << ran.err.toStdString();
    ASSERT_EQ(PageCount(pdf), 3);
    EXPECT_EQ(PageText(pdf, 2), "Bob Gyor Bob Kis");
}

TEST_F(DesignerMergePrint, AWatchedMergeTellsEachTenthOfItsRecords)
{
    std::string people = "First,Last,City\n";
    for (int i = 1; i <= 25; ++i)
        people += "P" + std::to_string(i) + ",L,C\n";
    const std::string csv = dir / "data/people.csv";
    vx::test::WriteAll(csv, people);
    const std::string label = dir / "labels/people.lbx";
    MakeLabel(label, csv);
    int master = -1, slave = -1;
    // The program writes its progress lines only when standard error is a terminal, and this pair
    // provides one without a real screen.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const ProgramRun ran = RunProgram(label, dir / "watched.pdf", [slave] { dup2(slave, STDERR_FILENO); });
    // This process's copy has to be closed as well: the read below ends only when no slave end is
    // open any more, and with the child gone this is the last.
    close(slave);
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        all.append(buf, size_t(n));
    close(master);
    EXPECT_EQ(ran.code, 0) << all;
    // Other messages of the run (the missing printer) may come between.
    std::string seen;
    // Each line is cut with its line break, so the carriage return that the terminal puts before
    // the line feed takes part in the comparison.
    for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
        if (const std::string line = all.substr(at, end + 1 - at); line.find("records printed") != std::string::npos)
            seen += line;
    std::string expected;
    // A tenth of 25 records is 2.5, and a line comes with the first whole record at or past each
    // tenth: 2.5 gives 3, 5 gives 5, 7.5 gives 8, and so on to 22.5, which gives 23, and 25.
    for (int done : {3, 5, 8, 10, 13, 15, 18, 20, 23, 25})
        expected += label + ": " + std::to_string(done) + " of 25 records printed\r\n";
    EXPECT_EQ(seen, expected);
}

// A long merge asks the spooler about its printer once for the job, not for every sheet: the
// spooler's socket is a listener of the test, which counts the program's connections, and a
// merge of 2,000 records makes hardly more of them than one of 20 (the client's retries grow
// with the time a run takes on a busy machine; one lookup a sheet would add four thousand).
TEST_F(DesignerMergePrint, ALongMergeAsksTheSpoolerNoMoreThanAShortOne)
{
    // Runs one merge and returns how many connections reached the socket meanwhile. Both calls use
    // the same file names, the second overwriting the first.
    auto connectionsOf = [&](int records) {
        std::string people = "First,Last,City\n";
        for (int i = 0; i < records; ++i)
            people += "Ann" + std::to_string(i) + ",Lee,Pecs\n";
        const std::string csv = dir / "data/people.csv";
        vx::test::WriteAll(csv, people);
        const std::string label = dir / "labels/people.lbx";
        MakeLabel(label, csv);
        // Not blocking, so that accept4 fails once the queue is empty and the counting thread gets
        // back to look at done.
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // EXPECT and not ASSERT, whose plain return would not fit a lambda that returns an int.
        EXPECT_GE(listener, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const std::string path = dir / "no-cups.sock";
        // Closing a listener leaves its name in the folder, and bind refuses a name that exists;
        // the second call would fail without this.
        std::filesystem::remove(path);
        // Copies at most one byte less than the field holds; the structure was zeroed above, so
        // the path ends with a zero in any case.
        std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof(addr.sun_path) - 1));
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(listen(listener, 64), 0);
        std::atomic<bool> done {false};
        std::atomic<int> connections {0};
        // Each connection is taken and closed at once: no spooler is there to answer.
        std::thread counter([&] {
            while (!done) {
                pollfd p {listener, POLLIN, 0};
                // The wait lasts 20 ms at most, so the thread notices done soon after the run even
                // when nobody connects.
                if (poll(&p, 1, 20) > 0)
                    for (int c; (c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; close(c))
                        ++connections;
            }
        });
        const ProgramRun ran = RunProgram(label, dir / "long.pdf");
        // The flag comes before the join, which would otherwise wait for ever, and the listener is
        // closed after it because the thread still polls it.
        done = true;
        counter.join();
        close(listener);
        EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
        EXPECT_NE(ran.out.indexOf((std::to_string(records) + " page(s) printed").c_str()), -1) << ran.out.toStdString();
        return connections.load();
    };
    const int few = connectionsOf(20);
    const int many = connectionsOf(2000);
    // At one connection a sheet, the 1,980 further records would already go far beyond the
    // allowance of 1,000.
    EXPECT_LE(many, few + 1000) << "20 records: " << few << ", 2000 records: " << many;
}

} // namespace
