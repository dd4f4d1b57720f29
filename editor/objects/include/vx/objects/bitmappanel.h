// The defaults of picture objects, kept in the profile section "Objects\Bitmap": trimming and
// transparency that every new picture takes, the effect defaults and the one-bit conversion.
#pragma once
#include "vx/document/pictobj.h"
#include "vx/objects/monoconv.h"

class CBitmapPanel : public CImagePanel {
    DECLARE_DYNCREATE(CBitmapPanel)
public:
    CBitmapPanel() = default;

    // Own fields only, each as a WORD but the colour.
    void Serialize(CArchive& ar) override;
    void SaveDefaults() override;
    void LoadDefaults() override;

    // The seven conversion settings as a new picture takes them (reverse and proportion
    // reversed 0).
    MonoOptions GetMonoOptions() const;

    COLORREF m_transparentColor = 0xFFFFFF;
    int m_trimming = 0;
    int m_trimShape = 0;
    int m_effect = 36211;
    int m_brightness = 50;
    int m_contrast = 50;
    int m_photoIndex = 4;
    int m_monoMethod = 3;
    int m_monoDither = 1;
    WORD m_monoThreshold = 128;
    int m_monoGamma = 100;
    int m_monoEdge = 0;
    int m_ratioRed = 30;
    int m_ratioGreen = 59;
    int m_ratioBlue = 11;
};

// The shared panel: made, loaded and added to the application's panels on first use.
CBitmapPanel* GetBitmapPanel();
