#include "docenv.h"
#include "docfixture.h"

#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/undo.h"
#include "vx/gdi/dib.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <QtGui/QImage>

#include <filesystem>
#include <memory>

namespace doctest {

std::shared_ptr<vx::ResourceLibrary> MakeStrings()
{
    ResourceBuilder b;
    b.String(300, u"%s \"");
    b.String(301, u"%s mm");
    b.String(302, u"%s pt.");
    b.String(309, u"(Nincs)");
    b.String(1400, u"Név");
    b.String(1402, u"Cím");
    b.String(14602, u"Szöveg");
    b.String(2451, u"Objektum");
    b.String(2450, u"Csoport");
    b.String(22350, u"Táblázat");
    b.String(5952, u"Lap %d");
    b.String(12801, u"Memo1,Memo2,Memo3");
    b.String(14600, u"Kattintson és adja meg %1-et");
    // Date/time formats of the template tests.
    b.String(18717, u"é4/h2/n2\n%Y/%m/%d");
    b.String(18904, u"Ó2:p2\n%H:%M");
    b.String(24011, u"é4.h2.n2\n%Y.%m.%d");
    // The pattern strip: cell 0 blank, cell 1 with its top-left pixel set.
    QImage strip(16, 8, QImage::Format_RGB32);
    strip.fill(Qt::white);
    strip.setPixel(8, 0, qRgb(0, 0, 0));
    b.Bitmap(3000, vx::Dib::FromImage(strip, 1).ToBmpFile());
    return b.Build();
}

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

} // namespace

void Prepare()
{
    static auto strings = MakeStrings();
    vx::SetResourceLibrary(strings);
    // The settings live in an INI file of the private settings folder.
    vx::CurrentProfile().SetRegistryKey(u"");
    vx::CurrentProfile().SetProfileName(u"vx_document_tests");
    SetUndoMax(10);
    // The panels hold the style defaults new objects start from; a test that changed them
    // must not hand them to the next one.
    vx::DeletePanels();
    vx::AppState() = vx::VxAppState{};
    SheetProfile() = VxSheetProfile{};
}

} // namespace doctest
