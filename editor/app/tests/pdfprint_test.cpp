// Label pages as PDF pages: the page layout each paper gets and the sample label printed
// through the whole path.
#include "pdfprint.h"
#include "vx/testing/testpaths.h"

#include "vx/base/registry.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/storage/zip.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Tests the layout that a paper rectangle gets, the pages that the sample label prints to, and
// what is on disk after an output was refused, full or replaced. The fixture keeps settings,
// registry and spooler private; labels other than the sample are made by rewriting members of its
// archive. Tests that set the data folder or fill the printer list undo that at their end, since
// both belong to the process. Number reads a figure found in the PDF with a decimal point whatever
// the locale, and gives -1 for text that does not begin with a number.
double Number(const std::string& text)
{
    double v = -1;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The rectangle counts tenths of a point, so 822 by 1757 becomes 82.2 by 175.7 points. The
// orientation follows the argument alone, 0 for landscape and 1 for portrait, not the longer side:
// the first case is higher than wide and still landscape, and the square has no longer side to go
// by.
TEST(DesignerPdfPage, PageIsTheDrawnPaperInThePapersOrientation)
{
    struct Case {
        const char* what;
        RECT paper;
        int orientation;
        QPageLayout::Orientation want;
        double width, height;  // points
    } cases[] = {
        // 62 mm across the feed, 29 mm long: landscape draws the length across.
        {"short landscape label", {0, 0, 822, 1757}, 0, QPageLayout::Landscape, 82.2, 175.7},
        {"long landscape tape", {0, 0, 1984, 680}, 0, QPageLayout::Landscape, 198.4, 68.0},
        {"short portrait label", {0, 0, 1757, 822}, 1, QPageLayout::Portrait, 175.7, 82.2},
        {"long portrait tape", {0, 0, 680, 1984}, 1, QPageLayout::Portrait, 68.0, 198.4},
        {"square", {0, 0, 720, 720}, 0, QPageLayout::Landscape, 72.0, 72.0},
    };
    for (const Case& c : cases) {
        const QPageLayout layout = vx::LabelPageLayout(c.paper, c.orientation);
        EXPECT_EQ(layout.orientation(), c.want) << c.what;
        // QPageLayout turns its page size for landscape, and fullRect gives the result. A size
        // handed over without regard to that would show up here with width and height exchanged.
        const QRectF full = layout.fullRect(QPageLayout::Point);
        // The tolerance is fine enough to catch a size rounded to whole points, such as 82 for
        // 82.2.
        EXPECT_NEAR(full.width(), c.width, 0.01) << c.what;
        EXPECT_NEAR(full.height(), c.height, 0.01) << c.what;
        // With any page margin the page would no longer be drawn on over the whole paper.
        EXPECT_EQ(layout.margins(), QMarginsF()) << c.what;
    }
}

class DesignerPdfPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Settings, registry and the spooler stay private to this test.
        const std::filesystem::path root = dir.path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // No test here binds this path, so printing has to manage without a spooler.
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }

    static std::string Sample() { return std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx"; }

    // What dir/out holds, by name.
    std::vector<std::string> OutNames() const
    {
        std::vector<std::string> names;
        // The folder must exist, or the iterator throws; the tests that use this create it first.
        for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    vx::test::TempDir dir;
};

TEST_F(DesignerPdfPrint, SampleLabelKeepsItsLandscapePaper)
{
    const std::string pdf = dir / "sample.pdf";
    std::vector<QPageLayout> layouts;
    ASSERT_EQ(vx::PrintLabelToPdf((std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx").c_str(), pdf.c_str(), &layouts), 0);
    // The sample's paper: 262 pt across the feed, 82.2 pt long, landscape; one page for each
    // of the three records of the table beside it.
    ASSERT_EQ(layouts.size(), 3u);
    for (const QPageLayout& layout : layouts)
        EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    // The match below points into this string, which therefore has to be a named one that lives as
    // long as m.
    const std::string bytes = vx::test::ReadAll(pdf);
    std::smatch m;
    // Finds the first page box in the file's raw bytes, with its origin at 0 0 and its width and
    // height as the two groups.
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
    // The box has the sides as drawn, 82 wide and 262 high, although the layout says landscape.
    // Half a point of tolerance lets both 82 and 82.2 pass.
    EXPECT_NEAR(Number(m[1].str()), 82.0, 0.5);
    EXPECT_NEAR(Number(m[2].str()), 262.0, 0.5);
}

// Checks the result alone; the wording on stderr is the next test's matter.
TEST_F(DesignerPdfPrint, MissingLabelIsAFailure)
{
    const std::string pdf = dir / "none.pdf";
    EXPECT_EQ(vx::PrintLabelToPdf((dir / "missing.lbx").c_str(), pdf.c_str()), 1);
}

// A label that cannot be opened is named with the reason, not only the message's number.
TEST_F(DesignerPdfPrint, ALabelThatCannotBeOpenedIsNamedWithTheReason)
{
    // The same bytes under two extensions, neither a readable label, take the check through both
    // kinds of file name; missing.lbx is not created at all.
    vx::test::WriteAll(dir / "junk.lbx", std::string(5000, 'j'));
    vx::test::WriteAll(dir / "junk.lbl", std::string(5000, 'j'));
    for (const std::string name : {"missing.lbx", "junk.lbx", "junk.lbl"}) {
        const std::string label = dir / name;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(vx::PrintLabelToPdf(label.c_str(), (dir / "none.pdf").c_str()), 1) << name;
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The path goes into the pattern as it is, where a dot matches any character, so it must
        // hold no other sign with a meaning in a regular expression. After the number a reason has
        // to follow, beginning with a small letter.
        EXPECT_TRUE(std::regex_search(said, std::regex(label + R"(: cannot open the label \(message [0-9]+\): [a-z].+)")))
            << name << ": " << said;
    }
}

// Covers three outputs that must be turned down with a message of their own, and then looks at
// whether anything in the folder has changed.
TEST_F(DesignerPdfPrint, OutputThatCannotBeAFileIsRefusedAndKept)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "out/folder");
    // The file inside would be lost if the folder were emptied or replaced, which the check after
    // the loop would notice.
    vx::test::WriteAll(dir / "out/folder/inside", "kept");
    // The device is reached through a link, so the refusal depends on looking at what the link
    // names and not at the link itself.
    fs::create_symlink("/dev/full", dir / "out/full");
    struct Case {
        const char* what;
        std::string pdf;
        const char* cause;
    } cases[] = {
        {"folder missing", dir / "out/missing/label.pdf", "No such file or directory"},
        {"a folder", dir / "out/folder", "it is a folder"},
        {"a link to a device", dir / "out/full", "it is a device, FIFO or socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(vx::PrintLabelToPdf(Sample().c_str(), c.pdf.c_str()), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        // The message has to name the path as the caller gave it: for the link that is out/full,
        // not the device behind it.
        EXPECT_NE(err.find(c.pdf + ": cannot write the PDF file: " + c.cause), std::string::npos) << err;
    }
    EXPECT_EQ(vx::test::ReadAll(dir / "out/folder/inside"), "kept");
    EXPECT_EQ(fs::read_symlink(dir / "out/full"), "/dev/full");
    // Just the two names made above: the missing folder was not created and no temporary file
    // stayed.
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"folder", "full"}));
}

// Linux lets /dev/full be opened and fails each write to it with "No space left on device", which
// serves as a full disk.
TEST_F(DesignerPdfPrint, FullDiskAtTheLastWriteFailsThePrint)
{
    // The test opens the device itself and uses the overload for an open file, because the one
    // that takes a path refuses devices.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = vx::PrintLabelToPdf(Sample().c_str(), full, "/dev/full");
    // The print leaves the descriptor open, so closing it falls to the caller.
    close(full);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find("/dev/full: cannot write the PDF file: No space left on device"), std::string::npos) << err;
    // Standard output must not report printed pages when the PDF did not get written.
    EXPECT_EQ(out.find("printed"), std::string::npos) << out;
}

// Prints onto a new name, an existing file and a link, and checks for each which file holds the
// PDF and with what mode.
TEST_F(DesignerPdfPrint, PrintReplacesTheFileItNames)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "out");
    vx::test::WriteAll(dir / "out/old.pdf", "old");
    // chmod sets the mode exactly, whatever the umask. 0640 and 0604 differ from each other and
    // from a new file's 0644, so each expected mode can have come from one place only.
    ASSERT_EQ(chmod((dir / "out/old.pdf").c_str(), 0640), 0);
    vx::test::WriteAll(dir / "out/target.pdf", "old");
    ASSERT_EQ(chmod((dir / "out/target.pdf").c_str(), 0604), 0);
    // A relative link is resolved from its own folder, so target.pdf here means the one in out.
    fs::create_symlink("target.pdf", dir / "out/link.pdf");
    struct Case {
        const char* what;
        const char* name;    // printed to
        const char* target;  // holds the PDF afterwards
        mode_t mode;
    } cases[] = {
        {"new file", "new.pdf", "new.pdf", 0644},  // under umask 022
        {"old file keeps its mode", "old.pdf", "old.pdf", 0640},
        {"link stays, its file is replaced", "link.pdf", "target.pdf", 0604},
    };
    // The umask belongs to the whole process. It is fixed so that a new file's mode is known, 0666
    // less 022 being 0644, and put back after the loop.
    const mode_t mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vx::PrintLabelToPdf(Sample().c_str(), (dir / "out/" + c.name).c_str()), 0);
        const std::string target = dir / "out/" + c.target;
        // rfind from position 0 can match at the very front only, which makes this a test of how
        // the file begins.
        EXPECT_EQ(vx::test::ReadAll(target).rfind("%PDF-", 0), 0u);
        struct stat st {};
        // lstat does not follow links, so the PDF has to be a regular file under the target's own
        // name.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask drops the file type and keeps the permission bits together with set-user,
        // set-group and sticky.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    umask(mask);
    EXPECT_TRUE(fs::is_symlink(dir / "out/link.pdf"));
    // No temporary file is left beside them.
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"link.pdf", "new.pdf", "old.pdf", "target.pdf"}));
}

TEST_F(DesignerPdfPrint, WithoutPrintersThePaperTakesTheSampleModelItNames)
{
    // Holds for the whole process and is cleared again on the last line.
    vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
    // The sample label names no printer; a copy of it names the tape model.
    const std::string named = dir / "named.lbx";
    {
        // Copies the sample member by member and changes label.xml alone, so the two labels differ
        // only in the printer they name.
        vx::ZipReader in;
        ASSERT_TRUE(in.Open(Sample()).Ok());
        vx::ZipWriter out;
        for (const auto& member : in.Members()) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(in.ReadMember(member.name, 1 << 24, bytes).Ok());
            if (member.name == "label.xml") {
                std::string text(bytes.begin(), bytes.end());
                const std::string from = "printerName=\"\"";
                const size_t at = text.find(from);
                // Stops here if the sample should come to name a printer itself, since both cases
                // would then lose their meaning.
                ASSERT_NE(at, std::string::npos);
                text.replace(at, from.size(), "printerName=\"Quillon VX-T12 Sample\"");
                bytes.assign(text.begin(), text.end());
            }
            ASSERT_TRUE(out.AddBuffer(member.name, std::move(bytes)).Ok());
        }
        ASSERT_TRUE(out.Write(named).Ok());
    }
    struct Case {
        std::string label;
        const char16_t* printer;
        size_t pages; // the copy has no table beside it and prints once
    } cases[] = {
        {Sample(), u"Quillon Q-L62 Sample", 3}, // none named: the first sample model
        {named, u"Quillon VX-T12 Sample", 1},
    };
    for (const auto& c : cases) {
        std::vector<QPageLayout> layouts;
        EXPECT_EQ(vx::PrintLabelToPdf(c.label.c_str(), (dir / "bound.pdf").c_str(), &layouts), 0) << c.label;
        EXPECT_EQ(layouts.size(), c.pages);
        // The print leaves the printer it settled on as the current one in the process's list, and
        // the test reads the choice from there.
        CVXPrinter* current = GetPrinterList().GetCurrentPrinter();
        ASSERT_NE(current, nullptr) << c.label;
        EXPECT_EQ(std::u16string(current->DisplayName()), c.printer) << c.label;
        // Without emptying the list and forgetting the device information, the second case could
        // find the first case's printer instead of choosing anew.
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
    }
    vx::print::SetDataFolder("");
}

// A landscape label of auto length on the 62 mm roll holding a Code 39 wider than its stored
// frame: the page is as long as the symbol, so that the whole symbol prints and reads.
TEST_F(DesignerPdfPrint, AutoLengthLabelIsAsLongAsItsWideBarcode)
{
    vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
    const std::string label = dir / "code39.lbx";
    {
        vx::ZipReader in;
        ASSERT_TRUE(in.Open(Sample()).Ok());
        // Read only to be carried over unchanged into the new archive, next to the rewritten
        // label.xml.
        std::vector<uint8_t> prop;
        ASSERT_TRUE(in.ReadMember("prop.xml", 1 << 20, prop).Ok());
        std::string xml;
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(in.ReadMember("label.xml", 1 << 24, bytes).Ok());
            xml.assign(bytes.begin(), bytes.end());
        }
        // The sample's frame with other paper and one barcode as its only object.
        const size_t paper = xml.find("<style:paper ");
        // The 2 steps over "/>", so the whole element is replaced with its end.
        const size_t paperEnd = xml.find("/>", paper) + 2;
        // The height of 175.7 pt is the roll's 62 mm, as 62 / 25.4 * 72 is about 175.7. The width
        // of 198 pt is only the stored length, which autoLength lets grow.
        xml.replace(paper, paperEnd - paper,
                    "<style:paper media=\"2\" width=\"198pt\" height=\"175.7pt\" marginLeft=\"4.3pt\" marginTop=\"4.3pt\" "
                    "marginRight=\"4.3pt\" marginBottom=\"4.3pt\" orientation=\"landscape\" autoLength=\"true\" "
                    "monochromeDisplay=\"false\" paperColor=\"#FFFFFF\" paperInk=\"#000000\" split=\"1\" format=\"259\" "
                    "backgroundTheme=\"0\" printerID=\"0\" printerName=\"Quillon Q-L62 Sample\"/>");
        // Searched after the paper was replaced, since that moves everything behind it. The 12 is
        // the length of the opening tag, so the text between the tags is replaced and the tags
        // stay.
        const size_t objects = xml.find("<vx:objects>") + 12;
        const size_t objectsEnd = xml.find("</vx:objects>");
        // Ten characters with start and stop make 12 symbols. At a ratio of 1:3 each takes 15
        // narrow widths and a gap of one, in all 12 * 16 - 1 = 191, or about 229 pt at 1.2 pt.
        // That is more than both the frame of 160 pt and the stored length of 198 pt.
        xml.replace(objects, objectsEnd - objects,
                    "<barcode:barcode><vx:objectStyle x=\"8pt\" y=\"20pt\" width=\"160pt\" height=\"80pt\" "
                    "backColor=\"#FFFFFF\" ropMode=\"COPYPEN\" angle=\"0\" anchor=\"TOPLEFT\" flip=\"NONE\">"
                    "<vx:pen style=\"NULL\" widthX=\"0.5pt\" widthY=\"0.5pt\" color=\"#000000\"/>"
                    "<vx:brush style=\"NULL\" color=\"#000000\" id=\"0\"/></vx:objectStyle>"
                    "<barcode:barcodeStyle protocol=\"CODE39\" lengths=\"10\" zeroFill=\"false\" barWidth=\"1.2pt\" "
                    "barRatio=\"1:3\" humanReadable=\"true\" humanReadableAlignment=\"CENTER\" checkDigit=\"false\" "
                    "autoLengths=\"true\" margin=\"true\" sameLengthBar=\"false\" bearerBar=\"true\"/>"
                    "<vx:data>VELLIX0042</vx:data></barcode:barcode>");
        // Without its database the label prints once, as the check for one layout expects. The 20
        // is the length of the closing tag; a sample without a database is left as it is.
        const size_t database = xml.find("<database:database");
        if (database != std::string::npos)
            xml.erase(database, xml.find("</database:database>") + 20 - database);
        vx::ZipWriter out;
        ASSERT_TRUE(out.AddBuffer("label.xml", std::vector<uint8_t>(xml.begin(), xml.end())).Ok());
        ASSERT_TRUE(out.AddBuffer("prop.xml", std::move(prop)).Ok());
        ASSERT_TRUE(out.Write(label).Ok());
    }
    const std::string pdf = dir / "code39.pdf";
    std::vector<QPageLayout> layouts;
    ASSERT_EQ(vx::PrintLabelToPdf(label.c_str(), pdf.c_str(), &layouts), 0);
    // Must hold before layouts[0] is read.
    ASSERT_EQ(layouts.size(), 1u);
    // Longer than the 198 pt the file stores, across the roll's 62 mm.
    const QRectF page = layouts[0].fullRect(QPageLayout::Point);
    // The longer and the shorter side are compared, so the test does not depend on which of them
    // the layout calls the width. A page of the stored 198 pt would fail.
    EXPECT_GT(std::max(page.width(), page.height()), 200.0);
    EXPECT_NEAR(std::min(page.width(), page.height()), 175.7, 0.5);
    // No extension here: with -singlefile, pdftoppm adds ".png" to the name and no page number.
    const std::string png = dir / "code39";
    // At 300 dots per inch a narrow bar of 1.2 pt is 5 pixels wide, enough for the reader to tell
    // it from a wide one.
    ASSERT_EQ(std::system(("pdftoppm -q -r 300 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    const std::string read = dir / "code39.txt";
    // The exit status is not looked at, because a failed reading leaves code39.txt without the
    // expected text and the next check fails.
    std::system(("zbarimg -q --raw '" + png + ".png' > '" + read + "' 2>/dev/null").c_str());
    // With --raw the reader prints the data without the symbol's type, followed by a line feed. A
    // symbol cut off at the page's end would lack its stop character and not be read.
    EXPECT_EQ(vx::test::ReadAll(read), "VELLIX0042\n");
    // Printer list, device information and data folder outlive the test object, so they are reset
    // here for the tests that follow in this process.
    GetPrinterList().RemoveAll();
    vx::print::ForgetDeviceInfo();
    vx::print::SetDataFolder("");
}

} // namespace
