// A template the editor's own tdx export wrote (data/editor/shelf.tdx, regenerated and
// compared by the editor's tests) converted by the main-line build, byte for byte.
#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/tdx.h"

#include "vx/datetime.h"
#include "vx/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::int64_t kSourceTime = 1700000000;

std::filesystem::path DataFolder() { return std::filesystem::path(__FILE__).parent_path() / "data" / "editor"; }

// A sample paper entry (not a real medium) with the fixture's paper id 259.
std::string PaperEntry()
{
    std::string e(126, '\0');
    auto put = [&](size_t at, int v) {
        e[at] = char(v);
        e[at + 1] = char(v >> 8);
    };
    e[1] = char(24);
    put(2, 100);
    put(5, 12);
    put(7, 128);
    put(9, 1100);
    put(20, 259);
    e[125] = '\x5A';
    return e;
}

TEST(LcxEditorExport, EditorTemplateConvertsByteExact)
{
    vx::ScopedTimeZone zone("Europe/Budapest");
    vx::test::TempDir dir;
    const std::string source = vx::test::ReadAll((DataFolder() / "shelf.tdx").string());
    ASSERT_FALSE(source.empty());
    const std::string tdx = dir / "shelf.tdx";
    vx::test::WriteAll(tdx, source);
    timespec t[2] = {{kSourceTime, 0}, {kSourceTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tdx.c_str(), t, 0), 0);

    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    const std::string paper = PaperEntry();
    vx::test::WriteAll(dir / "paper.bin", std::string("\x1B\x69\x55\x77\x01", 5) + '\0' + paper);
    lib.LoadModelData(dir / "paper.bin");
    lib.SetFonts({lcx::FontFace{0x20, "Sans Face"}, lcx::FontFace{0x30, "Mono Face"}});

    const std::string dst = dir / "shelf.tq3";
    ASSERT_EQ(lcx::ConvertTdx(lib, tdx.c_str(), dst.c_str()), 1);
    EXPECT_EQ(lib.lastError, 0);
    const std::string file = vx::test::ReadAll(dst);

    const std::filesystem::path expected = DataFolder() / "shelf.tq3";
    if (std::getenv("VX_REGENERATE_FIXTURES"))
        vx::test::WriteAll(expected.string(), file);
    // What the header says of the editor's file: the template kind, its title, no database,
    // the source's time; the paper entry closes the body before the local time.
    ASSERT_GT(file.size(), 64u + 134u);
    EXPECT_EQ(std::uint8_t(file[0]), 0x90);
    EXPECT_EQ(std::uint8_t(file[7]), 0x01);
    EXPECT_EQ(file.substr(32, 6), std::string("shelf\0", 6));
    EXPECT_EQ(file.substr(48, 16), std::string(16, '\0'));
    EXPECT_EQ(file.substr(file.size() - 134, 126), paper);
    EXPECT_EQ(file, vx::test::ReadAll(expected.string())) << "regenerate with VX_REGENERATE_FIXTURES=1";
}

} // namespace
