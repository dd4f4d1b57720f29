// Small windows the library's commands share: the property sheet that follows the frame's
// right-to-left layout, the splitter whose first row can take the whole height, and the help
// topics' place.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/splitter.h"

// The header flag that asks for right-to-left layout and reading.
constexpr DWORD VX_PSH_RTLREADING = 0x800;

class CRtlPropertySheet : public CPropertySheet {
public:
    explicit CRtlPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CRtlPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    BOOL OnInitDialog() override;
};

// A sheet over the frame: right to left when the frame is.
void MirrorSheetWithFrame(CRtlPropertySheet& sheet, CWnd* pFrame);

class CSplitterWndEx : public CSplitterWnd {
public:
    // The first row takes the whole height; the bar cannot be dragged while it does.
    void CollapseToFirstRow();
    // The first row gets the height again, the second the rest.
    void RestoreFirstRow(int cyFirst);
    BOOL IsFirstRowLocked() const { return m_bFirstRowLocked; }
    void TrackRowSize(int y, int row) override;

private:
    BOOL m_bFirstRowLocked = FALSE;
};

// The help pages' folder in the program folder, or with pop-up texts wanted the pop-up file.
CString GetHelpTopicPath(bool bPopups);
