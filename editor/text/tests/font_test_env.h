// What the font tests share: the text layer's test fonts, a private profile per test, the
// Hungarian code page and single-byte fonts, and a built installed-font list.
#pragma once
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/text/font.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class FontEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        static const bool fonts = [] {
            const std::string conf = std::string(VxTestPath("VX_SOURCE_DIR")) + "/platform/text/tests/data/fonts.conf";
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            return vx::SetFontConfigFile(conf);
        }();
        ASSERT_TRUE(fonts);
        m_dir = std::make_unique<vx::test::TempDir>();
        setenv("XDG_CONFIG_HOME", m_dir->path().c_str(), 1);
        vx::CurrentProfile().SetRegistryKey(u"");
        vx::CurrentProfile().SetProfileName(u"vx_textobj_tests");
        vx::SetAnsiCodePage(1250);
        vx::MultiByteFontSetting() = FALSE;
        vx::RightToLeftScriptFlag() = FALSE;
        // The panel reads the multi-byte character sets and builds the installed-font list.
        m_panel = std::make_unique<CFontPanel>();
        m_panel->BuildInstalledFontList();
    }
    void TearDown() override
    {
        m_panel.reset();
        // UseUiPack's library goes with the test: the next one starts without it.
        vx::SetResourceLibrary(nullptr);
        vx::SetAnsiCodePage(1250);
        vx::MultiByteFontSetting() = FALSE;
        vx::RightToLeftScriptFlag() = FALSE;
    }

    // The shipped resource library. Call through ASSERT_NO_FATAL_FAILURE.
    static void UseUiPack()
    {
        static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
        ASSERT_TRUE(pack);
        vx::SetResourceLibrary(pack);
    }
    // The runs the text shows, in order.
    static std::vector<CVxString*> DisplayRuns(const CTextObj& t)
    {
        std::vector<CVxString*> out;
        for (POSITION pos = t.m_displayRuns.GetHeadPosition(); pos;)
            out.push_back(static_cast<CVxString*>(t.m_displayRuns.GetNext(pos)));
        return out;
    }
    // Liberation Mono 10 pt unless told otherwise.
    static CVxFontInfo Font(const char16_t* face = u"Liberation Mono", int size = 100)
    {
        CVxFontInfo f;
        f.SetFace(face, 0);
        f.SetPoint(size, size);
        return f;
    }

    std::unique_ptr<vx::test::TempDir> m_dir;
    std::unique_ptr<CFontPanel> m_panel;
};

// The font environment with the shipped resource library and message boxes that answer
// themselves.
class UiPackFontTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        FontEnvTest::TearDown();
    }
};
