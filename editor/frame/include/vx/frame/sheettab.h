// The page tabs below the label: one tab per page, renamed in place by a double click;
// empty names and names of other tabs are refused.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

#include <vector>

namespace vx {
// The name a rename ends with: the typed one, or the earlier one when the typed name is empty
// or (exactly, case-sensitive) another tab's.
CString ResolveTabRename(const std::vector<CString>& tabs, int index, const CString& typed, const CString& before);
// The selected tab's text is black on a light colour (luminance 150 or more), else white.
bool SelectedTabTextIsBlack(COLORREF selected);
} // namespace vx

constexpr UINT VXM_SHEETTAB_RENAMED = 0x496;
constexpr UINT VXM_SHEETTAB_TYPING = 0x497;

class CSheetTab;
class QImage;
class QPainter;
class QWidget;

// The rename edit: Enter and losing the focus end the rename.
class CSheetTabEdit : public CEdit {
public:
    CSheetTab* m_pTabs = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CSheetTab : public CTabCtrl {
public:
    static constexpr UINT kId = 2240;
    static constexpr UINT kEditId = 2242;

    // Makes the hidden rename edit (256 characters at most) and gives the tabs their padding.
    BOOL CreateEdit();
    // A tab is as wide as its text, the horizontal padding on both sides and the 10 pixels of
    // its slanted right edge.
    int InsertTab(int index, const CString& text);
    // The padding around a tab's text: the horizontal one given plus 10, the vertical as given.
    void SetPadding(CSize padding);
    CSize GetPadding() const { return m_padding; }
    // The sum of the tabs' widths.
    int GetTabsWidth() const;
    void SetTabText(int index, const CString& text);
    CString GetTabText(int index) const;
    void SelectTabByText(const CString& text);
    void DeleteTabByText(const CString& text);
    void BeginRename();
    void EndRename();
    bool IsRenaming() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The whole control as it paints: the background, the frame when set, every tab.
    void Render(QImage& image) const;
    // The drawing steps, for derived controls that paint with them. A tab is left out when its
    // left is negative, or with a reserve when its left + 10 passes the client width less it.
    void DrawSelectedFrame(QPainter& p) const;
    void DrawTabFace(QPainter& p, int index, int reserve) const;
    void DrawTabText(QPainter& p, int index, int reserve) const;

    CSheetTabEdit m_edit;
    CString m_strBefore;
    int m_nRenamed = -1;
    int m_bRenameAllowed = 1;
    COLORREF m_background = RGB(240, 240, 240);
    COLORREF m_tabColor = RGB(240, 240, 240);
    COLORREF m_selectedColor = RGB(240, 240, 240);
    int m_bFrame = 0;

protected:
    // The system's padding until the edit is made.
    CSize m_padding{6, 3};

    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    int Find(const CString& text) const;
    bool SkipsTab(const RECT& tab, int reserve) const;
    bool IsMirrored() const { return (GetExStyle() & WS_EX_LAYOUTRTL) != 0; }
    void NotifyParent(UINT message);
    // The tab bar measures its tabs anew.
    void Relayout();
};
