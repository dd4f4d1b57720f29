// How long a cold start of the editor takes until it shows a label: the program starts with
// a sample label, reports its view once the loop runs, and ends on the exit command. Settings
// and the spooler are private to the run. Goal: under 2 s per start.
#include "vx/testing/privatecups.h"
#include "vx/testing/testpaths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    vx::test::PrivateCups cups;
    if (!cups.Ok() || !cups.AddQueue("tape", "vx-t12.ppd")) {
        std::fprintf(stderr, "private cupsd did not start\n");
        return 1;
    }
    char pattern[] = "/tmp/vxstart-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    for (const char* sub : {"/config", "/hkcu", "/hklm", "/run", "/data"})
        std::filesystem::create_directories(dir + sub);
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + dir + "/config' XDG_RUNTIME_DIR='" + dir +
                            "/run' XDG_DATA_HOME='" + dir + "/data' VX_REGISTRY_HKCU='" + dir +
                            "/hkcu' VX_REGISTRY_HKLM='" + dir + "/hklm' CUPS_SERVER='" + cups.Socket() +
                            "' VX_DATA_DIR='" + cups.RepoData() + "' ";
    const std::string label = cups.RepoData() + "/samples/sample.lbx";
    const std::string command = env + "'" + std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner' '" + label +
                                "' --test-report-view --test-command 0xE141 2>/dev/null";
    double total = 0, worst = 0;
    int shown = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string out = vx::test::PrivateCups::Run(command);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        shown += out.find("view: sheet") != std::string::npos;
        total += s;
        worst = s > worst ? s : worst;
    }
    std::filesystem::remove_all(dir);
    std::printf("cold start to a shown label: %d runs, %d shown, mean %.3f s, worst %.3f s (goal < 2 s)\n", runs, shown,
                runs ? total / runs : 0.0, worst);
    return shown == runs && worst < 2.0 ? 0 : 1;
}
