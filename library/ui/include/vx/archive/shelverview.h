// The file list of the label library: the selected folder's records as thumbnails, icons, a
// list or a report.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/view.h"

namespace vx::contents {
class CShelverDoc;
}
using vx::contents::CShelverDoc;

class CShelverView : public CView {
    DECLARE_DYNCREATE(CShelverView)
public:
    CShelverView();
    ~CShelverView() override;

    CShelverDoc* GetDocument() const;

    // Item to select: an index, -1 none, -2 all items.
    void RefreshItems(int nSelect, bool bSaveWidths, bool bResetOrder);
    void ShowThumbnails(bool bSaveWidths);
    void ShowIcons(bool bSaveWidths);
    void ShowSmallIcons(bool bSaveWidths);
    void ShowList(bool bSaveWidths);
    void ShowDetails(bool bSaveWidths);
    // Display style 0-4.
    short GetStyle() const { return m_nStyle; }

    int GetCurrentItem() const { return m_nCurrent; }
    CString GetFileName() const { return m_strName; }
    CString GetTransferName() const { return m_strTitle; }
    CString GetCurrentPath() const { return m_strPath; }
    BOOL HasAddress() const { return m_bHasAddress; }

    void SelectRequestedItem();
    // The frame clears it before a hand-over's selection.
    void ClearRequestDone() { m_bRequestDone = 0; }

protected:
    short m_nStyle = 0;
    int m_nCurrent = -1;
    CString m_strName;
    CString m_strTitle;
    CString m_strPath;
    BOOL m_bHasAddress = FALSE;
    int m_bRequestDone = 0;

public:
    // Used by send.
    int GetItemCount() const;
    BOOL IsItemSelected(int n) const;
    CString GetItemName(int n) const;
    CString GetItemPath(int n) const;
    int GetItemKeyIndex(int n) const;
};
