// The font defaults of the text-bearing kinds and the font summary posted to the property bars.
#pragma once
#include "vx/document/objstyle.h"
#include "vx/textobj/fontinfo.h"

#include <vector>

// The font summary of the property bars, handed to LoadStyleFromPanel with the parts that
// apply.
class CFontStatus : public CVxPanel {
    DECLARE_DYNCREATE(CFontStatus)
public:
    void SetFromFontInfo(const CVxFontInfo& font);

    CString m_face;
    int m_style = 0;  // bit 0 italic, bit 1 bold
    int m_size = 0;   // tenths of a point, or -1 grow, -2 shrink
    int m_effect = 0;
    int m_strikeout = 0;
    int m_underline = 0;
    COLORREF m_textColor = 0;
};

// Parts of a CFontStatus.
constexpr int VX_FONTSTATUS_FACE = 1;
constexpr int VX_FONTSTATUS_SIZE = 2;
constexpr int VX_FONTSTATUS_STYLE = 4;
constexpr int VX_FONTSTATUS_EFFECT = 8;
constexpr int VX_FONTSTATUS_STRIKEOUT = 16;
constexpr int VX_FONTSTATUS_UNDERLINE = 32;
constexpr int VX_FONTSTATUS_COLOR = 64;

// The font defaults panel of the text-bearing kinds. The first one constructed sets up the
// program-wide font state.
class CFontPanel : public CVxPanel {
    DECLARE_DYNCREATE(CFontPanel)
public:
    CFontPanel();
    ~CFontPanel() override;
    // The profile: the script fonts by the multi-byte and complex-script modes, the import font.
    void LoadDefaults() override;
    void SaveDefaults() override;
    CVxPanel* CopyFrom(CVxPanel* src) override;
    UINT Supports(UINT mask) override { return mask & 8; }

    // CopyFrom plus the other panel's style list.
    void AssignFonts(CFontPanel* other);
    // The multi-byte font (single-byte without the mode) with the single-byte font's effects
    // and size.
    void GetDefaultFont(CVxFontInfo& out) const;
    // The current default font, in the panel's text colour.
    void GetFontInfo(CVxFontInfo& out) const;
    // A chosen font becomes the default of its script; the other script's font takes its
    // colour, effects, size and flags.
    void SetFontInfo(const CVxFontInfo& font);
    void GetImportFont(CVxFontInfo& out) const { out = m_importFont; }
    int GetPoint() const { return m_singleByte.m_size; }
    COLORREF GetColor(int kind) const { return kind == 3 ? m_backColor : m_textColor; }
    // After the system's fonts changed: the list anew, the panel's faces installed ones.
    int RefreshFonts();
    // The import-font dialog: a sheet titled by string 3312 holding the font page in its import
    // mode, filled from the import font. Unless the sheet is cancelled, the page's font becomes
    // the import font and its automatic choices the three flags. The sheet's result.
    INT_PTR EditImportFont();

    // The installed-font list from the system's fonts, one entry per face.
    void BuildInstalledFontList();

    int m_autoMode = 1;
    int m_minimumPoint = 50;
    CVxFontInfo m_importFont;
    int m_autoSize = 1;
    int m_autoStyle = 1;
    int m_autoFont = 1;
    std::vector<CVxFontInfo> m_styleList;
    CVxFontInfo m_multiByte;
    CVxFontInfo m_singleByte;
    CVxFontInfo m_complex;
    int m_singleByteCurrent = 1;
    CFontStatus m_status;
    int m_defaultCharSet = 0;
    COLORREF m_textColor = 0;
    // The last font given to SetFontInfo, and all of them in order (for the objects' callers
    // and tests).
    CVxFontInfo m_current;
    std::vector<CVxFontInfo> m_received;

private:
    void LoadFontSection(LPCTSTR section, CVxFontInfo& font, bool singleByteDefaults);
    void SaveFontSection(LPCTSTR section, const CVxFontInfo& font, bool fontExtras) const;
    void EnumCurrentStyles();
};
