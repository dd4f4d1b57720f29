// The editor driven by another program over its automation socket: started for the client,
// given a label, asked for an export, told that the label list changed, and gone once the
// client lets go.
#include "vx/ipc/designer5.h"
#include "vx/ipc/editorrequests.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets variables of this process (the client and, through it, the editor it starts) and puts
// the old values back at the end.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        if (!old_.count(name)) {
            const char* was = std::getenv(name);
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

CString Wide(const std::string& s) { return CString(QString::fromStdString(s).toStdU16String().c_str()); }

// The editor with settings, sockets and a spooler private to the test. The client starts the
// program folder's "VxDesigner": here a script that runs the real program and writes down
// how it ended, since the client itself never learns that.
class AutomationProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "hkcu", "hklm", "run", "data", "bin", "out"})
            fs::create_directories(fs::path(dir.path()) / sub);
        fs::permissions(dir / "run", fs::perms::owner_all);
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
        env.Set("QT_QPA_PLATFORM", "offscreen");
        env.Set("XDG_CONFIG_HOME", dir / "config");
        env.Set("XDG_RUNTIME_DIR", dir / "run");
        env.Set("XDG_DATA_HOME", dir / "data");
        env.Set("VX_REGISTRY_HKCU", dir / "hkcu");
        env.Set("VX_REGISTRY_HKLM", dir / "hklm");
        env.Set("VX_DATA_DIR", cups.RepoData());
        env.Set("CUPS_SERVER", cups.Socket());
        const std::string wrapper = dir / "bin/VxDesigner";
        {
            std::ofstream script(wrapper);
            script << "#!/bin/sh\n'" << VxTestPath("VX_PROGRAM_FOLDER") << "/VxDesigner' \"$@\" >'" << (dir / "out.txt")
                   << "' 2>&1\necho $? >'" << (dir / "exit.tmp") << "'\nmv '" << (dir / "exit.tmp") << "' '"
                   << (dir / "exit") << "'\n";
        }
        fs::permissions(wrapper, fs::perms::owner_all);
    }

    // How the started program ended, once it has (-1: it still runs after the wait).
    int WaitForExit(int timeoutMs = 30000) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!fs::exists(dir / "exit")) {
            if (std::chrono::steady_clock::now() > until)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::atoi(vx::test::ReadAll(dir / "exit").c_str());
    }

    std::vector<std::string> Sockets() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "run"))
            if (e.path().extension() == ".sock")
                names.push_back(e.path().filename().string());
        return names;
    }

    vx::test::TempDir dir;
    vx::test::PrivateCups cups;
    ScopedEnvironment env;
};

TEST_F(AutomationProgram, StartsOpensExportsAndEndsWithTheClient)
{
    auto editor = vx::ipc::CDesigner5Proxy::Launch(dir / "bin", 30000, 30000);
    // Launch also asked for the document that the calls run on.
    ASSERT_TRUE(editor.IsConnected()) << editor.LastError() << vx::test::ReadAll(dir / "out.txt");

    const std::string sample = std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx";
    EXPECT_EQ(editor.OpenDocument(Wide(sample), FALSE), TRUE) << editor.LastError();

    // 2: the label as a picture at the given resolution.
    const std::string picture = dir / "out/label.bmp";
    EXPECT_EQ(editor.Export(2, Wide(picture), 144), TRUE) << editor.LastError();
    EXPECT_EQ(vx::test::ReadAll(picture).rfind("BM", 0), 0u);
    const QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull()) << vx::test::ReadAll(dir / "out.txt");
    // The picture's size is kept in tenths of a millimetre, which the resolution is divided by:
    // on the sample's 24 mm paper of the tape printer that is good to half a percent.
    EXPECT_NEAR(image.dotsPerMeterX(), 5669, 5669 / 200);
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 50);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 100) << "the label is drawn";

    // The editor takes another editor's notice that the label list changed.
    EXPECT_EQ(vx::ipc::NotifyOtherEditors(0, 1), 1);

    // QuitApp answers and does nothing; the editor, started for this client alone, ends when
    // the client lets its document go.
    editor.QuitApp(FALSE);
    EXPECT_EQ(editor.LastError(), 0);
    EXPECT_EQ(fs::exists(dir / "exit"), false) << "QuitApp does not end the editor";
    editor.Release();
    EXPECT_EQ(WaitForExit(), 0) << vx::test::ReadAll(dir / "out.txt");
    EXPECT_EQ(Sockets(), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator{}), 1) << "the picture alone";
}

} // namespace
