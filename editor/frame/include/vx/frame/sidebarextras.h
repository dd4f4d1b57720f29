// Tab 3 of the side bar: the extras of the one selected label object (name, attribute id,
// locks, layout-style data, bindings) as the object's extras page holds them. It follows the
// view's selection; every change first records an undo step and marks the document modified.
// It is the label document's extras pane (vx::SetExtraPane) while it lives.
#pragma once
#include "vx/document/propsheetobj.h"
#include "vx/frame/iconbtn.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <functional>

class CMenu;
class CVxObj;
class CSideBarExtraDlg;

// "Objektum megváltoztatása": the undo step of a change made in the page.
constexpr int VX_IDS_OBJECT_CHANGE_UNDO = 404;
constexpr UINT VX_IDD_SIDEBAR_EXTRAS = 8552;

// The extras pages' entry button (3522) opens the merge binding's template dialog; installed
// at start with the other database dialogs.
void VxInstallJointDialog();

// A heading: a square of the heading colour, as high as the text and set in by a tenth of that
// on every side, then the control's text on one line, vertically centred, five pixels on.
class CHeadSignStaticText : public CStatic {
public:
    // Makes the parent's static control this heading.
    BOOL SubclassOwnerDraw(UINT id, CWnd* parent);
    // 0xAARRGGBB; the square is drawn in its red, green and blue.
    void SetColor(DWORD argb);
    DWORD GetColor() const { return m_color; }
    // The heading as it is drawn, over a transparent background.
    void Render(QImage& image) const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;

private:
    // No colour chosen: a black square.
    DWORD m_color = 0xFF000000;
};

constexpr UINT VX_IDB_SIDEBAR_EXTRAS_LOCKS = 3650;
constexpr DWORD VX_SIDEBAR_HEAD_COLOR = 0xFF5967C8;

// The page's window (template 8552): the object's extras page itself, so its combos, their
// filling and their handlers are the property sheet's. Its controls' notifications go to the
// side bar's page first.
class CSideBarExtraWnd : public CVxObjExDlg {
public:
    explicit CSideBarExtraWnd(CSideBarExtraDlg& owner);

    // The extras page's own handling of a notification (its handlers).
    BOOL RunPageHandler(WPARAM wParam, LPARAM lParam) { return CVxObjExDlg::OnCommand(wParam, lParam); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The page's own context menu; it does not go on to the bar's.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Outside a sheet the page moves the focus with the dialog keys itself.
    BOOL PreTranslateMessage(MSG* pMsg) override { return CDialog::PreTranslateMessage(pMsg); }

private:
    CSideBarExtraDlg& m_owner;
};

class CSideBarExtraDlg : public vx::IVxExtraPane {
public:
    CSideBarExtraDlg();
    ~CSideBarExtraDlg() override;

    // The page of the given object, or none (disabled) for null.
    void ShowObject(CVxObj* obj);
    // Disabling forgets the object and clears the values; disabling twice does nothing.
    void Enable(BOOL enable);
    BOOL IsEnabled() const { return m_bEnabled; }
    CVxObj* GetObject() const { return m_page.object; }
    // A change made in the page: nothing without an object in a document; else the undo step,
    // the change, the object written from the page when writeNow (name and attribute id go at
    // once), and the document marked modified.
    BOOL ApplyChange(const std::function<void(CExtraPage&)>& change, BOOL writeNow);

    // The window from template 8552 as a child of parent over rect.
    BOOL CreatePage(CWnd* parent, const RECT& rect);
    // The values to the controls (the extras page's filling: every control, the lists of
    // merge targets, their entries and the binding's fields), and back (name and switches).
    void FillControls();
    void ReadControls();
    // A control's notification (wParam and lParam of its WM_COMMAND); TRUE when the page
    // handled it.
    BOOL OnControl(WPARAM wParam, LPARAM lParam);
    // The idle exchange with the shown object: changes made in the controls since the last
    // write reach the object; without any the page is filled from the object again when the
    // object or the lists it offers changed since it was shown, so that a change made
    // elsewhere shows and is not overwritten.
    void ExchangeWithObject();
    BOOL HasPendingChange() const { return m_bPending; }

    // The page's context menu (the side bar's sub-menu of the docks' menu, 8553), prepared as
    // it shows: only the bar's own commands stay, 8759 checked while the bar is docked, 8760
    // greyed without a label view. Shown at a screen point, its commands go to the bar.
    void PrepareMenu(CMenu& popup);
    void ShowMenu(CPoint screen);

    CExtraPage* GetPanePage() override { return &m_page; }
    // After the object filled the page from elsewhere (its property sheet).
    void RefreshPane() override;

    CSideBarExtraWnd m_wnd{*this};
    // The values the page shows: the window's page record.
    CExtraPage& m_page = m_wnd;
    // The head texts 3526, 3524 and 3525.
    CHeadSignStaticText m_heads[3];
    // The two lock switches with their pictures (bitmap 3650); the entry buttons 3522 and 3523
    // with their captions.
    CIconButtonSet m_lockButtons;
    CIconButton m_entryButtons[2];

private:
    // What the page was filled from: the object's values and what its lists come from.
    struct Shown {
        CExtraPage values;
        INT_PTR fieldKinds = 0;
        CString databasePath;
        int fieldCount = 0;
    };
    Shown TakeShown(CVxObj* obj, const CExtraPage& values) const;
    void EnableControls(BOOL enable);
    // The text box bar's ID list shows the shown object's attribute id.
    void ShowAttributeInTextBoxBar();
    BOOL m_bEnabled = FALSE;
    BOOL m_bPending = FALSE;
    Shown m_shown;
};
