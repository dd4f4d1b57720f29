// The image page (template 20100 of editor/resources/montage.vxrc), the first page of a bitmap
// picture's property sheet: crop flag and shape, transparency, effect, brightness and contrast,
// with a preview of the working copy the whole sheet edits.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/bitmapobj.h"

class CDrawDlg;
class CColorDlg;
class CPosDlg;

class CImagePropertyDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CImagePropertyDlg)
public:
    // The working copy starts as a copy of obj; a metafile's copy has no crop and copies pens.
    CImagePropertyDlg(CBitmapObj* obj, CDrawDlg* drawPage, CColorDlg* colorPage, CPosDlg* posPage);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The file-name part of a source name; over 18 characters: the first 14, "...", and the
    // extension without its dot.
    static CString ShortFileName(const CString& sourceName);
    // Effect ids in list order; a one-bit picture offers none and invert only.
    static int EffectIds(BOOL oneBit, int* out);

    CBitmapObj m_copy;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnPaint() override;
    DECLARE_MESSAGE_MAP()

private:
    void ChooseEffect(int effect);
    // New brightness or contrast: transparency goes off and the preview is made again.
    void AdjustmentsChanged();
    void ShowAdjustments();
    void UpdateEnabling();
    void DropProcessed();
    void Refresh();
    void OpenDetails();
    void OpenCropArea();
    // The frame becomes the part of the whole picture that the crop rectangle shows.
    void ApplyCropToFrame();
    void Reset();

    CDrawDlg* m_drawPage = nullptr;
    CColorDlg* m_colorPage = nullptr;
    CPosDlg* m_posPage = nullptr;
    BOOL m_metafile = FALSE;
    BOOL m_oneBit = FALSE;
};
