// What the send tests share: settings, registry, sockets and data folder private to one test,
// the library's resource library, scripted boxes, and an editor that records the automation
// calls it is given on the editor's role socket.
#pragma once

#include "vx/archive/editorlink.h"
#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/gdi/dib.h"
#include "vx/ipc/designer5.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vx::sendtest {

namespace fs = std::filesystem;

// Gives send tests private surroundings and an editor that only records. The fixture first points
// the environment, registry roots and runtime folder into a temporary folder, then loads the
// resource library and installs a program file for the editor. A test that needs the editor calls
// ServeEditor; requests on the editor's role then reach the recording object, which logs each as
// one line of text and answers from settings the test chose beforehand. TearDown stops the server
// first, because its handler uses the fixture's members.
inline CString W(const std::string& utf8) { return CString(vx::FromUtf8(utf8).c_str()); }
inline std::string U(const CString& s) { return vx::ToUtf8(s.View()); }

// Sets variables and puts the old values back at the end.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        // Only the first Set of a name saves the old value, so setting a name twice still restores
        // what was there before.
        if (!old_.count(name)) {
            const char* was = std::getenv(name);
            // An empty optional means the variable was not set at all. The destructor then unsets
            // it, while a variable that was set to "" gets "" back.
            old_[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : old_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> old_;
};

// A packed 24-bit picture of w x h (40-byte header, no colour table), or one whose header
// claims other sizes than its bytes hold.
inline std::vector<BYTE> PackedDib(int w, int h, int claimW = 0, int claimH = 0, size_t cut = 0)
{
    // Rows are padded to a multiple of four bytes: w = 3 gives (72 + 31) / 32 = 3 words, so 12
    // bytes for 9 bytes of pixels.
    const size_t stride = size_t((w * 24 + 31) / 32 * 4);
    std::vector<BYTE> bytes(40 + stride * size_t(h), 0x7F);
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    // A claim of 0 stands for the real size. The buffer follows w and h alone, so a larger claim
    // announces rows that the bytes do not hold.
    info.biWidth = claimW ? claimW : w;
    info.biHeight = claimH ? claimH : h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::memcpy(bytes.data(), &info, 40);
    // Cut from the end after the header is written, so the header still describes the full
    // picture. cut must not exceed the total size, as the subtraction is unsigned.
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// The editor's document as the tests see it: every call written down, answers set per test.
class RecordingEditor : public vx::ipc::IDesigner5Server {
public:
    std::vector<std::string> Log() const
    {
        // Copies under the lock, so a test can read the log while another thread adds to it.
        std::lock_guard g(mutex_);
        return log_;
    }
    void ClearLog()
    {
        std::lock_guard g(mutex_);
        log_.clear();
    }
    // UTF-8 paths for which OpenDocument answers FALSE; the call is logged all the same.
    std::set<std::string> failOpen;
    std::vector<BYTE> picture = PackedDib(200, 100);
    // When false, Export answers FALSE and does not call onExport, so no file appears.
    bool exportOk = true;
    // Called for Export(4): writes the template the editor would write.
    std::function<void(const std::string& path)> onExport;

    void ShowFrame(BOOL bShow) override { Add("ShowFrame " + std::to_string(bShow)); }
    BOOL OpenDocument(const CString& path, BOOL bOpenDB) override
    {
        Add("OpenDocument " + U(path) + " " + std::to_string(bOpenDB));
        return failOpen.count(U(path)) ? FALSE : TRUE;
    }
    // The comma operator logs first and then yields FALSE as the answer.
    BOOL ImportDataObject(const vx::ipc::DataObject*) override { return Add("ImportDataObject"), FALSE; }
    void Paste() override { Add("Paste"); }
    BOOL DoPrint(DWORD option, const CString& text) override
    {
        Add("DoPrint " + std::to_string(option) + " " + U(text));
        return TRUE;
    }
    BOOL InitStorage() override { return TRUE; }
    void SetModifiedFlag(BOOL b) override { Add("SetModifiedFlag " + std::to_string(b)); }
    void QuitApp(BOOL) override { Add("QuitApp"); }
    BOOL Close() override { return Add("Close"), TRUE; }
    BOOL Export(DWORD type, const CString& path, DWORD dpi) override
    {
        Add("Export " + std::to_string(type) + " " + U(path) + " " + std::to_string(dpi));
        // Add has released the mutex by now, so the callback may itself read the log.
        if (exportOk && onExport)
            onExport(U(path));
        return exportOk ? TRUE : FALSE;
    }
    BOOL ImportFile(const CString&) override { return FALSE; }
    BOOL ImportDataObject2(const vx::ipc::DataObject* object, DWORD option) override
    {
        // Each format becomes " name=bytes", with its number where it has no name: format 8
        // holding "ab" with option 2 is logged as "ImportDataObject2 8=ab 2".
        std::string formats;
        if (object)
            for (const auto& f : object->formats)
                formats += " " + (f.name.IsEmpty() ? std::to_string(f.number) : U(f.name)) + "=" +
                           std::string(f.bytes.begin(), f.bytes.end());
        Add("ImportDataObject2" + formats + " " + std::to_string(option));
        return TRUE;
    }
    BOOL GetImage(LONG type, vx::ipc::DataObject* out, LONG dpi, LONG w, LONG h) override
    {
        Add("GetImage " + std::to_string(type) + " " + std::to_string(dpi) + " " + std::to_string(w) + " " +
            std::to_string(h));
        // The same picture goes out whatever size or resolution was asked for; those values show
        // only in the log.
        vx::ipc::DataObject::Format f;
        f.number = 8;
        f.bytes = picture;
        out->formats.push_back(std::move(f));
        return TRUE;
    }
    BOOL IsSingleImageHtml(const vx::ipc::DataObject*, CString* url) override
    {
        Add("IsSingleImageHtml");
        *url = u"http://example.invalid/a.png";
        return TRUE;
    }
    BOOL Save() override { return TRUE; }
    CString GetUrlFromHtml(const vx::ipc::DataObject*) override
    {
        Add("GetUrlFromHtml");
        return u"http://example.invalid/page";
    }

private:
    void Add(const std::string& s)
    {
        std::lock_guard g(mutex_);
        log_.push_back(s);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
};

class SendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "hkcu", "hklm", "run", "data", "bin", "lib", "tmp"})
            fs::create_directories(fs::path(dir_.path()) / sub);
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        env_.Set("XDG_CONFIG_HOME", dir_ / "config");
        env_.Set("XDG_DATA_HOME", dir_ / "data");
        env_.Set("XDG_RUNTIME_DIR", dir_ / "run");
        env_.Set("TMPDIR", dir_ / "tmp");
        env_.Set("VX_REGISTRY_HKCU", dir_ / "hkcu");
        env_.Set("VX_REGISTRY_HKLM", dir_ / "hklm");
        env_.Set("VX_DATA_DIR", std::string(VxTestPath("VX_TESTING_DIR")) + "/../data");
        vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
        vx::ipc::SetRuntimeFolderForTests(dir_ / "run");
        // Loaded once per process and shared by the tests. A failed load leaves a null pointer,
        // and the assertion below then stops every test of the fixture.
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({}, true);
        // An installed editor that is never started: the recording one holds its role.
        vx::test::WriteAll(dir_ / "bin/VxDesigner", "#!/bin/sh\nexit 3\n");
        fs::permissions(dir_ / "bin/VxDesigner", fs::perms::owner_all);
        SetEditorFolder(dir_ / "bin");
        SetEditorTimeouts(3000, 10000);
    }
    void TearDown() override
    {
        // Stopped while the fixture is still whole, since the handler refers to editor_ and
        // documents_.
        server_.Stop();
        vx::ScriptMessageBoxes({}, false);
        SetEditorFolder({});
        vx::ipc::SetRuntimeFolderForTests({});
    }

    // Serves the recording editor on the editor's role; refuse: no automation document.
    bool ServeEditor(bool refuse = false)
    {
        return server_.Start(vx::ipc::kEditorRole, [this, refuse](vx::ipc::Session&, vx::ipc::Request& request) {
            vx::ipc::Reply reply;
            // The create request is answered here and counted even when refused; other codes go to
            // the dispatcher, which calls editor_.
            if (request.code == vx::ipc::kDesigner5Create) {
                reply.status = refuse ? vx::ipc::kStatusRefused : vx::ipc::kStatusOk;
                ++documents_;
                return reply;
            }
            return vx::ipc::DispatchDesigner5(editor_, request);
        });
    }

    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto& call : vx::MessageBoxRecord())
            texts.push_back(U(call.text));
        return texts;
    }
    static std::string Text(UINT id) { return U(vx::LoadStringOrEmpty(id)); }

    // Declared first and so destroyed last, after the server and the restored environment no
    // longer need the folder.
    vx::test::TempDir dir_;
    ScopedEnvironment env_;
    RecordingEditor editor_;
    vx::ipc::RequestServer server_;
    std::atomic<int> documents_{0};
};

} // namespace vx::sendtest
