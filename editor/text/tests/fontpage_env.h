// Driving the font page offscreen: its sheet while it runs, and the user's choices in its boxes
// sent as the boxes notify them.
#pragma once
#include "vx/textobj/fontpage.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

inline CPropertySheet* RunningSheet()
{
    return DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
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
