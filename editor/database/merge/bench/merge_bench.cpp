// Merge-prints a label of three text fields and a barcode bound to a 10,000-record CSV file
// into a PDF: the first 1,000 records, then all 10,000, in one run. Each record is applied to
// the objects through the binding's print range (the working copy) and its page drawn through
// the document's own printing. Prints the time and peak resident memory after each run and
// the time ratio, which should stay near 10; the goal for 10,000 records is under 10 s and
// 300 MB on one core.
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/merge/dbdocument.h"
#include "vx/ui/doc.h"
#include "vx/merge/dbmerge.h"
#include "vx/object/object.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPdfWriter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

CVxObj* MakeObject(const char* className, RECT rect)
{
    CRuntimeClass* kind = CRuntimeClass::FromName(className);
    auto* obj = kind ? dynamic_cast<CVxObj*>(kind->CreateObject()) : nullptr;
    if (obj)
        obj->m_rect = rect;
    return obj;
}

struct Run {
    int records = 0;
    int printed = 0;
    double seconds = 0;
    double peakMb = 0;
};

Run Print(CVxDoc& doc, CDBMerge& merge, int records, const std::string& pdf)
{
    Run run;
    run.records = records;
    const auto start = Clock::now();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(150);
        CDC dc;
        if (dc.AttachPdfWriter(&writer) && merge.BeginPrintRange(1, 0, records - 1) && merge.MoveToRangeStart()) {
            CLayoutPage* page = doc.GetActivePage();
            do {
                for (POSITION pos = page->m_objects.GetHeadPosition(); pos;)
                    page->m_objects.GetNextObj(pos)->ApplyMergeRecord(&merge, FALSE);
                if (run.printed > 0)
                    dc.NewPage();
                if (vx::PrintDocument(&doc, &dc) != 1)
                    break;
                ++run.printed;
            } while (merge.MoveNextInRange());
            merge.EndPrintRange();
        }
        dc.DeleteDC();
    }
    run.seconds = SecondsSince(start);
    run.peakMb = PeakMegabytes();
    std::filesystem::remove(pdf);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string folder = vx::CreateTempFolder(u"merge_bench");
    if (folder.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string csv = folder + "/people.csv";
    {
        std::ofstream out(csv);
        out << "Name,City,Street,Code\n";
        for (int i = 1; i <= 10000; ++i)
            out << "Person " << i << ",City " << (i % 97) << ",Street " << (i % 31) << "," << (100000 + i) << "\n";
    }

    CVxDoc doc;
    CDBMerge& merge = *doc.CreateMergeBinding();
    auto list = std::make_unique<CDBMergeList>();
    list->m_path = vx::FromUtf8(csv);
    list->m_table = u"people#csv";
    merge.m_store.m_lists.push_back(std::move(list));
    merge.m_store.m_strDatabasePath = vx::FromUtf8(csv);
    merge.m_store.m_strMergeTable = u"people#csv";
    merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
    std::unique_ptr<CDocument> database(vx::NewDBDocument());
    merge.SetDBDoc(database.get());
    if (!merge.ReopenDatabase(nullptr, TRUE)) {
        std::fprintf(stderr, "the CSV file could not be opened\n");
        return 1;
    }
    struct Bound {
        const char* kind;
        const char16_t* field;
        RECT rect;
    };
    int bound = 0;
    for (const Bound& b : {Bound{"CTextObj", u"Name", {40, 40, 1300, 200}}, Bound{"CTextObj", u"City", {40, 220, 1300, 380}},
                           Bound{"CTextObj", u"Street", {40, 400, 1300, 560}},
                           Bound{"CBcdObj", u"Code", {40, 580, 1300, 820}}}) {
        CVxObj* obj = MakeObject(b.kind, b.rect);
        if (!obj) {
            std::fprintf(stderr, "no object kind %s\n", b.kind);
            continue;
        }
        doc.AddObject(obj, FALSE, -1);
        CDBMergeField field(b.field, 202);
        // A bound barcode takes the field as text as well as a text object does.
        if (merge.BindObjectToField(obj, &field) && obj->m_mergeField)
            ++bound;
        else
            obj->SetMergeField(merge.AddMergeField(&field), DWORD(obj->QueryState(14)));
    }

    Print(doc, merge, 100, folder + "/warm.pdf"); // fonts and the PDF engine load once
    const Run small = Print(doc, merge, 1000, folder + "/small.pdf");
    const Run large = Print(doc, merge, 10000, folder + "/large.pdf");
    merge.SetDBDoc(nullptr);
    std::filesystem::remove_all(folder);
    for (const Run& r : {small, large})
        std::printf("%6d records (%d printed): %.2f s, %.3f ms per record, peak resident %.1f MB\n", r.records,
                    r.printed, r.seconds, r.seconds * 1000.0 / r.records, r.peakMb);
    std::printf("objects bound by type: %d of 4; time ratio 10,000 / 1,000: %.2f\n", bound,
                large.seconds / small.seconds);
    return small.printed == small.records && large.printed == large.records ? 0 : 1;
}
