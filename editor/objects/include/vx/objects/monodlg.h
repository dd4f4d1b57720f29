// The monochrome dialog (template 20102 of editor/resources/montage.vxrc): the method, the
// smoothing pattern and darker switch, the red, green and blue weights (kept at 100 percent),
// the binary threshold and the gamma of a picture's one-bit conversion, with a live preview of
// part or all of the picture converted by CMonoConverter.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/monoconv.h"

#include <cstddef>
#include <vector>

class CMonoChromeDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CMonoChromeDlg)
public:
    // The picture is a BMP file image the caller keeps alive while the dialog runs.
    CMonoChromeDlg(CWnd* parent, const BYTE* bmp, std::size_t size);

    // Direction 1 loads the dialog from the record (threshold / 5 and gamma / 20 in slider
    // steps); any other direction writes it: reserved word 0, threshold = steps x 5, gamma =
    // steps x 20, blue = 100 - red - green. The record's last five bytes are not touched.
    void ExchangeSettings(MonoOptions& record, int direction);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Writes m_settings from the controls.
    void OnOK() override;

    // Method 3, pattern 1, threshold 128, gamma 1.00, darker off, red 30, green 59, blue 11.
    void RestoreDefaults();

    // Loaded when the dialog opens, written back on OK.
    MonoOptions m_settings;

    int m_method = -1;
    int m_pattern = -1;
    BOOL m_darker = FALSE;
    int m_red = 30;
    int m_green = 59;
    int m_blue = 11;
    int m_thresholdStep = 25;
    int m_gammaStep = 5;
    // 0 top left, 1 centre, 2 whole picture.
    int m_previewMode = 1;

    // The preview area's picture before and after the conversion (BMP file images).
    std::vector<BYTE> m_previewSource;
    std::vector<BYTE> m_previewResult;
    RECT m_previewRect{};

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnPaint() override;
    DECLARE_MESSAGE_MAP()

private:
    void ReadControls();
    void ShowValues();
    void UpdateEnabling();
    void MakePreviewSource();
    void RefreshPreview();
    void OnWeightMoved(int slider, int value);

    const BYTE* m_bmp = nullptr;
    std::size_t m_bmpSize = 0;
    int m_dragSlider = 0;
    int m_start[3] = {30, 59, 11};
};
