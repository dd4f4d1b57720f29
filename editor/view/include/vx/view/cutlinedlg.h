// The cut-line dialog: the regular interval of a page's cut lines and its free cuts, edited in
// the display unit and written back on OK.
#pragma once
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"

class CCutline;
class CVxDoc;
struct NMHDR;

constexpr UINT VX_IDD_CUTLINE = 2800;

class CCutlineDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CCutlineDlg)
public:
    // doc: for the page's paper and its length; cuts: the set edited (the active page's).
    CCutlineDlg(CVxDoc* doc, CCutline* cuts, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The add button: FALSE (after message 2900) when the position is refused.
    BOOL AddPosition();
    // Enables the delete buttons and sets the position from the list's anchor item.
    void UpdateButtons();

    CVxDoc* m_doc;
    CCutline* m_cuts;
    CUnitConv m_unit;
    BOOL m_regular = FALSE;
    int m_spacing = 0;
    int m_low = 0;
    int m_high = 0;
    int m_distance = 0;
    int m_defaultPosition = 0;
    int m_position = 0;

protected:
    void OnRegularClicked();
    void OnSpacingSpin(NMHDR* header, LRESULT* result);
    void OnPositionSpin(NMHDR* header, LRESULT* result);
    void OnSpacingKillFocus();
    void OnPositionKillFocus();
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnListChanged();
    void ShowSpacing();
    void ShowPosition();
    DECLARE_MESSAGE_MAP()
};

// Command 709 on the active page: the dialog shown modally; on OK the cuts are collected, the
// document is marked modified and its views updated. TRUE after OK.
BOOL VxEditCutLines(CVxDoc* doc, CWnd* parent = nullptr);
