// Tab 3 of the side bar: the extras of the one selected label object (name, attribute id,
// locks, layout-style data, bindings) as the object's extras page holds them. It follows the
// view's selection; every change first records an undo step and marks the document modified.
// It is the label document's extras pane (vx::SetExtraPane) while it lives.
#pragma once
#include "vx/document/propsheetobj.h"
#include "vx/ui/dlg.h"

#include <functional>

class CVxObj;
class CSideBarExtraDlg;

// "Objektum megváltoztatása": the undo step of a change made in the page.
constexpr int VX_IDS_OBJECT_CHANGE_UNDO = 404;
constexpr UINT VX_IDD_SIDEBAR_EXTRAS = 8552;

// The page's window (template 8552): its controls' notifications go to the page.
class CSideBarExtraWnd : public CDialog {
public:
    explicit CSideBarExtraWnd(CSideBarExtraDlg& owner) : m_owner(owner) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A child page: Enter and Esc end nothing.
    void OnOK() override {}
    void OnCancel() override {}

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
    // The values to the controls, and back (the name, the attribute id, the three switches).
    void FillControls();
    void ReadControls();
    // A control's notification; TRUE when the page handled it.
    BOOL OnControl(UINT id, UINT code);
    // The idle exchange with the shown object: changes made in the controls since the last
    // write reach the object; without any the page is filled from the object again, so that
    // a change made elsewhere is not overwritten.
    void ExchangeWithObject();
    BOOL HasPendingChange() const { return m_bPending; }

    CExtraPage* GetPanePage() override { return &m_page; }
    void RefreshPane() override { FillControls(); }

    CExtraPage m_page;
    CSideBarExtraWnd m_wnd{*this};

private:
    void EnableControls(BOOL enable);
    BOOL m_bEnabled = FALSE;
    BOOL m_bPending = FALSE;
};
