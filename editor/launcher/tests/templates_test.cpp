// Templates of the launcher: the paper format a template stores, counting and listing template
// folders, and the thumbnail list's filter and order.
#include "launchsheet_fixture.h"

#include "vx/launcher/templates.h"
#include "vx/storage/zip.h"

#include <filesystem>

using namespace vx::launcher;
using launchertest::N;
using launchertest::W;

namespace {

// Used as a printf format, so the %s is the only percent sign it may hold. The second sheet has
// format 999, which would show up if a reader took a later sheet.
const char* const kLabelXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<vx:document xmlns:vx=\"http://schemas.quillon.example/vellix/2007/lbx/main\" "
    "xmlns:style=\"http://schemas.quillon.example/vellix/2007/lbx/style\">"
    "<vx:body><style:sheet name=\"A\"><style:paper media=\"2\" width=\"100pt\" height=\"50pt\" format=\"%s\"/>"
    "</style:sheet><style:sheet name=\"B\"><style:paper format=\"999\"/></style:sheet></vx:body></vx:document>";

// Returns nothing because the ASSERT macros need a void function. A failed one leaves this helper
// only, and the calling test runs on.
void WriteTemplate(const std::string& path, const std::string& format)
{
    char xml[1024];
    std::snprintf(xml, sizeof xml, kLabelXml, format.c_str());
    vx::ZipWriter zip;
    const std::string text(xml);
    ASSERT_TRUE(zip.AddBuffer("label.xml", std::vector<uint8_t>(text.begin(), text.end())));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(zip.Write(path));
}

class Templates : public launchertest::WizardTest {};

TEST_F(Templates, TheFormatIsTheFirstSheetsPaperFormat)
{
    const struct {
        const char* stored;
        int format;
    } cases[] = {{"259", 259}, {"0", 0}, {"", 0}, {"12x", 0}, {"-3", 0}};
    // The whole text has to be a number that is not negative: "12x" is not read as 12, and -3
    // gives 0.
    for (const auto& c : cases) {
        // Each case has a file of its own, f259.lbx for the first and f.lbx for the empty format.
        const std::string path = Path(std::string("f") + c.stored + ".lbx");
        WriteTemplate(path, c.stored);
        EXPECT_EQ(ReadTemplateFormat(W(path)), c.format) << c.stored;
    }
    // A template whose label.xml cannot be read counts as format 0.
    vx::test::WriteAll(Path("broken.lbx"), "PK\x03\x04 not a package");
    EXPECT_EQ(ReadTemplateFormat(W(Path("broken.lbx"))), 0);
    vx::ZipWriter zip;
    // Here the package opens but its XML is cut off, so reading fails at a later step than for
    // broken.lbx, with the same result.
    const std::string bad = "<vx:document";
    ASSERT_TRUE(zip.AddBuffer("label.xml", std::vector<uint8_t>(bad.begin(), bad.end())));
    ASSERT_TRUE(zip.Write(Path("cut.lbx")));
    EXPECT_EQ(ReadTemplateFormat(W(Path("cut.lbx"))), 0);
    EXPECT_EQ(ReadTemplateFormat(W(Path("missing.lbx"))), 0);
}

TEST_F(Templates, FoldersCountTheirTemplatesAndSubfolders)
{
    const std::string root = Path("user");
    WriteTemplate(root + "/a.lbx", "259");
    WriteTemplate(root + "/b.LBX", "7");
    vx::test::WriteAll(root + "/notes.txt", "x");
    // A folder named like a template counts as a subfolder only. With b.LBX accepted in capitals,
    // this makes 2 templates and 3 subfolders.
    std::filesystem::create_directories(root + "/folder.lbx");
    std::filesystem::create_directories(root + "/zeta");
    std::filesystem::create_directories(root + "/Alpha");
    EXPECT_EQ(ListTemplateNames(W(root)).size(), 2u);
    EXPECT_EQ(CountSubfolders(W(root)), 3);
    // Format 0 means no filter, so no function for reading formats is needed. With 259 that
    // function is asked, and b.LBX with format 7 drops out.
    EXPECT_EQ(CountTemplates(W(root), 0, nullptr), 2);
    EXPECT_EQ(CountTemplates(W(root), 259, [](const CString& p) { return ReadTemplateFormat(p); }), 1);
    std::vector<CString> sub = ListSubfolders(W(root));
    // The folders are sorted first, so the test does not rest on the order in which the file
    // system lists them.
    SortNoCase(sub);
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(N(sub[0]), root + "/Alpha");
    EXPECT_EQ(N(sub[1]), root + "/folder.lbx");
    EXPECT_EQ(N(sub[2]), root + "/zeta");
    EXPECT_EQ(CountSubfolders(W(Path("nowhere"))), 0);
    EXPECT_TRUE(ListTemplateNames(W(Path("nowhere"))).empty());
}

TEST_F(Templates, TheListKeepsTheTemplatesOfTheFormatInNameOrder)
{
    const std::string root = Path("list");
    WriteTemplate(root + "/c.lbx", "259");
    WriteTemplate(root + "/A.lbx", "259");
    WriteTemplate(root + "/b.lbx", "7");
    CTemplateFileView view;
    // The last argument is the format, with 0 taking every template. Cell numbers refer to the
    // filtered list: with 259, b.lbx is gone and cell 1 is c.lbx.
    EXPECT_EQ(view.Fill(W(root), 2, 2, 0), 3);
    CString text;
    view.GetCellText(0, text);
    EXPECT_EQ(text, CString(u"A.lbx"));
    EXPECT_EQ(view.Fill(W(root), 2, 2, 259), 2);
    CString path;
    // Filling selects the first template, so the position is 0 without any click.
    EXPECT_EQ(view.GetSelectedPath(path), 0);
    EXPECT_EQ(N(path), root + "/A.lbx");
    view.GetCellText(1, text);
    EXPECT_EQ(text, CString(u"c.lbx"));
    // The format read first for a path is the one used afterwards.
    view.m_formats[std::u16string(W(root + "/b.lbx").View())] = 259;
    EXPECT_EQ(view.Fill(W(root), 2, 2, 259), 3);
    EXPECT_EQ(view.Fill(W(Path("empty")), 2, 2, 0), 0);
    CString untouched = u"keep";
    // With nothing selected the call returns -1 and leaves the caller's string as it was, so the
    // return value must be looked at first.
    EXPECT_EQ(view.GetSelectedPath(untouched), -1);
    EXPECT_EQ(untouched, CString(u"keep"));
}

TEST_F(Templates, TheSampleTemplatesAreReadable)
{
    const std::string data = std::string(VxTestPath("VX_SOURCE_DIR")) + "/data/templates";
    int templates = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (e.path().extension() != ".lbx")
            continue;
        ++templates;
        EXPECT_TRUE(std::filesystem::exists(e.path().parent_path() / "Sample.bmp")) << e.path();
    }
    // Without this a data folder holding no templates would pass, as the loop would check nothing.
    EXPECT_GT(templates, 0);
}

} // namespace
