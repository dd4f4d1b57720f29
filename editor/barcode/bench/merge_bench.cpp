// Merge-prints a label of three text fields and a barcode bound to a CSV file into a PDF
// through the editor's own print job and PDF target: 1,000, 10,000 and 100,000 records of two
// data sets (the second with wider names and numbers and other cities) in one run, jobs shorter
// than 10,000 records repeated to that many. Prints the time per record (with its system share)
// and the peak resident memory of each, and the spread of the six figures per record. Goals:
// 100,000 records under 10 s on one core, peak memory under 300 MB, the slowest figure per
// record within 1.5 times the fastest.
#include "vx/barcode/bcdobj.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/document/printcontext.h"
#include "vx/document/printpdf.h"
#include "vx/document/printrun.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/pdfdevice.h"
#include "vx/merge/dbmerge.h"
#include "vx/object/object.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/text/textdraw.h"
#include "vx/ui/doc.h"

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostRecords = 100000;
constexpr int kLeastRecordsTimed = 10000;

// The peak resident size since the last reset, in MB.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double SystemSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_stime);
}

CVxObj* MakeObject(const char* className, RECT rect)
{
    CRuntimeClass* kind = CRuntimeClass::FromName(className);
    auto* obj = kind ? dynamic_cast<CVxObj*>(kind->CreateObject()) : nullptr;
    if (obj)
        obj->m_rect = rect;
    return obj;
}

struct DataSet {
    const char* name;
    std::function<void(std::ostream&, int)> row;
};

// A label bound to the CSV file through its binding's record source; null after a message.
struct BoundLabel {
    CVxDoc doc;

    bool Bind(const std::string& csv)
    {
        CDBMerge& merge = *doc.CreateMergeBinding();
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = vx::FromUtf8(csv);
        list->m_table = u"people#csv";
        merge.m_store.m_lists.push_back(std::move(list));
        merge.m_store.m_strDatabasePath = vx::FromUtf8(csv);
        merge.m_store.m_strMergeTable = u"people#csv";
        merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
        merge.AttachRecordSource();
        if (!merge.ReopenDatabase(nullptr, TRUE))
            return false;
        struct Bound {
            const char* kind;
            const char16_t* field;
            RECT rect;
        };
        for (const Bound& b : {Bound{"CTextObj", u"Name", {40, 40, 1300, 200}},
                               Bound{"CTextObj", u"City", {40, 220, 1300, 380}},
                               Bound{"CTextObj", u"Street", {40, 400, 1300, 560}},
                               Bound{"CBcdObj", u"Code", {40, 580, 1300, 820}}}) {
            CVxObj* obj = MakeObject(b.kind, b.rect);
            if (!obj)
                return false;
            if (auto* barcode = dynamic_cast<CBcdObj*>(obj))
                barcode->m_protocol = 7; // Code 128
            doc.AddObject(obj, FALSE, -1);
            CDBMergeField field(b.field, 202);
            if (!merge.BindObjectToField(obj, &field) || !obj->m_mergeField)
                obj->SetMergeField(merge.AddMergeField(&field), DWORD(obj->QueryState(VxQuery::FieldTypes)));
        }
        return true;
    }
};

struct Run {
    const char* set = "";
    int records = 0;
    int printed = 0;
    double seconds = 0;
    double cpu = 0;
    double system = 0;
    double peakMb = 0;
};

// Records 1 to `records` printed by the print job into one PDF file.
Run Print(CVxDoc& doc, int records, const std::string& pdf)
{
    Run run;
    run.records = records;
    ResetPeak();
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    const double system = SystemSeconds();
    {
        QFile file(QString::fromStdString(pdf));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return run;
        CVxPdfTarget target(&file);
        CPrintContext context(&doc);
        context.ApplyDialogDefaults(&doc);
        context.m_nRangeChoice = VX_RANGE_SPAN;
        context.m_nFromRecord = 1;
        context.m_nToRecord = records;
        context.m_bNoBanding = TRUE;
        CVxPrintRun job(&doc, context, target);
        job.m_everyPage = TRUE;
        run.printed = job.Run();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = CpuSeconds() - cpu;
    run.system = SystemSeconds() - system;
    run.peakMb = PeakMegabytes();
    return run;
}

// The floor: records 1 to `records` of rows (the CSV lines without their header) drawn on
// pages of layout straight through the PDF device: three texts in the label's font and the
// Code 128 bars as rectangles with their readable text. CPU seconds.
double Floor(const std::vector<std::string>& rows, int records, const QPageLayout& layout, const std::string& pdf)
{
    const double cpu = CpuSeconds();
    QFile file(QString::fromStdString(pdf));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    vx::PdfDevice device(&file);
    device.setResolution(300);
    device.setPageLayout(layout);
    QPainter painter(&device);
    // Glyphs straight from the font file the label's font comes from: the least shaping a page
    // of these texts needs.
    std::string path;
    if (FILE* match = popen("fc-match -f '%{file}' Arial", "r")) {
        char buffer[4096];
        while (const size_t n = std::fread(buffer, 1, sizeof(buffer), match))
            path.append(buffer, n);
        pclose(match);
    }
    const QRawFont raw(QString::fromStdString(path), 60);
    auto drawRun = [&](const QString& text, QPointF at) {
        QList<quint32> glyphs = raw.glyphIndexesForString(text);
        QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        QList<QPointF> positions(advances.size());
        qreal x = 0;
        for (qsizetype g = 0; g < advances.size(); ++g) {
            positions[g] = QPointF(x, 0);
            x += advances[g].x();
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        vx::DrawGlyphRun(painter, at, run, {path, 0});
    };
    const vx::bcenc::LinearEncoder encoder;
    auto block = std::make_unique<vx::bcenc::EncoderBlock>();
    for (int i = 0; i < records && i < int(rows.size()); ++i) {
        if (i > 0)
            device.newPage();
        const QStringList fields = QString::fromUtf8(rows[i]).split(QLatin1Char(','));
        if (fields.size() < 4)
            continue;
        for (int f = 0; f < 3; ++f)
            drawRun(fields[f], QPointF(20, 80 + f * 90));
        const QByteArray code = fields[3].toLatin1();
        std::memset(block.get(), 0, sizeof(*block));
        block->status = vx::bcenc::kCode128;
        std::memcpy(block->text, code.constData(), std::min<size_t>(code.size(), vx::bcenc::kMaxTextLength));
        block->textLength = uint16_t(std::min<size_t>(code.size(), vx::bcenc::kMaxTextLength));
        if (!encoder.GetBarcode(*block))
            continue;
        const double unit = 600.0 / std::max<int>(1, block->patternBits);
        for (int bit = 0; bit < block->patternBits;) {
            const bool bar = block->pattern[bit / 8] >> (bit % 8) & 1;
            int end = bit + 1;
            while (end < block->patternBits && bool(block->pattern[end / 8] >> (end % 8) & 1) == bar)
                ++end;
            if (bar)
                painter.fillRect(QRectF(20 + bit * unit, 300, (end - bit) * unit, 100), Qt::black);
            bit = end;
        }
        drawRun(QString::fromLatin1(block->readable), QPointF(200, 460));
    }
    painter.end();
    return CpuSeconds() - cpu;
}

// What pdftotext reads on one page of pdf, blanks squeezed.
std::string PageText(const std::string& pdf, int page, const std::string& folder)
{
    const std::string txt = folder + "/page.txt";
    const std::string n = std::to_string(page);
    const std::string cmd = "pdftotext -q -f " + n + " -l " + n + " '" + pdf + "' '" + txt + "'";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(txt);
    std::string out, word;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The Code 128 symbol that zbarimg decodes on one page, drawn at 300 dpi.
std::string PageBarcode(const std::string& pdf, int page, const std::string& folder)
{
    const std::string n = std::to_string(page);
    const std::string png = folder + "/page";
    const std::string draw = "pdftoppm -q -r 300 -png -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" + png + "'";
    if (std::system(draw.c_str()) != 0)
        return {};
    const std::string read = "zbarimg -q --raw -Sdisable -Scode128.enable '" + png + ".png' 2>/dev/null > '" + folder + "/code.txt'";
    if (std::system(read.c_str()) != 0)
        return {};
    std::ifstream in(folder + "/code.txt");
    std::string code;
    std::getline(in, code);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // As the program prints: text through the text layer, with the program's fonts.
    vx::InstallTextLayer();
    vx::RegisterProgramFonts();
    const std::string folder = vx::CreateTempFolder(u"merge_bench");
    if (folder.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const DataSet sets[] = {
        {"short", [](std::ostream& out, int i) {
             out << "Person " << i << ",City " << (i % 97) << ",Street " << (i % 31) << "," << (100000 + i) << "\n";
         }},
        {"wide", [](std::ostream& out, int i) {
             out << "Person 0" << i << ",City " << (i % 9973) << ",Street " << (i % 313) << "," << (1000000 + i) << "\n";
         }},
        // What real address lists hold: accented names of every length, cities of one to four words.
        {"varied", [](std::ostream& out, int i) {
             static const char* const first[] = {"Árpád", "Éva", "Ödön", "Zsófia", "Gergő", "Ildikó", "Tünde", "Bálint"};
             static const char* const last[] = {"Kovács", "Szőke-Nagy", "Újvári", "Fehérvári Tóth", "Horváth", "Őri"};
             static const char* const city[] = {"Győr", "Székesfehérvár", "Hódmezővásárhely", "Pécs", "Balatonfüred"};
             out << first[(i / 6) % 8] << " " << i << "," << city[(i / 3) % 5] << " " << std::string(1 + i % 4, 'I')
                 << "," << last[i % 6] << " u. " << (i % 211) << "/" << char('A' + i % 3) << ","
                 << (10000000 + i * 7919 % 90000000) << "\n";
         }},
    };
    // Other record counts may be given on the command line (each up to 100,000), and the names
    // of the data sets to print (all when none is named).
    std::vector<int> counts;
    std::vector<std::string> named;
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0 && n <= kMostRecords)
            counts.push_back(n);
        else if (n == 0)
            named.push_back(argv[i]);
    if (counts.empty())
        counts = {1000, 10000, kMostRecords};
    std::vector<Run> runs;
    struct FloorRun {
        std::string set;
        double print = 0;
        double floor = 0;
    };
    std::vector<FloorRun> floors;
    bool complete = true;
    for (const DataSet& set : sets) {
        if (!named.empty() && std::find(named.begin(), named.end(), set.name) == named.end())
            continue;
        const std::string csv = folder + "/" + set.name + "/people.csv";
        std::filesystem::create_directories(folder + "/" + set.name);
        {
            std::ofstream out(csv);
            out << "Name,City,Street,Code\n";
            for (int i = 1; i <= kMostRecords; ++i)
                set.row(out, i);
        }
        BoundLabel label;
        if (!label.Bind(csv)) {
            std::fprintf(stderr, "%s: the label could not be bound to the CSV file\n", set.name);
            return 1;
        }
        QPageLayout layout;
        {
            // Fonts and the PDF engine load once; the floor takes the label's page.
            QFile file(QString::fromStdString(folder + "/warm.pdf"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                CVxPdfTarget target(&file);
                CPrintContext context(&label.doc);
                context.ApplyDialogDefaults(&label.doc);
                context.m_nRangeChoice = VX_RANGE_SPAN;
                context.m_nFromRecord = 1;
                context.m_nToRecord = 100;
                context.m_bNoBanding = TRUE;
                CVxPrintRun job(&label.doc, context, target);
                        job.m_everyPage = TRUE;
                job.Run();
                if (!target.Layouts().empty())
                    layout = target.Layouts().front();
            }
        }
        std::vector<std::string> rows;
        {
            std::ifstream in(csv);
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line))
                rows.push_back(line);
        }
        for (int records : counts) {
            // A short job takes a fraction of a second, where one hiccup of the machine would
            // count as a cost per record: jobs are repeated up to 10,000 records in all.
            const int jobs = std::max(1, kLeastRecordsTimed / records);
            Run run;
            for (int j = 0; j < jobs; ++j) {
                const Run job = Print(label.doc, records, folder + "/run.pdf");
                run.printed = j == 0 ? job.printed : std::min(run.printed, job.printed);
                run.seconds += job.seconds;
                run.cpu += job.cpu;
                run.system += job.system;
                run.peakMb = std::max(run.peakMb, job.peakMb);
            }
            run.set = set.name;
            run.records = records * jobs;
            complete = complete && run.printed == records;
            std::printf("%-5s %6d records (%d printed) x %2d jobs: %7.2f s, %.3f ms per record (CPU %.3f, system %.3f), "
                        "peak %.1f MB\n",
                        run.set, records, run.printed, jobs, run.seconds, run.seconds * 1000.0 / run.records,
                        run.cpu * 1000.0 / run.records, run.system * 1000.0 / run.records, run.peakMb);
            std::fflush(stdout);
            runs.push_back(run);
            if (records == *std::max_element(counts.begin(), counts.end())) {
                Floor(rows, std::min(records, 100), layout, folder + "/floor.pdf");
                const double floor = Floor(rows, records, layout, folder + "/floor.pdf");
                floors.push_back({set.name, run.cpu / jobs, floor});
                std::printf("      floor: %.2f s CPU; the print takes %.2f times the floor\n", floor,
                            floor > 0 ? run.cpu / jobs / floor : 0.0);
                std::filesystem::remove(folder + "/floor.pdf");
            }
            // The first and the last record of the longest run each carry their own data.
            if (records == *std::max_element(counts.begin(), counts.end()) && run.printed == records) {
                for (int page : {1, records}) {
                    std::ostringstream row;
                    set.row(row, page);
                    std::string name = row.str().substr(0, row.str().find(','));
                    std::string code = row.str().substr(row.str().rfind(',') + 1);
                    code.pop_back();
                    const std::string text = PageText(folder + "/run.pdf", page, folder);
                    const std::string read = PageBarcode(folder + "/run.pdf", page, folder);
                    const bool ok = text.find(name) != std::string::npos && read == code;
                    complete = complete && ok;
                    std::printf("      record %d: %s (text \"%s\", barcode \"%s\")\n", page, ok ? "checked" : "WRONG",
                                text.c_str(), read.c_str());
                }
            }
            std::filesystem::remove(folder + "/run.pdf");
        }
    }
    std::filesystem::remove_all(folder);
    auto perRecord = [](const Run& r) { return r.cpu / r.records; };
    const auto [fast, slow] = std::minmax_element(runs.begin(), runs.end(),
                                                  [&](const Run& a, const Run& b) { return perRecord(a) < perRecord(b); });
    std::printf("CPU per record: slowest / fastest %.2f (goal 1.5 at most)\n", perRecord(*slow) / perRecord(*fast));
    // The same record counts of the short and the varied data, side by side.
    double shortCpu = 0, variedCpu = 0, shortRecords = 0, variedRecords = 0;
    for (const Run& r : runs) {
        if (std::strcmp(r.set, "short") == 0)
            shortCpu += r.cpu, shortRecords += r.records;
        else if (std::strcmp(r.set, "varied") == 0)
            variedCpu += r.cpu, variedRecords += r.records;
    }
    if (shortCpu > 0 && variedRecords > 0)
        std::printf("CPU per record: varied / short %.2f (goal 1.15 at most)\n",
                    (variedCpu / variedRecords) / (shortCpu / shortRecords));
    for (const FloorRun& f : floors)
        if (f.floor > 0)
            std::printf("%s: print / floor %.2f (goal 4 at most)\n", f.set.c_str(), f.print / f.floor);
    return complete ? 0 : 1;
}
