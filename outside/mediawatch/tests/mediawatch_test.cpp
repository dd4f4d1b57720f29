// The built library as the editor loads it, asking a private cupsd; and its reading of a medium's
// name alone.
#include "medianame.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Loads the shared library at run time and looks up its entry points by their exported C names.
// When dlopen fails, the handle and every function pointer stay null, so a test has to assert the
// handle before calling through any of them.
struct Library {
    Library()
    {
        handle = dlopen((std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxMediaWatch.so").c_str(), RTLD_NOW);
        if (!handle)
            return;
        // dlsym returns an untyped address, so these casts must be kept in step by hand with the
        // signatures in mediawatch.cpp; the compiler cannot notice a difference.
        initializeEx = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "InitializeEx"));
        exitInfo = reinterpret_cast<void (*)()>(dlsym(handle, "ExitVXInfo"));
        onTime = reinterpret_cast<int (*)(int*, int*, unsigned char*, unsigned char*, unsigned char*)>(
            dlsym(handle, "GetVXInfoOnTime"));
        tapeCode = reinterpret_cast<unsigned (*)()>(dlsym(handle, "GetVXTapeCode"));
    }
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    int (*initializeEx)(const char*) = nullptr;
    void (*exitInfo)() = nullptr;
    int (*onTime)(int*, int*, unsigned char*, unsigned char*, unsigned char*) = nullptr;
    unsigned (*tapeCode)() = nullptr;
};

TEST(MediaWatch, ExportsTheEntryPoints)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    // Initialize, ReadStart and ReadStop are only looked up here, as Library keeps no pointers for
    // them.
    for (const char* name : {"Initialize", "InitializeEx", "ExitVXInfo", "GetVXInfoOnTime", "GetVXTapeCode",
                             "ReadStart", "ReadStop"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
}

TEST(MediaWatch, AnswersTheReadyMediumOfTheQueue)
{
    vx::test::PrivateCups cups;
    ASSERT_TRUE(cups.Ok());
    ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
    ASSERT_TRUE(cups.AddQueue("label", "q-l62.ppd"));
    // CUPS hands a queue's "-default" value to clients as a plain option, which is how
    // QueryReady's fallback finds it under "media-ready".
    ASSERT_TRUE(cups.Lpadmin("-p tape -o media-ready-default=roll_current_24x1000mm"));
    ASSERT_TRUE(cups.Lpadmin("-p label -o media-ready-default=om_label_62x29mm"));
    Library lib;
    ASSERT_NE(lib.handle, nullptr);

    struct Case {
        const char* queue;
        int bound;
        unsigned char width, length;
    } cases[] = {
        {"tape", 1, 24, 0},   // a roll is continuous
        {"label", 1, 62, 29}, // a die-cut label has its length
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib.initializeEx(c.queue), c.bound) << c.queue;
        int a = -1, b = -1;
        // Starting at 9 shows that the zeros expected below for material and for a roll's length
        // were really written.
        unsigned char material = 9, length = 9, width = 9;
        ASSERT_EQ(lib.onTime(&a, &b, &material, &length, &width), 1) << c.queue;
        EXPECT_EQ(width, c.width) << c.queue;
        EXPECT_EQ(length, c.length) << c.queue;
        EXPECT_EQ(material, 0) << c.queue;
        // The tape code makes its own query. For the label it is 62 * 65536 + 29 = 4063261.
        EXPECT_EQ(lib.tapeCode(), unsigned(c.width) * 65536 + c.length) << c.queue;
    }

    // Without a ready medium, for a queue that is not there, and once watching ends: no answer.
    ASSERT_TRUE(cups.AddQueue("plain", "vx-t12.ppd"));
    // Binding needs only an existing queue; the lack of a medium shows up in the query.
    ASSERT_EQ(lib.initializeEx("plain"), 1);
    unsigned char m = 0, l = 0, w = 0;
    EXPECT_EQ(lib.onTime(nullptr, nullptr, &m, &l, &w), 0);
    // InitializeEx stops watching before it looks the queue up, so a failed bind also drops
    // "plain".
    EXPECT_EQ(lib.initializeEx("missing"), 0);
    EXPECT_EQ(lib.onTime(nullptr, nullptr, &m, &l, &w), 0);
    // This queue has a medium to report, so the zeros after exitInfo come from the ended watch.
    ASSERT_EQ(lib.initializeEx("tape"), 1);
    lib.exitInfo();
    EXPECT_EQ(lib.onTime(nullptr, nullptr, &m, &l, &w), 0);
    EXPECT_EQ(lib.tapeCode(), 0u);
}

// The spooler's sizes reach the largest int: the widest a name can give once overflowed on its
// way to millimetres, and is no tape.
TEST(MediaWatchName, SizesOfEveryRangeGiveMillimetresOrNoTape)
{
    using vx::mediawatch::MillimetresOf;
    EXPECT_EQ(MillimetresOf(2400), 24);
    EXPECT_EQ(MillimetresOf(2449), 24);
    EXPECT_EQ(MillimetresOf(2450), 25);
    // Adding 50 for the rounding passes 2147483647, so the sum needs 64 bits before the division
    // brings it back into int range.
    EXPECT_EQ(MillimetresOf(2147483600), 21474836);
    EXPECT_EQ(MillimetresOf(2147483647), 21474836);
    const struct {
        const char* name;
        bool tape;
        int width, length;
    } cases[] = {{"roll_current_24x1000mm", true, 24, 0},
                 {"om_label_62x29mm", true, 62, 29},
                 {"om_x_21474836x1mm", false, 21474836, 1},
                 {"om_x_0x1mm", false, 0, 0}};
    for (const auto& c : cases) {
        // A fresh Ready per case matters: a zero width returns before either field is set, while
        // the too-wide name fills both and is then turned down.
        vx::mediawatch::Ready ready;
        EXPECT_EQ(vx::mediawatch::ParseMediaName(c.name, ready), c.tape) << c.name;
        EXPECT_EQ(ready.widthMm, c.width) << c.name;
        EXPECT_EQ(ready.lengthMm, c.length) << c.name;
    }
}

} // namespace
