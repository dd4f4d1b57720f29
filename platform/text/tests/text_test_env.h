/*
 * Points fontconfig at the test font list and supplies a fixture base and a LogFont builder for
 * the text tests.
 */
#pragma once
// Every text test runs on the fonts of tests/data/fonts.conf only.
#include "vx/testing/testpaths.h"
#include "vx/text/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vxtest {

inline void UseTestFonts() {
  // Runs once per process; later calls only assert the remembered result, so a failed setup fails
  // every test that asks.
  static const bool ok = [] {
    std::string conf = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/fonts.conf";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    return vx::SetFontConfigFile(conf);
  }();
  ASSERT_TRUE(ok);
}

inline vx::LogFont Desc(std::u16string_view face, LONG height, LONG width = 0) {
  vx::LogFont lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfCharSet = 1;
  vx::SetFaceName(lf, face);
  return lf;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTestFonts(); }
};

}  // namespace vxtest
