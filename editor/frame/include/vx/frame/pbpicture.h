// The picture pages of the property bars: the picture-insertion page (insert a picture from a
// file, the screen, the clip art, a symbol, a made picture or a montage) and the picture
// property page (brightness, contrast, crop, effect and exchange of the selected pictures).
// Their controls are editor commands the active label view carries out.
#pragma once
#include "vx/frame/proppage.h"

constexpr UINT VX_IDD_NAVI_IMAGE = 8111;
constexpr UINT VX_IDD_NAVI_PROP_IMAGE = 8114;
constexpr UINT VX_IDD_DOCK_IMAGE = 8210;
constexpr UINT VX_IDC_IMAGE_TITLE = 6580;
constexpr UINT VX_IDC_IMAGE_MONTAGE = 6009;
constexpr UINT VX_IDC_PROPIMAGE_TITLE = 6670;
constexpr UINT VX_IDC_PROPIMAGE_EFFECT = 20130;
constexpr UINT VX_IDC_PROPIMAGE_CHANGE = 704;
constexpr UINT VX_IDC_DOCK_IMAGE_COLLAPSE = 3663;
constexpr UINT VX_IDS_EFFECT_NONE = 36211;
constexpr UINT VX_IDS_EFFECT_INVERT = 36215;

class CNaviImage : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviImage)
public:
    BOOL OnInitDialog() override;
    // The six insert buttons take the large pictures of bitmap 6502.
    void AttachIcons() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
};

class CNaviPropImage : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviPropImage)
public:
    BOOL OnInitDialog() override;
    // Brightness, contrast and crop take the pictures of bitmap 2051 (6 cells).
    void AttachIcons() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The effects for the selected pictures (only none and invert when all are one-bit
    // bitmaps), their common effect selected.
    void FillEffects();

protected:
    void OnEffectChosen();
    void OnUpdateAdjust(CCmdUI* cmd);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    // A selected, unlocked picture holds bitmap data.
    BOOL SelectionHasBitmap();
    DECLARE_MESSAGE_MAP()
};

// The dock's picture pane (pane 4, collapse button 3663).
class CPropDockImage : public CNaviPropImage {
    DECLARE_DYNCREATE(CPropDockImage)
public:
    int GetPaneSlot() const override { return VX_PANE_PICTURE; }
    BOOL OnInitDialog() override;
};
