// The two dialogs the image page opens (templates of editor/resources/photodlg.vxrc): the
// crop-area dialog (20101), where the shown part of a bitmap is marked with the mouse, and the
// photo-enhancement chooser (20104), a grid of the nine correction variants of the picture.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/gdi/gdidefs.h"
#include "vx/ui/cellgrid.h"

#include <vector>

class CBitmapObj;

// The crop-area arithmetic, apart from the window so that it can be checked on its own. All
// rectangles but the image's crop are in preview coordinates.
struct CropArea {
    // Fits an image of the size into the preview less a tenth of it on each side (never
    // enlarged, centred) and takes the crop rectangle (image pixels) into preview coordinates,
    // clamped to the displayed picture.
    void Fit(const RECT& preview, SIZE image, const RECT& crop);
    // 1 top-left handle, 2 bottom-right handle, 3 inside, 0 nothing.
    int HitTest(POINT p) const;
    // Starts a drag of the mode at the mouse position.
    void Begin(int mode, POINT p);
    // The drag follows the mouse; shift keeps the proportions (handles) or the axis (moving).
    void Drag(POINT p, bool shift);
    void End() { m_mode = 0; }
    // The crop rectangle in image pixels; spans below one pixel become 0 to 1, and a
    // right-to-left dialog mirrors it.
    RECT ImageRect(bool rightToLeft) const;

    SIZE m_image{};
    RECT m_picture{};
    double m_scaleX = 1;
    double m_scaleY = 1;
    RECT m_crop{};
    RECT m_start{};
    int m_mode = 0;
    POINT m_down{};
    POINT m_offset1{};
    POINT m_offset2{};
    bool m_changed = false;
};

class CImageClip;

// The crop-area dialog's preview, made in place of its placeholder control: its client
// coordinates are the preview coordinates, and it takes the mouse.
class CCropView : public CWnd {
    DECLARE_DYNAMIC(CCropView)
public:
    explicit CCropView(CImageClip* owner) : m_owner(owner) {}
    BOOL CreateFromDlgItem(CWnd* dialog, int placeholderId);

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()

private:
    CImageClip* m_owner;
};

class CImageClip : public CDialogHelp {
    DECLARE_DYNAMIC(CImageClip)
public:
    CImageClip(CWnd* parent, CBitmapObj* picture);

    BOOL OnInitDialog() override;
    // Stores the crop rectangle into the picture when it was changed.
    void OnOK() override;
    void OnCancel() override;

    CropArea m_area;
    BOOL m_changed = FALSE;

    CCropView m_view{this};

private:
    friend class CCropView;
    void ViewButtonDown(CPoint point);
    void ViewMouseMove(UINT flags, CPoint point);
    void ViewButtonUp(UINT flags, CPoint point);
    void PaintView(CDC& dc);

    // A point of the preview window to preview coordinates (mirrored in a right-to-left dialog).
    POINT ToPreview(CPoint point) const;
    RECT PreviewRect() const;
    bool RightToLeft() const;
    // The cursor over a hit-test mode.
    UINT CursorFor(int mode) const;

    CBitmapObj* m_picture = nullptr;
    // The picture at its displayed size, plain and veiled (BMP file images).
    std::vector<BYTE> m_plain;
    std::vector<BYTE> m_veiled;
};

class CImagePhotoDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CImagePhotoDlg)
public:
    static constexpr int kVariants = 9;

    CImagePhotoDlg(CWnd* parent, CBitmapObj* picture);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Stores the selected cell, or -1 when none is.
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The thumbnail of the picture within the size, corrected by the variant (a BMP file
    // image; empty when the picture gives none).
    std::vector<BYTE> CellPicture(int variant, SIZE cell);

    // The variant selected when the dialog opens; the choice after OK.
    int m_choice = -1;
    CMultiCell m_grid;

private:
    void DrawCell(VXDRAWITEM* item);

    CBitmapObj* m_picture = nullptr;
    std::vector<BYTE> m_thumbnail;
    SIZE m_thumbSize{};
    std::vector<std::vector<BYTE>> m_cells;
};
