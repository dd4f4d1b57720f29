// The extensions in the real office: a headless office with a private user installation gets
// both extensions through unopkg; a Python-UNO session selects text and cells and dispatches
// the add-in's command; the stub editor receives the hand-over, the message record the rest.
#include "vx/addin/handover.h"
#include "vx/addin/settings.h"
#include "vx/addin/strings.h"
#include "vx/addintest/stubenv.h"
#include "vx/base/codepage.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

using namespace vx::addin;

namespace {

constexpr uid_t kTestUser = 65534;
constexpr gid_t kTestGroup = 65534;

// What one case left behind, in the order it happened. A case in which nothing was sent or shown
// has three empty lists.
struct CaseResult {
    std::vector<vx::addintest::StubLine> stub;
    std::vector<std::string> messages; // "caption<TAB>style<TAB>text"
    std::vector<std::string> grid;     // "grid " and the lines the setup dialog was given
};

// Reads the result line by line: "case calc-range" opens the entry calc-range, and the lines after
// it belong to that entry until the next case line. Lines before the first case or with an unknown
// prefix are skipped. A name that comes twice goes on filling the same entry.
std::map<std::string, CaseResult> ParseResult(const std::string& text)
{
    std::map<std::string, CaseResult> result;
    std::istringstream in(text);
    std::string line;
    CaseResult* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) {
            // The entry is created even if no line follows. The pointer stays valid while more
            // cases are added, because a map does not move its elements.
            current = &result[line.substr(5)];
        } else if (current && line.rfind("stub ", 0) == 0) {
            std::istringstream f(line.substr(5));
            vx::addintest::StubLine l;
            f >> l.pid >> l.editorSwitch >> l.length >> l.hex;
            // The stream skips blanks and could not read an empty field, so a hand-over without
            // text has "-" in this place.
            if (l.hex == "-")
                l.hex.clear();
            current->stub.push_back(l);
        } else if (current && line.rfind("msg ", 0) == 0) {
            // Cut out as a whole and not read field by field, since the text may hold blanks and
            // the fields are divided by tabs.
            current->messages.push_back(line.substr(4));
        } else if (current && line.rfind("grid ", 0) == 0) {
            current->grid.push_back(line);
        }
    }
    return result;
}

// Builds one expected record: the mark 2, then the fields with the mark 1 between them. {"a1",
// "a1", "", "a1"} has two marks in a row around its empty field.
std::u16string Rec(const std::vector<std::u16string>& fields)
{
    // The marks stand in literals of their own: \x takes all hex digits that follow, so an A or a
    // 5 written behind one would become part of it.
    std::u16string r = u"\x0002";
    for (std::size_t i = 0; i < fields.size(); ++i)
        r += (i ? u"\x0001" : u"") + fields[i];
    return r;
}

// The line UnoUi records for an information message, with the text taken from the icon library by
// its id. Line breaks are not escaped here, while the recording escapes them.
std::string Message(UINT id)
{
    return "Quillon Vellix\t" + std::to_string(kMbIconInformation) + "\t" + vx::ToUtf8(IconLibrary().Load(id).View());
}

// The office's extension manager refuses root without --shared: the session runs as nobody.
void BecomeTestUser()
{
    // Also the way out for a second call in the same process: the change of user cannot be undone,
    // so later tests already run as that user.
    if (::geteuid() != 0)
        return;
    // The order matters: groups and group id can be changed only while the process is still root,
    // so the user id goes last.
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(kTestGroup), 0);
    ASSERT_EQ(::setuid(kTestUser), 0);
}

// Runs the cases in one office session with both extensions; the results by case.
std::map<std::string, CaseResult> RunSession(const vx::addintest::StubEnv& env, const std::string& cases,
                                             const std::string& options, std::string& log)
{
    // The office gets a home of its own below the test's root, and the variables set here reach it
    // through the inherited environment. With VX_ADDIN_MESSAGES set, UnoUi writes to the file and
    // no message box waits for a click.
    const std::string work = env.Root() + "/office";
    ::mkdir(work.c_str(), 0700);
    ::setenv("HOME", work.c_str(), 1);
    ::setenv("VX_ADDIN_MESSAGES", (env.Root() + "/messages.txt").c_str(), 1);
    const std::string addins = VxTestPath("VX_ADDINS_FOLDER");
    const std::string out = env.Root() + "/result.txt";
    // The shell splits this line at blanks, which turns "calc-range calc-chart" into two
    // arguments. The cases come last, after the options.
    const std::string command = std::string(VxTestPath("VX_SYSTEM_PYTHON")) + " " +
                                std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/office_session.py --work " +
                                work + " --icon-library " + VxTestPath("VX_ICON_LIBRARY_1033") + " --out " + out +
                                " --oxt " + addins + "/VellixDocCOM.oxt --oxt " + addins + "/VellixSheetCOM.oxt " +
                                options + " " + cases + " > " + env.Root() + "/session.log 2>&1";
    // Into a file: the editors the office starts keep what it inherited open.
    const int status = std::system(command.c_str());
    // Read before the status is looked at, so the caller can print the log of a session that
    // failed. An empty map is the sign of failure.
    log = vx::test::ReadAll(env.Root() + "/session.log");
    if (status != 0)
        return {};
    return ParseResult(vx::test::ReadAll(out));
}

} // namespace

TEST(OfficeExtensions, WriterAndCalcHandTheirSelectionsToTheEditor)
{
    // The user changes first, so that what the environment creates belongs to the user the office
    // runs as.
    BecomeTestUser();
    vx::addintest::StubEnv env;
    // With 0 stored the setup dialog stays closed and the Calc cases go straight to the hand-over;
    // the next test leaves the value out to get the dialog.
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Excel), u"AddinDispExcelDlg", 0);
    std::string log;
    auto result = RunSession(env,
                             "writer-paragraphs writer-shape calc-range calc-two-areas calc-whole-column "
                             "calc-beyond-used calc-chart",
                             "", log);
    ASSERT_FALSE(result.empty()) << log;

    {
        SCOPED_TRACE("Writer: three paragraphs");
        const CaseResult& r = result["writer-paragraphs"];
        ASSERT_EQ(r.stub.size(), 1u) << log;
        EXPECT_EQ(r.stub[0].editorSwitch, "/ad0");
        EXPECT_EQ(r.stub[0].length, 86u);
        // The fields are the first paragraph, all paragraphs joined with \r\n, the number 12345
        // out of the last line, and an empty one.
        EXPECT_EQ(r.stub[0].hex, vx::addintest::Utf16Hex(BlockHead() + Rec({u"Name", u"Name\r\nStreet\r\n12345 Town",
                                                                            u"12345", u""})));
        EXPECT_TRUE(r.messages.empty());
    }
    {
        SCOPED_TRACE("Writer: a shape selected is no text");
        EXPECT_TRUE(result["writer-shape"].stub.empty());
        // Nothing is sent and one message is shown, because SelectionText returns false for a
        // selection that is not text.
        EXPECT_EQ(result["writer-shape"].messages, std::vector<std::string>{Message(3)});
    }
    {
        SCOPED_TRACE("Calc: A1:B2 without the dialog or a stored layout");
        const CaseResult& r = result["calc-range"];
        ASSERT_EQ(r.stub.size(), 1u) << log;
        // Each sheet row gives one record: the cells joined by a blank, the same again, an empty
        // field, then cell by cell. The row Ann, Rome starts with "Ann Rome" twice and ends with
        // "Ann" and "Rome".
        EXPECT_EQ(r.stub[0].hex,
                  vx::addintest::Utf16Hex(BlockHead() + Rec({u"Name City", u"Name City", u"", u"Name", u"City"}) +
                                          Rec({u"Ann Rome", u"Ann Rome", u"", u"Ann", u"Rome"})));
        EXPECT_TRUE(r.messages.empty());
    }
    {
        SCOPED_TRACE("Calc: two areas take rows 1, 2, 5, 6 of columns A and B");
        const CaseResult& r = result["calc-two-areas"];
        ASSERT_EQ(r.stub.size(), 1u) << log;
        std::u16string expected = BlockHead();
        // The cells hold their own addresses, so the first record starts with "A1 B1". Rows 3 and
        // 4 lie between the areas and must not appear.
        for (const char16_t* row : {u"1", u"2", u"5", u"6"}) {
            const std::u16string a = u"A" + std::u16string(row), b = u"B" + std::u16string(row);
            expected += Rec({a + u" " + b, a + u" " + b, u"", a, b});
        }
        EXPECT_EQ(r.stub[0].hex, vx::addintest::Utf16Hex(expected));
    }
    {
        SCOPED_TRACE("Calc: column A on a sheet used to C20");
        const CaseResult& r = result["calc-whole-column"];
        ASSERT_EQ(r.stub.size(), 1u) << log;
        std::u16string expected = BlockHead();
        // The selection runs to the sheet's last row, yet 20 records are expected, as the used
        // area ends in row 20. Columns B and C are used but not selected, so a record has one cell
        // field.
        for (int row = 1; row <= 20; ++row) {
            const std::u16string a = u"a" + vx::FromUtf8(std::to_string(row));
            expected += Rec({a, a, u"", a});
        }
        EXPECT_EQ(r.stub[0].hex, vx::addintest::Utf16Hex(expected));
    }
    {
        SCOPED_TRACE("Calc: a cell beyond the used area, a chart");
        EXPECT_TRUE(result["calc-beyond-used"].stub.empty());
        EXPECT_EQ(result["calc-beyond-used"].messages, std::vector<std::string>{Message(8)});
        EXPECT_TRUE(result["calc-chart"].stub.empty());
        EXPECT_EQ(result["calc-chart"].messages, std::vector<std::string>{Message(3)});
    }
}

TEST(OfficeExtensions, TheSetupDialogProgramAnswersOrNothingIsSent)
{
    BecomeTestUser();
    vx::addintest::StubEnv env;
    // No AddinDispExcelDlg: the dialog opens on every click.
    ::setenv("VX_FAKE_SETUP_MODE", (env.Root() + "/setup-mode").c_str(), 1);
    std::string log;
    // A script takes the place of the dialog program and answers killed, cancelled or OK. All
    // three cases share one office, so the last one also shows that it outlived the first.
    auto result = RunSession(env, "calc-dialog-killed calc-dialog-cancel calc-dialog-ok",
                             std::string("--sheet-setup ") + VxTestPath("VX_TEST_SOURCE_DIR") + "/fake_sheet_setup.sh",
                             log);
    ::unsetenv("VX_FAKE_SETUP_MODE");
    // The variable is unset before this line, since a failing ASSERT leaves the test and would let
    // it leak into later ones.
    ASSERT_FALSE(result.empty()) << log;
    // The column numbers come first, then one line for each row, with tabs between the cells.
    const std::vector<std::string> grid{"grid columns\t1\t2", "grid row\tName\tCity", "grid row\tAnn\tRome"};
    for (const char* name : {"calc-dialog-killed", "calc-dialog-cancel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(result[name].stub.empty());
        EXPECT_TRUE(result[name].messages.empty());
        // The grid arrived, so the dialog really was started; without this check a dialog that
        // never opened would pass as cancelled.
        EXPECT_EQ(result[name].grid, grid);
    }
    // The office went on after the killed dialog; the layout answered is the one used.
    const CaseResult& ok = result["calc-dialog-ok"];
    EXPECT_EQ(ok.grid, grid);
    ASSERT_EQ(ok.stub.size(), 1u) << log;
    // The layout in the answer uses the City column alone, so the first two fields are "City"
    // where calc-range above has "Name City". The cell fields still list both columns.
    EXPECT_EQ(ok.stub[0].hex, vx::addintest::Utf16Hex(BlockHead() + Rec({u"City", u"City", u"", u"Name", u"City"}) +
                                                      Rec({u"Rome", u"Rome", u"", u"Ann", u"Rome"})));
}
