// The explanation shown before Snap mode starts, with the choice not to see it again
// ("NoMsgSnapExplain" under "Settings").
#pragma once
#include "vx/document/vxdlg.h"

#include <memory>

class CBitmap;

constexpr UINT VX_IDD_SNAP_EXPLAIN = 7532;
constexpr UINT VX_IDC_SNAP_EXPLAIN_NOMORE = 7560;
// The four pictures (7556 to 7559) and the statics they go into (7561 to 7564).
constexpr UINT VX_IDB_SNAP_EXPLAIN_FIRST = 7556;
constexpr UINT VX_IDC_SNAP_EXPLAIN_PICTURE_FIRST = 7561;
constexpr int VX_SNAP_EXPLAIN_PICTURES = 4;

class CAsstExplainDlg : public CDialogHelp {
public:
    explicit CAsstExplainDlg(CWnd* pParent = nullptr);
    ~CAsstExplainDlg() override;

    // Opened from the menu it always shows and cannot be silenced. Otherwise a silenced
    // explanation is not shown and answers IDOK; a ticked box on OK silences it.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    int m_bCheck = 0;
    // Opened from the Snap menu: the check box is disabled.
    int m_bFromMenu = 0;
    // No way out but OK: "Mégse" disabled, the window's close refused.
    int m_bNoCancel = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CBitmap[]> m_pictures;
};

// "NoMsgSnapExplain": nonzero once the user asked not to see the explanation again.
int IsSnapExplainSilenced();
