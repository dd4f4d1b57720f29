// What the sheet tests share: the running sheet, the resources and boxes they set up, the
// end of a sheet with OK or Cancel that reports a sheet left open, clicks on a page's
// controls and a fixture with one barcode object in a document for the sheet to edit.
#pragma once
#include "printeraccess.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>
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

// Opens the object's sheet and runs the actions on it once it is open, which they end; fails
// when no sheet opened. The sheet's answer.
inline BOOL EditWithSheet(CBcdObj* obj, const std::function<void(CBcdSheet*)>& actions)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        CBcdSheet* sheet = RunningSheet();
        if (!sheet)
            return;
        ran = true;
        actions(sheet);
    });
    const BOOL result = obj->EditProperties();
    EXPECT_TRUE(ran);
    return result;
}

inline bool Enabled(CWnd* page, int id)
{
    CWnd* w = page->GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

// Toggles the check box and tells the page it was clicked.
inline void Click(CWnd* page, int id)
{
    auto* b = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(id));
    ASSERT_TRUE(b);
    b->SetCheck(b->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
}

// How many of the boxes shown so far had the text of string id.
inline int CountOf(UINT id)
{
    const CString text = vx::LoadStringOrEmpty(id);
    int n = 0;
    for (const auto& c : vx::MessageBoxRecord())
        n += c.text == text ? 1 : 0;
    return n;
}

// A document printing at 300 dpi with one barcode object of the rectangle in it, for the
// sheet to edit.
class SheetTest : public ::testing::Test {
protected:
    explicit SheetTest(RECT objectRect) : objectRect(objectRect) {}

    void SetUp() override
    {
        SetUpSheetRun();
        if (HasFatalFailure())
            return;
        // Made once no box can wait for a user: a document without printers asks.
        docHolder = std::make_unique<CVxDoc>();
        SetResolution(300);
        obj = new CBcdObj(objectRect);
        obj->m_document = docHolder.get();
        docHolder->AddObject(obj, FALSE, 0);
    }
    void TearDown() override
    {
        // A fresh record, boxes still answered: a later test must never wait on a real box.
        ResetBoxes();
        if (docHolder)
            docHolder->GetActivePage()->m_sheet.SetPrinter(nullptr);
        docHolder.reset();
    }

    // One print resolution: 300 dpi prints the narrowest widths, 200 does not.
    void SetResolution(int dpi)
    {
        CVXPrinterAccess::SetOneResolution(printer, dpi);
        docHolder->GetActivePage()->m_sheet.SetPrinter(&printer);
    }

    // Opens the sheet on its settings page (page 2) of class Page, runs the actions and ends it
    // with OK or Cancel.
    template <class Page>
    BOOL RunOn(const std::function<void(CBcdSheet*, Page*)>& actions, bool ok)
    {
        return EditWithSheet(obj, [&](CBcdSheet* sheet) {
            Page* page = sheet->GetPageCount() > 2 ? dynamic_cast<Page*>(sheet->GetPage(2)) : nullptr;
            if (page) {
                sheet->SetActivePage(2);
                if (page->m_hWnd)
                    actions(sheet, page);
                else
                    ADD_FAILURE() << "the settings page has no window";
            } else {
                ADD_FAILURE() << "page 2 is not the expected page: " << PageClasses(sheet);
            }
            EndSheet(sheet, ok);
        });
    }

    RECT objectRect;
    CVXPrinter printer;
    std::unique_ptr<CVxDoc> docHolder;
    CBcdObj* obj = nullptr;
};

} // namespace sheettest
