#include "vx/base/file.h"
#include "vx/testing/privatecups.h"
#include "vx/storage/zip.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <QtCore/QProcess>

#include <algorithm>

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString ProgramPath()
{
    return QString::fromUtf8(VxTestPath("VX_PROGRAM_FOLDER")) + QStringLiteral("/VxDesigner");
}

struct Ran {
    int code = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end; childSetup (async-signal-safe calls only) runs in the child
// just before the program starts.
Ran RunToEnd(const QString& path, const QStringList& args, const QProcessEnvironment& env,
        const std::function<void()>& childSetup = {})
{
    vx::EnsureTestApplication();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(path, args);
    EXPECT_TRUE(p.waitForStarted(30000));
    Ran ran;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return ran;
    }
    ran.out = p.readAllStandardOutput();
    ran.err = p.readAllStandardError();
    ran.crashed = p.exitStatus() != QProcess::NormalExit;
    ran.code = p.exitCode();
    return ran;
}

QProcessEnvironment OffscreenEnvironment()
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int RunProgram(const QString& path, const QStringList& args, QByteArray* output)
{
    const Ran ran = RunToEnd(path, args, OffscreenEnvironment());
    EXPECT_FALSE(ran.crashed);
    *output = ran.out;
    return ran.code;
}

TEST(Program, EndsSilentlyWithoutItsResourceLibrary)
{
    std::string folder = vx::CreateTempFolder(u"designer-test");
    ASSERT_FALSE(folder.empty());
    std::string copy = folder + "/VxDesigner";
    std::filesystem::copy_file(ProgramPath().toStdString(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    QByteArray out;
    // No command to end it: it must end by itself, with nothing shown.
    EXPECT_EQ(RunProgram(QString::fromStdString(copy), {}, &out), 0);
    EXPECT_TRUE(out.isEmpty());
    std::filesystem::remove_all(folder);
}

// --print-pdf with settings and the spooler private to the test, writing into dir/out.
class ProgramPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* sub : {"config", "hkcu", "hklm", "run", "out"})
            fs::create_directories(fs::path(dir.path()) / sub);
        fs::permissions(dir / "run", fs::perms::owner_all);
    }

    Ran Print(const std::string& pdf, const std::function<void()>& childSetup = {}, std::string label = {})
    {
        auto env = OffscreenEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir / "run"));
        env.insert(QStringLiteral("VX_REGISTRY_HKCU"), QString::fromStdString(dir / "hkcu"));
        env.insert(QStringLiteral("VX_REGISTRY_HKLM"), QString::fromStdString(dir / "hklm"));
        env.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(dir / "no-cups.sock"));
        if (label.empty())
            label = std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx";
        return RunToEnd(ProgramPath(),
                        {QStringLiteral("--print-pdf"), QString::fromStdString(label), QString::fromStdString(pdf)}, env,
                        childSetup);
    }

    // What the out folder holds, by name.
    std::vector<std::string> OutNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    vx::test::TempDir dir;
};

TEST_F(ProgramPrint, WritesThePdf)
{
    const std::string pdf = dir / "out/label.pdf";
    const Ran ran = Print(pdf);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    // The sample is bound to the table beside it: one page for each of its three records.
    EXPECT_NE(ran.out.indexOf("3 page(s) printed to " + QByteArray::fromStdString(pdf)), -1) << ran.out.toStdString();
    EXPECT_EQ(vx::test::ReadAll(pdf).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(OutNames(), std::vector<std::string>{"label.pdf"});
    // The sample's shapes print: the program links every kind its labels name by class. At
    // 144 dpi a point is two pixels: the rounded border runs down the left edge, the ellipse's
    // hatch fills its place beside the QR Code, and above it the label is empty.
    const std::string png = dir / "page";
    ASSERT_EQ(std::system(("pdftoppm -r 144 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    auto ink = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(page.pixel(x, y)) < 200;
        return n;
    };
    EXPECT_GT(ink(8, 80, 20, 200), 30) << "the border";
    EXPECT_GT(ink(112, 244, 158, 278), 200) << "the ellipse";
    EXPECT_EQ(ink(124, 200, 156, 238), 0) << "nothing where the sample has nothing";
    // Below the QR Code: the price table, the best-before date and the arched text.
    EXPECT_GT(ink(16, 352, 142, 418), 200) << "the table";
    EXPECT_GT(ink(16, 428, 120, 448), 50) << "the date";
    EXPECT_GT(ink(18, 452, 148, 508), 50) << "the arched text";
    // Each page shows its record's product in the bound title.
    const char* products[] = {"Fúrógép", "Csiszoló", "Csavarhúzó"};
    for (int p = 1; p <= 3; ++p) {
        const std::string txt = dir / "page.txt";
        ASSERT_EQ(std::system(("pdftotext -q -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' '" + txt + "'").c_str()), 0);
        EXPECT_NE(vx::test::ReadAll(txt).find(products[p - 1]), std::string::npos) << p;
    }
}

TEST_F(ProgramPrint, OutputThatCannotBeAFileFailsAndStays)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir / "out/folder");
    vx::test::WriteAll(dir / "out/folder/inside", "kept");
    ASSERT_EQ(mkfifo((dir / "out/fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/full", dir / "out/full");
    struct Case {
        const char* what;
        std::string pdf;
        const char* cause;
    } cases[] = {
        {"folder missing", dir / "out/missing/label.pdf", "No such file or directory"},
        {"a folder", dir / "out/folder", "it is a folder"},
        {"a FIFO", dir / "out/fifo", "it is a device, FIFO or socket"},
        {"a link to a device", dir / "out/full", "it is a device, FIFO or socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = Print(c.pdf);
        EXPECT_FALSE(ran.crashed);
        EXPECT_EQ(ran.code, 1);
        const std::string err = ran.err.toStdString();
        EXPECT_NE(err.find(c.pdf + ": cannot write the PDF file: " + c.cause), std::string::npos) << err;
        EXPECT_EQ(ran.out.indexOf("printed"), -1) << ran.out.toStdString();
    }
    // Each is left as it was, and nothing was put beside them.
    EXPECT_EQ(vx::test::ReadAll(dir / "out/folder/inside"), "kept");
    EXPECT_TRUE(fs::is_fifo(dir / "out/fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "out/full"));
    EXPECT_EQ(fs::read_symlink(dir / "out/full"), "/dev/full");
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"fifo", "folder", "full"}));
}

// The file size limit stands in for a full disk. The PDF's bytes all fit in the program's
// buffer, so the write that fails is the last one; with SIGXFSZ at its default the kernel
// kills the program there instead, in the middle of the print. Opening a label extracts its
// members into files that the limit holds too, so the label is one with a single small member
// (the sample's are larger than its PDF).
constexpr rlim_t kFileLimit = 512;
const char kSmallLabel[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<vx:document xmlns:vx=\"http://schemas.quillon.example/vellix/2007/lbx/main\" "
    "xmlns:style=\"http://schemas.quillon.example/vellix/2007/lbx/style\" version=\"1.1\">"
    "<vx:body currentSheet=\"L\"><style:sheet name=\"L\">"
    "<style:paper media=\"2\" width=\"175.7pt\" height=\"82.2pt\" orientation=\"landscape\"/>"
    "<vx:objects/></style:sheet></vx:body></vx:document>";

void LimitFileSize()
{
    const rlimit size{kFileLimit, kFileLimit};
    setrlimit(RLIMIT_FSIZE, &size);
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

TEST_F(ProgramPrint, FailedOrKilledPrintKeepsTheOldPdf)
{
    static_assert(sizeof kSmallLabel < kFileLimit);
    const std::string label = dir / "small.lbx";
    vx::ZipWriter zip;
    ASSERT_TRUE(zip.AddBuffer("label.xml", std::vector<uint8_t>(kSmallLabel, kSmallLabel + sizeof kSmallLabel - 1)));
    ASSERT_TRUE(zip.Write(label));
    const std::string pdf = dir / "out/label.pdf";
    {
        // Without the limit the label prints, into more bytes than the limit lets through.
        const Ran ran = Print(pdf, {}, label);
        ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
        ASSERT_GT(std::filesystem::file_size(pdf), kFileLimit);
    }
    const std::string old = "%PDF-1.4 the old label\n";
    struct Case {
        const char* what;
        bool killed;
    } cases[] = {{"write fails", false}, {"program killed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
            std::filesystem::remove(e.path());
        vx::test::WriteAll(pdf, old);
        const Ran ran = c.killed ? Print(pdf, [] { LimitFileSize(); }, label)
                                 : Print(pdf,
                                         [] {
                                             LimitFileSize();
                                             signal(SIGXFSZ, SIG_IGN);
                                         },
                                         label);
        EXPECT_EQ(vx::test::ReadAll(pdf), old);
        EXPECT_EQ(ran.out.indexOf("printed"), -1) << ran.out.toStdString();
        const std::vector<std::string> names = OutNames();
        if (c.killed) {
            EXPECT_TRUE(ran.crashed);
            // The print got as far as its own file, which nobody else may read.
            ASSERT_EQ(names.size(), 2u);
            const std::string left = names[0] == "label.pdf" ? names[1] : names[0];
            EXPECT_EQ(left.rfind(".label.pdf.", 0), 0u) << left;
            struct stat st {};
            ASSERT_EQ(stat((dir / "out/" + left).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else {
            EXPECT_FALSE(ran.crashed);
            EXPECT_EQ(ran.code, 1);
            const std::string err = ran.err.toStdString();
            EXPECT_NE(err.find(pdf + ": cannot write the PDF file: File too large"), std::string::npos) << err;
            EXPECT_EQ(names, std::vector<std::string>{"label.pdf"});
        }
    }
}

// ---- a label opened from the command line

// A label whose sheet is one inch (720 units) long and half an inch high, on a horizontal page.
const char kInchLabel[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<vx:document xmlns:vx=\"http://schemas.quillon.example/vellix/2007/lbx/main\" "
    "xmlns:style=\"http://schemas.quillon.example/vellix/2007/lbx/style\" version=\"1.1\">"
    "<vx:body currentSheet=\"L\"><style:sheet name=\"L\">"
    "<style:paper media=\"2\" width=\"36pt\" height=\"72pt\" orientation=\"landscape\" autoLength=\"false\"/>"
    "<vx:objects/></style:sheet></vx:body></vx:document>";

// The program with settings private to the test and a spooler holding one printer of the
// family, so that the label's paper binds without asking.
class ProgramLabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* sub : {"config", "hkcu", "hklm", "run", "data"})
            fs::create_directories(fs::path(dir.path()) / sub);
        fs::permissions(dir / "run", fs::perms::owner_all);
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        label = dir / "inch.lbx";
        vx::ZipWriter zip;
        ASSERT_TRUE(zip.AddBuffer("label.xml", std::vector<uint8_t>(kInchLabel, kInchLabel + sizeof kInchLabel - 1)));
        ASSERT_TRUE(zip.Write(label));
    }

    QProcessEnvironment Environment(bool offscreen) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir / "run"));
        env.insert(QStringLiteral("VX_REGISTRY_HKCU"), QString::fromStdString(dir / "hkcu"));
        env.insert(QStringLiteral("VX_REGISTRY_HKLM"), QString::fromStdString(dir / "hklm"));
        env.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(cups.Socket()));
        env.insert(QStringLiteral("VX_DATA_DIR"), QString::fromStdString(cups.RepoData()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir / "data"));
        return env;
    }

    // A label of the inch label's contents under another name.
    std::string CopyOfLabel(const char* name) const
    {
        const std::string copy = dir / name;
        std::filesystem::copy_file(label, copy);
        return copy;
    }

    vx::test::TempDir dir;
    vx::test::PrivateCups cups;
    std::string label;
};

TEST_F(ProgramLabel, OpensTheLabelInAChildFrameWithItsView)
{
    // At 100 % on a 96-dpi screen the inch is 96 pixels. The label window is wider and taller
    // than the label with its margins: the sheet stands at its full margin down (48, below the
    // rulers) and, across, between the view's scrolled start (48) and its full margin (72), as
    // the window's final size lets the view scroll back, offscreen and on a virtual X display
    // alike.
    const QStringList args = {QString::fromStdString(label), QStringLiteral("--test-report-view"),
                              QStringLiteral("--test-command"), QStringLiteral("0xE141")};
    struct Case {
        const char* what;
        bool offscreen;
    };
    for (const Case& c : {Case{"offscreen", true}, Case{"virtual X display", false}}) {
        SCOPED_TRACE(c.what);
        QStringList run = args;
        QString program = ProgramPath();
        if (!c.offscreen) {
            run = QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24 -dpi 96"), program} + args;
            program = QStringLiteral("xvfb-run");
        }
        const Ran ran = RunToEnd(program, run, Environment(c.offscreen));
        EXPECT_FALSE(ran.crashed);
        EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
        const std::string out = ran.out.toStdString();
        int x = -1, y = -1, w = -1, h = -1, zoom = -1;
        const std::size_t at = out.find("view: sheet ");
        ASSERT_NE(at, std::string::npos) << out;
        ASSERT_EQ(std::sscanf(out.c_str() + at, "view: sheet %d %d %d %d zoom %d", &x, &y, &w, &h, &zoom), 5) << out;
        EXPECT_GE(x, 48) << out;
        EXPECT_LE(x, 72) << out;
        EXPECT_EQ(y, 48) << out;
        EXPECT_EQ(w, 96) << out;
        EXPECT_EQ(zoom, 1000) << out;
    }
}

TEST_F(ProgramLabel, EndsOnTheExitCommand)
{
    // A start without a file makes a new label; the exit command ends the program.
    const Ran ran = RunToEnd(ProgramPath(), {QStringLiteral("--test-command"), QStringLiteral("0xE141")}, Environment(true));
    EXPECT_FALSE(ran.crashed);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
}

TEST_F(ProgramLabel, ShowsTheMainFrameWithItsBarsAndTheLabelUnderX)
{
    // The screenshot stays in the build folder for whoever looks at the run.
    const std::string shot = std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/../frame-screenshot.png";
    std::filesystem::remove(shot);
    const std::string a = CopyOfLabel("a.lbx");
    const QStringList args = {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24 -dpi 96"),
                              ProgramPath(), QString::fromStdString(a), QStringLiteral("--test-report-view"),
                              QStringLiteral("--test-screenshot"), QString::fromStdString(shot),
                              QStringLiteral("--test-command"), QStringLiteral("0xE141")};
    const Ran ran = RunToEnd(QStringLiteral("xvfb-run"), args, Environment(false));
    EXPECT_FALSE(ran.crashed);
    EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
    const std::string out = ran.out.toStdString();
    // Shown, in Express mode (the first start), with one label window, the label window's
    // menu of nine popups, the standard tool bar's buttons and the mode bar.
    EXPECT_NE(out.find("frame: visible 1 mode 1 children 1 menu 9 toolbar 15 modebar 1"), std::string::npos) << out;
    EXPECT_NE(out.find("document: " + a + "\n"), std::string::npos) << out;
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull()) << out;
    EXPECT_GT(image.width(), 400);
    EXPECT_GT(image.height(), 300);
    // The file types went to the private data folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "data/mime/packages"));
}

TEST_F(ProgramLabel, ASecondStartHandsItsLabelToTheFirst)
{
    const std::string a = CopyOfLabel("a.lbx");
    const std::string b = CopyOfLabel("b.lbx");
    QProcess first;
    first.setProcessEnvironment(Environment(true));
    first.start(ProgramPath(), {QString::fromStdString(a), QStringLiteral("--test-watch-documents")});
    ASSERT_TRUE(first.waitForStarted(30000));
    QByteArray seen;
    auto waitFor = [&](const std::string& line) {
        for (int i = 0; i < 300 && seen.indexOf(QByteArray::fromStdString(line)) < 0; ++i) {
            first.waitForReadyRead(100);
            seen += first.readAllStandardOutput();
        }
        return seen.indexOf(QByteArray::fromStdString(line)) >= 0;
    };
    EXPECT_TRUE(waitFor("opened: " + a + "\n")) << seen.toStdString();
    const Ran second = RunToEnd(ProgramPath(), {QString::fromStdString(b)}, Environment(true));
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_TRUE(waitFor("opened: " + b + "\n")) << seen.toStdString();
    first.kill();
    first.waitForFinished();
}

} // namespace

// ---- the print switches

// The sample on the family's 62 mm queues: /p prints on the printer the editor starts with
// (no choice saved: the first of the family, here also the spooler's default), /pt on the one
// it names, each without a window, and the program ends with 0 once the job is spooled.
TEST_F(ProgramLabel, PrintSwitchesSpoolTheLabelAndEnd)
{
    ASSERT_TRUE(cups.AddQueue("a-wide", "q-l62.ppd"));
    ASSERT_TRUE(cups.AddQueue("other", "q-l62c.ppd"));
    ASSERT_TRUE(cups.Lpadmin("-d a-wide"));
    const QString sample = QString::fromUtf8(VxTestPath("VX_SAMPLE_DIR")) + QStringLiteral("/sample.lbx");
    struct Case {
        const char* what;
        QStringList args;
        const char* queue;
        const char* idle;
    };
    const Case cases[] = {
        {"/p", {QStringLiteral("/p"), sample}, "a-wide", "other"},
        {"/pt", {QStringLiteral("/pt"), sample, QStringLiteral("other")}, "other", "a-wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(cups.Output(c.queue));
        std::filesystem::remove(cups.Output(c.idle));
        const Ran ran = RunToEnd(ProgramPath(), c.args, Environment(true));
        EXPECT_FALSE(ran.crashed);
        EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
        // The file queue writes the job once cupsd has run it.
        const std::string pdf = cups.Output(c.queue);
        for (int i = 0; i < 100 && !std::filesystem::exists(pdf); ++i)
            usleep(100000);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string txt = dir / "job.txt";
        for (int i = 0; i < 50; ++i) {
            std::filesystem::remove(txt);
            if (std::system(("pdftotext -q '" + pdf + "' '" + txt + "'").c_str()) == 0 &&
                vx::test::ReadAll(txt).find("Fúrógép") != std::string::npos)
                break;
            usleep(100000);
        }
        EXPECT_NE(vx::test::ReadAll(txt).find("Fúrógép"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(cups.Output(c.idle)));
    }
    // A printer that is not there prints nowhere and says so in the exit code.
    const Ran missing = RunToEnd(ProgramPath(), {QStringLiteral("/pt"), sample, QStringLiteral("absent")}, Environment(true));
    EXPECT_FALSE(missing.crashed);
    EXPECT_EQ(missing.code, 1);
}
