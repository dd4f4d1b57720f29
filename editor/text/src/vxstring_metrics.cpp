// Shaping and measuring of a text run. Every measure is in tenths of a point: the run's font
// is opened at its own lfHeight, so one font unit is one logical unit whatever the device.
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/printer/vxprinter.h"
#include "vx/objects/symbolobj.h"
#include "vx/document/fontobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

// Shapes one run of characters with Uniscribe, measures its glyphs with GDI and leaves width,
// height, ascent and ink overhang in the run. CalcMetrics drives it: it loads the font's metrics
// into m_otm, then either shapes, places and sums glyphs or takes the box of an inner object, and
// adds the effect margins after that. The helpers read what earlier steps left in m_otm, m_item
// and the glyph arrays, so the order matters. Measured glyphs go into one cache shared by the
// runs. CanDisplay shapes into buffers of its own and leaves the run as it was.
BOOL g_bDropInternalLeading = FALSE;

namespace {

// Effect margin factors (left, top, right, bottom) by effect number.
constexpr int kEffectMargins[8][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 2, 2}, {0, 0, 0, 0},
    {1, 1, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 0, 0, 0},
};

// Gives the first 16 bits of the analysis as one word: eScript in the low ten bits, the flags in
// the six above.
WORD& AnalysisWord(SCRIPT_ANALYSIS& a)
{
    static_assert(sizeof(SCRIPT_ANALYSIS) == 4);
    return *reinterpret_cast<WORD*>(&a);
}

// Measuring ignores the escapement: metrics are along the run, and one opened face serves
// every angle.
LOGFONTW Unturned(LOGFONTW lf)
{
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    return lf;
}

// Shapes chars; a complex script the font lacks is tried once more as no script.
HRESULT ShapeWithRetry(const vx::Font& font, const WCHAR* chars, int length, int capacity, SCRIPT_ANALYSIS& a,
                       WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttr, int* count)
{
    HRESULT hr = ScriptShape(font, chars, length, capacity, &a, glyphs, logClust, visAttr, count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
        // Clears eScript to SCRIPT_UNDEFINED and keeps the flags, fRTL and fNoGlyphIndex among
        // them. The change is made in the caller's analysis, so a later ScriptPlace works with the
        // script that was really shaped.
        AnalysisWord(a) &= 0xFC00;
        hr = ScriptShape(font, chars, length, capacity, &a, glyphs, logClust, visAttr, count);
    }
    return hr;
}

// Glyph metrics of every font measured in this process, so that a text fitted through many
// sizes, or cut into many runs, measures each glyph of a font once. Bounded by the number of
// fonts kept.
class GlyphMetricsCache {
public:
    using Table = std::unordered_map<UINT, GLYPHMETRICS>;
    Table& For(const LOGFONTW& lf, bool byIndex)
    {
        // The runs of a label ask for one font after another: the last table answers again
        // without its key being made and hashed.
        if (m_last && byIndex == m_lastByIndex && SameKey(lf, m_lastFont))
            return *m_last;
        std::u16string key(std::u16string_view(lf.lfFaceName));
        const LONG values[] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfWeight,
                               LONG(lf.lfItalic), LONG(lf.lfCharSet), LONG(lf.lfPitchAndFamily), LONG(byIndex)};
        // Each value goes in as its raw four bytes, two char16_t, so the part after the face name
        // has a fixed length and needs no number formatting.
        for (LONG v : values) {
            key += u'|';
            key += std::u16string_view(reinterpret_cast<const char16_t*>(&v), sizeof v / sizeof(char16_t));
        }
        // Emptied only when a new key would pass the limit; a font already kept never costs the
        // others their tables. Clearing leaves m_last dangling until the assignment below.
        if (m_tables.size() >= 512 && !m_tables.count(key))
            m_tables.clear();
        // The map's nodes do not move on a rehash, so this pointer and the returned reference hold
        // until the tables are cleared.
        m_last = &m_tables[key];
        m_lastFont = lf;
        m_lastByIndex = byIndex;
        return *m_last;
    }

private:
    // The fields the key is made of.
    static bool SameKey(const LOGFONTW& a, const LOGFONTW& b)
    {
        // Must compare the same fields that For puts into the key, except byIndex, which For
        // checks itself. A field added to one and not the other would hand out the table of
        // another font.
        return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
               a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic && a.lfCharSet == b.lfCharSet &&
               a.lfPitchAndFamily == b.lfPitchAndFamily &&
               std::u16string_view(a.lfFaceName) == std::u16string_view(b.lfFaceName);
    }

    std::unordered_map<std::u16string, Table> m_tables;
    Table* m_last = nullptr;
    LOGFONTW m_lastFont {};
    bool m_lastByIndex = false;
};

GlyphMetricsCache& SharedGlyphMetrics()
{
    static GlyphMetricsCache cache;
    return cache;
}

int Normalized(int angle)
{
    // The remainder keeps the sign of the angle: -900 stays -900 and becomes 2700, while 3600
    // becomes 0.
    angle %= 3600;
    return angle < 0 ? angle + 3600 : angle;
}

} // namespace

void CVxString::SetScriptItem(const SCRIPT_ITEM& item)
{
    m_item = item;
    // Only makes room for one entry per character; the cluster values come from ScriptShape in
    // CalcMetrics.
    m_logClust.SetSize(GetSize());
}

void CVxString::GetDrawLogFont(LOGFONTW& lf) const
{
    lf = m_font.m_logFont;
    int angle = m_nAngle;
    // A face name with a leading @ gives far-east glyphs lying on their side, so turning the whole
    // run by a further 90 degrees stands them upright in the column.
    if (m_bVertical && !m_bEmbedded && m_font.GetMultiByteKind() != 0) {
        std::u16string face = u"@";
        face += std::u16string_view(m_font.m_logFont.lfFaceName);
        vx::SetFaceName(lf, face);
        angle += 900;
    }
    // The run's angle counts clockwise and lfEscapement counterclockwise. An upright column at
    // m_nAngle 0 has angle 900 and gets 2700, which heads down the page.
    lf.lfEscapement = Normalized(3600 - angle);
}

std::shared_ptr<const vx::Font> CVxString::SelectMeasureFont(const LOGFONTW& lf)
{
    LOGFONTW natural = Unturned(lf);
    auto font = vx::Font::Get(natural);
    // For a stretched or narrowed font the average width is read from the same face at its natural
    // width, so m_nAveCharWidth does not follow lfWidth. If that face cannot be opened the old
    // value stays.
    if (natural.lfWidth != 0) {
        natural.lfWidth = 0;
        if (auto plain = vx::Font::Get(natural))
            m_nAveCharWidth = plain->GetTextMetrics().tmAveCharWidth;
    } else if (font) {
        m_nAveCharWidth = font->GetTextMetrics().tmAveCharWidth;
    }
    return font;
}

int CVxString::PrepareShapeBuffers()
{
    // A character may yield several glyphs, so there is room for more glyphs than characters: 5
    // characters give 26. CalcMetrics cuts the arrays to the real counts after shaping.
    const int capacity = int(GetSize()) * 2 + 16;
    m_glyphs.RemoveAll();
    m_glyphs.SetSize(capacity);
    m_visAttr.RemoveAll();
    m_visAttr.SetSize(capacity);
    m_logClust.RemoveAll();
    m_logClust.SetSize(capacity);
    m_advance.RemoveAll();
    m_advance.SetSize(capacity);
    m_glyphOffset.RemoveAll();
    m_glyphOffset.SetSize(capacity);
    return capacity;
}

void CVxString::CalcMetrics(CDC* dc, BOOL refresh)
{
    const int length = int(GetSize());
    // Extra space set for the characters survives a new measuring as long as their number is the
    // same; with another length the entries no longer match and are dropped.
    if (m_extraSpace.GetSize() != length) {
        m_extraSpace.RemoveAll();
        m_extraSpace.SetSize(length);
    }
    LOGFONTW lf;
    GetDrawLogFont(lf);
    auto font = SelectMeasureFont(lf);
    if (!font)
        return; // no face at all: the run keeps what it had
    // With this flag ScriptShape returns characters in m_glyphs instead of glyph indices, and
    // MeasureGlyphs must then ask for outlines by character.
    if (m_font.GetMultiByteKind() != 0)
        m_item.a.fNoGlyphIndex = 1;
    m_otm = font->GetOutlineTextMetrics();
    TEXTMETRICW& tm = m_otm.otmTextMetrics;
    // tm refers into m_otm, so the change also reaches the helpers that read m_otm later. Height
    // 240, ascent 190 and leading 40 become 200 and 150; the descent of 50 is unchanged.
    if (g_bDropInternalLeading) {
        tm.tmHeight -= tm.tmInternalLeading;
        tm.tmAscent -= tm.tmInternalLeading;
        tm.tmInternalLeading = 0;
    }
    // An empty run keeps the height and ascent of its font but has no width, and gets no effect
    // margins.
    if (length == 0) {
        m_cy = tm.tmHeight;
        m_nAscent = tm.tmAscent;
        m_nMaxAscent = tm.tmAscent;
        m_nMaxDescent = tm.tmHeight - tm.tmAscent;
        m_cx = m_nInkLeft = m_nInkRight = 0;
        return;
    }
    if (m_pInner) {
        RefreshInner(dc, refresh);
        AddEffectExtents();
        return;
    }

    const int capacity = PrepareShapeBuffers();
    int count = 0;
    if (FAILED(ShapeWithRetry(*font, reinterpret_cast<const WCHAR*>(GetData()), length, capacity, m_item.a,
                              m_glyphs.GetData(), m_logClust.GetData(), m_visAttr.GetData(), &count)))
        return;
    m_glyphs.SetSize(count);
    m_visAttr.SetSize(count);
    m_advance.SetSize(count);
    m_glyphOffset.SetSize(count);
    m_logClust.SetSize(length);
    static_assert(sizeof(UINT) == sizeof(int));
    // Takes the analysis as shaping left it, since the retry may have changed the script. The cast
    // fills the unsigned advance array in place and relies on the equal sizes asserted above.
    ScriptPlace(*font, m_glyphs.GetData(), count, m_visAttr.GetData(), &m_item.a,
                reinterpret_cast<int*>(m_advance.GetData()), m_glyphOffset.GetData(), nullptr);
    MeasureGlyphs(*font, count);
    m_bUnshaped = FALSE;

    int measured = count;
    // A run of break kind 1 is measured without its last glyph; if that was the only one, nothing
    // is left and the width is cleared at the end.
    if (GetBreakKind() == 1)
        measured = std::max(measured - 1, 0);
    CalcExtent(measured, tm);
    // Pitch 1 is FIXED_PITCH. Upright fixed-pitch text counts as filling its cells exactly, and
    // this comes before AddEffectExtents so that effect margins are still added.
    if ((lf.lfPitchAndFamily & 3) == 1 && !lf.lfItalic)
        m_nInkLeft = m_nInkRight = 0;
    AddEffectExtents();
    // Comes after AddEffectExtents because that adds ink margins and extra space again. The height
    // and ascent stay, so a lone break still has its line height.
    if (measured == 0 || GetAt(0) == 0x0D)
        m_cx = m_nInkLeft = m_nInkRight = 0;
}

void CVxString::MeasureGlyphs(const vx::Font& font, int glyphCount)
{
    m_glyphMetrics.RemoveAll();
    LOGFONTW lf;
    GetDrawLogFont(lf);
    // Tells whether m_glyphs holds glyph indices or characters. It is part of the cache key,
    // because the same number means different glyphs in the two cases.
    const bool byIndex = !m_item.a.fNoGlyphIndex;
    const UINT format = GGO_METRICS | (byIndex ? GGO_GLYPH_INDEX : 0);
    const bool fixed = (lf.lfPitchAndFamily & 3) == 1 && !lf.lfItalic;
    m_glyphMetrics.SetSize(glyphCount);
    GlyphMetricsCache::Table& shared = SharedGlyphMetrics().For(lf, byIndex);
    for (int i = 0; i < glyphCount; ++i) {
        const UINT key = m_glyphs[i];
        GLYPHMETRICS gm{};
        if (const auto found = shared.find(key); found != shared.end()) {
            m_glyphMetrics[i] = found->second;
            continue;
        }
        {
            DWORD result = font.GetGlyphOutline(key, format, &gm, 0, nullptr);
            if (result == GDI_ERROR) {
                // Measured as a space; by index that is the space's glyph, not glyph 32.
                const UINT space = byIndex ? font.GlyphForChar(0x20) : 0x20;
                result = font.GetGlyphOutline(space, format, &gm, 0, nullptr);
                if (result == GDI_ERROR)
                    gm = GLYPHMETRICS{};
            }
            // A glyph without ink, such as a space, takes its advance cell as its box: an advance
            // of 60 gives ink from 0 to 60. The casts through int keep the sign of the short for
            // CalcExtent, which converts back.
            if (result == 0 || gm.gmBlackBoxX == 0 || gm.gmBlackBoxY == 0) {
                gm.gmBlackBoxX = UINT(int(gm.gmCellIncX));
                gm.gmBlackBoxY = UINT(int(gm.gmCellIncY));
                gm.gmptGlyphOrigin = POINT{0, 0};
            }
            if (fixed) {
                gm.gmBlackBoxX = UINT(int(gm.gmCellIncX));
                gm.gmptGlyphOrigin.x = 0;
            }
            // Stored after the adjustments, fallbacks included, so a glyph that failed is not
            // asked for again. This works because pitch and italic, which decide the fixed case,
            // are in the key.
            shared.emplace(key, gm);
        }
        m_glyphMetrics[i] = gm;
    }
}

void CVxString::CalcExtent(int count, const TEXTMETRICW& tm)
{
    const int length = int(GetSize());
    const int glyphs = int(m_glyphs.GetSize());
    count = std::clamp(count, 0, std::min({glyphs, int(m_advance.GetSize()), int(m_glyphMetrics.GetSize())}));
    const bool rtl = IsRightToLeft();
    const int gap = GetSpacingGap();
    // Glyphs that begin a character: from the second character on left to right (a gap goes
    // before them), from the first right to left (a gap goes after them).
    std::vector<char> starts(std::size_t(glyphs), 0);
    // Characters sharing a glyph mark it once. Left to right, clusters {0, 0, 1} mark glyphs 0 and
    // 1, and a single gap falls between them.
    for (int j = rtl ? 0 : 1; j < std::min(length, int(m_logClust.GetSize())); ++j)
        if (m_logClust[j] < glyphs)
            starts[m_logClust[j]] = 1;
    auto gapAfter = [&](int i) {
        // The last measured glyph has no gap, so three characters get two. A glyph of zero
        // advance, such as a combining mark, brings none either.
        if (i + 1 >= count)
            return false;
        const int g = rtl ? i : i + 1;
        return starts[g] && m_advance[g] != 0;
    };

    m_cx = 0;
    // Here the glyphs are stacked, each with an advance taking one line height. Three glyphs at
    // height 240 with a gap of 24 make 768. The widest character gives the size across, and the
    // ascent is its middle.
    if (IsVerticalSingleByte()) {
        m_cy = tm.tmMaxCharWidth;
        m_nAscent = m_cy / 2;
        m_nInkLeft = m_nInkRight = 0;
        for (int i = 0; i < count; ++i) {
            if (m_advance[i] == 0)
                continue;
            m_cx += tm.tmHeight;
            if (gapAfter(i))
                m_cx += gap;
        }
        return;
    }
    m_nAscent = m_bVertical ? tm.tmHeight / 2 : tm.tmAscent;
    m_cy = tm.tmHeight;
    // Starts from opposite extremes so that the first glyph's ink replaces them; a run with
    // nothing to measure has no ink margins.
    m_nInkLeft = count ? tm.tmMaxCharWidth : 0;
    m_nInkRight = count ? -tm.tmMaxCharWidth : 0;
    for (int i = 0; i < count; ++i) {
        const GLYPHMETRICS& g = m_glyphMetrics[i];
        const int du = i < m_glyphOffset.GetSize() ? int(m_glyphOffset[i].du) : 0;
        const int left = rtl ? m_cx - du + int(g.gmptGlyphOrigin.x) : m_cx + int(g.gmptGlyphOrigin.x);
        m_nInkLeft = std::min(m_nInkLeft, left);
        m_nInkRight = std::max(m_nInkRight, m_cx - du + int(g.gmBlackBoxX) + int(g.gmptGlyphOrigin.x));
        m_cx += int(m_advance[i]);
        if (gapAfter(i))
            m_cx += gap;
    }
    // Turns the ink's right edge into an overhang past the advance. A glyph with origin 5, box 50
    // and advance 60 gives left 5 and right 55 - 60 = -5, which is blank space.
    m_nInkRight -= m_cx;
}

int CVxString::GetEffectStrokeWidth() const
{
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    // A thirtieth of the larger measure: height 240 gives 8. Small fonts would round to 0 and are
    // held at 1.
    return std::max(int(std::max(tm.tmHeight, tm.tmAveCharWidth)) / 30, 1);
}

void CVxString::GetEffectMargins(RECT& out, int w) const
{
    const int effect = m_font.m_effect >= 0 && m_font.m_effect < 8 ? m_font.m_effect : 0;
    const int* f = kEffectMargins[effect];
    const int l = f[0] * w, t = f[1] * w, r = f[2] * w, b = f[3] * w;
    // The factors are fixed to the page, while out is relative to the run. At 900 the run heads
    // down the page, so its start is the page's top and its top faces the page's right: margins 8,
    // 8, 16, 16 become 8, 16, 16, 8.
    switch (GetEffectiveAngle()) {
    case 0:
        out = RECT{l, t, r, b};
        break;
    case 900:
        out = RECT{t, r, b, l};
        break;
    case 1800:
        out = RECT{r, b, l, t};
        break;
    default:
        out = RECT{b, l, t, r};
        break;
    }
}

// Adds to the extents already in the run, so it must follow a fresh CalcExtent or TakeInnerBox; a
// second call would widen the run again.
void CVxString::AddEffectExtents()
{
    m_nEffectWidth = GetEffectStrokeWidth();
    RECT m;
    // The margins count with a width of at least 6 even where the stroke kept in m_nEffectWidth is
    // thinner.
    GetEffectMargins(m, std::max(m_nEffectWidth, 6));
    m_nAscent += m.top;
    m_nInkRight += m.right + 4;
    m_nMaxAscent = std::max(m_nMaxAscent, m_nAscent);
    m_nInkLeft -= m.left + 4;
    m_cy += m.top + m.bottom;
    m_nMaxDescent = std::max(m_nMaxDescent, m_cy - m_nAscent);

    if (m_bVertical && m_font.m_underline > 0 && !m_bEmbedded) {
        // Room for the line beside the column.
        const int cy = m_cy;
        // Half of the added third goes before the centre line, which keeps the column centred: 240
        // grows to 320 and the ascent by 40.
        m_nAscent += cy / 6;
        m_cy += cy / 3;
    } else if (m_font.m_underline != 0) {
        // Grows the height only if the underline would fall below it. With ascent 190, height 240
        // and strikeout size 12, underline 1 reaches 226 and changes nothing; underline 2 reaches
        // 250 and sets it.
        m_cy = std::max(m_cy, m_nAscent + (m_cy - m_nAscent) / 4 +
                                  2 * int(m_otm.otmsStrikeoutSize) * m_font.m_underline);
    }
    // The last character's extra space belongs to the gap after the run.
    const int n = std::min(int(m_extraSpace.GetSize()), int(GetSize()) - 1);
    for (int i = 0; i < n; ++i)
        m_cx += int(m_extraSpace[i]);
}

void CVxString::RefreshInner(CDC* dc, BOOL refresh)
{
    if (!m_pInner)
        return;
    if (refresh)
        if (auto* dateTime = dynamic_cast<CDateTimeObj*>(m_pInner))
            dateTime->RecalcFrame();
    if (auto* text = dynamic_cast<CTextObj*>(m_pInner)) {
        text->SetFontSettings(m_font);
        text->RecalcLayout(1, 1, 0);
    }
    // Read last, since the recalculations above may change the object's rectangle.
    TakeInnerBox();
    m_bInnerDirty = FALSE;
}

// Lets the inner object's box stand in for a shaped glyph. Needs m_pInner set and m_otm loaded, as
// CalcMetrics does first.
void CVxString::TakeInnerBox()
{
    const RECT& r = m_pInner->m_rect;
    const int w = int(r.right - r.left), h = int(r.bottom - r.top);
    const int angle = m_pInner->m_angle * 10 + (m_bVertical ? 900 : 0);
    // A quarter turn swaps the sides: a box 300 wide and 100 high at 90 degrees advances 100 and
    // is 300 across. In a vertical run the two turns add up to 1800 and the width is the advance
    // again.
    const bool across = angle % 1800 != 0;
    const int advance = across ? h : w;
    const int cross = across ? w : h;
    const bool symbol = m_pInner->IsKindOf(RUNTIME_CLASS(CSymbolObj));
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    m_cx = advance;
    m_cy = !m_bVertical && symbol ? int(tm.tmHeight) : cross;
    m_nInkLeft = m_nInkRight = 0;
    const bool fontBearing = dynamic_cast<CFontObj*>(m_pInner) != nullptr;
    // In a horizontal run, font-bearing objects and symbols sit on the baseline of the run's font;
    // others are centred on it.
    m_nAscent = !m_bVertical && (fontBearing || symbol) ? int(tm.tmAscent) : m_cy / 2;
    if (m_glyphMetrics.IsEmpty())
        m_glyphMetrics.SetSize(1);
    if (m_advance.IsEmpty())
        m_advance.SetSize(1);
    if (m_glyphOffset.IsEmpty())
        m_glyphOffset.SetSize(1);
    GLYPHMETRICS gm{};
    gm.gmBlackBoxX = UINT(int(short(advance)));
    gm.gmBlackBoxY = UINT(int(short(cross)));
    gm.gmCellIncX = short(advance);
    gm.gmCellIncY = short(cross);
    m_glyphMetrics[0] = gm;
    m_advance[0] = UINT(advance);
    m_glyphOffset[0] = GOFFSET{0, 0};
}

BOOL CVxString::CanDisplay(const CVxFontInfo& font) const
{
    const int length = int(GetSize());
    if (length == 0)
        return TRUE;
    auto face = vx::Font::Get(Unturned(font.m_logFont));
    if (!face)
        return FALSE;
    // A copy, because the flag below and the shaping retry both change it and the run must keep
    // its own script.
    SCRIPT_ANALYSIS a = m_item.a;
    if (font.GetMultiByteKind() != 0)
        a.fNoGlyphIndex = 1;
    const auto capacity = std::size_t(length) * 2 + 16;
    std::vector<WORD> glyphs(capacity), logClust(capacity);
    std::vector<SCRIPT_VISATTR> visAttr(capacity);
    int count = 0;
    if (FAILED(ShapeWithRetry(*face, reinterpret_cast<const WCHAR*>(GetData()), length, int(capacity), a,
                              glyphs.data(), logClust.data(), visAttr.data(), &count)))
        return FALSE;
    const SCRIPT_PROPERTIES** scripts = nullptr;
    int scriptCount = 0;
    ScriptGetProperties(&scripts, &scriptCount);
    SCRIPT_FONTPROPERTIES props;
    ScriptGetFontProperties(*face, &props);
    // Read after shaping, so a retry's cleared script counts. Zero-width glyphs are normal in
    // complex scripts, but elsewhere they mean the font cannot show the character.
    const bool complex = a.eScript < scriptCount && scripts[a.eScript]->fComplex;
    for (int i = 0; i < count; ++i) {
        const WORD g = glyphs[std::size_t(i)];
        if (g == props.wgDefault || (g == props.wgInvalid && props.wgInvalid != props.wgBlank) ||
            (visAttr[std::size_t(i)].fZeroWidth && !complex))
            return FALSE;
    }
    return TRUE;
}

int CVxString::GetEffectiveAngle() const { return Normalized(m_nAngle + (m_bVertical ? 900 : 0)); }

BOOL CVxString::IsVerticalSingleByte() const { return m_bVertical && m_font.GetMultiByteKind() == 0; }

int CVxString::GetSpacingGap() const
{
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    const int unit = IsVerticalSingleByte() ? int(tm.tmHeight) : int(tm.tmAveCharWidth);
    // The spacing is a percentage of the average width, or of the height in a stacked column: 10
    // at height 240 gives 24. Division drops the fraction.
    return m_nCharSpacing * unit / 100;
}

void CVxString::SetPrinterInfo(const CLayoutPageList* pages)
{
    const CLayoutPage* page = pages ? pages->GetActivePage() : nullptr;
    if (!page) {
        m_nWidthAdjust = 0;
        return;
    }
    const CVXPrinter* printer = page->m_sheet.GetPrinter();
    m_nWidthAdjust = printer ? int(printer->GetWidthAdjustment()) : 0;
    m_bPrinterFlag = printer != nullptr;
}
