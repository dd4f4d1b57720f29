// The owner-drawn buttons of the bars, docks and dialogs: a picture from an image list (or an
// icon of its own), an optional caption, a flat or glossy face, check-box and radio behaviour
// kept by the button itself.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/ctl.h"

#include <memory>

class CImageList;
class CDialog;
class QImage;
class QRect;

constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TOP = 0x400;
constexpr DWORD BS_BOTTOM = 0x800;
constexpr DWORD BS_CENTER = 0x300;
constexpr DWORD BS_RIGHT = 0x200;

// Item states of a drawing.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

class CIconButton : public CButton {
    DECLARE_DYNAMIC(CIconButton)
public:
    enum Flags : WORD { ShowCaption = 1, GlossyOutline = 2, Glossy = 4 };

    CIconButton();
    ~CIconButton() override;

    // Remembers the style and makes it owner drawn; check boxes and radio buttons toggle.
    DWORD AdoptStyle(DWORD style);
    // Makes the parent's control this button (0 when that fails), then shows the image.
    BOOL Setup(UINT nID, CWnd* pParent, CImageList* list, int index, WORD flags);
    BOOL SetImage(CImageList* list, int index);
    // An own picture; pixels of the transparent colour are left out.
    BOOL SetIconImage(const QImage& picture, COLORREF transparent);
    virtual void UncheckGroup();
    // The button as drawn in an item state (ODS_*), one image copied in one block.
    virtual void Render(QImage& image, UINT state);

    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext = nullptr) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsRadio() const { return (m_initialStyle & 0xF) == BS_RADIOBUTTON || (m_initialStyle & 0xF) == BS_AUTORADIOBUTTON; }
    int GetCheckState() const { return m_check; }
    bool IsHot() const { return m_hot; }

    COLORREF m_face = 0xFFFFFFFF;
    COLORREF m_text = RGB(0, 0, 0);
    DWORD m_initialStyle = 0;
    bool m_hasImage = false;
    bool m_toggles = false;
    WORD m_flags = 0;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    virtual void DrawFace(QImage& image, QRect& rect, UINT state);
    virtual void DrawGlossyFace(QImage& image, UINT state, bool outline);
    virtual void DrawImage(QImage& image, const QRect& rect, UINT state);
    virtual void DrawLabel(QImage& image, const QRect& rect, const CString& text, UINT state);

public:
    // The button's own click: toggles, then the parent is told.
    void Click();

private:
    std::unique_ptr<QImage> m_icon;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    CImageList* m_pImageList = nullptr;
    int m_imageIndex = -1;
    bool m_hot = false;
    BYTE m_check = 0;
};

// The zoom bar's round knob with a plus (sign 0) or a minus.
class CZoomBtn : public CIconButton {
public:
    BOOL Subclass(int sign, UINT nID, CWnd* pParent);
    // 1 pressed or checked, 2 hot, else 0.
    int VisualState(UINT itemState) const;
    // Draws the knob; a changed visual state first has the parent repaint the background
    // under the button (its corners are transparent). True when that happened.
    bool Paint(QImage& image, UINT itemState);
    void Render(QImage& image, UINT state) override { Paint(image, state); }

    int m_nSign = 0;
    int m_nLastState = 0;
};

// Gives the database window's dialogs their icon buttons (its move arrows).
void VxInstallDialogIconButtons();

// One row of a button table: control id, image index, flags.
struct IconButtonEntry {
    UINT id;
    WORD image;
    WORD flags;
};

// The buttons of a dialog, made from a table over one image list.
class CIconButtonSet {
public:
    CIconButtonSet();
    ~CIconButtonSet();
    // Loads the list from the bitmap (mirrored for a right-to-left dialog), then the buttons.
    BOOL Attach(CWnd* dialog, const IconButtonEntry* table, int count, UINT bitmapId, int cells);
    // One button per entry whose control the dialog has; missing ones are skipped.
    void CreateButtons(CWnd* dialog, const IconButtonEntry* table, int count, CImageList* list);
    CIconButton* GetButton(int index) const;
    int GetCount() const { return m_count; }
    CImageList* GetImageList() const { return m_pImageList.get(); }

private:
    std::unique_ptr<CImageList> m_pImageList;
    std::unique_ptr<CIconButton[]> m_pButtons;
    int m_count = 0;
};
