// The document template and the paper of open labels when a printer changes, against a
// private cupsd with the shipped sample PPDs: a printer's settings change reaches exactly the
// documents whose active page uses it, and opening a label fits its paper to the printer and
// keeps what the printer takes.
#include "vedoc_testenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/docprint.h"
#include "vx/document/doctemplate.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/objects/rectobj.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include "vx/testing/privatecups.h"

#include <gtest/gtest.h>

#include "vx/storage/zip.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The repository's testing folder when the test runner did not name it.
bool NameTestingFolder()
{
    const char* given = std::getenv("VX_TEST_DATA");
    if (given && *given)
        return true;
    return setenv("VX_TEST_DATA", (std::string(VxTestPath("VX_SOURCE_DIR")) + "/testing").c_str(), 1) == 0;
}

class LcPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        CVeDoc::ResetRunForTesting();
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(cups.AddQueue("label", "q-l62.ppd"));
    }
    void TearDown() override
    {
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
    }
    // A new label on the printer whose paper width was then changed by hand: reading the
    // printer again gives its own width back.
    static void PutOn(CVeDoc& doc, CLayoutPage* page, CVXPrinter* printer)
    {
        page->m_sheet.SetPrinter(printer);
        page->m_sheet.UpdateFromPrinter(0);
        page->m_sheet.m_width += 360;
        doc.SetModifiedFlag(FALSE);
    }
    static int Width(CVXPrinter* printer)
    {
        CLayoutSheet sheet;
        sheet.SetPrinter(printer);
        sheet.UpdateFromPrinter(0);
        return sheet.m_width;
    }
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir.path() + "/" + name); }

    bool named = NameTestingFolder();
    vx::test::TempDir dir;
    vx::test::PrivateCups cups;
    a10test::Frame frame;
    CVxDocTemplate tmpl{1, RUNTIME_CLASS(CVeDoc), nullptr, nullptr};
};

TEST_F(LcPrinter, PrinterChangeReachesExactlyTheDocumentsOnThatPrinter)
{
    CVXPrinter* tape = GetPrinterList().FindOrAddPrinter(u"tape", 0);
    CVXPrinter* label = GetPrinterList().FindOrAddPrinter(u"label", 0);
    ASSERT_NE(tape, nullptr);
    ASSERT_NE(label, nullptr);
    const std::u16string tapeName(tape->DisplayName());
    const int tapeWidth = Width(tape);

    CVeDoc onTape, onLabel, otherPageOnTape;
    for (CVeDoc* doc : {&onTape, &onLabel, &otherPageOnTape}) {
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        tmpl.AddDocument(doc);
    }
    PutOn(onTape, onTape.GetActivePage(), tape);
    PutOn(onLabel, onLabel.GetActivePage(), label);
    // Only the active page counts: this label's tape page is not the one shown.
    CLayoutPage* first = otherPageOnTape.GetActivePage();
    CLayoutPage* second = otherPageOnTape.GetPageList()->AddPage(nullptr, FALSE);
    ASSERT_NE(second, nullptr);
    PutOn(otherPageOnTape, first, tape);
    otherPageOnTape.GetPageList()->SetCurrentPage(second);
    PutOn(otherPageOnTape, second, label);
    const int labelWidth = onLabel.GetActivePage()->m_sheet.m_width;
    const int firstWidth = first->m_sheet.m_width;

    struct Case {
        const char* what;
        std::u16string name;
        bool tapeReached;
        int paperNotices;
    };
    const Case cases[] = {
        {"another name", u"no such printer", false, 0},
        {"the tape printer", tapeName, true, 1},
    };
    for (const Case& c : cases) {
        frame.messages.clear();
        tmpl.OnPrinterChanged(c.name.c_str());
        EXPECT_EQ(bool(onTape.IsModified()), c.tapeReached) << c.what;
        EXPECT_EQ(onTape.GetActivePage()->m_sheet.m_width == tapeWidth, c.tapeReached) << c.what;
        EXPECT_FALSE(onLabel.IsModified()) << c.what;
        EXPECT_EQ(onLabel.GetActivePage()->m_sheet.m_width, labelWidth) << c.what;
        EXPECT_FALSE(otherPageOnTape.IsModified()) << c.what;
        EXPECT_EQ(first->m_sheet.m_width, firstWidth) << c.what;
        EXPECT_EQ(frame.Count(VXM_PAPER_CHANGED, "send-bars"), c.paperNotices) << c.what;
        for (const auto& m : frame.messages) {
            if (m.message == VXM_PAPER_CHANGED) {
                EXPECT_EQ(m.w, WPARAM(-2)) << c.what;
            }
        }
    }
    for (CVeDoc* doc : {&onTape, &onLabel, &otherPageOnTape})
        tmpl.RemoveDocument(doc);
}

TEST_F(LcPrinter, OpeningFitsThePaperToThePrinter)
{
    CVXPrinter* tape = GetPrinterList().FindOrAddPrinter(u"tape", 0);
    ASSERT_NE(tape, nullptr);
    // A width the tape printer does not offer: checked against the printer, the paper takes
    // the printer's nearest.
    int saved = 0;
    int fitted = 0;
    {
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        PutOn(doc, doc.GetActivePage(), tape);
        saved = doc.GetActivePage()->m_sheet.m_width;
        CLayoutSheet check(doc.GetActivePage()->m_sheet);
        check.UpdateFromPrinter(VX_SHEET_PARTS_OPENED);
        fitted = check.m_width;
        ASSERT_NE(fitted, saved);
        ASSERT_TRUE(doc.OnSaveDocument(Path("tape.lbx").c_str())) << doc.GetLastFileMessage();
    }
    for (const DWORD flags : {DWORD(0), VX_OPEN_NO_DATABASE}) {
        CVeDoc doc;
        tmpl.AddDocument(&doc);
        ASSERT_TRUE(doc.OpenDocumentEx(Path("tape.lbx").c_str(), flags));
        ASSERT_EQ(doc.GetActivePage()->m_sheet.GetPrinter(), tape) << flags;
        EXPECT_EQ(doc.GetActivePage()->m_sheet.m_width, fitted) << flags;
        EXPECT_FALSE(doc.IsModified()) << flags;
        tmpl.RemoveDocument(&doc);
    }
}

// The text of the first paper element of a saved label.
std::string PaperText(const std::string& path)
{
    vx::ZipReader zip;
    std::vector<uint8_t> xml;
    if (!zip.Open(path).Ok() || !zip.ReadMember("label.xml", 1 << 24, xml).Ok())
        return {};
    const std::string text(xml.begin(), xml.end());
    const std::size_t at = text.find("<style:paper ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find("/>", at) + 2 - at);
}

// One queue of one model at a time, so that a label naming no printer meets that one.
class OpenPaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        CVeDoc::ResetRunForTesting();
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        const std::filesystem::path samples = std::filesystem::path(cups.RepoData()) / "samples";
        for (const char* name : {"sample.lbx", "sample.csv"})
            std::filesystem::copy_file(samples / name, std::filesystem::path(dir.path()) / name);
    }
    void TearDown() override
    {
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
    }
    // Opens one label as the editor does and saves it under another name; how far the objects
    // stand beyond the opened paper, in model units (0 when the paper holds them all).
    LONG Resave(const std::string& from, const std::string& to)
    {
        CVeDoc doc;
        tmpl.AddDocument(&doc);
        EXPECT_TRUE(doc.OpenDocumentEx(Path(from).c_str(), 0));
        RECT all{};
        doc.GetObjectListRect(all, doc.GetObjectList());
        const CRect paper = doc.GetActivePage()->m_sheet.GetPaperRect();
        const LONG beyond = std::max<LONG>(0, paper.left - all.left) + std::max<LONG>(0, paper.top - all.top) +
                            std::max<LONG>(0, all.right - paper.right) + std::max<LONG>(0, all.bottom - paper.bottom);
        EXPECT_TRUE(doc.OnSaveDocument(Path(to).c_str())) << doc.GetLastFileMessage();
        tmpl.RemoveDocument(&doc);
        return beyond;
    }
    std::u16string Path(const std::string& name) const { return vx::WidePath(dir.path() + "/" + name); }
    std::string File(const std::string& name) const { return dir.path() + "/" + name; }

    bool named = NameTestingFolder();
    vx::test::TempDir dir;
    vx::test::PrivateCups cups;
    a10test::Frame frame;
    CVxDocTemplate tmpl{1, RUNTIME_CLASS(CVeDoc), nullptr, nullptr};
};

// The sample label (92 mm across, 29 mm long, 2 mm margins, no printer stored; its objects
// fill the 92 mm) opened on each sample model. No roll is 92 mm wide, so the label is turned
// for the printer: its 29 mm go across the feed and its 92 mm along it, the paper as seen keeps
// its size and the objects their places, and the printer takes its nearest tape (the 29 mm
// roll of the Q-L62, the 62 mm roll of the Q-L62C) and its smallest margins where the stored
// ones are below them. The 24 mm tape holds the label neither way: turned it holds the most,
// and the objects are fitted into it. The paper holds every object, and a re-save of the
// opened label gives back its paper element byte for byte.
TEST_F(OpenPaper, SampleKeepsWhatItHoldsAndResavesUnchanged)
{
    struct Case {
        const char* ppd;
        const char* sizesAndMargins;
    };
    const Case cases[] = {
        {"vx-t12.ppd", R"(width="68pt" height="262pt" marginLeft="8.4pt" marginTop="5.7pt" marginRight="8.4pt" marginBottom="5.7pt" orientation="portrait")"},
        {"q-l62.ppd", R"(width="82.1pt" height="262.1pt" marginLeft="5.7pt" marginTop="8.4pt" marginRight="5.7pt" marginBottom="5.7pt" orientation="portrait")"},
        {"q-l62c.ppd", R"(width="175.7pt" height="262.1pt" marginLeft="5.7pt" marginTop="8.4pt" marginRight="5.7pt" marginBottom="5.7pt" orientation="portrait")"},
    };
    for (const Case& c : cases) {
        const std::string queue = std::string("on-") + c.ppd;
        ASSERT_TRUE(cups.AddQueue(queue, c.ppd));
        GetPrinterList().RemoveAll();
        EXPECT_EQ(Resave("sample.lbx", queue + "-1.lbx"), 0) << c.ppd << ": objects beyond the opened paper";
        EXPECT_EQ(Resave(queue + "-1.lbx", queue + "-2.lbx"), 0) << c.ppd;
        const std::string first = PaperText(File(queue + "-1.lbx"));
        EXPECT_NE(first.find(c.sizesAndMargins), std::string::npos) << c.ppd << ": " << first;
        EXPECT_NE(first.find("printerName=\"" + queue + "\""), std::string::npos) << first;
        EXPECT_EQ(PaperText(File(queue + "-2.lbx")), first) << c.ppd;
        GetPrinterList().RemoveAll();
        ASSERT_TRUE(cups.RemoveQueue(queue));
    }
}

// Small labels opened on the 62 mm roll (rolls of 62 and 29 mm, die-cut labels up to 29 x 90
// mm; 300 dpi): a label the roll holds keeps its paper way and its objects; one wider across
// than any roll but short enough to go across is turned, its paper as seen and its objects as
// they were; one that no roll holds either way is taken the way that holds more (its own way
// when both hold as much), with its objects fitted into the paper. Opening never marks the
// label modified.
TEST_F(OpenPaper, OpenedLabelIsFittedWithoutCuttingItsObjects)
{
    const auto mm = [](int n) { return MulDiv(n * 10, 720, 254); };
    struct Case {
        const char* what;
        int width, height;           // across and along the feed, landscape
        RECT object;                 // on screen: x along the length, y across
        int orientation;             // what the opened paper is
        bool objectMoves;
    };
    const Case cases[] = {
        {"62 mm across, held", mm(62), mm(29), RECT{100, 100, mm(20), mm(55)}, 0, false},
        {"92 mm across, turned", mm(92), mm(29), RECT{100, mm(80), mm(20), mm(90)}, 1, false},
        {"100 x 100 mm, fitted", mm(100), mm(100), RECT{100, 100, mm(95), mm(95)}, 0, true},
    };
    ASSERT_TRUE(cups.AddQueue("roll", "q-l62.ppd"));
    for (const Case& c : cases) {
        GetPrinterList().RemoveAll();
        ASSERT_TRUE(GetPrinterList().SelectDefaultPrinter(u"roll"));
        {
            CVeDoc doc;
            ASSERT_TRUE(doc.InitNewDocument(FALSE));
            CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
            sheet.m_width = c.width;
            sheet.m_height = c.height;
            sheet.m_orientation = 0;
            sheet.m_autoLength = FALSE;
            doc.AddObject(new CRectObj(c.object), FALSE, -1);
            ASSERT_TRUE(doc.OnSaveDocument(Path("fixture.lbx").c_str())) << doc.GetLastFileMessage();
        }
        CVeDoc doc;
        tmpl.AddDocument(&doc);
        ASSERT_TRUE(doc.OpenDocumentEx(Path("fixture.lbx").c_str(), 0)) << c.what;
        const CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        EXPECT_EQ(sheet.m_orientation, c.orientation) << c.what;
        const CRect paper = sheet.GetPaperRect();
        POSITION pos = doc.GetObjectList()->GetHeadPosition();
        ASSERT_NE(pos, nullptr) << c.what;
        const CRect obj = doc.GetObjectList()->GetNextObj(pos)->m_rect;
        EXPECT_TRUE(paper.PtInRect(obj.TopLeft()) && obj.right <= paper.right && obj.bottom <= paper.bottom)
            << c.what << ": the paper " << paper.right << " x " << paper.bottom << " holds the object to "
            << obj.right << " x " << obj.bottom;
        EXPECT_EQ(obj != CRect(c.object), c.objectMoves) << c.what;
        if (!c.objectMoves) {
            // The paper as seen keeps its size, give or take a printer dot.
            EXPECT_NEAR(paper.Width(), c.height, 3) << c.what;
            EXPECT_NEAR(paper.Height(), c.width, 3) << c.what;
        }
        EXPECT_FALSE(doc.IsModified()) << c.what;
        tmpl.RemoveDocument(&doc);
    }
    GetPrinterList().RemoveAll();
    ASSERT_TRUE(cups.RemoveQueue("roll"));
}
} // namespace

namespace {

// A new auto-length label on the tape printer and on the 62 mm roll: its length follows an
// object that grows and shrinks along the feed, ending at the object plus the end margin.
TEST_F(OpenPaper, AutoLengthFollowsTheContentBothWays)
{
    for (const char* ppd : {"vx-t12.ppd", "q-l62.ppd"}) {
        const std::string queue = std::string("on-") + ppd;
        ASSERT_TRUE(cups.AddQueue(queue, ppd));
        GetPrinterList().RemoveAll();
        ASSERT_TRUE(GetPrinterList().SelectDefaultPrinter(vx::WidePath(queue).c_str()));
        CVeDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        const CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        ASSERT_TRUE(sheet.m_autoLength) << ppd;
        ASSERT_EQ(sheet.m_orientation, 1) << ppd;
        RECT label, drawing;
        doc.CalcSheetRect(&label, &drawing, TRUE);
        EXPECT_GE(label.bottom, 720) << ppd;
        EXPECT_LE(label.bottom, 1440) << ppd;
        const int endMargin = sheet.GetMargin(3);
        EXPECT_LT(endMargin, 360) << ppd;
        auto* obj = new CVxObj(RECT{drawing.left, drawing.top, drawing.left + 50, drawing.top + 50});
        doc.AddObject(obj, TRUE, -1);
        for (const int length : {2000, 6000, 300, 2000}) {
            obj->m_rect.bottom = obj->m_rect.top + length;
            doc.SetModifiedFlag(TRUE);
            doc.CalcSheetRect(&label, nullptr, TRUE);
            EXPECT_EQ(label.bottom, obj->m_rect.bottom + endMargin) << ppd << " " << length;
        }
        GetPrinterList().RemoveAll();
        ASSERT_TRUE(cups.RemoveQueue(queue));
    }
}

} // namespace
