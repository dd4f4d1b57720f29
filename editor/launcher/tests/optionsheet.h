// An option page shown alone in the options sheet, as the launcher tests drive it.
#pragma once
#include "vx/ui/propsheet.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <functional>

namespace launchertest {

// Shows the page alone in the options sheet, does what the user does once the sheet is up and
// presses OK; the test fails unless the sheet closes with OK. Call through
// ASSERT_NO_FATAL_FAILURE; applying the page is the caller's.
inline void ShowPageAndOk(CPropertyPage& page, const std::function<void(CPropertySheet&)>& user)
{
    CPropertySheet sheet(u"Beállítások");
    sheet.AddPage(&page);
    QTimer::singleShot(0, [&] {
        user(sheet);
        sheet.SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
}

} // namespace launchertest
