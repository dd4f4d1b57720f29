// The text object's lbl record: the current and older record forms byte for byte, the fitting
// code, bad records, and the import of the old chunked record.
#include "font_test_env.h"
#include "lblbytes.h"
#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Bytes {
    std::vector<BYTE> b;
    Bytes& w8(unsigned v) { b.push_back(BYTE(v)); return *this; }
    Bytes& w16(unsigned v) { return w8(v & 0xFF).w8((v >> 8) & 0xFF); }
    Bytes& w32(unsigned v) { return w16(v & 0xFFFF).w16(v >> 16); }
    Bytes& add(const std::vector<BYTE>& o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
    Bytes& raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};

using texttest::Contents;
using texttest::Store;

class TextLblTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
    }

    // A clipping fixed frame (code 1: neither its rectangle nor its text size change through
    // loading) in Liberation Mono 10 pt.
    static std::unique_ptr<CTextObj> Text(const char16_t* text)
    {
        auto t = std::make_unique<CTextObj>(RECT{0, 0, 2000, 400});
        t->m_font = Font();
        t->m_control = VX_FIXEDFRAME;
        t->m_shrink = t->m_autoLF = FALSE;
        t->m_aspectNormal = t->m_clipFrame = TRUE;
        t->SetText(text);
        return t;
    }

    static std::vector<BYTE> StoreText(CTextObj& t, int version)
    {
        return Store(version, [&](CArchive& ar) { t.Serialize(ar); });
    }
    // The common and font parts of the object, which the text record follows.
    static std::vector<BYTE> FontPart(CTextObj& t, int version)
    {
        return Store(version, [&](CArchive& ar) { t.CFontObj::Serialize(ar); });
    }
    static void Load(const std::vector<BYTE>& bytes, int version, CTextObj& t)
    {
        texttest::Load(bytes, version, [&](CArchive& ar) { t.Serialize(ar); });
    }
    static std::u16string Plain(const CTextObj& t) { return std::u16string(t.m_plainText.GetString()); }
};

// ---- the current record and its older archive form -----------------------------------------

TEST_F(TextLblTest, RecordIsByteExactAndRoundTripsInBothArchiveVersions)
{
    for (const int version : {80, 66}) {
        SCOPED_TRACE(version);
        auto t = Text(u"No 12\rAB");
        t->m_vertical = FALSE;
        t->m_horizontalAlignment = VX_HALIGN_RIGHT;
        t->m_verticalAlignment = VX_VALIGN_BOTTOM;
        t->m_inLineAlignment = VX_INLINE_CENTER;
        t->m_caretPos = 3;
        t->m_charSpace = 20;
        t->m_lineSpace = -10;
        t->m_avoidImage = TRUE;
        t->m_orgPoint = 120;
        t->m_widthScale = 8000;
        t->SetNumbering(TRUE, 3, 5);
        // The runs take the spacing, as after any change of the settings.
        t->RecalcLayout(1, 1, 0);
        const std::vector<BYTE> head = FontPart(*t, version);
        const std::vector<BYTE> first = StoreText(*t, version);

        Bytes want;
        want.add(head)
            .w16(300).w32(0).w32(0)
            .w32(0).w32(0)
            .w32(VX_HALIGN_RIGHT).w32(VX_VALIGN_BOTTOM)
            .w32(3).w32(8)
            .w32(1) // FIXEDFRAME clipping
            .w32(20).w32(0xFFFFFFF6).w32(1).w32(1).w32(0).w32(120)
            .w32(0).w32(1).w32(8).w32(8000);
        if (version >= 80) {
            // The plain text as an archive string (wide mark, length), then the in-line alignment.
            want.w8(0xFF).w16(0xFFFE).w8(8);
            for (char16_t c : std::u16string(u"No 12\rAB"))
                want.w16(c);
            want.w32(VX_INLINE_CENTER);
        } else {
            want.w32(0);
        }
        want.w16(1).w32(3).w32(5) // one numbering area
            .w16(unsigned(t->m_runs.GetCount())); // the runs (the layout cuts them at line ends)
        ASSERT_GE(first.size(), want.b.size());
        EXPECT_EQ(std::vector<BYTE>(first.begin(), first.begin() + std::ptrdiff_t(want.b.size())), want.b);
        if (version < 80) // the empty object list closes the old record
            EXPECT_EQ(std::vector<BYTE>(first.end() - 2, first.end()), (std::vector<BYTE>{0, 0}));

        CTextObj back;
        Load(first, version, back);
        EXPECT_EQ(Plain(back), u"No 12\rAB");
        EXPECT_EQ(back.m_textLength, 8);
        EXPECT_EQ(back.m_horizontalAlignment, VX_HALIGN_RIGHT);
        EXPECT_EQ(back.m_charSpace, 20);
        EXPECT_EQ(back.m_lineSpace, -10);
        EXPECT_EQ(back.m_widthScale, 8000);
        ASSERT_EQ(back.m_numAreas.GetSize(), 1);
        EXPECT_EQ(back.m_numAreas[0], (VXNUMAREA{3, 5}));
        EXPECT_EQ(back.m_runs.GetCount(), t->m_runs.GetCount());
        EXPECT_EQ(StoreText(back, version), first);
    }
}

TEST_F(TextLblTest, FittingCodeIsStoredAndApplied)
{
    // FIXEDFRAME wrapping without shrinking is stored as 3.
    auto t = Text(u"AB");
    t->m_autoLF = TRUE;
    const size_t at = FontPart(*t, 80).size() + 2 + 4 * 8; // field 10
    std::vector<BYTE> bytes = StoreText(*t, 80);
    ASSERT_GT(bytes.size(), at + 4);
    EXPECT_EQ(bytes[at], 3);

    struct Case {
        BYTE code;
        BYTE clip;
        int control;
        BOOL autoLF;
    } cases[] = {
        {3, 1, VX_FIXEDFRAME, TRUE}, // a clipping frame stays fixed
        {3, 0, VX_LONGTEXT, TRUE},
        {9, 0, VX_FREE, FALSE},      // unknown codes are free texts
    };
    const size_t clipAt = at + 4 * 3; // field 13
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        bytes[at] = c.code;
        bytes[clipAt] = c.clip;
        CTextObj back;
        Load(bytes, 80, back);
        EXPECT_EQ(back.m_control, c.control);
        EXPECT_EQ(back.m_autoLF, c.autoLF);
    }
}

TEST_F(TextLblTest, CurrentRecordReaderBoundsItsValues)
{
    auto t = Text(u"AB");
    const size_t base = FontPart(*t, 80).size() + 2;
    const std::vector<BYTE> good = StoreText(*t, 80);
    auto put32 = [](std::vector<BYTE>& b, size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = BYTE(v >> (8 * i));
    };

    // A line pitch beyond what the layout takes is clamped; alignments outside their range
    // fall back.
    std::vector<BYTE> b = good;
    put32(b, base + 4 * 10, 500);       // lineSpace
    put32(b, base + 4 * 4, 9);          // horizontal alignment
    put32(b, base + 4 * 5, 7);          // vertical alignment
    CTextObj wide;
    Load(b, 80, wide);
    EXPECT_EQ(wide.m_lineSpace, 100);
    EXPECT_EQ(wide.m_horizontalAlignment, VX_HALIGN_LEFT);
    EXPECT_EQ(wide.m_verticalAlignment, VX_VALIGN_TOP);
    put32(b, base + 4 * 10, unsigned(-500));
    CTextObj narrow;
    Load(b, 80, narrow);
    EXPECT_EQ(narrow.m_lineSpace, -100);

    // Extension length 4: no width scale follows.
    b = good;
    put32(b, base + 4 * 17, 4);
    b.erase(b.begin() + std::ptrdiff_t(base + 4 * 18), b.begin() + std::ptrdiff_t(base + 4 * 19));
    CTextObj unscaled;
    unscaled.m_widthScale = 5000;
    Load(b, 80, unscaled);
    EXPECT_EQ(unscaled.m_widthScale, 10000);
    EXPECT_EQ(Plain(unscaled), u"AB");
}

TEST_F(TextLblTest, BadRecordsRaiseTheLoadError)
{
    auto t = Text(u"AB");
    const size_t base = FontPart(*t, 80).size();
    const std::vector<BYTE> good = StoreText(*t, 80);

    std::vector<BYTE> future = good;
    future[base] = 0x2D; // 301
    future[base + 1] = 0x01;
    CTextObj a;
    EXPECT_THROW(Load(future, 80, a), CArchiveException);

    for (size_t cut : {base + 1, base + 30, good.size() - 1}) {
        SCOPED_TRACE(cut);
        CTextObj b;
        EXPECT_THROW(Load(std::vector<BYTE>(good.begin(), good.begin() + std::ptrdiff_t(cut)), 80, b),
                     CArchiveException);
    }

    // Numbering areas and a caret outside the text are not kept.
    std::vector<BYTE> areas = good;
    const size_t plain = base + 2 + 4 * 19; // the plain text string, 4 + 2 * 2 bytes, then field 22
    const size_t count = plain + 4 + 4 + 4;
    ASSERT_EQ(areas[count], 0);
    areas[base + 2 + 4 * 6] = 50; // caretPos
    Bytes one;
    one.w16(1).w32(1).w32(40);
    areas.erase(areas.begin() + std::ptrdiff_t(count), areas.begin() + std::ptrdiff_t(count + 2));
    areas.insert(areas.begin() + std::ptrdiff_t(count), one.b.begin(), one.b.end());
    CTextObj c;
    Load(areas, 80, c);
    EXPECT_EQ(c.m_numAreas.GetSize(), 0);
    EXPECT_EQ(c.m_caretPos, 2);
}

TEST_F(TextLblTest, DamagedValuesNeverReachTheLayout)
{
    auto t = Text(u"AB");
    const size_t head = FontPart(*t, 80).size();
    const size_t base = head + 2;
    const std::vector<BYTE> good = StoreText(*t, 80);
    auto put32 = [](std::vector<BYTE>& b, size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = BYTE(v >> (8 * i));
    };

    // A frame far outside any label is refused (the layout's sums would overflow).
    std::vector<BYTE> far = good;
    put32(far, 8, 1u << 30); // the frame's right edge, in the common record
    CTextObj a;
    EXPECT_THROW(Load(far, 80, a), CArchiveException);

    // A width scale the layout never makes is no condensing; spacing is bounded.
    std::vector<BYTE> b = good;
    put32(b, base + 4 * 18, 1313754702u); // widthScale
    put32(b, base + 4 * 9, 5000);         // charSpace
    CTextObj scaled;
    Load(b, 80, scaled);
    EXPECT_EQ(scaled.m_widthScale, 10000);
    EXPECT_EQ(scaled.m_charSpace, 300);

    // A null object where a run stands is no run.
    std::vector<BYTE> nulls(good.begin(), good.begin() + std::ptrdiff_t(base + 4 * 19));
    Bytes tail;
    tail.w8(0xFF).w16(0xFFFE).w8(0) // empty plain text
        .w32(0)                     // in-line alignment
        .w16(0)                     // no numbering areas
        .w16(1).w16(0);             // one run, the null object tag
    nulls.insert(nulls.end(), tail.b.begin(), tail.b.end());
    CTextObj c;
    Load(nulls, 80, c);
    EXPECT_EQ(c.m_runs.GetCount(), 0);
    EXPECT_EQ(c.m_textLength, 0);
}

TEST_F(TextLblTest, SavingALoadedTextAgainGivesTheSameBytes)
{
    // A vertical free text centred across its lines, its frame narrower than the font: the
    // place of the text is not stored, and laying it out again from the frame must not move
    // the frame on every load.
    auto t = std::make_unique<CTextObj>(RECT{100, 100, 1500, 400});
    t->m_font = Font(u"Liberation Mono", 9999);
    t->m_control = VX_FREE;
    t->m_vertical = TRUE;
    t->m_verticalAlignment = VX_VALIGN_CENTER;
    t->m_logPen.lopnStyle = 6;
    t->m_logPen.lopnWidth.x = 5;
    for (const int version : {80, 66}) {
        SCOPED_TRACE(version);
        CTextObj once;
        Load(StoreText(*t, version), version, once);
        const std::vector<BYTE> first = StoreText(once, version);
        CTextObj twice;
        Load(first, version, twice);
        EXPECT_EQ(StoreText(twice, version), first);
    }
}

TEST_F(TextLblTest, OldArchiveKeepsATextThatNeedsSeveralCodePages)
{
    // Neither the ANSI code page nor Shift JIS holds the whole text: each part goes in a run of
    // its own whose character set names its code page.
    vx::SetAnsiCodePage(1250);
    const std::u16string text = u"\u65E5\u672C\u8A9E\u306E\u30E9\u30D9\u30EB \u00C1rv\u00EDzt\u0171r\u0151 t\u00FCk\u00F6rf\u00FAr\u00F3g\u00E9p";
    auto t = Text(text.c_str());
    const std::vector<BYTE> stored = StoreText(*t, 66);
    // The Shift JIS words of the first two characters follow each other.
    const std::vector<BYTE> nihon = {0xFA, 0x93, 0x7B, 0x96};
    EXPECT_NE(std::search(stored.begin(), stored.end(), nihon.begin(), nihon.end()), stored.end());
    CTextObj back;
    Load(stored, 66, back);
    EXPECT_EQ(Plain(back), text);
    EXPECT_EQ(back.m_textLength, int(text.size()));
    for (POSITION pos = back.m_runs.GetHeadPosition(); pos;) {
        const auto* run = static_cast<const CVxString*>(back.m_runs.GetNext(pos));
        EXPECT_EQ(std::u16string(run->m_font.m_logFont.lfFaceName), std::u16string(t->m_font.m_logFont.lfFaceName));
        EXPECT_EQ(run->m_font.m_size, t->m_font.m_size);
    }
    // Read back and stored again, the text gives the same record.
    EXPECT_EQ(StoreText(back, 66), stored);
}

// ---- records of archives below version 80 ------------------------------------------------

TEST_F(TextLblTest, OlderRecordVersionsRead)
{
    struct Case {
        const char* name;
        int version;
        int linePitch, charPitch;
        int code;
        int orgPoint; // written from version 110
        int lineSpace, charSpace;
        int control;
        BOOL shrink, aspectNormal;
    } cases[] = {
        {"pitch codes", 100, 0, 2, 0, 0, -25, 100, VX_FREE, FALSE, FALSE},
        {"other pitch codes", 100, 2, 1, 0, 0, 25, 50, VX_FREE, FALSE, FALSE},
        {"proportional without a size", 200, 9, 9, 2, 0, 7, 3, VX_FIXEDFRAME, TRUE, FALSE},
        {"condensing with a size", 200, 9, 9, 4, 100, 7, 3, VX_FIXEDFRAME, TRUE, TRUE},
        {"early spacing", 105, 9, 9, 1, 0, 7, 3, VX_FIXEDFRAME, FALSE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Text(u"");
        Bytes rec;
        rec.add(FontPart(*source, 66))
            .w16(unsigned(c.version)).w32(unsigned(c.linePitch)).w32(unsigned(c.charPitch))
            .w32(0).w32(0).w32(VX_HALIGN_CENTER).w32(VX_VALIGN_TOP).w32(0).w32(0).w32(unsigned(c.code));
        if (c.version >= 110)
            rec.w32(3).w32(7).w32(0).w32(0).w32(0).w32(unsigned(c.orgPoint)).w32(0).w32(1);
        else if (c.version >= 101)
            rec.w32(3).w32(7).w32(0).w32(0);
        else
            rec.w32(0).w32(0);
        rec.w16(0).w16(0); // no numbering areas, no runs
        if (c.version >= 110)
            rec.w16(0); // the empty object list
        CTextObj back;
        Load(rec.b, 66, back);
        EXPECT_EQ(back.m_lineSpace, c.lineSpace);
        EXPECT_EQ(back.m_charSpace, c.charSpace);
        EXPECT_EQ(back.m_control, c.control);
        EXPECT_EQ(back.m_shrink, c.shrink);
        EXPECT_EQ(back.m_aspectNormal, c.aspectNormal);
        EXPECT_EQ(back.m_horizontalAlignment, VX_HALIGN_CENTER);
        // Records before 210 carry no pen and a hollow brush.
        EXPECT_EQ(back.m_logPen.lopnStyle, 5u);
        EXPECT_EQ(back.m_logBrush.lbStyle, 1u);
    }
}

// ---- the old chunked record ---------------------------------------------------------------

// A font record of the old layout: face, size in points.
std::vector<BYTE> OldFont(const char16_t* face, int points)
{
    std::vector<BYTE> r(kVxLegacyFontRecordSize, 0);
    r[8] = 0x90; // weight 400
    r[9] = 0x01;
    for (size_t i = 0; face[i] && i < 15; ++i) {
        r[18 + 2 * i] = BYTE(face[i]);
        r[19 + 2 * i] = BYTE(face[i] >> 8);
    }
    r[146] = BYTE(points);
    return r;
}

struct Legacy {
    Bytes b;
    Legacy(int version, int linePitch, bool vertical, int align)
    {
        const size_t size = version == 1 ? 204 : 210;
        b.zeros(size);
        b.b[11] = BYTE(linePitch);
        b.b[12] = vertical ? 1 : 0;
        b.b[14] = BYTE(align);
        const std::vector<BYTE> font = OldFont(u"Liberation Mono", 10);
        std::memcpy(b.b.data() + (version == 1 ? 18 : 24), font.data(), font.size());
    }
    Legacy& chunk(unsigned tag, const std::vector<BYTE>& data)
    {
        b.w32(tag).w32(unsigned(data.size())).add(data);
        return *this;
    }
    Legacy& text(const std::string& s) { return chunk(0x80000011, std::vector<BYTE>(s.begin(), s.end())); }
    Legacy& font(int index, const char16_t* face)
    {
        std::vector<BYTE> d(9, 0);
        d[8] = BYTE(index);
        const std::vector<BYTE> f = OldFont(face, 12);
        d.insert(d.end(), f.begin(), f.end());
        return chunk(0x80000014, d);
    }
    Legacy& area(unsigned bgn, unsigned end)
    {
        std::vector<BYTE> d(12, 0);
        d[8] = BYTE(bgn), d[9] = BYTE(bgn >> 8), d[10] = BYTE(end), d[11] = BYTE(end >> 8);
        return chunk(0x80000015, d);
    }
    Legacy& end() { b.w32(0x80000002); return *this; }
};

std::vector<std::u16string> RunTexts(const CTextObj& t)
{
    std::vector<std::u16string> out;
    for (POSITION pos = t.m_runs.GetHeadPosition(); pos;) {
        CString s;
        static_cast<const CVxString*>(t.m_runs.GetNext(const_cast<POSITION&>(pos)))->GetText(s);
        out.emplace_back(s.GetString());
    }
    return out;
}

CVxString* RunAt(const CTextObj& t, int n)
{
    POSITION pos = t.m_runs.FindIndex(n);
    return pos ? static_cast<CVxString*>(t.m_runs.GetAt(pos)) : nullptr;
}

TEST_F(TextLblTest, LegacyRecordImportsEveryChunkKind)
{
    // "No 12" CR "\xC1B" (A acute in code page 1250): the first line in font 0, the rest in 1.
    Legacy rec(2, 1, false, 1);
    rec.text("No 12\r\xC1" "B")
        .chunk(0x80000012, {0, 0, 0, 0, 0, 0, 1, 1})
        .chunk(0x80000033, {1, 2, 3}) // unknown: skipped
        .font(1, u"Liberation Sans")
        .area(3, 5)
        .area(6, 20) // past the text: dropped
        .end();
    rec.b.w32(0xDEADBEEF); // after the record: not consumed
    CTextObj t(RECT{0, 0, 2000, 400});
    EXPECT_EQ(t.ReadLegacy(rec.b.b.data(), rec.b.b.size(), 2, 0x10 | 1), rec.b.b.size() - 4);
    EXPECT_EQ(RunTexts(t), (std::vector<std::u16string>{u"No 12\r", u"\u00C1B"}));
    EXPECT_EQ(Plain(t), u"No 12\r\u00C1B");
    EXPECT_EQ(t.m_textLength, 8);
    EXPECT_EQ(RunAt(t, 0)->m_font.GetFaceName(), CString(u"Liberation Mono"));
    EXPECT_EQ(RunAt(t, 0)->m_font.m_size, 100);
    EXPECT_EQ(RunAt(t, 1)->m_font.GetFaceName(), CString(u"Liberation Sans"));
    EXPECT_EQ(RunAt(t, 1)->m_font.m_size, 120);
    ASSERT_EQ(t.m_numAreas.GetSize(), 1);
    EXPECT_EQ(t.m_numAreas[0], (VXNUMAREA{3, 5}));
    EXPECT_EQ(t.m_lineSpace, -25);
    EXPECT_EQ(t.m_horizontalAlignment, VX_HALIGN_CENTER);
    EXPECT_EQ(t.m_angle, 270); // horizontal, turned
    EXPECT_EQ(t.m_control, VX_FIXEDFRAME); // flag 1: code 1
    EXPECT_TRUE(t.m_clipFrame);
    EXPECT_EQ(t.m_logPen.lopnStyle, 5u);
    EXPECT_EQ(t.m_logBrush.lbStyle, 1u);
    EXPECT_EQ(t.m_selStart, t.m_selEnd);
}

TEST_F(TextLblTest, LegacyHeaderFormsAndFontIndices)
{
    // The 204-byte header of version 1; an index without a font chunk takes the object's
    // font; text bytes past the index bytes too.
    Legacy rec(1, 2, true, 2);
    rec.text("AB\rC").chunk(0x80000012, {4, 4}).end();
    CTextObj t(RECT{0, 0, 2000, 400});
    EXPECT_EQ(t.ReadLegacy(rec.b.b.data(), rec.b.b.size(), 1, 0x10 | 4), rec.b.b.size());
    EXPECT_EQ(Plain(t), u"AB\rC");
    ASSERT_FALSE(t.m_runs.IsEmpty());
    for (int i = 0; i < int(t.m_runs.GetCount()); ++i)
        EXPECT_EQ(RunAt(t, i)->m_font.GetFaceName(), CString(u"Liberation Mono"));
    EXPECT_EQ(t.m_lineSpace, 0);
    EXPECT_TRUE(t.m_vertical);
    EXPECT_EQ(t.m_horizontalAlignment, VX_HALIGN_LEFT);
    EXPECT_EQ(t.m_angle, 180); // vertical, turned
    EXPECT_EQ(t.m_control, VX_FREE); // flag 4: code 0
}

TEST_F(TextLblTest, LegacyRecordEndingEarlyImportsNothing)
{
    Legacy full(2, 0, false, 0);
    full.text("AB").chunk(0x80000012, {0, 0}).end();
    const std::vector<BYTE>& all = full.b.b;
    // Cut inside the header, inside a tag, a length, a chunk's data, and before the end tag.
    for (size_t cut : {size_t(100), size_t(212), size_t(217), size_t(219), all.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<BYTE> part(all.begin(), all.begin() + std::ptrdiff_t(cut));
        CTextObj t(RECT{0, 0, 2000, 400});
        EXPECT_EQ(t.ReadLegacy(part.data(), part.size(), 2, 0), 0u);
        EXPECT_EQ(t.m_runs.GetCount(), 0);
    }
    // A chunk whose length runs past the record.
    Legacy bad(2, 0, false, 0);
    bad.b.w32(0x80000011).w32(0xFFFFFFF0).raw("AB");
    bad.end();
    CTextObj t(RECT{0, 0, 2000, 400});
    EXPECT_EQ(t.ReadLegacy(bad.b.b.data(), bad.b.b.size(), 2, 0), 0u);
    EXPECT_EQ(t.m_runs.GetCount(), 0);
}

} // namespace
