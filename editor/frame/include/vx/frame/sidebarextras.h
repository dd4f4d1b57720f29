// Tab 3 of the side bar: the extras of the one selected label object (name, attribute id,
// locks, layout-style data, bindings) as the object's extras page holds them. It follows the
// view's selection; every change first records an undo step and marks the document modified.
// It is the label document's extras pane (vx::SetExtraPane) while it lives.
#pragma once
#include "vx/document/propsheetobj.h"

#include <functional>

class CVxObj;

// "Objektum megváltoztatása": the undo step of a change made in the page.
constexpr int VX_IDS_OBJECT_CHANGE_UNDO = 404;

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

    CExtraPage* GetPanePage() override { return &m_page; }
    void RefreshPane() override {}

    CExtraPage m_page;

private:
    BOOL m_bEnabled = FALSE;
};
