// A label whose tdx export is byte-exact: a fixed clock and zone (2024-03-09 23:30 UTC in
// Budapest), the Hungarian locale, the editor's version and a user name in the profile, and a
// tape paper bound to a sample printer entry (no spooler needed).
#pragma once
#include "docenv.h"
#include "docfixture.h"
#include "vx/base/datetime.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

namespace doctest {

inline SYSTEMTIME TdxFixedUtc()
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 9;
    t.wHour = 23;
    t.wMinute = 30;
    return t;
}

class TdxLabelTest : public ::testing::Test {
protected:
    TdxLabelTest() : zone_("Europe/Budapest"), clock_(TdxFixedUtc()) {}

    // Call from SetUp: paper of width x height with equal margins, portrait tape (format 259) on
    // a printer of series '5', model 0x31 (sample values) at the resolution.
    void PrepareLabel(const char16_t* user, LONG resolution, LONG width, LONG height, LONG margin,
                      const char16_t* title)
    {
        doctest::Prepare();
        vx::SetUserLocale("hu_HU");
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ProductVersion", u"Vellix Editor 5.0");
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"UserName", user);
        UsePrinter(0x3135, 0, resolution);
        CLayoutSheet& s = Sheet();
        s.m_width = width;
        s.m_height = height;
        s.m_autoLength = FALSE;
        s.m_orientation = 1;
        s.m_format = 259;
        s.m_margins = RECT{margin, margin, margin, margin};
        doc.SetTitle(title);
    }
    void UsePrinter(DWORD id, WORD kind, LONG resolution = 300)
    {
        CVXPrinterAccess::Fill(printer, id, kind, 0, resolution, 0);
        Sheet().SetPrinter(&printer);
        Sheet().m_mediaKind = kind;
    }
    void TearDown() override
    {
        Sheet().SetPrinter(nullptr);
        vx::ResetUserLocale();
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ProductVersion", nullptr);
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"UserName", nullptr);
    }
    CLayoutSheet& Sheet() { return doc.GetActivePage()->m_sheet; }

    vx::ScopedTimeZone zone_;
    vx::ScopedFixedClock clock_;
    vx::test::TempDir dir;
    CVXPrinter printer;
    CVxDoc doc;
};

} // namespace doctest
