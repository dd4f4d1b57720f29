// Driving the text pages offscreen: a sheet that shows them, the sheet while it runs, and the user's choices in its boxes
// sent as the boxes notify them.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/textobj/fontpage.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>

inline CPropertySheet* RunningSheet()
{
    return DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
}

// Shows the pages in a sheet of that caption, runs the actions on the first one once the sheet
// runs and ends the sheet with OK or Cancel unless the actions ended it; the sheet's result.
template <class Page>
INT_PTR ShowInSheet(const char16_t* caption, Page& page, const std::function<void(Page&)>& actions, bool ok = true,
                    CPropertyPage* second = nullptr)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        CPropertySheet* sheet = RunningSheet();
        ASSERT_TRUE(sheet);
        ran = true;
        EXPECT_TRUE(page.m_hWnd);
        if (page.m_hWnd)
            actions(page);
        if (RunningSheet() == sheet)
            sheet->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
    });
    CVxPropertySheet sheet(caption);
    sheet.AddPage(&page);
    if (second)
        sheet.AddPage(second);
    const INT_PTR result = sheet.DoModal();
    EXPECT_TRUE(ran);
    return result;
}

inline CComboBox* PageCombo(CWnd* page, int id)
{
    return DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
}

// The box's item of that text selected, then its selection change told to the page.
inline void ChooseText(CWnd* page, int id, const CString& text)
{
    CComboBox* box = PageCombo(page, id);
    ASSERT_TRUE(box) << id;
    const int i = box->FindStringExact(-1, text);
    ASSERT_GE(i, 0) << id << " lacks " << CStringA(text).GetString();
    box->SetCurSel(i);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), CBN_SELCHANGE)), reinterpret_cast<LPARAM>(box->m_hWnd));
}

// Text typed into a box's edit field: no selection, an edit change.
inline void TypeText(CWnd* page, int id, const CString& text)
{
    CComboBox* box = PageCombo(page, id);
    ASSERT_TRUE(box) << id;
    box->SetCurSel(-1);
    box->SetWindowText(text);
    page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), CBN_EDITCHANGE)), reinterpret_cast<LPARAM>(box->m_hWnd));
}

inline CString ShownText(CWnd* page, int id)
{
    CString s;
    if (CWnd* w = page->GetDlgItem(id))
        w->GetWindowText(s);
    return s;
}

inline CString SelectedText(CWnd* page, int id)
{
    CString s;
    CComboBox* box = PageCombo(page, id);
    if (box && box->GetCurSel() >= 0)
        box->GetLBText(box->GetCurSel(), s);
    return s;
}
