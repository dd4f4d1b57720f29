// Driving the objects' pages and dialogs in tests the way their controls would: a page run
// alone in a sheet or a dialog run modally, with the notifications of its controls.
#pragma once
#include "vx/base/codepage.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <string>

namespace dlgtest {

// Runs the sheet with the page added; body acts on the open page and closes the sheet itself.
// The sheet's result.
template <class Page, class Body>
INT_PTR RunSheet(CPropertySheet& sheet, Page& page, const Body& body)
{
    sheet.AddPage(&page);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        if (!page.GetSafeHwnd())
            return;
        ran = true;
        body(page);
    });
    const INT_PTR result = sheet.DoModal();
    EXPECT_TRUE(ran);
    return result;
}

// Runs the page alone in a sheet; body acts on the open page, then the sheet is cancelled.
template <class Page, class Body>
void RunInSheet(const char16_t* title, Page& page, const Body& body)
{
    CPropertySheet sheet(title);
    RunSheet(sheet, page, [&](Page& open) {
        body(open);
        if (CWnd* modal = CWnd::FromWidget(QApplication::activeModalWidget()))
            modal->SendMessage(WM_COMMAND, IDCANCEL);
    });
}

// Runs the dialog modally; body acts on the open dialog, then it is closed with the command
// (unless body closed it). The dialog's result.
template <class Dialog, class Body>
int RunModal(Dialog& dlg, const Body& body, UINT close = IDCANCEL)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* open = DYNAMIC_DOWNCAST(Dialog, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!open)
            return;
        ran = true;
        body(*open);
        if (open->m_hWnd)
            open->SendMessage(WM_COMMAND, close);
    });
    const int result = int(dlg.DoModal());
    EXPECT_TRUE(ran);
    return result;
}

// When a modal dialog of the type opens: body acts on it, then it is closed with OK. For a
// dialog that the code under test opens itself.
template <class Dialog, class Body>
void OkWhenOpen(const Body& body)
{
    QTimer::singleShot(0, [body] {
        auto* open = DYNAMIC_DOWNCAST(Dialog, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!open)
            return;
        body(*open);
        open->SendMessage(WM_COMMAND, IDOK);
    });
}

// When a sheet opens with a first page of the type: body acts on the page, then the sheet gets OK.
template <class Page, class Body>
void OkWhenSheetOpen(const Body& body)
{
    QTimer::singleShot(0, [body] {
        auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet)
            return;
        auto* page = DYNAMIC_DOWNCAST(Page, sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        body(*page);
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
}

// A new selection in the combo box, as the user makes it.
inline void Select(CWnd& dlg, int id, int index)
{
    auto* list = DYNAMIC_DOWNCAST(CComboBox, dlg.GetDlgItem(id));
    ASSERT_NE(list, nullptr);
    list->SetCurSel(index);
    dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, CBN_SELCHANGE)), reinterpret_cast<LPARAM>(list->m_hWnd));
}

inline void Click(CWnd& dlg, int id)
{
    CWnd* b = dlg.GetDlgItem(id);
    ASSERT_NE(b, nullptr);
    dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
}

// The slider dragged to pos.
inline void MoveSlider(CWnd& dlg, int id, int pos)
{
    auto* slider = DYNAMIC_DOWNCAST(CSliderCtrl, dlg.GetDlgItem(id));
    ASSERT_NE(slider, nullptr);
    slider->SetPos(pos);
    dlg.SendMessage(WM_HSCROLL, WPARAM(MAKELONG(TB_THUMBTRACK, pos)), reinterpret_cast<LPARAM>(slider->m_hWnd));
}

inline int Pos(CWnd& dlg, int id) { return DYNAMIC_DOWNCAST(CSliderCtrl, dlg.GetDlgItem(id))->GetPos(); }

inline std::string Text(CDialog& dlg, int id)
{
    CString s;
    dlg.GetDlgItemText(id, s);
    return vx::ToUtf8(s.Str());
}

inline bool Enabled(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

} // namespace dlgtest
