// Fills the database grid with a CSV table of 100,000 records and scrolls through all of it a
// page at a time, repainting the grid after every step. Prints the fill time and the time per
// 1,000 rows shown; the goals are under 1 s and under 100 ms.
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
} // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    char folderTemplate[] = "/tmp/vx_grid_bench_XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 1;
    const std::string folder = folderTemplate;
    const std::string path = folder + "/records.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Number,Name,Town,Amount\n";
        for (long i = 1; i <= records; ++i)
            out << i << ",Name " << i << ",Town " << (i % 97) << "," << (i % 1000) << ".25\n";
    }

    CDBDocEx doc;
    doc.m_bAutoDelete = FALSE;
    if (!doc.OpenTextFile(vx::FromUtf8(path), TRUE) || !doc.OpenCurrentTable()) {
        std::fprintf(stderr, "the table did not open\n");
        return 1;
    }
    auto* view = new CDBViewEx;
    doc.AddView(view);
    if (!view->Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 59664))
        return 1;
    view->CreateGrid(FALSE);

    const auto fillStart = Clock::now();
    view->FillGrid();
    const double fill = SecondsSince(fillStart);
    CDBGrid* grid = view->GetGrid();
    if (!grid || grid->GetRows() != records + 1) {
        std::fprintf(stderr, "the grid holds %ld rows\n", grid ? grid->GetRows() : 0L);
        return 1;
    }

    // A page of the grid, as many rows as the window shows.
    const long page = 30;
    long shown = 0;
    const auto scrollStart = Clock::now();
    for (long top = 1; top < grid->GetRows(); top += page) {
        grid->SetTopRow(top);
        // The model reads the rows the table view paints.
        if (auto* table = qobject_cast<QTableView*>(grid->GetWidget()))
            table->viewport()->repaint();
        else
            grid->GetWidget()->repaint();
        const long last = std::min(grid->GetRows() - 1, top + page - 1);
        for (long r = top; r <= last; ++r)
            for (long c = 0; c < grid->GetCols(); ++c)
                (void)grid->GetTextMatrix(r, c);
        shown += last - top + 1;
    }
    const double scroll = SecondsSince(scrollStart);
    std::printf("fill of %ld records: %.3f s (goal under 1 s)\n", records, fill);
    std::printf("scrolling: %.2f ms per 1,000 rows shown (goal under 100 ms)\n", scroll * 1000.0 * 1000.0 / double(shown));

    view->DestroyWindow();
    std::filesystem::remove_all(folder);
    return 0;
}
