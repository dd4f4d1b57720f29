// The program's own font files, registered for this process only.
#include "text_test_env.h"
#include "vx/testing/testpaths.h"

#include "vx/testing/testsupport.h"

#include <fstream>
#include <string>

namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }  // ASCII paths

// Fonts of one folder only, so a registered face is one that was not there before.
class TextFontResource : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                          "<dir>/usr/share/fonts/truetype/liberation</dir>\n"
                                          "<cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n";
    ASSERT_TRUE(vx::SetFontConfigFile(dir_ / "fonts.conf"));
  }
  void TearDown() override {
    // Back to the configuration every other text test expects.
    std::string conf = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/fonts.conf";
    EXPECT_TRUE(vx::SetFontConfigFile(conf));
  }
  vx::test::TempDir dir_;
  const std::string font_ = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
};

}  // namespace

TEST_F(TextFontResource, AddedFaceMatchesUntilRemoved) {
  ASSERT_FALSE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  const std::u16string file = U16(font_);
  EXPECT_EQ(AddFontResourceW(file.c_str()), 1);
  EXPECT_TRUE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  auto f = vx::Font::Get(vxtest::Desc(u"DejaVu Sans Mono", -100));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->FaceName(), u"DejaVu Sans Mono");
  // Registered twice: it takes two removals.
  EXPECT_EQ(AddFontResourceW(file.c_str()), 1);
  EXPECT_TRUE(RemoveFontResourceW(file.c_str()));
  EXPECT_TRUE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  EXPECT_TRUE(RemoveFontResourceW(file.c_str()));
  EXPECT_FALSE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  EXPECT_NE(vx::Font::Get(vxtest::Desc(u"DejaVu Sans Mono", -100))->FaceName(), u"DejaVu Sans Mono");
  EXPECT_FALSE(RemoveFontResourceW(file.c_str()));
  // Not a font, not there, no name.
  std::ofstream(dir_ / "note.txt") << "not a font";
  EXPECT_EQ(AddFontResourceW(U16(dir_ / "note.txt").c_str()), 0);
  EXPECT_EQ(AddFontResourceW(U16(dir_ / "missing.ttf").c_str()), 0);
  EXPECT_EQ(AddFontResourceW(u""), 0);
  EXPECT_EQ(AddFontResourceW(nullptr), 0);
}

TEST_F(TextFontResource, ResourceFileNamesTheFont) {
  const std::u16string res = U16(dir_ / "qufacej1.for");
  EXPECT_TRUE(CreateScalableFontResourceW(0, res.c_str(), u"DejaVuSansMono.ttf", u"/usr/share/fonts/truetype/dejavu"));
  // It exists now: not made again.
  EXPECT_FALSE(CreateScalableFontResourceW(0, res.c_str(), U16(font_).c_str(), nullptr));
  EXPECT_EQ(AddFontResourceW(res.c_str()), 1);
  EXPECT_TRUE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  // Other application fonts stay when one goes.
  const std::u16string other = U16("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  EXPECT_EQ(AddFontResourceW(other.c_str()), 1);
  EXPECT_TRUE(RemoveFontResourceW(res.c_str()));
  EXPECT_FALSE(vx::IsFaceInstalled(u"DejaVu Sans Mono"));
  EXPECT_TRUE(vx::IsFaceInstalled(u"DejaVu Serif"));
  EXPECT_TRUE(RemoveFontResourceW(other.c_str()));
  // Only a font makes a resource file; nothing is left behind by a refusal.
  std::ofstream(dir_ / "note.txt") << "not a font";
  EXPECT_FALSE(CreateScalableFontResourceW(0, U16(dir_ / "bad.for").c_str(), U16(dir_ / "note.txt").c_str(), nullptr));
  EXPECT_FALSE(std::ifstream(dir_ / "bad.for").good());
  EXPECT_FALSE(CreateScalableFontResourceW(0, U16(dir_ / "rel.for").c_str(), u"DejaVuSansMono.ttf", nullptr));
  // A resource file whose named font is not absolute is refused.
  std::ofstream(dir_ / "forged.for") << "VXFONTRES1\nrelative/font.ttf\n";
  EXPECT_EQ(AddFontResourceW(U16(dir_ / "forged.for").c_str()), 0);
}
