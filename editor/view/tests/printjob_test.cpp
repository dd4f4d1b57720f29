// The print job: its loops and bookkeeping on a recording target, its checks, and whole jobs
// through a private cupsd.
#include "printenv.h"

#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/print/devmode.h"
#include "vx/print/lookupscope.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/document/printcontext.h"
#include "vx/view/printjob.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// An object that counts its numbering steps.
class CNumbered : public printtest::NumberedObj {
public:
    // The number each printed page showed.
    void Draw(CDC*, UINT) override { printed.push_back(value); }
    // Gets one entry for each Draw, so copies of the same label repeat a number.
    std::vector<int> printed;
};

// An object bound to a field; it notes the record it was given.
class CBound : public CVxObj {
public:
    // Keeps a plain pointer to the field, which the test declares itself.
    explicit CBound(CDBMergeField* field) : CVxObj(RECT{10, 120, 200, 200}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL) override { records.push_back(merge->GetCurrentRecord()); }
    // Record indexes from 0, in the order in which the job applied them.
    std::vector<int> records;
};

// Notes what the job asked of the spooler.
class RecordingTarget : public IVxPrintTarget {
public:
    // A memory DC compatible with the screen lets the job draw with no printer present.
    RecordingTarget() { dc.CreateCompatibleDC(nullptr); }
    ~RecordingTarget() override = default;
    CDC* DC() override { return &dc; }
    int StartDoc(LPCTSTR title) override
    {
        calls.push_back("start " + printtest::Utf8(title));
        return startDoc;
    }
    int StartPage(const RECT&, int) override
    {
        calls.push_back("page");
        return 1;
    }
    int EndPage() override
    {
        // The failing page is counted too, so failAtPage = 2 ends with pages at 2. The count is at
        // least 1 here, so the default of -1 matches no page.
        ++pages;
        return pages == failAtPage ? -1 : 1;
    }
    int EndDoc() override
    {
        calls.push_back("end");
        return 1;
    }
    int AbortDoc() override
    {
        calls.push_back("abort");
        return 1;
    }
    POINT PrintOrigin() override { return POINT{}; }
    BOOL IsRealPrinter() override { return FALSE; }
    // Keeps the length and the kind of each piece and drops the third argument.
    void SetPieceLength(LONG length, int kind, int) override { lengths.push_back({length, kind}); }

    CDC dc;
    std::vector<std::string> calls;
    std::vector<std::pair<LONG, int>> lengths;
    int pages = 0;
    int failAtPage = -1;
    int startDoc = 1;
};

class PrintJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        printtest::FixedTape(doc.GetActivePage()->m_sheet, 2000);
        numbered = new CNumbered;
        doc.AddObject(numbered, FALSE, 0);
    }
    // The bar width test is set through a free function and is not part of the fixture; clearing
    // it here keeps the one from ChecksBeforeTheJob out of the tests that follow.
    void TearDown() override { vx::SetMinimumBarWidthTest({}); }
    // Called again and again for the same document, this has to give the same binding each time:
    // the tests set the record count through one call and compare the context's m_pMerge with
    // another.
    CDBMerge& Merge() { return *doc.CreateMergeBinding(); }
    // Drops the "page" entries and leaves the start, end and abort calls in order, so a test can
    // check how the job was framed apart from how many pages it had.
    std::vector<std::string> Starts(const RecordingTarget& t)
    {
        std::vector<std::string> out;
        for (const auto& c : t.calls)
            if (c != "page")
                out.push_back(c);
        return out;
    }

    CVxDoc doc;
    CNumbered* numbered = nullptr;
};

// Three records x 2 numbering steps x 2 copies make 12 pages. Copies are the innermost loop, so
// each number is drawn twice, and the steps run inside the records, so the six numbers go from 0
// to 5.
TEST_F(PrintJob, RecordsStepsAndCopiesMultiply)
{
    CDBMergeField field(u"Name", 202);
    auto* bound = new CBound(&field);
    doc.AddObject(bound, FALSE, 0);
    Merge().m_recordCount = 3;
    CPrintContext context(&doc);
    EXPECT_EQ(context.m_pMerge, &Merge());
    EXPECT_EQ(context.m_nRecordMax, 3);
    EXPECT_EQ(context.m_nRangeChoice, VX_RANGE_ACTIVE);
    context.m_nRangeChoice = VX_RANGE_ALL;
    context.m_nNumberingCount = 2;
    context.m_nCopies = 2;
    context.m_bRestoreNumbers = TRUE;
    RecordingTarget target;
    CVxPrintJob job(&doc, context, target);
    job.m_showProgress = FALSE;
    // Setting up the document may have marked it modified; clearing the flag here means that the
    // check at the end speaks for Run alone.
    doc.SetModifiedFlag(FALSE);
    EXPECT_EQ(job.Run(), 12);
    EXPECT_EQ(context.m_nSheetCount, 12);
    EXPECT_EQ(job.m_lastProgress, 100);
    // The document has no title, hence nothing after "start ".
    EXPECT_EQ(Starts(target), (std::vector<std::string>{"start ", "end"}));
    // Each record was applied before its pages, and the current one again afterwards.
    EXPECT_EQ(bound->records, (std::vector<int>{0, 1, 2, 0}));
    // Without restart the numbering runs on through the records; restored at the end.
    EXPECT_EQ(numbered->printed, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    // Six steps were taken, but m_bRestoreNumbers puts the old value back, and the document then
    // does not count as modified.
    EXPECT_EQ(numbered->value, 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(PrintJob, NumberingBookkeeping)
{
    struct Case {
        const char* what;
        BOOL restart;
        BOOL restore;
        std::vector<int> printed;
        // The number the object holds once the job is over. With restart and no restore it is 2,
        // the steps of one record, though four pages were printed; without restart it is 2 records
        // x 2 steps = 4.
        int after;
        bool modified;
    } cases[] = {
        {"restart per record prints the same numbers for every record", TRUE, TRUE, {0, 1, 0, 1}, 0, false},
        {"restart, kept advanced: by the steps", TRUE, FALSE, {0, 1, 0, 1}, 2, true},
        {"running on, kept advanced: by all steps", FALSE, FALSE, {0, 1, 2, 3}, 4, true},
    };
    CDBMergeField field(u"Name", 202);
    doc.AddObject(new CBound(&field), FALSE, 0);
    Merge().m_recordCount = 2;
    for (const auto& c : cases) {
        // The cases share one document and the kept numbers stay in it, so the value, the printed
        // list and the modified flag all start again here.
        numbered->value = 0;
        numbered->printed.clear();
        doc.SetModifiedFlag(FALSE);
        CPrintContext context(&doc);
        context.m_nRangeChoice = VX_RANGE_ALL;
        context.m_nNumberingCount = 2;
        context.m_bRestartPerRecord = c.restart;
        context.m_bRestoreNumbers = c.restore;
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        // Two records x 2 steps with a single copy: the page count is the same however the numbers
        // are kept.
        EXPECT_EQ(job.Run(), 4) << c.what;
        EXPECT_EQ(numbered->printed, c.printed) << c.what;
        EXPECT_EQ(numbered->value, c.after) << c.what;
        EXPECT_EQ(doc.IsModified() != FALSE, c.modified) << c.what;
    }
}

TEST_F(PrintJob, CopiesPiecesAndStops)
{
    {
        // No copies counts as one.
        CPrintContext context(&doc);
        context.m_nCopies = 0;
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        EXPECT_EQ(job.Run(), 1);
    }
    {
        // Two cuts make three pieces, each sent with its length and kind.
        CLayoutPage* page = doc.GetActivePage();
        // The fixture's tape is only 2000 long; at 7200 both cuts fall inside it.
        page->m_sheet.m_height = 7200;
        page->m_cutlines.SetDocument(&doc);
        page->m_cutlines.m_positions.Add(2000);
        page->m_cutlines.m_positions.Add(4000);
        CPrintContext context(&doc);
        // Takes the range of pieces from the cuts, so it has to come after they are added; the
        // last piece is 2 because pieces count from 0.
        context.ApplyDialogDefaults(&doc);
        EXPECT_EQ(context.m_nLastPiece, 2);
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        EXPECT_EQ(job.Run(), 3);
        // The sheet measures in 1/720 inch and the target is given device pixels. The pieces are
        // 2000, 4000 - 2000 = 2000 and 7200 - 4000 = 3200 long; at 96 dpi, for example, MulDiv
        // rounds 2000 to 267. The kinds 1, 2 and 3 mark the first, middle and last piece.
        const int dpi = target.dc.GetDeviceCaps(LOGPIXELSX);
        EXPECT_EQ(target.lengths, (std::vector<std::pair<LONG, int>>{
                                      {MulDiv(2000, dpi, 720), 1}, {MulDiv(2000, dpi, 720), 2}, {MulDiv(3200, dpi, 720), 3}}));
        // The blocks below expect one page per copy, so the sheet goes back to a single piece.
        page->m_cutlines.m_positions.RemoveAll();
        page->m_cutlines.CollectCuts();
    }
    {
        // A page the spooler refuses ends the job with AbortDoc.
        CPrintContext context(&doc);
        context.m_nCopies = 5;
        RecordingTarget target;
        // EndPage reports -1 for the second of five copies; the remaining three are not sent.
        target.failAtPage = 2;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        EXPECT_EQ(job.Run(), -1);
        EXPECT_EQ(target.pages, 2);
        EXPECT_EQ(Starts(target), (std::vector<std::string>{"start ", "abort"}));
    }
    {
        // Cancel ends after the current page.
        CPrintContext context(&doc);
        context.m_nCopies = 5;
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        // The flag is raised while the first page is being printed. That page still reaches
        // EndPage, which is why one page is counted before the abort.
        job.m_onPrint = [](CDC*, CPrintContext&) { vx::PrintUserAbort() = TRUE; };
        EXPECT_EQ(job.Run(), -1);
        EXPECT_EQ(target.pages, 1);
        EXPECT_EQ(Starts(target), (std::vector<std::string>{"start ", "abort"}));
    }
    {
        // A record range that cannot start prints nothing.
        CDBMergeField field(u"Name", 202);
        doc.AddObject(new CBound(&field), FALSE, 0);
        Merge().m_recordCount = 2;
        CPrintContext context(&doc);
        context.m_nRangeChoice = VX_RANGE_MARKED; // nothing is ticked
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        EXPECT_EQ(job.Run(), -1);
        EXPECT_EQ(target.pages, 0);
        // The document is opened at the target before the range turns out to be empty, so it still
        // has to be closed, and AbortDoc does that.
        EXPECT_EQ(Starts(target), (std::vector<std::string>{"start ", "abort"}));
    }
}

TEST_F(PrintJob, ChecksBeforeTheJob)
{
    // Reports every object as one with too narrow bars, so in the cases below only the resolution
    // and the media flag decide.
    vx::SetMinimumBarWidthTest([](CVxObj*) { return true; });
    CVXPrinter printer;
    CVXPrinterAccess::Name(printer, u"tape");
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    struct Case {
        LONG x, y;
        DWORD mediaFlags;
        int result;
        const char16_t* message;
    } cases[] = {
        {360, 180, 0, -1, u"vékony vonalú"},
        {180, 360, 0, -1, u"vékony vonalú"},
        {360, 360, 0, 1, nullptr},
        {300, 600, 0, 1, nullptr},
        {360, 360, 0x8000, -1, u"nem nyomtatható"},
    };
    for (const auto& c : cases) {
        // Empties the record of boxes, so that each case counts only its own.
        printtest::Prepare();
        CVXPrinterAccess::Resolution(printer, c.x, c.y);
        CVXPrinterAccess::Media(printer).dwMediaFlags = c.mediaFlags;
        CPrintContext context(&doc);
        RecordingTarget target;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        EXPECT_EQ(job.Run(), c.result) << c.x << "x" << c.y;
        const auto boxes = printtest::Boxes();
        if (c.message) {
            // An ASSERT, because the next line reads the first box.
            ASSERT_EQ(boxes.size(), 1u) << c.x << "x" << c.y;
            EXPECT_NE(boxes[0].find(c.message), std::u16string::npos);
            EXPECT_TRUE(target.calls.empty()) << "no job";
        } else {
            EXPECT_TRUE(boxes.empty()) << c.x << "x" << c.y;
        }
    }
    // The printer is a local and the document outlives it, so the sheet must drop its pointer
    // before this function returns.
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

TEST_F(PrintJob, TitleKeepsItsFirst31Characters)
{
    // Forty characters go in; the ten digits and the letters a to u, 31 in all, come out. A
    // shorter title is left as it is.
    EXPECT_EQ(printtest::Utf8(vx::PrintJobTitle(u"0123456789abcdefghijklmnopqrstuvwxyz0123")), "0123456789abcdefghijklmnopqrstu");
    EXPECT_EQ(printtest::Utf8(vx::PrintJobTitle(u"short")), "short");
}

// ---- through the spooler

TEST_F(PrintJob, LinkedTextsArePairedBeforeThePagePrints)
{
    // Adds a text with the given link status and id. Parent and child belong together when their
    // ids match, as the two with id 1 do below.
    auto text = [&](int status, int id, const char16_t* value) {
        auto* t = new CTextObj(RECT{0, 0, 100, 100});
        t->m_linkStatus = status;
        t->m_linkId = id;
        t->SetText(value);
        doc.AddObject(t, FALSE, 0);
        return t;
    };
    CTextObj* parent = text(VX_LINK_PARENT, 1, u"Budapest");
    CTextObj* child = text(VX_LINK_CHILD, 1, u"old");
    // A child whose parent is gone.
    CTextObj* orphan = text(VX_LINK_CHILD, 2, u"left alone");
    CPrintContext context(&doc);
    RecordingTarget target;
    CVxPrintJob job(&doc, context, target);
    job.m_showProgress = FALSE;
    CString printed;
    // Reads the child while the page is being printed, so the test shows that the parent's text
    // had arrived by then and not just by the end of the job.
    job.m_onPrint = [&](CDC*, CPrintContext&) { child->GetText(printed); };
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(printtest::Utf8(printed), "Budapest");
    // With no parent of id 2 the job unlinks the child: its id becomes 0 and the child bit is
    // cleared.
    EXPECT_EQ(orphan->m_linkId, 0);
    EXPECT_EQ(orphan->m_linkStatus & VX_LINK_CHILD, 0);
    EXPECT_EQ(parent->m_linkStatus, VX_LINK_PARENT);
}

TEST_F(PrintJob, EmbeddedPrintLeavesTheSpoolerJobToItsContainer)
{
    struct Case {
        const char* what;
        // An embedded job makes no StartDoc, EndDoc or AbortDoc call, whether it succeeds or
        // fails; its page and its result are the same as for a job of its own.
        BOOL embedded;
        int failAtPage;
        std::vector<std::string> calls;
        int result;
    } cases[] = {
        {"own job", FALSE, -1, {"start ", "end"}, 1},
        {"embedded", TRUE, -1, {}, 1},
        {"own job that fails", FALSE, 1, {"start ", "abort"}, -1},
        {"embedded that fails", TRUE, 1, {}, -1},
    };
    for (const auto& c : cases) {
        CPrintContext context(&doc);
        RecordingTarget target;
        target.failAtPage = c.failAtPage;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        job.m_embedded = c.embedded;
        EXPECT_EQ(job.Run(), c.result) << c.what;
        EXPECT_EQ(Starts(target), c.calls) << c.what;
        // One page in every case, since the target also counts the page it refuses.
        EXPECT_EQ(target.pages, 1) << c.what;
    }
}

// Adds a cupsd of the test's own, with one queue "tape", and a sheet set up from that printer.
// Registry and device data are pointed at private places first, so the printer is opened against
// these and not against the user's settings.
class PrintJobCups : public PrintJob {
protected:
    void SetUp() override
    {
        PrintJob::SetUp();
        vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
        vx::print::SetDataFolder(cups.RepoData());
        // Device information cached by an earlier test would describe a different spooler.
        vx::print::ForgetDeviceInfo();
        // A fatal failure in SetUp makes googletest skip the test body, but TearDown still runs.
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        ASSERT_TRUE(printer.Open(u"tape", 0));
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(&printer);
        sheet.UpdateFromPrinter(0x61E);
        // Comes after the update from the printer, so that the lengths the tests set are not
        // adjusted to the content.
        sheet.m_autoLength = FALSE;
    }
    void TearDown() override
    {
        // The printer belongs to this class and is destroyed before the base class's document,
        // whose sheet still points to it.
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
        PrintJob::TearDown();
    }
    // Runs the job through the real spooler target. Run has returned by the time the target goes
    // out of scope, but the queue may still be writing its output, so callers wait for the file.
    int Print(CPrintContext& context)
    {
        CVxSpoolerTarget target(&printer, printer.CreatePrinterDC());
        CVxPrintJob job(&doc, context, target);
        return job.Run();
    }
    // Members are destroyed in reverse order: the printer first, then the cupsd it was opened on,
    // then the folder.
    vx::test::TempDir tmp;
    vx::test::PrivateCups cups;
    CVXPrinter printer;
};

TEST_F(PrintJobCups, TwelvePagesReachTheQueue)
{
    CDBMergeField field(u"Name", 202);
    doc.AddObject(new CBound(&field), FALSE, 0);
    Merge().m_recordCount = 3;
    CPrintContext context(&doc);
    context.m_nRangeChoice = VX_RANGE_ALL;
    context.m_nNumberingCount = 2;
    context.m_nCopies = 2;
    EXPECT_EQ(Print(context), 12);
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string info = vx::test::PrivateCups::Run("pdfinfo '" + cups.Output("tape") + "'");
    // The spaces before the number vary in pdfinfo's output, and the line end keeps a count such
    // as 120 from passing for 12.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +12\n"))) << info;
}

TEST_F(PrintJobCups, PrintWithoutDialogTakesTheDefaults)
{
    // One copy of the page, on the sheet's own printer.
    EXPECT_EQ(VxRunPrintCommand(&doc, TRUE), 1);
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string info = vx::test::PrivateCups::Run("pdfinfo '" + cups.Output("tape") + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    // Without a printer there is nothing to print on.
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    // Zero pages, as distinct from the -1 of a job that started and failed.
    EXPECT_EQ(VxRunPrintCommand(&doc, TRUE), 0);
}

TEST_F(PrintJobCups, VanishedPrinterFailsTheJob)
{
    // The DC is created while the queue still exists; the queue goes only afterwards, so it is the
    // job that meets the missing printer.
    CVxSpoolerTarget target(&printer, printer.CreatePrinterDC());
    ASSERT_NE(target.DC(), nullptr);
    ASSERT_TRUE(cups.RemoveQueue("tape"));
    CPrintContext context(&doc);
    CVxPrintJob job(&doc, context, target);
    job.m_showProgress = FALSE;
    EXPECT_EQ(job.Run(), -1);
    // No spooler job came about, so the id is still 0.
    EXPECT_EQ(target.JobId(), 0);
}

TEST_F(PrintJobCups, TitleReachesTheSpoolerCut)
{
    // A stopped queue keeps the job, so that its name can be read.
    ASSERT_EQ(std::system(("CUPS_SERVER='" + cups.Socket() + "' /usr/sbin/cupsdisable tape >/dev/null 2>&1").c_str()), 0);
    doc.SetTitle(u"A label whose title runs to forty chars.");
    // Makes sure the title is longer than the 31 characters that are kept, or the comparison below
    // would prove nothing.
    ASSERT_EQ(doc.GetTitle().GetLength(), 40);
    CPrintContext context(&doc);
    EXPECT_EQ(Print(context), 1);
    cups_job_t* jobs = nullptr;
    // Asks for the active jobs of all users; the job waiting in the stopped queue is among them.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "tape", 0, CUPS_WHICHJOBS_ACTIVE);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(jobs[0].title, "A label whose title runs to for");
    // The stopped queue would hold the job for good, so it is cancelled and purged before the list
    // is freed.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, "tape", jobs[0].id, 1);
    cupsFreeJobs(n, jobs);
}

TEST_F(PrintJobCups, TwoPiecesOfTwoLengths)
{
    CLayoutPage* page = doc.GetActivePage();
    page->m_sheet.m_height = 5000;
    page->m_cutlines.SetDocument(&doc);
    page->m_cutlines.m_positions.Add(2000);
    // Brings the cut list up to date after a position was added directly; the count is checked
    // before the job depends on it.
    page->m_cutlines.CollectCuts();
    ASSERT_EQ(page->m_cutlines.GetCutCount(TRUE), 1);
    CPrintContext context(&doc);
    context.ApplyDialogDefaults(&doc);
    EXPECT_EQ(Print(context), 2);
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string sizes = vx::test::PdfPageSizes(cups.Output("tape"));
    // 2000 and 3000 tenths of a point along the tape.
    EXPECT_TRUE(std::regex_search(sizes, std::regex("Page +1 size: +200 x 68 pts"))) << sizes;
    EXPECT_TRUE(std::regex_search(sizes, std::regex("Page +2 size: +300 x 68 pts"))) << sizes;
}

// With no spooler answering once the job runs, each sheet of each record still looks for its
// printer in the job's one lookup, not in a connect of its own.
TEST_F(PrintJobCups, ThePrinterIsLookedUpOncePerJobNotPerSheet)
{
    CLayoutPage* page = doc.GetActivePage();
    page->m_sheet.m_height = 5000;
    page->m_cutlines.SetDocument(&doc);
    page->m_cutlines.m_positions.Add(2000);
    page->m_cutlines.CollectCuts();
    CDBMergeField field(u"Name", 202);
    doc.AddObject(new CBound(&field), FALSE, 0);
    // A socket path in the test's own folder where no server listens.
    const std::string gone = tmp.path() + "/no-cups.sock";
    std::vector<unsigned long> lookups;
    std::vector<int> printed;
    // Two pieces for each record make 4 sheets and then 24, so a lookup per sheet or per record
    // would show as a difference between the two rounds.
    for (const int records : {2, 12}) {
        Merge().m_recordCount = records;
        CPrintContext context(&doc);
        context.ApplyDialogDefaults(&doc);
        context.m_nRangeChoice = VX_RANGE_ALL;
        // Needs a working spooler, so the target is made before the server is switched.
        CVxSpoolerTarget target(&printer, printer.CreatePrinterDC());
        ASSERT_NE(target.DC(), nullptr);
        // The printer was read while the spooler ran; now nothing answers.
        vx::print::ForgetDeviceInfo();
        cupsSetServer(gone.c_str());
        const unsigned long before = vx::print::SpoolerLookupCount();
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        job.Run();
        // The counter runs on for the whole process, so only the difference belongs to this job.
        lookups.push_back(vx::print::SpoolerLookupCount() - before);
        printed.push_back(job.m_pages);
        // Back to the private cupsd, or the next round could not create its printer DC.
        cupsSetServer(cups.Socket().c_str());
    }
    // Every sheet of both pieces of every record went out.
    EXPECT_EQ(printed, (std::vector<int>{4, 24}));
    // Six times the sheets, the same few lookups: fewer than even the small job's sheets.
    EXPECT_EQ(lookups[0], lookups[1]);
    EXPECT_LT(lookups[1], 4u);
}

} // namespace
