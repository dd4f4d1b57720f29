// Paper changes of a page and the questions the print path asks of a label.
#include "docenv.h"
#include "docfixture.h"
#include "vx/document/docprint.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <QtGui/QPdfWriter>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// An object that answers the state questions the print path asks.
class StateObj : public CVxObj {
public:
    // The flags become the object's fixed answers: bound to a field, numbered, and the picture
    // kind, where 0 makes it count as plain.
    StateObj(const RECT& r, bool bound, bool numbered, int picture) : CVxObj(r), m_bound(bound), m_numbered(numbered), m_picture(picture) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        switch (code) {
        case VxQuery::BoundToField:
            return m_bound;
        case VxQuery::HasNumbering:
            return m_numbered;
        case VxQuery::PictureColour:
            return m_picture;
        default:
            return CVxObj::QueryState(code, arg, out);
        }
    }
    // Adds up the steps rather than counting calls, so a negative step takes the counter back.
    void IncrementNumbering(int step) override { m_counter += step; }
    bool m_bound, m_numbered;
    int m_picture;
    int m_counter = 0;
};

// A document that appears to have a template, which makes ApplySheetChange treat it as an opened
// label rather than a preview. The pointer is just the object's own address and must not be used
// as a template.
class TemplatedDoc : public CVxDoc {
public:
    TemplatedDoc() { m_pDocTemplate = reinterpret_cast<CDocTemplate*>(this); }
    // MFC's CDocument destructor calls the template if the pointer is set. It has to be null
    // before the base destructor runs.
    ~TemplatedDoc() override { m_pDocTemplate = nullptr; }
};

// Clears the theme drawing and the bar width test before and after each test. Both are
// process-wide and may refer to locals of a test, so they must not reach the next one.
class DocPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        vx::SetThemeDrawing(nullptr);
        vx::SetMinimumBarWidthTest({});
    }
    void TearDown() override
    {
        vx::SetThemeDrawing(nullptr);
        vx::SetMinimumBarWidthTest({});
    }
};

TEST_F(DocPrint, PrinterClassByModelCode)
{
    CVxDoc doc;
    // The first character goes into the low byte and the second into the high byte: '0' and 'I'
    // give 0x4930.
    auto code = [](char first, char second) { return WORD(BYTE(first) | (BYTE(second) << 8)); };
    struct Case {
        char first, second;
        int cls;
    } cases[] = {{'0', 'I', 8}, {'0', 'a', 8}, {'0', 'b', 8}, {'0', 'L', 1}, {'0', 'M', 1}, {'0', 'X', 1},
                 {'0', 'c', 1}, {'0', 'P', 4}, {'0', 'Q', 16}, {'2', 'A', 4}, {'4', 'A', 4}, {'6', 'Z', 4},
                 {'5', '3', 2}, {'5', '5', 34}, {'5', '6', 36}, {'5', '9', 4}, {'7', 'A', 2}, {'9', 'A', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(doc.GetPrinterClass(code(c.first, c.second)), c.cls) << c.first << c.second;
    // Another second character after '0' follows the page's printer resolution.
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    EXPECT_EQ(doc.GetPrinterClass(code('0', 'Z')), 8); // 720 without a printer
    CVXPrinter printer;
    // A resolution of 180 changes the class for the same code from 8 to 1.
    CVXPrinterAccess::Fill(printer, 0x4231, 0, 0, 180, 0);
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    EXPECT_EQ(doc.GetPrinterClass(code('0', 'Z')), 1);
    // The printer is declared after the document and is destroyed first, so the sheet lets go of
    // it while both still exist.
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

TEST_F(DocPrint, ObjectStatistics)
{
    CVxDoc doc;
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.SetPrinter(nullptr);
    // A fixed paper of 1000 by 1000 without margins, so the drawing area comes to 1000000 and
    // objects are clipped to 0..1000 on both axes.
    sheet.m_autoLength = FALSE;
    sheet.m_width = 1000;
    sheet.m_height = 1000;
    sheet.m_orientation = 1;
    sheet.m_margins = RECT{};
    doc.AddObject(new StateObj(RECT{0, 0, 100, 100}, true, false, 0), FALSE, 1);
    // Clipped to the paper, this leaves 900..1000 on each axis, so it adds 100 * 100 = 10000 to
    // the picture area.
    doc.AddObject(new StateObj(RECT{900, 900, 1100, 1100}, true, false, 2), FALSE, 1); // half outside
    doc.AddObject(new StateObj(RECT{0, 0, 10, 20}, false, true, 1), FALSE, 1);
    doc.AddObject(new StateObj(RECT{2000, 2000, 2100, 2100}, false, false, 2), FALSE, 1); // outside
    VxObjectStatistics stats;
    // A stale value, to show that the call resets the fields instead of adding to them.
    stats.photos = 99;
    // FALSE leaves out the area pass. The photo count belongs to that pass, so it stays 0 here
    // although two objects have picture kind 2.
    doc.GetObjectStatistics(stats, FALSE);
    EXPECT_EQ(stats.bound, 2);
    EXPECT_EQ(stats.numbered, 1);
    EXPECT_EQ(stats.photos, 0);
    EXPECT_EQ(stats.drawingArea, 0);
    EXPECT_EQ(stats.plainArea, 0);
    doc.GetObjectStatistics(stats, TRUE);
    EXPECT_EQ(stats.drawingArea, 1000000);
    EXPECT_EQ(stats.plainArea, 10000);
    // The clipped photo gives 10000 and the 10 by 20 picture of kind 1 gives 200. The object
    // outside the paper adds nothing, which is also why the photo count below is 1 and not 2.
    EXPECT_EQ(stats.pictureArea, 10000 + 200);
    EXPECT_EQ(stats.photos, 1);
}

TEST_F(DocPrint, NumberingAdvancesOnlyNumberedObjects)
{
    CVxDoc doc;
    auto* numbered = new StateObj(RECT{0, 0, 10, 10}, false, true, 0);
    auto* plain = new StateObj(RECT{0, 0, 10, 10}, false, false, 0);
    doc.AddObject(numbered, FALSE, 1);
    doc.AddObject(plain, FALSE, 1);
    // Steps of 3 and -1 leave the numbered object at 2, while the plain one is not advanced at
    // all.
    doc.AdvanceNumbering(3);
    doc.AdvanceNumbering(-1);
    EXPECT_EQ(numbered->m_counter, 2);
    EXPECT_EQ(plain->m_counter, 0);
}

TEST_F(DocPrint, CopyCountGoesToThePrinterOnlyWithoutCuts)
{
    CVxDoc doc;
    CLayoutPage* page = doc.GetActivePage();
    page->m_sheet.SetPrinter(nullptr);
    // The conditions are removed one by one: no printer, no copy support, a cut line, and finally
    // a driver that refuses. A count of 5 is within the maximum of 99 set below, so the limit is
    // not what causes the last refusal.
    EXPECT_FALSE(doc.ApplyCopyCount(5));
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, 0, 180, 0);
    page->m_sheet.SetPrinter(&printer);
    EXPECT_FALSE(doc.ApplyCopyCount(5)); // the printer takes no copy count
    CVXPrinterAccess::Media(printer).dwMediaFlags = MEDIA_COPIES;
    CVXPrinterAccess::Media(printer).wMaxCopies = 99;
    page->m_cutlines.m_positions.Add(300);
    EXPECT_FALSE(doc.ApplyCopyCount(5)); // cut lines: the loop repeats the label
    page->m_cutlines.m_positions.RemoveAll();
    // The sample printer has no settings block, so the driver refuses any count: reported
    // as not taken, so that the print loop repeats the label itself.
    EXPECT_FALSE(doc.ApplyCopyCount(5));
    page->m_sheet.SetPrinter(nullptr);
}

TEST_F(DocPrint, MinimumWidthBarcodesPerPageAndPrinter)
{
    CVxDoc doc;
    CVXPrinter printer;
    CVXPrinterAccess::Fill(printer, 0x4231, 0, 0, 180, 0);
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    auto* barcode = new StateObj(RECT{0, 0, 10, 10}, false, false, 0);
    CLayoutPage* first = doc.GetActivePage();
    doc.AddObject(barcode, FALSE, 1);
    doc.GetPageList()->AddPage(nullptr, FALSE); // the second page is active now, empty
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    // Recognizes the barcode by its address, so the result depends on which pages are searched and
    // not on what the object looks like.
    vx::SetMinimumBarWidthTest([&](CVxObj* obj) { return obj == barcode; });
    // With FALSE only the active page is searched, and that is the empty second one.
    EXPECT_FALSE(doc.HasMinimumWidthBarcode(FALSE, nullptr, 0));
    // With TRUE the other pages are searched too, limited to those whose printer matches. An empty
    // name fits any printer, but the id must agree in either case.
    EXPECT_TRUE(doc.HasMinimumWidthBarcode(TRUE, u"", 0x4231));
    EXPECT_TRUE(doc.HasMinimumWidthBarcode(TRUE, u"Sample VX-100", 0x4231));
    EXPECT_FALSE(doc.HasMinimumWidthBarcode(TRUE, u"Other", 0x4231));
    EXPECT_FALSE(doc.HasMinimumWidthBarcode(TRUE, u"", 0x4232));
    doc.GetPageList()->SetCurrentPage(first);
    EXPECT_TRUE(doc.HasMinimumWidthBarcode(FALSE, nullptr, 0));
    // Both pages refer to the local printer, which is destroyed before the document, so each one
    // is detached.
    for (int i = 0; i < doc.GetPageList()->GetCount(); ++i)
        doc.GetPageList()->GetAt(i)->m_sheet.SetPrinter(nullptr);
}

// A printer that lays its own margins onto the medium (both media flags): 10 dots at 180 dpi
// are 40 units where the label has 57.
class SheetChange : public DocPrint {
protected:
    void Prepare(CVxDoc& doc)
    {
        CVXPrinterAccess::Fill(printer, 0x4231, 3, MEDIA_OPTION20 | MEDIA_OWN_MARGINS, 180, 0);
        PageSettingsRecord& rec = CVXPrinterAccess::Page(printer);
        // The record is in dots at 180 dpi and the sheet has four units to a dot: 170 * 4 = 680
        // and 283 * 4 = 1132. The paper size thus already agrees, and only the margins differ, 10
        // * 4 = 40 against 57.
        rec.lWidth = 170;
        rec.lLength = 283;
        rec.rcMargin = RECT{10, 10, 10, 10};
        rec.wOrientation = 1;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(&printer);
        sheet.m_width = 680;
        sheet.m_height = 1132;
        sheet.m_orientation = 1;
        sheet.m_autoLength = FALSE;
        sheet.m_margins = RECT{57, 57, 57, 57};
        sheet.m_theme = 3;
        obj = new CVxObj(RECT{100, 100, 300, 300});
        doc.AddObject(obj, FALSE, 1);
    }
    void TearDown() override
    {
        DocPrint::TearDown();
    }
    // A fixture member, so it outlives the documents that the tests create as locals.
    CVXPrinter printer;
    CVxObj* obj = nullptr;
};

// Offers theme 5 only, so the theme 3 that Prepare puts on the sheet is refused.
class NoThemes : public IVxThemeDrawing {
public:
    BOOL HasTheme(const CLayoutSheet&, int theme) override { return theme == 5; }
    DWORD GetBkgrThemeFlags(const CLayoutSheet&, int) override { return 0; }
    void DrawBkgrTheme(CDC*, int, const RECT&, const RECT*, COLORREF) override {}
};

TEST_F(SheetChange, OpenedLabelKeepsItsPlaceRelativeToTheNewMargins)
{
    TemplatedDoc doc;
    Prepare(doc);
    NoThemes themes;
    vx::SetThemeDrawing(&themes);
    EXPECT_TRUE(doc.ApplySheetChange(VX_SHEET_PARTS_OPENED));
    const CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    EXPECT_EQ(sheet.m_margins.left, 40);
    EXPECT_EQ(sheet.m_margins.top, 40);
    // The margin corner moves from 57 to 40, so the object shifts by -17: 100 becomes 83 and 300
    // becomes 283. Its size stays 200.
    EXPECT_EQ(obj->m_rect, (RECT{83, 83, 283, 283})); // moved with the margins' corner
    EXPECT_EQ(sheet.m_theme, 0);                       // not offered by the new paper
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

TEST_F(SheetChange, PreviewScalesItsObjectsIntoTheNewArea)
{
    CVxDoc doc;
    Prepare(doc);
    EXPECT_TRUE(doc.ApplySheetChange(VX_SHEET_PARTS_OPENED));
    // The drawing area grew from 57..623 to 40..640 across: the object is mapped into it.
    const CRect r(obj->m_rect);
    // The old area is 680 - 2 * 57 = 566 wide and the new one 680 - 2 * 40 = 600. MulDiv rounds to
    // the nearest unit, so 43 becomes 46 and 243 becomes 258, which puts the edges at 86 and 298.
    EXPECT_EQ(r.left, 40 + MulDiv(100 - 57, 600, 566));
    EXPECT_EQ(r.right, 40 + MulDiv(300 - 57, 600, 566));
    EXPECT_EQ(doc.GetActivePage()->m_sheet.m_theme, 3); // no theme set to ask
    // Nothing changes the second time.
    EXPECT_FALSE(doc.ApplySheetChange(VX_SHEET_PARTS_OPENED));
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

// Without a printer there are no new margins to take over, so the call reports no change and the
// object keeps its place.
TEST_F(SheetChange, NoPrinterNoChange)
{
    CVxDoc doc;
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    auto* o = new CVxObj(RECT{100, 100, 300, 300});
    doc.AddObject(o, FALSE, 1);
    EXPECT_FALSE(doc.ApplySheetChange(VX_SHEET_PARTS_OPENED));
    EXPECT_EQ(o->m_rect, (RECT{100, 100, 300, 300}));
}

TEST_F(DocPrint, FitObjectsToAreaMapsEachAxis)
{
    CVxDoc doc;
    auto* a = new CVxObj(RECT{0, 0, 100, 100});
    auto* b = new CVxObj(RECT{500, 500, 600, 600});
    doc.AddObject(a, FALSE, 1);
    doc.AddObject(b, FALSE, 1);
    const int before = GetActiveUndoManager(&doc)->CountUndoable();
    // The axes scale independently, 1000 to 500 across and 1000 to 2000 down, so x is halved and y
    // doubled: 500..600 becomes 250..300 across and 1000..1200 down.
    EXPECT_TRUE(doc.FitObjectsToArea(RECT{0, 0, 1000, 1000}, RECT{0, 0, 500, 2000}, FALSE, TRUE, FALSE));
    EXPECT_EQ(a->m_rect, (RECT{0, 0, 50, 200}));
    EXPECT_EQ(b->m_rect, (RECT{250, 1000, 300, 1200}));
    EXPECT_EQ(GetActiveUndoManager(&doc)->CountUndoable(), before + 1); // one step for all
    // The filter leaves objects alone that the new area already covers.
    EXPECT_FALSE(doc.FitObjectsToArea(RECT{0, 0, 1000, 3000}, RECT{0, 0, 2000, 3000}, FALSE, FALSE, TRUE));
    EXPECT_EQ(a->m_rect, (RECT{0, 0, 50, 200}));
}

TEST_F(DocPrint, PrintDocumentPutsEveryPageOnItsOwnPage)
{
    // The Qt application has to exist before the PDF writer and the text drawing are used.
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    const std::string path = dir.path() + "/label.pdf";
    CVxDoc doc;
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    doc.GetActivePage()->m_name = u"First";
    doc.AddObject(new CVxObj(RECT{0, 0, 100, 100}), FALSE, 1);
    CLayoutPage* second = doc.GetPageList()->AddPage(doc.GetActivePage(), FALSE);
    ASSERT_TRUE(second);
    second->m_name = u"Second";
    // Adding a page makes the new one active. Going back to the first gives a known starting page,
    // which printing must restore after it has walked through both.
    doc.GetPageList()->SelectPageByName(u"First");
    std::vector<int> seen;
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(300);
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        const int n = vx::PrintDocument(&doc, &dc, [&](int i, const RECT& paper) {
            seen.push_back(i);
            EXPECT_GT(paper.right, 0);
        });
        EXPECT_EQ(n, 2);
        // Ends the drawing while the writer still exists. The writer is then destroyed at the end
        // of the block, which completes the file before it is read below.
        dc.DeleteDC();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.GetActivePage()->m_name, CString(u"First"));
    EXPECT_EQ(doc.GetPageList()->GetActivePage(), doc.GetPageList()->GetCurrentPage());
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pages = 0;
    // The search text is 11 characters long, so at + 11 is the character behind it. An 's' there
    // means "/Type /Pages", the node of the page tree, which is not counted as a page.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (at + 11 < pdf.size() && pdf[at + 11] != 's')
            ++pages;
    EXPECT_EQ(pages, 2u);
}

} // namespace
