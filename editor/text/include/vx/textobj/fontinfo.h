// The font description of every text-bearing object, the program-wide list of installed fonts
// and the rules that turn a face a label asks for into an installed one.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"
#include "vx/storage/xml.h"

#include <cstddef>
#include <vector>

class CLbxFile;
class CDC;
class CComboBox;
class CWnd;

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
    // Size clamped to 10..9999, lfHeight = -size; orgSize stored when above 0. The new lfHeight.
    LONG SetPoint(int size, int orgSize = 0);
    BOOL IsItalic() const { return m_logFont.lfItalic != 0; }
    BOOL IsBold() const { return m_logFont.lfWeight >= 500; }
    // Every field but complexFlag; names as strings.
    bool IsEqual(const CVxFontInfo& o) const;

    // The installed style of that face closest to the style bits (bit 0 italic, bit 1 bold);
    // mode -1: any character set, else the description's own. An empty face takes the first
    // installed font. Width, size, effects, orgSize and colour are kept.
    void SetFace(LPCTSTR face, int styleBits, int mode = -1);
    // Face, names and flags of another description; own width and size kept.
    void AssignFace(const CVxFontInfo& o);
    void AssignFromEnumFont(const LOGFONTW& lf, const WCHAR* fullName, const WCHAR* styleName);
    // Bit 0x80 when the font has glyphs its code page does not reach; unchanged when the font
    // cannot be built.
    void UpdateGlyphFlag();
    // lfWidth = the natural average character width (the DC is not needed to measure).
    void SetNaturalWidth(CDC* dc = nullptr);
    // 0 single-byte, 2 the system character set, 1 another multi-byte set.
    int GetMultiByteKind() const;
    BOOL IsComplexScript() const;
    // Makes the face an installed one; TRUE when the description changed. Without an installed
    // font list there is nothing to resolve against and the description stays.
    BOOL ResolveFace();
    // The Unicode face for characters the fonts lack; TRUE when set to it or already of the
    // system character set. Height, width, italic and weight are kept.
    BOOL SelectUnicodeFallbackFace();
    CString GetFaceName() const { return CString(m_logFont.lfFaceName); }

    // The 304-byte lbl font record, field by field.
    static constexpr std::size_t kRecordSize = 304;
    void CopyTo(BYTE* record) const;
    void AssignFromArchive(const BYTE* record);
    // FALSE, and nothing taken, when size is short of the record.
    BOOL AssignFromArchive(const BYTE* record, std::size_t size);
    // The 320-byte block of the clipboard and the undo buffers: the record's fields, then
    // orgSize, complexFlag, textColor and 4 zero bytes. Read back as written, glyph bit and all.
    static constexpr std::size_t kBlockSize = 320;
    void CopyToBlock(BYTE* block) const;
    void AssignFromBlock(const BYTE* block);
    BOOL AssignFromBlock(const BYTE* block, std::size_t size);
    // The 176-byte record of the pre-80 lbl forms (font objects and runs alike): the
    // LOGFONTW's numbers, the face (32 bytes), full name (64) and style (32) in the ANSI code
    // page, then the 304-byte record's last five words. A name is written in at most 31 bytes,
    // cut before a character that does not fit, and zeros; read to its first zero, the full
    // name up to 63 bytes, the others up to 32. Read back as AssignFromArchive takes a record.
    static constexpr std::size_t kOldRecordSize = 176;
    void CopyToOldRecord(BYTE* record) const;
    BOOL AssignFromOldRecord(const BYTE* record, std::size_t size);

    // The text:vxFontInfo element under element.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL save);

    LOGFONTW m_logFont{};
    WCHAR m_fullName[64]{};
    WCHAR m_styleName[32]{};
    int m_effect = 0;
    int m_underline = 0;
    int m_strikeout = 0;
    int m_size = 288;
    DWORD m_flags = 0;
    int m_orgSize = 288;
    // Installed fonts only: 1 when the face is installed for Hebrew or Arabic as well.
    int m_complexFlag = 0;
    COLORREF m_textColor = 0;

private:
    void ReadRecordFields(const BYTE* record);
};

// A face name of another platform's labels and the face used for it.
struct VxFaceSubstitution {
    const char16_t* from;
    const char16_t* to;
};
// Ends with an entry of null names.
extern const VxFaceSubstitution kFaceSubstitutionTable[];

// Code page 0 or -1: the system's ANSI code page.
BYTE CharSetFromCodePage(int codePage);
// The position of an effect number in the effect table; 0 when not in it.
int EffectIndexOf(int effect);
// The styles of one face: the installed ones, the missing italic, bold and bold italic
// synthesized, ordered regular, italic, bold, bold italic.
void EnumFontStyles(LPCTSTR face, std::vector<CVxFontInfo>& list, int charSet);
// The installed faces in three groups, each in the order of a sorted combo box: multi-byte
// faces, then the others, then symbol faces.
std::vector<CString> FontNameComboOrder();
// Appends FontNameComboOrder to the combo box (a sorting box orders them all by itself).
void FillFontNameCombo(CComboBox* combo, CWnd* parent);
// A copy of an installed font; an index outside the list throws CInvalidArgException.
CVxFontInfo GetInstalledFont(int index);
// The LOGFONTW of the first installed font of the system character set.
BOOL FindSystemCharSetFont(LOGFONTW& lf);

namespace vx {
// The installed fonts, one per face (filled by CFontPanel::BuildInstalledFontList).
std::vector<CVxFontInfo>& InstalledFontList();
// The character sets that count as multi-byte.
std::vector<BYTE>& MultiByteCharSets();
// Multi-byte text keeps a font of its own (on when the ANSI code page is multi-byte).
BOOL& MultiByteFontSetting();
// Set at start-up when a keyboard layout for a right-to-left script is installed.
BOOL& RightToLeftScriptFlag();
// The face for multi-byte text when nothing else is known.
CVxFontInfo& DefaultMultiByteFont();
// The language of the loaded user-interface resources (1041 Japanese, 2052 Simplified
// Chinese ...); the resource library carries no language yet, so it is a setting.
WORD& UiResourceLangId();
} // namespace vx
