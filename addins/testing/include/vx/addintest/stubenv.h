// The add-ins' tests: a private runtime folder, registry and Addins folder, and an editor
// folder whose "VxDesigner" is the stub editor (vxstubeditor), with what it received.
#pragma once
#include "vx/addin/settings.h"
#include "vx/addin/strings.h"
#include "vx/addin/ui.h"
#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/ipc/runtime.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vx::addintest {

struct StubLine {
    int pid = 0;
    std::string editorSwitch;
    unsigned long long length = 0;
    std::string hex; // the bytes from 4 to the length
};

// The UTF-16LE bytes of a text as lower-case hex, as the stub logs them.
inline std::string Utf16Hex(const std::u16string& text)
{
    std::string hex;
    char b[8];
    for (char16_t c : text) {
        std::snprintf(b, sizeof(b), "%02x%02x", unsigned(c & 0xFF), unsigned(c >> 8));
        hex += b;
    }
    return hex;
}

// The messages an add-in showed, in place of the office program's message box.
class RecordingUi : public vx::addin::AddinUi {
public:
    struct Shown {
        CString text;
        CString caption;
        UINT style = 0;
    };
    int MessageBox(const CString& text, const CString& caption, UINT style) override
    {
        shown.push_back({text, caption, style});
        return 1;
    }
    std::vector<Shown> shown;
};

class StubEnv {
public:
    StubEnv()
    {
        namespace fs = std::filesystem;
        const fs::path root = dir_.path();
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        fs::create_directories(root / "hkcu");
        fs::create_directories(root / "hklm");
        fs::create_directories(root / "editor");
        fs::create_symlink(VxTestPath("VX_STUB_EDITOR"), root / "editor" / "VxDesigner");
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("VX_STUB_LOG", (root / "stub.log").c_str(), 1);
        setenv("VX_REGISTRY_HKCU", (root / "hkcu").c_str(), 1);
        setenv("VX_REGISTRY_HKLM", (root / "hklm").c_str(), 1);
        unsetenv("VX_STUB_MODE");
        vx::ipc::SetRuntimeFolderForTests(std::string());
        vx::SetRegistryRoots((root / "hkcu").string(), (root / "hklm").string());
        vx::addin::SetAddinFolder(VxTestPath("VX_ADDINS_FOLDER"));
        SetEditorFolder(EditorFolder());
    }
    ~StubEnv()
    {
        // The stubs this test started end with it.
        for (const StubLine& l : Lines())
            ::kill(l.pid, SIGKILL);
        std::istringstream pids(vx::test::ReadAll(dir_ / "stub.log.pids"));
        for (int pid = 0; pids >> pid;)
            ::kill(pid, SIGKILL);
        vx::ResetRegistryRoots();
        vx::addin::SetAddinFolder(std::string());
        unsetenv("VX_STUB_LOG");
        unsetenv("VX_STUB_MODE");
    }
    StubEnv(const StubEnv&) = delete;
    StubEnv& operator=(const StubEnv&) = delete;

    std::string EditorFolder() const { return dir_ / "editor"; }
    std::string Root() const { return dir_.path(); }

    // "ApplicationPath" under HKCU, as the add-in setup program writes it; empty removes it.
    void SetEditorFolder(const std::string& folder)
    {
        const CString key = vx::addin::kEditorSettingsKey;
        if (folder.empty()) {
            HKEY k = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k) == 0) {
                RegDeleteValueW(k, vx::addin::kApplicationPath);
                RegCloseKey(k);
            }
            return;
        }
        vx::addin::WriteRegistryString(HKEY_CURRENT_USER, key, vx::addin::kApplicationPath,
                                       CString(vx::FromUtf8(folder)));
    }
    void SetAction(vx::addin::Host host, DWORD value)
    {
        vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, vx::addin::HostKey(host), vx::addin::ActionValueName(host),
                                      value);
    }
    void SetMode(const char* mode) { setenv("VX_STUB_MODE", mode, 1); }

    std::vector<StubLine> Lines() const
    {
        std::vector<StubLine> lines;
        std::istringstream in(vx::test::ReadAll(dir_ / "stub.log"));
        StubLine l;
        while (in >> l.pid >> l.editorSwitch >> l.length >> l.hex) {
            if (l.hex == "-")
                l.hex.clear();
            lines.push_back(l);
        }
        return lines;
    }

private:
    vx::test::TempDir dir_;
};

} // namespace vx::addintest
