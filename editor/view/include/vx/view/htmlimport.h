// The HTML import: pasted, dropped or opened HTML bytes decoded to UTF-16 working text, the
// reader that walks it tag by tag with the style state of every text run, the small CSS of
// the import, and the import object that holds it all (the element tree is htmlelement.h).
#pragma once
#include "vx/base/types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CHtmlElement;

// ---- source data --------------------------------------------------------------------------

// Character-set codes of HTML data.
constexpr int VX_HTML_ISO2022JP = 0;
constexpr int VX_HTML_SHIFTJIS = 1;
constexpr int VX_HTML_EUCJP = 2;
constexpr int VX_HTML_UTF8 = 3;

// Put in front of the bytes of an HTML file read from disk; clipboard data never has it.
inline constexpr char kHtmlFileMarker[] = "<charset=x-sjis>";

int DetectHtmlCharset(const BYTE* bytes, size_t length);
// The data as UTF-16 working text, converted by its character set. Never fails: bad bytes
// become U+FFFD.
std::u16string DecodeHtmlBytes(const BYTE* bytes, size_t length);
// UTF-8 to UTF-16: 1- to 4-byte sequences with their continuation bytes checked; every byte
// that does not start a valid sequence becomes U+FFFD; never reads past the end.
std::u16string DecodeUtf8(const BYTE* bytes, size_t length);

// Relative address resolution and picture address fixing of the import.
std::u16string ResolveRelativeUrl(const std::u16string& address, const std::u16string& base);
std::u16string FixPictureUrl(const std::u16string& address, const std::u16string& base);
// A "SourceURL:" value turned into the base address that relative addresses resolve against.
std::u16string MakeBaseUrl(const std::u16string& address);

// ---- style state --------------------------------------------------------------------------

// Length unit codes; from 10 on the keywords of the parse context.
constexpr int VX_UNIT_NONE = 0, VX_UNIT_MM = 1, VX_UNIT_CM = 2, VX_UNIT_IN = 3, VX_UNIT_PT = 4,
              VX_UNIT_PC = 5, VX_UNIT_EM = 6, VX_UNIT_EX = 7, VX_UNIT_PX = 8, VX_UNIT_PERCENT = 9;

struct HtmlLength {
    double value = 0;
    int unit = VX_UNIT_NONE;
    bool operator==(const HtmlLength&) const = default;
};

// The style of one text run.
struct HtmlStyle {
    HtmlLength width, height;
    std::u16string families;
    COLORREF color = 0;
    int baseSizeIndex = 3;
    int sizeIndex = 3;
    HtmlLength fontSize{5.5, VX_UNIT_PT};
    // Presence flags set by tags.
    int em = 0, strong = 0, bold = 0, cite = 0, dfn = 0, italic = 0, underline = 0, strike = 0,
        link = 0, tt = 0, var = 0, kbd = 0, code = 0, address = 0, th = 0, samp = 0;
    int decoration = 0;
    int align = 0;
    int valign = 0;
    int transform = 0;
    COLORREF background = 0;
    std::u16string backgroundImage;
    int backgroundRepeat = 1;
    int backgroundAttachment = 0;
    HtmlLength backgroundPos[2];
    HtmlLength lineHeight{0, 10};
    HtmlLength margin[4], padding[4];
    int borderStyle[4] = {0, 0, 0, 0};
    HtmlLength borderWidth[4];
    COLORREF borderColor = 0;
    int floatSide = 0;
    int pre = 0;
    int listStyle = 1;
    int listCounter = 0;

    bool IsBold() const { return strong || bold || kbd || th || decoration == 4; }
    bool IsItalic() const { return em || cite || dfn || italic || var || address; }
    bool IsUnderline() const { return link || underline || decoration == 1; }
    bool IsStrike() const { return strike || decoration == 2; }
    // The n-th family of the list (from 1), without its quotes and blanks.
    std::u16string Family(int n = 1) const;
    // Tenths of a point, whatever the unit.
    int SizeTenths() const { return int(fontSize.value * 10); }
};

// The style state with its stack of saved states.
struct CHtmlAttribute : HtmlStyle {
    std::vector<HtmlStyle> saved;
    CHtmlAttribute() = default;
    explicit CHtmlAttribute(const HtmlStyle& s) : HtmlStyle(s) {}
};

// The point size that a font size index (1 to 7) gives.
double FontSizeOfIndex(int index);

// ---- CSS ----------------------------------------------------------------------------------

struct CCssProperty {
    int code = -1;
    std::u16string value, cls, id;
};

struct CCssSelector {
    std::u16string name;
    std::vector<CCssProperty> properties;
};

struct CCssStyleSheet {
    std::vector<CCssSelector> selectors;
};

// The property code of a declaration name (0 unknown).
int CssPropertyCode(std::u16string_view name);
void ParseStyleSheet(CCssStyleSheet& sheet, std::u16string_view text);
const CCssSelector* FindSelector(const CCssStyleSheet& sheet, std::u16string_view name);
int ApplySelector(CHtmlAttribute& state, const CCssSelector& selector, std::u16string_view cls,
                  std::u16string_view id);
HtmlLength ParseCssLength(std::u16string_view text, int context);
COLORREF ParseHtmlColor(std::u16string_view text);
// One declaration into the state.
void ApplyProperty(CHtmlAttribute& state, int code, std::u16string_view value);

// ---- the reader ---------------------------------------------------------------------------

// Tag codes; an end tag adds this bit.
constexpr int VX_TAG_END = 0x8000;
constexpr int VX_TAG_NONE = 65535;
enum : int {
    VX_TAG_A = 1, VX_TAG_B, VX_TAG_I, VX_TAG_S, VX_TAG_U, VX_TAG_TT, VX_TAG_H1, VX_TAG_H2, VX_TAG_H3,
    VX_TAG_H4, VX_TAG_H5, VX_TAG_H6, VX_TAG_EM, VX_TAG_TH, VX_TAG_SUB, VX_TAG_SUP, VX_TAG_DFN,
    VX_TAG_BIG, VX_TAG_VAR, VX_TAG_KBD, VX_TAG_CODE, VX_TAG_FONT, VX_TAG_CITE, VX_TAG_SMALL,
    VX_TAG_BLINK, VX_TAG_CENTER, VX_TAG_STRONG, VX_TAG_ADDRESS, VX_TAG_BASEFONT, VX_TAG_PRE,
    VX_TAG_BODY, VX_TAG_LI, VX_TAG_OL, VX_TAG_UL, VX_TAG_SAMP, VX_TAG_TEXTAREA,
    VX_TAG_BR = 0x4001, VX_TAG_META, VX_TAG_HEAD, VX_TAG_HTML, VX_TAG_SCRIPT, VX_TAG_TITLE,
    VX_TAG_P = 0x4008, VX_TAG_DD, VX_TAG_DL, VX_TAG_DT, VX_TAG_HR, VX_TAG_TD, VX_TAG_TR, VX_TAG_DIV,
    VX_TAG_IMG, VX_TAG_DIR, VX_TAG_SPAN, VX_TAG_FORM, VX_TAG_LINK, VX_TAG_MENU, VX_TAG_INPUT,
    VX_TAG_TABLE, VX_TAG_STYLE, VX_TAG_CAPTION, VX_TAG_MARQUEE, VX_TAG_BLOCKQUOTE = 0x401C,
    VX_TAG_BASE, VX_TAG_SELECT, VX_TAG_OPTION,
};
// The code of a tag's text (its first word).
int HtmlTagCode(std::u16string_view tagText);
bool IsHtmlBoxTag(int code);
bool IsParagraphClosingTag(int code);
// One attribute's value of a tag's text; empty when absent.
std::u16string GetHtmlAttribute(std::u16string_view tagText, std::u16string_view name);
// The five entities, in their order.
std::u16string DecodeHtmlEntities(std::u16string run);

// The cascade of one start tag (the state is pushed first).
void ApplyTag(CHtmlAttribute& state, int code, std::u16string_view tagText, const CCssStyleSheet* sheet);
void PopStates(CHtmlAttribute& state, int n);

struct CTagLog {
    int code = 0;
    std::u16string text;
    int reapply = 0;
};

// Fetches what an address names (a LINK style sheet): the bytes, false on failure.
using HtmlFetcher = std::function<bool(const std::u16string& url, size_t cap, std::string& out)>;
// The fetcher every import uses (vx/net by default); tests may set their own, empty restores.
void SetHtmlFetcher(HtmlFetcher fetcher);

class CHtmlImport {
public:
    // Takes the text over (script and comment removal works on it).
    explicit CHtmlImport(std::u16string text);
    // A nested import: reads the outer text (not owned) from a position, borrowing the sheet.
    CHtmlImport(std::u16string_view text, size_t start, const CCssStyleSheet* sheet);
    ~CHtmlImport();
    CHtmlImport(const CHtmlImport&) = delete;
    CHtmlImport& operator=(const CHtmlImport&) = delete;

    std::u16string_view Text() const { return m_text; }
    void Reset() { m_pos = m_start; m_tagStart = m_tagEnd = m_start; m_tagCode = VX_TAG_NONE; m_first = true; }

    void PrepareStyleSheet();
    const CCssStyleSheet* Sheet() const { return m_sheet; }
    std::u16string GetSourceUrl(bool recompute = false);
    void SetSourceUrl(const std::u16string& url) { m_sourceUrl = url; m_sourceRead = true; }
    // The root box element (or none) in Elements().
    void GetBodyElements();
    bool GetSingleImageUrl(std::u16string& url);
    const std::vector<std::unique_ptr<CHtmlElement>>& Elements() const { return m_elements; }

    // Reader.
    int FindNextTag();
    int ReadRun();
    int FindTag(std::u16string_view name);
    void SkipTo(size_t position);
    int Step();
    int Next();
    int GetTagCode();
    const std::u16string& Run() const { return m_run; }
    const std::u16string& TagText() const { return m_tagText; }
    size_t TagStart() const { return m_tagStart; }
    size_t Position() const { return m_pos; }
    std::u16string Attribute(std::u16string_view name) const { return GetHtmlAttribute(m_tagText, name); }
    // The log entry at count + n - 1 (n = 0 the newest), or null.
    const CTagLog* GetOpenTag(int n) const;
    size_t LogCount() const { return m_log.size(); }

    CHtmlAttribute m_state;
    // The pending tag of the last step (applied at the next one).
    int m_pendingCode = 0;
    std::u16string m_pendingText;
    int m_pendingReapply = 0;

private:
    int PushOrPop(int code, const std::u16string& text, int reapply, size_t* closedAt);
    bool ChangesStyle(int code);
    void StripScriptsAndComments();

    std::u16string m_own;
    std::u16string m_received;
    std::u16string_view m_text;
    size_t m_start = 0;
    size_t m_pos = 0;
    size_t m_tagStart = 0;
    size_t m_tagEnd = 0;
    bool m_first = true;
    std::u16string m_run;
    std::u16string m_tagText;
    int m_tagCode = VX_TAG_NONE;
    std::vector<CTagLog> m_log;
    int m_pendingPops = 0;
    size_t m_closedAt = 0;
    std::u16string m_sourceUrl;
    bool m_sourceRead = false;
    const CCssStyleSheet* m_sheet = nullptr;
    std::unique_ptr<CCssStyleSheet> m_ownSheet;
    std::vector<std::unique_ptr<CHtmlElement>> m_elements;
};

// A decoded HTML fragment split into a heading (its first short run that holds more than
// blanks and punctuation, unless a plain heading is no larger than the text after it) and a
// body (the rest, runs joined as they are). True only when both came out non-empty.
bool SplitHtmlHeadingAndBody(const std::u16string& decoded, std::u16string& heading, std::u16string& body);
