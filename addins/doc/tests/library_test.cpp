// The word-processor add-in as its host loads it: the library from the Addins folder, its
// entries by name, its own resource libraries found beside it.
#include "vx/addin/dochook.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vx::addin;

namespace {

class OneDocument : public DocHost {
public:
    int DocumentCount() override { return 1; }
    bool HasActiveDocument() override { return true; }
    bool SelectionText(CString& text) override
    {
        text = u"Name\rStreet\r1051 Budapest";
        return true;
    }
};

} // namespace

TEST(DocAddinLibrary, TheHostsEntriesHandTheSelectionOver)
{
    vx::addintest::StubEnv env;
    const std::string path = std::string(VxTestPath("VX_ADDINS_FOLDER")) + "/libVxDocHook.so";
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using Init = long (*)(void*, DocHost*, AddinUi*);
    using Click = int (*)();
    using Shutdown = void (*)();
    auto init = reinterpret_cast<Init>(::dlsym(lib, "WordInitialize"));
    auto click = reinterpret_cast<Click>(::dlsym(lib, "VxDocHookClick"));
    auto shutdown = reinterpret_cast<Shutdown>(::dlsym(lib, "VxDocHookShutdown"));
    ASSERT_TRUE(init && click && shutdown);
    vx::addintest::RecordingUi ui;
    OneDocument doc;
    EXPECT_NE(init(nullptr, nullptr, &ui), 0);
    EXPECT_EQ(click(), 0);
    EXPECT_EQ(init(nullptr, &doc, &ui), 0);
    EXPECT_EQ(click(), 1);
    shutdown();
    ::dlclose(lib);
    EXPECT_TRUE(ui.shown.empty());
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The library's own icon library gives the build's language: four digits from the start.
    EXPECT_EQ(lines[0].hex, vx::addintest::Utf16Hex(BlockHead() + u"\x0002Name\x0001Name\r\nStreet\r\n1051 Budapest\x0001"
                                                                    u"1051\x0001"));
}
