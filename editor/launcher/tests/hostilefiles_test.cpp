// Files named by a careless or hostile hand: a FIFO no one writes to, a device that never ends,
// a folder, each given where the editor reads a file by name. Every read is refused at once, in
// bounded time and memory, and where the editor speaks its message names the file and why.
#include "fixture.h"

#include "vx/base/inifile.h"
#include "vx/launcher/templates.h"
#include "vx/merge/dbctl.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/clipartindex.h"
#include "vx/testing/bounded.h"
#include "vx/ui/imagelist.h"

#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

using launchertest::N;
using launchertest::W;

// The boxes shown since the last call, one line each.
std::string Boxes()
{
    std::string out;
    for (const auto& b : vx::MessageBoxRecord())
        out += N(b.text) + "\n";
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    return out;
}

class HostileFiles : public launchertest::LauncherTest {};

TEST_F(HostileFiles, FifosDevicesAndFoldersAreRefusedWhereverAFileIsRead)
{
    // The picture message of the clipboard script, whose name line is the file's.
    auto strings = launchertest::ShippedScripts({"clipboard.vxrc"}, "");
    ASSERT_TRUE(strings);
    vx::SetResourceLibrary(strings);
    const std::string fifo = Path("waiting.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Path("folder.png");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Target {
        const char* what;
        std::string path;
        const char* name; // what the messages call it
    } targets[] = {{"a FIFO", fifo, "waiting.png"}, {"a device", "/dev/zero", "zero"}, {"a folder", folder, "folder.png"}};
    struct Reader {
        const char* what;
        bool speaks; // the editor shows a message for it
        std::function<bool(const std::string&)> refuses;
    } readers[] = {
        {"the picture of a picture object", true,
         [](const std::string& path) {
             CBitmapObj picture(RECT{0, 0, 100, 100});
             return !picture.LoadFromFile(W(path), TRUE, FALSE) && picture.m_image.empty();
         }},
        {"a database source", true,
         [](const std::string& path) {
             CDBCtl ctl(nullptr);
             return !ctl.Connect(W(path), W(path.substr(path.rfind('/') + 1)), u"csv", TRUE, TRUE);
         }},
        {"a template", false, [](const std::string& path) { return vx::launcher::ReadTemplateFormat(W(path)) == 0; }},
        {"a clip-art index", false,
         [](const std::string& path) {
             CClipArtCategory category;
             category.m_indexPath = W(path);
             CClipArtCtrl index;
             index.Init();
             return !category.IsIndexReadable() && !index.Load(W(path));
         }},
        {"clip-art thumbnails", false,
         [](const std::string& path) {
             CImageList list;
             return !vx::ReadClipArtThumbnails(path, list);
         }},
        {"a settings file", false,
         [](const std::string& path) {
             char16_t buffer[64] = {};
             const std::u16string file = vx::FromUtf8(path);
             GetPrivateProfileStringW(u"Settings", u"Key", u"default", buffer, 64, file.c_str());
             return std::u16string(buffer) == u"default";
         }},
    };
    for (const Target& t : targets) {
        for (const Reader& r : readers) {
            const std::string what = std::string(r.what) + " given " + t.what;
            Boxes();
            const auto run = vx::test::RunBounded(
                [&] {
                    const bool refused = r.refuses(t.path);
                    return std::string(refused ? "refused" : "read") + "\n" + Boxes();
                },
                20, 2048);
            ASSERT_TRUE(run.exited) << what << ": " << run.Describe();
            EXPECT_EQ(run.signal, 0) << what << ": " << run.Describe();
            EXPECT_EQ(run.result.substr(0, 8), "refused\n") << what << ": " << run.Describe();
            EXPECT_LT(run.seconds, 5) << what << ": " << run.Describe();
            EXPECT_LT(run.peakMb, 400) << what << ": " << run.Describe();
            if (r.speaks) {
                EXPECT_NE(run.result.find(t.name), std::string::npos) << what << ": " << run.Describe();
                EXPECT_NE(run.result.find("it is not a regular file"), std::string::npos) << what << ": " << run.Describe();
            }
        }
    }
}

} // namespace
