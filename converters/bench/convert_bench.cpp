// Not a test: time per megabyte of input of the CSV and message conversions of LcxZN70, beside
// the time to copy the same bytes in the same run.
#include "lcx/lcx.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A conversion saves its file as every save does (whole on the disk before it replaces the
// old one): the copy is saved the same way, so that the ratio measures the conversion alone.
double CopySeconds(const std::string& from, const std::string& to)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::string bytes;
    if (!vx::ReadWholeFile(std::string_view(from), bytes, size_t(1) << 30) || !vx::WriteFileAtomically(to, bytes))
        return 0;
    return Seconds(t0);
}

void Report(const char* what, size_t bytes, double convert, double copy)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("%-28s %8.2f MB  convert %8.2f ms/MB  copy %8.3f ms/MB  ratio %6.1f\n", what, mb, convert * 1000 / mb,
                copy * 1000 / mb, copy > 0 ? convert / copy : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string lib = argc > 1 ? argv[1] : std::string(LCX_BIN_DIR) + "/libLcxZN70.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto initialize = reinterpret_cast<LcxInitializeFn>(dlsym(h, "Initialize"));
    auto csv = reinterpret_cast<LcxConvertFn>(dlsym(h, "CnvCsvToTq3"));
    auto msq = reinterpret_cast<LcxConvertFn>(dlsym(h, "CnvMsqToTq3"));
    if (!initialize || !csv || !msq)
        return 1;
    initialize("3135");

    char pattern[] = "/tmp/lcxbench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;

    // 100,000 rows of five fields, some quoted with doubled quotes and line feeds.
    std::string rows;
    for (int i = 0; i < 100000; ++i) {
        rows += "K" + std::to_string(i) + ",Item " + std::to_string(i * 7) + ",\"say \"\"hi\"\"\nagain\"," +
                std::to_string(i % 997) + ".50,Budapest\r\n";
    }
    Write(dir + "/rows.csv", rows);

    // A large message file: the ten messages and many sections beside them.
    std::string messages = "[Message]\r\nPrinterID=3135\r\n";
    for (int k = 1; k <= 10; ++k)
        messages += "[MsgData" + std::to_string(k) + "]\r\nSelected=1\r\nPrintMsg=" + std::string(900, 'p') +
                    "\r\nDispMsg=" + std::string(200, 'd') + "\r\n";
    for (int s = 0; messages.size() < (size_t(8) << 20); ++s)
        messages += "[Note" + std::to_string(s) + "]\r\nText=" + std::string(120, 'n') + "\r\n";
    Write(dir + "/big.msq", messages);

    // Each conversion and its copy are timed side by side in every round; the summary sets the
    // best conversion against the best copy, which a busy machine disturbs least.
    constexpr int kRounds = 5;
    double best[4] = {1e9, 1e9, 1e9, 1e9};  // CSV copy, CSV, msq copy, msq
    for (int round = 0; round < kRounds; ++round) {
        const double copyCsv = CopySeconds(dir + "/rows.csv", dir + "/rows.copy");
        auto t0 = std::chrono::steady_clock::now();
        const int r1 = csv((dir + "/rows.csv").c_str(), (dir + "/rows.tq3").c_str());
        const double convertCsv = Seconds(t0);
        // A new name each round, so that the INI cache does not serve the file.
        const std::string msqName = dir + "/big" + std::to_string(round) + ".msq";
        std::rename((round ? dir + "/big" + std::to_string(round - 1) + ".msq" : dir + "/big.msq").c_str(), msqName.c_str());
        const double copyMsq = CopySeconds(msqName, dir + "/big.copy");
        t0 = std::chrono::steady_clock::now();
        const int r2 = msq(msqName.c_str(), (dir + "/big.tq3").c_str());
        const double convertMsq = Seconds(t0);
        if (r1 != 1 || r2 != 1) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        std::printf("round %d\n", round + 1);
        Report("CSV, 100000 rows", rows.size(), convertCsv, copyCsv);
        Report("msq, large", messages.size(), convertMsq, copyMsq);
        const double times[4] = {copyCsv, convertCsv, copyMsq, convertMsq};
        for (int i = 0; i < 4; ++i)
            best[i] = std::min(best[i], times[i]);
    }
    std::printf("best of %d rounds (conversion / copy)\n", kRounds);
    Report("CSV, 100000 rows", rows.size(), best[1], best[0]);
    Report("msq, large", messages.size(), best[3], best[2]);
    std::system(("rm -rf '" + dir + "'").c_str());
    dlclose(h);
    return 0;
}
