// What the sheet tests share: the running sheet, the resources and boxes they set up, and the
// end of a sheet with OK or Cancel that reports a sheet left open.
#pragma once
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <string>
#include <utility>
#include <vector>

namespace sheettest {

inline CBcdSheet* RunningSheet()
{
    return DYNAMIC_DOWNCAST(CBcdSheet, CWnd::FromWidget(QApplication::activeModalWidget()));
}

inline std::string PageClasses(CBcdSheet* sheet)
{
    std::string names;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        names += std::string(i ? " " : "") + sheet->GetPage(i)->GetRuntimeClass()->m_lpszClassName;
    return names;
}

// A fresh record of message boxes.
inline void ResetBoxes(std::vector<int> answers = {})
{
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes(std::move(answers));
}

// The application, the program's resources, scripted boxes and the Central European code page.
inline void SetUpSheetRun()
{
    vx::EnsureTestApplication();
    static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(pack);
    vx::SetResourceLibrary(pack);
    vx::ScriptMessageBoxes({});
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
}

// Ends the sheet with OK or Cancel; one that stays open fails with its boxes and is cancelled.
inline void EndSheet(CBcdSheet* sheet, bool ok)
{
    if (RunningSheet() == sheet)
        sheet->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
    if (RunningSheet() == sheet) {
        std::string boxes;
        for (const auto& b : vx::MessageBoxRecord())
            boxes += std::string(CStringA(b.text).GetString()) + "; ";
        ADD_FAILURE() << "the sheet stayed open on page " << sheet->GetActiveIndex() << ": " << boxes;
        sheet->SendMessage(WM_COMMAND, IDCANCEL);
    }
}

} // namespace sheettest
