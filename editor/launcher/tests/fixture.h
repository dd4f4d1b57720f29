// A private registry, the part's own strings and scripted message boxes for every test.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/testing/resscripts.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace launchertest {

inline std::string N(const CString& s) { return vx::ToUtf8(s.View()); }
inline CString W(const std::string& s) { return CString(vx::FromUtf8(s)); }

// Scripts of editor/resources as the editor ships them, and after them a script of the few
// strings of other scripts the tests need; null when they do not compile.
inline std::shared_ptr<vx::ResourceLibrary> ShippedScripts(std::initializer_list<const char*> names,
                                                           const std::string& extraScript)
{
    vx::test::TempDir dir;
    const std::string extra = dir / "extra.vxrc";
    vx::test::WriteAll(extra, extraScript);
    const std::string res = std::string(VxTestPath("VX_SOURCE_DIR")) + "/editor/resources/";
    std::vector<std::string> scripts;
    for (const char* name : names)
        scripts.push_back(res + name);
    scripts.push_back(extra);
    const std::string blob = vx::test::CompileResourceScripts(scripts);
    if (blob.empty())
        return nullptr;
    return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
}

// launcher.vxrc as the editor ships it, and the few strings of other scripts it uses.
inline std::shared_ptr<vx::ResourceLibrary> Strings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib =
        ShippedScripts({"launcher.vxrc"}, "STRINGTABLE\nBEGIN\n    452 \"http://support.vellix.example/\"\n"
                                          "    11716 \"Igen/Nem\\nBe/Ki\\nIgaz/Hamis\"\nEND\n");
    return lib;
}

// Scripted answers with the record of earlier boxes cleared.
inline void Script(std::vector<int> answers)
{
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes(std::move(answers));
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Editor\\5.0");
        ASSERT_TRUE(Strings());
        vx::SetResourceLibrary(Strings());
        vx::ScriptMessageBoxes({});
        home_ = Env("HOME");
        data_ = Env("XDG_DATA_HOME");
        config_ = Env("XDG_CONFIG_HOME");
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "home/.config").c_str(), 1);
    }
    void TearDown() override
    {
        Restore("HOME", home_);
        Restore("XDG_DATA_HOME", data_);
        Restore("XDG_CONFIG_HOME", config_);
        vx::ScriptMessageBoxes({}, false);
        vx::SetResourceLibrary(nullptr);
        vx::CurrentProfile().SetRegistryKey(u"");
        vx::ResetRegistryRoots();
    }
    static std::string Env(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string("\x01");
    }
    static void Restore(const char* name, const std::string& v)
    {
        if (v == "\x01")
            unsetenv(name);
        else
            setenv(name, v.c_str(), 1);
    }
    std::string Path(const std::string& name) const { return dir_ / name; }

    vx::test::TempDir dir_;
    std::string home_, data_, config_;
};

} // namespace launchertest
