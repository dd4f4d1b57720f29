// A template the editor's own tdx export wrote (data/editor/shelf.tdx, regenerated and
// compared by the editor's tests) converted by the main-line build, byte for byte.
#include "tdxfixture.h"
#include "vx/testing/testpaths.h"

#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/tdx.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace lcxfixture;

std::filesystem::path DataFolder() { return std::filesystem::path(VxTestPath("VX_TEST_SOURCE_DIR")) / "data" / "editor"; }

using LcxEditorExport = TemplateTest;

TEST_F(LcxEditorExport, EditorTemplateConvertsByteExact)
{
    const std::string source = vx::test::ReadAll((DataFolder() / "shelf.tdx").string());
    ASSERT_FALSE(source.empty());
    const std::string tdx = Write("shelf.tdx", source);
    // The combined image of what the printer does not fill, written beside by the export.
    Write("~shelf.bmp", vx::test::ReadAll((DataFolder() / "~shelf.bmp").string()));
    ASSERT_FALSE(HasFailure());

    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    // A sample paper entry (not a real medium) with the fixture's paper id 259.
    const std::string paper = PaperEntryBytes(24, 100, 12, 128, 1100, 259);
    LoadPaper(lib, {paper});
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

// The same template in the UTF-16 form the editor writes for a model that asks for it: the
// reader takes the byte-order mark and converts it to the same file.
TEST_F(LcxEditorExport, TheUtf16FormOfTheTemplateConvertsToTheSameFile)
{
    const std::string ansi = vx::test::ReadAll((DataFolder() / "shelf.tdx").string());
    ASSERT_FALSE(ansi.empty());
    const std::u16string wide = vx::MultiByteToWide(1250, ansi);
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : wide) {
        utf16.push_back(char(c & 0xFF));
        utf16.push_back(char(c >> 8));
    }
    Write("~shelf.bmp", vx::test::ReadAll((DataFolder() / "~shelf.bmp").string()));
    // One name for both: the converted header carries it.
    const std::string bytes[] = {ansi, utf16};
    std::string converted[2];
    for (int i = 0; i < 2; ++i) {
        const std::string tdx = Write("shelf.tdx", bytes[i]);
        ASSERT_FALSE(HasFailure());
        lcx::Library lib(*lcx::FindModel("LcxZN70"));
        LoadPaper(lib, {PaperEntryBytes(24, 100, 12, 128, 1100, 259)});
        lib.SetFonts({lcx::FontFace{0x20, "Sans Face"}, lcx::FontFace{0x30, "Mono Face"}});
        const std::string dst = dir / ("out" + std::to_string(i) + ".tq3");
        ASSERT_EQ(lcx::ConvertTdx(lib, tdx.c_str(), dst.c_str()), 1) << i;
        converted[i] = vx::test::ReadAll(dst);
    }
    ASSERT_GT(converted[0].size(), 64u);
    EXPECT_EQ(converted[1], converted[0]);
}

} // namespace

