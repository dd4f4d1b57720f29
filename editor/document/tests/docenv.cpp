#include "docenv.h"

#include "vx/dib.h"
#include "vx/layoutsheet.h"
#include "vx/profile.h"
#include "vx/registry.h"
#include "vx/testsupport.h"
#include "vx/undo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <QtGui/QImage>

#include <filesystem>
#include <memory>

namespace doctest {

std::shared_ptr<vx::ResourceLibrary> MakeStrings()
{
    std::vector<BYTE> b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 0, 0, 0, 0};
    auto u16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto add = [&](unsigned id, std::u16string_view text) {
        u16(1);
        u32(id);
        u32(unsigned(text.size() * 2));
        for (char16_t c : text)
            u16(c);
        ++b[8];
    };
    add(300, u"%s \"");
    add(301, u"%s mm");
    add(302, u"%s pt.");
    add(309, u"(Nincs)");
    add(1400, u"Név");
    add(1402, u"Cím");
    add(14602, u"Szöveg");
    add(2451, u"Objektum");
    add(2450, u"Csoport");
    add(22350, u"Táblázat");
    add(5952, u"Lap %d");
    add(12801, u"Memo1,Memo2,Memo3");
    add(14600, u"Kattintson és adja meg %1-et");
    // The pattern strip: cell 0 blank, cell 1 with its top-left pixel set.
    QImage strip(16, 8, QImage::Format_RGB32);
    strip.fill(Qt::white);
    strip.setPixel(8, 0, qRgb(0, 0, 0));
    const std::vector<BYTE> bmp = vx::Dib::FromImage(strip, 1).ToBmpFile();
    u16(6);
    u32(3000);
    u32(unsigned(bmp.size()));
    b.insert(b.end(), bmp.begin(), bmp.end());
    ++b[8];
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Settings, registry and the spooler stay private to this test process.
        m_dir = std::make_unique<vx::test::TempDir>();
        const std::filesystem::path root = m_dir->path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<vx::test::TempDir> m_dir;
};

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

void Prepare()
{
    static auto strings = MakeStrings();
    vx::SetResourceLibrary(strings);
    // The settings live in an INI file of the private settings folder.
    vx::CurrentProfile().SetRegistryKey(u"");
    vx::CurrentProfile().SetProfileName(u"vx_document_tests");
    SetUndoMax(10);
    vx::AppState() = vx::VxAppState{};
    SheetProfile() = VxSheetProfile{};
}

} // namespace doctest
