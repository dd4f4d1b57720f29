// What the engine's tests share: the library's resource library, scripted message boxes, the
// recording converter library, and files written byte by byte.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/transfer/unitfilesinternal.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {

inline CString W(const std::string& utf8) { return CString(vx::FromUtf8(utf8).c_str()); }

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 64-byte-header tq3 file for a printer.
inline std::string Tq3(uint16_t printerId, uint16_t kind, const std::string& title, const std::string& body,
                       int headerLength = 64)
{
    std::string h(size_t(headerLength), '\0');
    h[0] = char(0x90);
    h[1] = char(headerLength);
    h[2] = char(printerId & 0xFF);
    h[3] = char(printerId >> 8);
    h[6] = char(kind & 0xFF);
    h[7] = char(kind >> 8);
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    h[14] = char(sum & 0xFF);
    h[15] = char((sum >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i)
        h[16 + i] = char((body.size() >> (8 * i)) & 0xFF);
    for (size_t i = 0; i < title.size() && i < 15; ++i)
        h[32 + i] = title[i];
    return h + body;
}

// The SNMP agent's UDP port, which the file-list library reads from the setting beside the
// community, so that a test's agent runs unprivileged.
inline bool UseAgentPort(DWORD port)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, vx::unitfiles::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != 0)
        return false;
    const bool ok = RegSetValueExW(key, vx::unitfiles::kPortValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                                   sizeof port) == 0;
    RegCloseKey(key);
    return ok;
}

// The printer list as the library's would give it: fixed entries.
class FixedPrinterList : public vx::xfer::ITransferPrinterList {
public:
    std::vector<vx::xfer::TransferPrinterEntry> entries;
    int current = -1;
    void LoadPrinters() override {}
    int GetCount() const override { return int(entries.size()); }
    const vx::xfer::TransferPrinterEntry& GetAt(int i) const override { return entries[size_t(i)]; }
    bool FindPrinter(const CString& name, bool) override
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return current = int(i), true;
        current = -1;
        return false;
    }
    CString CurrentName() const override { return current < 0 ? CString() : entries[size_t(current)].name; }
    WORD CurrentId() const override { return current < 0 ? 0 : entries[size_t(current)].printerId; }
    CString CurrentPort() const override { return current < 0 ? CString() : entries[size_t(current)].port; }
};

class TransferTest : public ::testing::Test {
protected:
    static std::shared_ptr<vx::ResourceLibrary> ArchiveLibrary()
    {
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }
    void SetUp() override
    {
        setenv("VX_DATA_DIR", (std::string(VxTestPath("VX_TESTING_DIR")) + "/../data").c_str(), 1);
        // The libraries the engine loads keep their own registry layer: the same private roots.
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            setenv("VX_REGISTRY_HKCU", (std::string(config) + "/hkcu").c_str(), 1);
            setenv("VX_REGISTRY_HKLM", (std::string(config) + "/../hklm").c_str(), 1);
        }
        ASSERT_TRUE(ArchiveLibrary());
        vx::SetResourceLibrary(ArchiveLibrary());
        ResetBoxes();
        vx::xfer::UnbindConverterLibrary();
        for (const char* folder : {"VX_FAKELCX12", "VX_FAKELCX11"}) {
            vx::xfer::SetConverterFolder(VxTestPath(folder));
            ResetConverter();
        }
        vx::xfer::SetConverterFolder(VxTestPath("VX_FAKELCX12"));
        vx::xfer::ClearLastTransferStatus();
        vx::xfer::SetTransferHooks({});
        SetAnsiCodePage(1250);
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::xfer::UnbindConverterLibrary();
        vx::xfer::SetConverterFolder({});
        vx::xfer::SetTransferHooks({});
        SetAnsiCodePage(1250);
    }
    // Forgets the boxes shown so far; the next ones are recorded again.
    static void ResetBoxes()
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({}, true);
    }
    // The texts of the boxes shown so far.
    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto& call : vx::MessageBoxRecord())
            texts.push_back(vx::ToUtf8(call.text.View()));
        return texts;
    }
    static std::string Text(UINT id) { return vx::ToUtf8(vx::LoadStringOrEmpty(id).View()); }
    // An export of the fake converter of the folder while something holds it loaded, else null.
    template <class Function>
    static Function* FakeExport(const char* name)
    {
        const std::string path = vx::xfer::ConverterFolder() + "/libLcx.so";
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            return nullptr;
        auto* f = reinterpret_cast<Function*>(dlsym(h, name));
        dlclose(h);
        return f;
    }
    // What the recording converter was asked since it was loaded.
    static std::string ConverterLog()
    {
        auto* log = FakeExport<const char*()>("FakeLcxLog");
        return log ? log() : "";
    }
    // The fake converter of the folder, if something still holds it loaded, forgets its calls.
    static void ResetConverter()
    {
        if (auto* reset = FakeExport<void()>("FakeLcxReset"))
            reset();
    }
    static void ConverterSet(int error, int perKind, int multi)
    {
        auto* set = FakeExport<void(int, int, int)>("FakeLcxSet");
        ASSERT_TRUE(set);
        set(error, perKind, multi);
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    TempDir dir_;
};

} // namespace vx::test
