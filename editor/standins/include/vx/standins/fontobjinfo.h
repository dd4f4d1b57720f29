// Stand-in for what the text-bearing objects need of the text module (built later): the font
// record, the installed-font list, the multi-byte font setting, the font defaults panel, the
// font tool bar's state and the font page. Each behaves as the object model relies on, no more.
// Replace this header and src/fontobjinfo.cpp when the text module lands.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/objstyle.h"
#include "vx/gdi/gdidefs.h"
#include "vx/storage/xml.h"

#include <vector>

class CLbxFile;

// Text effects, in the order of their keywords.
enum { VX_NOEFFECT, VX_SHADOWLIGHT, VX_SHADOW, VX_HORIZONTAL, VX_OUTLINE, VX_SURROUND, VX_FRAMEOUT, VX_REVERSAL };
extern const char16_t* const kVxFontEffects;

// The font flag word.
constexpr DWORD VX_FONT_ITALIC = 1;
constexpr DWORD VX_FONT_BOLD = 2;
constexpr DWORD VX_FONT_EXTRA_GLYPHS = 0x80;

constexpr BYTE VX_THAI_CHARSET = 222;
constexpr BYTE VX_HEBREW_CHARSET = 177;
constexpr BYTE VX_ARABIC_CHARSET = 178;

// One font description, copied by value.
class CVxFontInfo {
public:
    CVxFontInfo() { Clear(); }

    // Zeroes the record; size and orgSize 288.
    void Clear();
    // Size clamped to 10..9999, lfHeight = -size; orgSize stored when above 0.
    void SetPoint(int size, int orgSize = 0);
    // The installed font of that face whose italic and bold match bits (or the closest); an
    // empty face takes the first installed font. Size, effects and colour are kept.
    void SetFace(LPCTSTR face, int styleBits, int mode = -1);
    // 0 single-byte, 2 the system code page's multi-byte set, 1 another multi-byte set.
    int GetMultiByteKind() const;
    BOOL IsComplexScript() const;
    BOOL IsItalic() const { return m_logFont.lfItalic != 0; }
    BOOL IsBold() const { return m_logFont.lfWeight >= 500; }
    // Makes the face one of the installed fonts; TRUE when the record changed.
    BOOL ResolveFace();
    CString GetFaceName() const { return CString(m_logFont.lfFaceName); }

    // The 304-byte lbl font record.
    static constexpr std::size_t kRecordSize = 304;
    void CopyTo(BYTE* record) const;
    void CopyFrom(const BYTE* record);

    // The text:vxFontInfo element under element.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL save);

    bool SameAs(const CVxFontInfo& o) const;

    LOGFONTW m_logFont{};
    WCHAR m_fullName[64]{};
    WCHAR m_styleName[32]{};
    int m_effect = 0;
    int m_underline = 0;
    int m_strikeout = 0;
    int m_size = 288;
    DWORD m_flags = 0;
    int m_orgSize = 288;
    COLORREF m_textColor = 0;
    // Installed fonts only: the face is drawn with complex-script shaping.
    BOOL m_complexFace = FALSE;
};

namespace vx {
// The installed fonts, one per face and style; filled by the font panel (tests fill it).
std::vector<CVxFontInfo>& InstalledFontList();
// Far-east fonts are kept apart from Latin fonts.
BOOL& MultiByteFontSetting();
// Set at start-up when a keyboard layout for a right-to-left script is installed.
BOOL& RightToLeftScriptFlag();
// The language of the loaded user-interface resources (1041 Japanese, 2052 Simplified
// Chinese ...); the resource library carries no language yet, so it is a setting.
WORD& UiResourceLangId();
} // namespace vx

// The font defaults panel of the text-bearing kinds.
class CFontPanel : public CVxPanel {
    DECLARE_DYNCREATE(CFontPanel)
public:
    CFontPanel();
    void LoadDefaults() override {}
    void SaveDefaults() override {}
    // The panel's default font (multi-byte or single-byte by the multi-byte font setting).
    void GetDefaultFont(CVxFontInfo& out) const;
    // The current font.
    void GetFontInfo(CVxFontInfo& out) const;
    // Takes the record into its slot by character set; the last one given is the current one.
    void SetFontInfo(const CVxFontInfo& font);

    CVxFontInfo m_singleByte;
    CVxFontInfo m_multiByte;
    CVxFontInfo m_complex;
    CVxFontInfo m_current;
    // What SetFontInfo was given, in order (for the objects' callers and tests).
    std::vector<CVxFontInfo> m_received;
};

// The font tool bar's state, handed to LoadStyleFromPanel with the parts that apply.
class CFontStatus : public CVxPanel {
    DECLARE_DYNCREATE(CFontStatus)
public:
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

// The font page of the property sheet: what the objects exchange with it.
class CFontDlg {
public:
    virtual ~CFontDlg() = default;
    void SetFaceName(const CVxFontInfo& font) { m_faceName = font.GetFaceName(); }
    void SetBaseFaceName(const CVxFontInfo& font) { m_baseFaceName = font.GetFaceName(); }
    void SetFontInfo(const CVxFontInfo& font) { m_font = font; }
    // The page's choices into a record: the Latin list, then the list chosen by script.
    virtual void ApplyToFontInfoFirstList(CVxFontInfo& out) { out = m_font; }
    virtual void ApplyToFontInfoByScript(CVxFontInfo& out) { out = m_farEast; }

    CString m_faceName;
    CString m_baseFaceName;
    CVxFontInfo m_font;
    CVxFontInfo m_farEast;
    BOOL m_singleByteChoice = TRUE;
    BOOL m_secondFlag = FALSE;
};
