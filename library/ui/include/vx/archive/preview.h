// The preview pane under the file list: the current file's thumbnail and text, or a message.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/view.h"

#include <cstdint>
#include <memory>

class CBitmap;
class CCmdUI;
class CMenu;

// The pane's menu, its messages (nothing selected, several selected, no preview of this kind)
// and the size commands of 50, 75, 100, 125, 150 and 200 percent.
constexpr UINT IDR_PREVIEW_MENU = 156;
constexpr UINT IDS_PREVIEW_NOTHING = 4000;
constexpr UINT IDS_PREVIEW_SEVERAL = 4001;
constexpr UINT IDS_PREVIEW_NONE = 4002;
constexpr UINT ID_PREVIEW_SIZE_50 = 20080;
constexpr UINT ID_PREVIEW_SIZE_200 = 20085;

class CPreView : public CScrollView {
    DECLARE_DYNCREATE(CPreView)
public:
    // Reads the preview size from the profile ("Layout Settings" "PreviewSize", 100).
    CPreView();
    // Writes the preview size back.
    ~CPreView() override;

    // An empty path clears text and picture. 0 when nothing new is shown (a kind without a
    // preview, a text file that does not open).
    BOOL SetFile(const CString& path, const CString& displayName);
    // Type 1-3.
    BOOL SetMessage(int type);
    void ClearMessage();
    void SetZoom(int percent, BOOL bReload);
    LRESULT OnReload(WPARAM, LPARAM);

    // The size command of a preview size: 50 -> 20080 ... 150 -> 20084, any other -> 20085.
    static UINT ZoomCommand(int percent);
    int GetZoom() const { return m_nPreviewSize; }
    const CString& GetFilePath() const { return m_strFilePath; }
    const CString& GetTextContents() const { return m_strText; }
    const CString& GetMessageText() const { return m_strMessage; }
    // The thumbnail's size in pixels, 0 x 0 without one.
    CSize GetPictureSize() const;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    // A picture the editor drew in the background for the file shown.
    static constexpr UINT kMsgThumbnailMade = WM_USER + 0x513;
    LRESULT OnThumbnailMade(WPARAM, LPARAM);
    // Whether a thumbnail is asked of the maker and not yet come.
    bool IsThumbnailUnderWay() const { return m_nAsked != 0; }
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnUpdateProperties(CCmdUI* pCmdUI);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool ReadText(const CString& path);
    void MakeThumbnail(const CString& path);
    void DeletePicture();
    static void MarkZoom(CMenu* menu, int percent);

    COleDropTarget m_dropTarget;
    int m_nPreviewSize = 100;
    CString m_strFilePath;
    CString m_strDisplayName;
    CString m_strText;
    std::unique_ptr<CBitmap> m_pPicture;
    CString m_strMessage;
    // The ticket of the thumbnail asked for, 0 none; each ask takes the next number.
    std::uint64_t m_nAsked = 0;
    std::uint64_t m_nLastTicket = 0;
};
