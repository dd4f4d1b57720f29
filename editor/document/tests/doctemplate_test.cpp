// The document template and the paper of open labels when a printer changes, against a
// private cupsd with the shipped sample PPDs: a printer's settings change reaches exactly the
// documents whose active page uses it, and opening a label fits its paper to the printer.
#include "vedoc_testenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/docprint.h"
#include "vx/document/doctemplate.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include "vx/testing/privatecups.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
