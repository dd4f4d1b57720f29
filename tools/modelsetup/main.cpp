// Installs printer models of the family as a driver's installer would: the machine key of each
// model's driver (vx::print::InstallModel). The programs' own folders apply: the model files
// under $VX_DATA_DIR/models, HKEY_LOCAL_MACHINE under $VX_REGISTRY_HKLM.
//   vx-model-setup                 every model file of the data folder
//   vx-model-setup q-l62.vxm ...   the models named
//   --printer QUEUE                also records QUEUE as the printer installed last
#include "vx/print/models.h"

#include "vx/base/codepage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string printer;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--printer" && i + 1 < argc)
            printer = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(vx::print::DataFolder() + "/models", ec))
            if (e.path().extension() == ".vxm")
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "vx-model-setup: no model files in %s/models\n", vx::print::DataFolder().c_str());
        return 1;
    }
    int failed = 0;
    for (const std::string& file : files) {
        std::u16string driver;
        std::string error;
        if (vx::print::InstallModel(vx::FromUtf8(file), &driver, &error)) {
            std::printf("%s: %s\n", file.c_str(), vx::ToUtf8(driver).c_str());
        } else {
            std::fprintf(stderr, "vx-model-setup: %s: %s\n", file.c_str(), error.c_str());
            ++failed;
        }
    }
    if (!printer.empty() && !vx::print::RecordInstalledPrinter(vx::FromUtf8(printer))) {
        std::fprintf(stderr, "vx-model-setup: cannot record the printer %s\n", printer.c_str());
        ++failed;
    }
    return failed ? 1 : 0;
}
