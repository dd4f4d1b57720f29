// The text layout defaults of new text objects, the carrier of single layout settings for the
// property bars, and the program-wide line-break prohibition sets.
#pragma once
#include "vx/base/cstring.h"
#include "vx/textobj/fontpanel.h"

// Fitting modes of a text object.
enum { VX_FIXEDFRAME, VX_LONGTEXT, VX_AUTOLEN, VX_FREE, VX_LONGTEXTFIXED };

// The five fitting flags, in the order of a mode's defaults.
struct VxTextFlags {
    int shrink = 0;
    int autoLF = 0;
    int aspectNormal = 0;
    int avoidImage = 0;
    int clipFrame = 0;
};

// Items of a CTextStatus or CTextPanel applied to a text object (0 with a panel: all).
constexpr int VX_TEXTITEM_HALIGN = 1;
constexpr int VX_TEXTITEM_VALIGN = 2;
constexpr int VX_TEXTITEM_CHARSPACE = 4;
constexpr int VX_TEXTITEM_LINESPACE = 8;
constexpr int VX_TEXTITEM_VERTICAL = 16;
constexpr int VX_TEXTITEM_FITTING = 32;

class CTextStatus : public CObject {
    DECLARE_DYNCREATE(CTextStatus)
public:
    int m_horizontalAlignment = 0;
    int m_verticalAlignment = 0;
    int m_control = 0;
    int m_charSpace = 0;
    int m_lineSpace = 0;
    int m_vertical = 0;
    int m_shrink = 0;
    int m_autoLF = 0;
    int m_aspectNormal = 0;
    int m_clipFrame = 0;
    int m_avoidImage = 0;
    // The five flags are meant; else the panel's defaults of m_control.
    int m_flagsValid = 0;
};

class CTextPanel : public CFontPanel {
    DECLARE_DYNCREATE(CTextPanel)
public:
    CTextPanel();
    ~CTextPanel() override;
    // "Objects\Text" and its five "DefOption" sections.
    void LoadDefaults() override;
    void SaveDefaults() override;
    CVxPanel* CopyFrom(CVxPanel* src) override;

    // The object flags of a fitting mode.
    VxTextFlags GetModeSettings(int mode) const;

    CTextStatus m_status;
    // Per mode FIXEDFRAME..LONGTEXTFIXED: shrink, autoLF, aspectNormal, avoidImage, clipFrame.
    int m_modeDefaults[5][5]{};
    int m_control = VX_FREE;
    int m_shrink = 0;
    int m_autoLF = 0;
    int m_aspectNormal = 0;
    int m_clipFrame = 0;
    int m_avoidImage = 0;
    int m_vertical = 0;
    int m_horizontalAlignment = 0;
    int m_verticalAlignment = 1;
    int m_inLineAlignment = 0;
    int m_charSpace = 0;
    int m_lineSpace = 0;
};

// The shared text panel, made (loaded and registered) on first use.
CTextPanel* GetTextPanel();

// Characters that may not begin (lineStart) or end a line; an empty set prohibits nothing.
BOOL IsLineStartProhibited(WCHAR ch);
BOOL IsLineEndProhibited(WCHAR ch);
// The set as a string; an empty one is first filled from the profile (default: the resource
// string 14612 or 14613).
void GetLineBreakProhibition(BOOL lineStart, CString& out);
void SetLineBreakProhibition(BOOL lineStart, const CString& text);
// Space, hyphen-minus and the far-east ranges: a line may break there.
BOOL IsBreakableChar(WCHAR ch);
