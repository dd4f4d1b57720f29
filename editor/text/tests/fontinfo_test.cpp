// The font description, its file forms and the installed-font rules, on the text layer's
// test fonts (Liberation, DejaVu, IPA Gothic, OCR-B).
#include "font_test_env.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/fontpanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks a font description by setting its fields, sending it through a writer or lookup, and
// comparing the bytes, XML attributes or fields that come out with values worked out by hand. The
// fixture's SetUp gives each test code page 1250, the test fonts and an installed-font list. The
// code page, that list and the multi-byte character sets are global, so a test that changes one
// affects later calls in its own body, and the order of its steps matters. The binary forms are
// checked from both sides: hand-made bytes against the writers, and the same bytes fed to the
// readers.
class FontTest : public FontEnvTest {
protected:
    static CString Face(const CVxFontInfo& f) { return f.GetFaceName(); }
    // Fills exactly n units, with zeros after the text, so nothing of an older name is left
    // behind. n must not exceed the length of the field. A text of n or more units is cut and gets
    // no terminator.
    static void Name(WCHAR* field, const char16_t* text, std::size_t n)
    {
        std::u16string s(text);
        for (std::size_t i = 0; i < n; ++i)
            field[i] = i < s.size() ? s[i] : 0;
    }
    // Returns the first installed entry with that face name, or null. The pointer leads into the
    // global list itself, so it must not be used after a test clears or replaces the list.
    static const CVxFontInfo* Installed(const char16_t* face)
    {
        for (const CVxFontInfo& f : vx::InstalledFontList())
            if (Face(f) == CString(face))
                return &f;
        return nullptr;
    }

};

// SetPoint works in tenths of a point, holds the size between 10 and 9999, and returns the new
// lfHeight, which is the negative size. A second argument of 0 leaves the reference size as it
// was.
TEST_F(FontTest, ClearAndSetPointClampAndKeepTheReferenceSize)
{
    CVxFontInfo f;
    EXPECT_EQ(f.m_size, 288);
    EXPECT_EQ(f.m_orgSize, 288);
    EXPECT_EQ(f.m_logFont.lfHeight, -288);
    EXPECT_EQ(f.m_textColor, 0u);
    EXPECT_EQ(f.m_effect, VX_NOEFFECT);
    EXPECT_EQ(f.m_logFont.lfFaceName[0], 0);

    struct Case {
        int size, org, wantSize, wantOrg;
    };
    // Each case starts from a fresh description, whose reference size is 288. So {5, 0} gives size
    // 10, height -10 and reference 288, while {240, 240} is the one case that replaces the
    // reference.
    for (const Case& c : {Case{5, 0, 10, 288}, Case{12000, 0, 9999, 288}, Case{240, 0, 240, 288}, Case{240, 240, 240, 240}}) {
        CVxFontInfo g;
        EXPECT_EQ(g.SetPoint(c.size, c.org), -c.wantSize);
        EXPECT_EQ(g.m_size, c.wantSize);
        EXPECT_EQ(g.m_logFont.lfHeight, -c.wantSize);
        EXPECT_EQ(g.m_orgSize, c.wantOrg);
    }
}

TEST_F(FontTest, CharSetFromCodePageAndEffectIndex)
{
    // Pairs of code page and expected character set. Several pages may share a set: 1255, 28598
    // and 38598 all give 177. Pages 1256 and 437 give 1, which is DEFAULT_CHARSET in the Windows
    // API.
    const std::pair<int, int> table[] = {{1, 0},      {932, 128}, {936, 134}, {949, 129},   {950, 136},
                                         {1250, 238}, {1251, 204}, {1252, 0},  {1253, 161},  {1254, 162},
                                         {1255, 177}, {1257, 186}, {28598, 177}, {38598, 177}, {1256, 1},
                                         {437, 1}};
    for (auto [cp, set] : table)
        EXPECT_EQ(CharSetFromCodePage(cp), set) << cp;
    EXPECT_EQ(CharSetFromCodePage(-1), 238); // the default ANSI code page
    // Code page 0 stands for the current ANSI code page, so the answer for 0 changes to 128 once
    // 932 is set. TearDown puts 1250 back.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    EXPECT_EQ(CharSetFromCodePage(0), 128);

    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(EffectIndexOf(e), e);
    // Values outside 0 to 7 fall back to index 0 on both sides of the range.
    EXPECT_EQ(EffectIndexOf(8), 0);
    EXPECT_EQ(EffectIndexOf(-1), 0);
}

// Pins the 304-byte archive record to fixed offsets, because stored documents depend on them. The
// names are UTF-16 fields of fixed length: face at 28 (64 bytes), full name at 92 (128 bytes),
// style at 220 (64 bytes), which brings the five closing DWORDs to 284.
TEST_F(FontTest, ArchiveRecordIsByteExact)
{
    CVxFontInfo f;
    f.m_logFont.lfWidth = 40;
    f.m_logFont.lfEscapement = 900;
    f.m_logFont.lfOrientation = 900;
    f.m_logFont.lfWeight = 700;
    f.m_logFont.lfItalic = 255;
    f.m_logFont.lfUnderline = 1;
    f.m_logFont.lfStrikeOut = 1;
    f.m_logFont.lfCharSet = 238;
    f.m_logFont.lfOutPrecision = 7;
    f.m_logFont.lfClipPrecision = 2;
    f.m_logFont.lfQuality = 3;
    f.m_logFont.lfPitchAndFamily = 0x22;
    Name(f.m_logFont.lfFaceName, u"Ab", 32);
    Name(f.m_fullName, u"Ab \u0150", 64);
    Name(f.m_styleName, u"S", 32);
    f.SetPoint(120, 0);
    f.m_effect = VX_REVERSAL;
    f.m_underline = 2;
    f.m_strikeout = 1;
    f.m_flags = 3;
    f.m_orgSize = 777;     // not in the record
    f.m_textColor = 0xFF;  // nor this
    f.m_complexFlag = 1;   // nor this

    // Starting from zeros makes the unused tail of each name field part of the expectation:
    // padding has to be written as zero.
    std::vector<BYTE> want(304, 0);
    // Writes a DWORD with its low byte first, whatever the byte order of the host. DWORD(-120) is
    // 0xFFFFFF88 and becomes 88 FF FF FF.
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            want[at + i] = BYTE(v >> (8 * i));
    };
    put32(0, DWORD(-120));
    put32(4, 40);
    put32(8, 900);
    put32(12, 900);
    put32(16, 700);
    // The eight single-byte LOGFONT fields in their declared order, from lfItalic to
    // lfPitchAndFamily, at bytes 20 to 27.
    const BYTE bytes[] = {255, 1, 1, 238, 7, 2, 3, 0x22};
    std::copy(std::begin(bytes), std::end(bytes), want.begin() + 20);
    want[28] = 'A';
    want[30] = 'b';
    want[92] = 'A';
    want[94] = 'b';
    want[96] = ' ';
    // The fourth unit of the full name lies at 92 + 3 * 2 = 98, and U+0150 is stored there as
    // 0x50, 0x01.
    want[98] = 0x50;
    want[99] = 0x01;
    want[220] = 'S';
    put32(284, 7);
    put32(288, 2);
    put32(292, 1);
    put32(296, 120);
    put32(300, 3);
    // The filler is not zero, so a byte that CopyTo skips would differ from the expected zero.
    std::vector<BYTE> got(304, 0xCC);
    f.CopyTo(got.data());
    EXPECT_EQ(got, want);

    // Read back: the fields of the record, the size through SetPoint.
    CVxFontInfo back;
    back.AssignFromArchive(got.data());
    EXPECT_EQ(Face(back), CString(u"Ab"));
    EXPECT_EQ(CString(back.m_fullName), CString(u"Ab \u0150"));
    EXPECT_EQ(back.m_size, 120);
    EXPECT_EQ(back.m_orgSize, 288);
    EXPECT_EQ(back.m_effect, VX_REVERSAL);
    EXPECT_EQ(back.m_logFont.lfClipPrecision, 2);
    // The extra-glyphs bit is masked because reading the record sets it anew from the font, so it
    // depends on the font and not on the bytes read.
    EXPECT_EQ(back.m_flags & ~VX_FONT_EXTRA_GLYPHS, 3u);
    std::vector<BYTE> again(304);
    back.CopyTo(again.data());
    // Byte 300 is the low byte of the flags. Clearing the renewed bit there lets the rest of the
    // second writing be compared exactly.
    again[300] &= ~BYTE(VX_FONT_EXTRA_GLYPHS);
    EXPECT_EQ(again, want);
}

// The clipboard block is 320 bytes: the 304 of the record, then the reference size, the complex
// flag and the colour as DWORDs, and four zero bytes.
TEST_F(FontTest, ClipboardBlockIsTheRecordAndThreeMoreFields)
{
    CVxFontInfo f;
    Name(f.m_logFont.lfFaceName, u"Q", 32);
    f.SetPoint(90, 130);
    f.m_flags = 0x82;
    f.m_complexFlag = 1;
    f.m_textColor = 0x00112233;
    // The first part of the expectation comes from CopyTo itself. This test therefore shows that
    // the two forms agree, while the record test above fixes the layout.
    std::vector<BYTE> record(304);
    f.CopyTo(record.data());
    std::vector<BYTE> want = record;
    const BYTE tail[] = {130, 0, 0, 0, 1, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0};
    want.insert(want.end(), std::begin(tail), std::end(tail));
    std::vector<BYTE> got(320, 0xCC);
    f.CopyToBlock(got.data());
    EXPECT_EQ(got, want);

    CVxFontInfo back;
    back.AssignFromBlock(got.data());
    // IsEqual passes over the complex flag, so that flag needs its own check. The flags come back
    // as the stored 0x82, since reading a block does not renew the glyph bit as reading an archive
    // record does.
    EXPECT_TRUE(back.IsEqual(f));
    EXPECT_EQ(back.m_complexFlag, 1);
    EXPECT_EQ(back.m_flags, 0x82u);
}

TEST_F(FontTest, ArchiveNamesStayInTheirFields)
{
    // A face that fills its 32 units has no terminator; text after a terminator is dropped.
    std::vector<BYTE> r(304, 0);
    // Fills bytes 28 to 91 with 32 letters and no zero. The reader has to give up the last letter
    // to make room for a terminator, which is why the length below is 31.
    for (int i = 0; i < 32; ++i)
        r[28 + 2 * i] = BYTE('a' + i % 26);
    const char16_t style[] = u"Bold\0junk";
    // Nine units take in the inner zero and all of the text after it.
    for (int i = 0; i < 9; ++i)
        r[220 + 2 * i] = BYTE(style[i]);
    r[296] = 5; // below the smallest size
    CVxFontInfo f;
    f.AssignFromArchive(r.data());
    EXPECT_EQ(CString(f.m_logFont.lfFaceName).GetLength(), 31);
    EXPECT_EQ(CString(f.m_styleName), CString(u"Bold"));
    // Index 4 holds the terminator. From 5 on the field must be zero too, so the units of the
    // dropped text may not survive behind it.
    for (int i = 5; i < 32; ++i)
        EXPECT_EQ(f.m_styleName[i], 0) << i;
    EXPECT_EQ(f.m_size, 10);
}

// A description whose fields all differ, so that a field written to another's place shows.
CVxFontInfo FullySet()
{
    CVxFontInfo f;
    LOGFONTW& lf = f.m_logFont;
    lf.lfWidth = 40;
    lf.lfEscapement = 900;
    lf.lfOrientation = 450;
    lf.lfWeight = 700;
    lf.lfItalic = 255;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 3;
    lf.lfCharSet = 238;
    lf.lfOutPrecision = 7;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 4;
    lf.lfPitchAndFamily = 0x22;
    vx::SetFaceName(lf, u"Ab");
    const std::u16string full = u"Cd \u0150", style = u"Ef";
    // These copies write no terminator and rely on a new description having its name fields
    // zeroed.
    std::copy(full.begin(), full.end(), f.m_fullName);
    std::copy(style.begin(), style.end(), f.m_styleName);
    f.SetPoint(120, 0);
    f.m_effect = VX_REVERSAL;
    f.m_underline = 2;
    f.m_strikeout = 1;
    f.m_flags = 3;
    f.m_orgSize = 777;
    f.m_complexFlag = 1;
    f.m_textColor = 0x00112233;
    return f;
}

// One binary form with its size, its writer and its reader, so that a single loop can test them
// all. flagsAt is the offset of the flags, the last of five adjoining DWORDs that begin with the
// effect, and the others are placed by counting back from it.
struct Form {
    const char* name;
    std::size_t size;
    void (CVxFontInfo::*write)(BYTE*) const;
    BOOL (CVxFontInfo::*read)(const BYTE*, std::size_t);
    std::size_t flagsAt;
};
// The block starts with the whole record, so both have their flags at 300. In the old record the
// names take 32, 64 and 32 bytes from offset 28, so the DWORDs start at 156 and the flags lie at
// 156 + 16 = 172.
const Form kForms[] = {
    {"record", CVxFontInfo::kRecordSize, &CVxFontInfo::CopyTo, &CVxFontInfo::AssignFromArchive, 300},
    {"block", CVxFontInfo::kBlockSize, &CVxFontInfo::CopyToBlock, &CVxFontInfo::AssignFromBlock, 300},
    {"old record", CVxFontInfo::kOldRecordSize, &CVxFontInfo::CopyToOldRecord, &CVxFontInfo::AssignFromOldRecord, 172},
};

// The three forms of FullySet, made by hand.
std::vector<BYTE> WantForm(const Form& form)
{
    std::vector<BYTE> b(form.size, 0);
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = BYTE(v >> (8 * i));
    };
    put32(0, DWORD(-120));
    put32(4, 40);
    put32(8, 900);
    put32(12, 450);
    put32(16, 700);
    const BYTE bytes[] = {255, 1, 3, 238, 7, 2, 4, 0x22};
    std::copy(std::begin(bytes), std::end(bytes), b.begin() + 20);
    // Start of the five DWORDs: 300 - 16 = 284 for the record and the block, 172 - 16 = 156 for
    // the old record.
    const std::size_t words = form.flagsAt - 16;
    if (form.size == CVxFontInfo::kOldRecordSize) {
        // Code page 1250: U+0150 is 0xD5.
        const BYTE face[] = {'A', 'b'}, full[] = {'C', 'd', ' ', 0xD5}, style[] = {'E', 'f'};
        std::copy(std::begin(face), std::end(face), b.begin() + 28);
        std::copy(std::begin(full), std::end(full), b.begin() + 60);
        std::copy(std::begin(style), std::end(style), b.begin() + 124);
    } else {
        const BYTE face[] = {'A', 0, 'b', 0}, full[] = {'C', 0, 'd', 0, ' ', 0, 0x50, 0x01}, style[] = {'E', 0, 'f', 0};
        std::copy(std::begin(face), std::end(face), b.begin() + 28);
        std::copy(std::begin(full), std::end(full), b.begin() + 92);
        std::copy(std::begin(style), std::end(style), b.begin() + 220);
    }
    put32(words, 7);
    put32(words + 4, 2);
    put32(words + 8, 1);
    put32(words + 12, 120);
    put32(words + 16, 3);
    // Only the block carries these three fields. Its last DWORD, at 316, keeps the zero it was
    // filled with.
    if (form.size == CVxFontInfo::kBlockSize) {
        put32(304, 777);
        put32(308, 1);
        put32(312, 0x00112233);
    }
    return b;
}

// Runs each form through writing, reading, writing again and refusing short input. Reading starts
// from the hand-made bytes and not from the writer's output, so a mistake shared by writer and
// reader cannot cancel itself out.
TEST_F(FontTest, TheThreeFormsOfOneDescriptionAreByteExactAndReadBack)
{
    const CVxFontInfo f = FullySet();
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::vector<BYTE> want = WantForm(form);
        // Every byte is written, none past the form.
        std::vector<BYTE> got(form.size + 8, 0xCC);
        (f.*form.write)(got.data());
        EXPECT_EQ(std::vector<BYTE>(got.begin(), got.begin() + std::ptrdiff_t(form.size)), want);
        // The eight bytes after the form still hold the filler, so the writer kept within its
        // size.
        EXPECT_EQ(std::vector<BYTE>(got.begin() + std::ptrdiff_t(form.size), got.end()), std::vector<BYTE>(8, 0xCC));

        CVxFontInfo back;
        ASSERT_TRUE((back.*form.read)(want.data(), want.size()));
        EXPECT_EQ(Face(back), CString(u"Ab"));
        EXPECT_EQ(CString(back.m_fullName), CString(u"Cd \u0150"));
        EXPECT_EQ(CString(back.m_styleName), CString(u"Ef"));
        EXPECT_EQ(back.m_size, 120);
        EXPECT_EQ(back.m_logFont.lfHeight, -120);
        EXPECT_EQ(back.m_logFont.lfOrientation, 450);
        EXPECT_EQ(back.m_logFont.lfQuality, 4);
        EXPECT_EQ(back.m_effect, VX_REVERSAL);
        EXPECT_EQ(back.m_underline, 2);
        EXPECT_EQ(back.m_strikeout, 1);
        if (form.size == CVxFontInfo::kBlockSize) {
            // IsEqual holds for the block alone, because the archive forms do not carry the
            // reference size or the colour.
            EXPECT_TRUE(back.IsEqual(f));
            EXPECT_EQ(back.m_complexFlag, 1);
        } else {
            // The archive forms leave orgSize, the complex flag and the colour alone, and renew
            // the glyph bit from the font.
            EXPECT_EQ(back.m_orgSize, 288);
            EXPECT_EQ(back.m_complexFlag, 0);
            EXPECT_EQ(back.m_textColor, 0u);
            EXPECT_EQ(back.m_flags & ~VX_FONT_EXTRA_GLYPHS, 3u);
            // The renewed glyph bit has to go before the description is written again, or the
            // flags would no longer be the stored 3.
            back.m_flags &= ~VX_FONT_EXTRA_GLYPHS;
        }
        std::vector<BYTE> again(form.size);
        (back.*form.write)(again.data());
        EXPECT_EQ(again, want);

        // A form cut short is refused before a byte of it is taken.
        const std::vector<BYTE> shortForm(want.begin(), want.end() - 1);
        CVxFontInfo untouched = FullySet();
        // A size of 55 differs from the 120 in the bytes, so a reader that took fields before
        // checking the length would be noticed. A null pointer is refused as well, even with the
        // full size given.
        untouched.m_size = 55;
        EXPECT_FALSE((untouched.*form.read)(shortForm.data(), shortForm.size()));
        EXPECT_FALSE((untouched.*form.read)(nullptr, form.size));
        EXPECT_EQ(untouched.m_size, 55);
        EXPECT_EQ(Face(untouched), CString(u"Ab"));
    }
}

TEST_F(FontTest, OldRecordNamesAreCutToTheirBytesAndReadToTheirLimits)
{
    // Writing: at most 31 bytes, never half a double-byte character, then zeros to the end
    // of the field (the full name's is 64 bytes long).
    struct Case {
        UINT codePage;
        std::u16string full;
        std::string want;
    };
    // U+3042 takes two bytes in code page 932, 0x82 0xA0, so fifteen of them make 30 bytes. That
    // leaves one byte below the limit of 31, too little for a sixteenth.
    const std::u16string kana15 = std::u16string(15, u'\u3042');
    std::string kanaBytes15;
    for (int i = 0; i < 15; ++i)
        kanaBytes15 += "\x82\xA0";
    const Case cases[] = {
        {1250, u"A full face name far longer than thirty-one bytes", "A full face name far longer tha"},
        {1250, std::u16string(31, u'x'), std::string(31, 'x')},
        // 16 characters of two bytes: the 16th would take bytes 31 and 32, and is left out
        // whole rather than cut after its lead byte.
        {932, kana15 + u"\u3042", kanaBytes15},
        // A single byte and 15 double ones fill the 31 bytes.
        {932, u"a" + kana15 + u"\u3042", "a" + kanaBytes15},
    };
    for (const Case& c : cases) {
        // The code page must be set before the names are written or read, since the old record
        // converts them through it in both directions.
        ASSERT_TRUE(vx::SetAnsiCodePage(c.codePage));
        CVxFontInfo f;
        std::copy(c.full.begin(), c.full.end(), f.m_fullName);
        // The style name field holds 31 characters and its zero.
        std::copy_n(c.full.begin(), std::min<std::size_t>(c.full.size(), 31), f.m_styleName);
        std::vector<BYTE> old(CVxFontInfo::kOldRecordSize, 0xCC);
        f.CopyToOldRecord(old.data());
        // The limit of 31 bytes holds for the full name too, although its field has 64, so bytes
        // 31 to 63 are expected to be zero.
        std::vector<BYTE> want(64, 0);
        std::copy(c.want.begin(), c.want.end(), want.begin());
        EXPECT_EQ(std::vector<BYTE>(old.begin() + 60, old.begin() + 124), want) << c.want;
        // The style field is 32 bytes long and gets the same text. Shrinking the expectation drops
        // nothing but zeros, as no expected text is longer than 31 bytes.
        want.resize(32);
        EXPECT_EQ(std::vector<BYTE>(old.begin() + 124, old.begin() + 156), want) << c.want;
        CVxFontInfo back;
        ASSERT_TRUE(back.AssignFromOldRecord(old.data(), old.size()));
        EXPECT_EQ(CString(back.m_fullName), CString(vx::FromAnsi(c.want).c_str()));
    }
    // The reading cases below count one byte as one character, so the single-byte code page has to
    // be back first.
    vx::SetAnsiCodePage(1250);

    // Reading: the full name up to 63 bytes, face and style up to their 32, each to its first
    // zero and within its wide field.
    std::vector<BYTE> old(CVxFontInfo::kOldRecordSize, 0);
    // Face and full name are filled to the last byte without a zero. The face is cut to 31
    // characters and the full name to 63, each leaving a unit for the terminator.
    std::fill(old.begin() + 28, old.begin() + 60, BYTE('f'));
    std::fill(old.begin() + 60, old.begin() + 124, BYTE('n'));
    const char style[] = "Bold\0junk";
    std::copy(std::begin(style), std::end(style), old.begin() + 124);
    CVxFontInfo f;
    ASSERT_TRUE(f.AssignFromOldRecord(old.data(), old.size()));
    EXPECT_EQ(CString(f.m_fullName), CString(std::u16string(63, u'n').c_str()));
    EXPECT_EQ(f.m_fullName[63], 0);
    EXPECT_EQ(Face(f), CString(std::u16string(31, u'f').c_str()));
    EXPECT_EQ(CString(f.m_styleName), CString(u"Bold"));
    for (int i = 4; i < 32; ++i)
        EXPECT_EQ(f.m_styleName[i], 0) << i;
    // Reads into the same description, which still holds 63 letters, with a zero now at byte 40 of
    // the full name. The loop shows that the old letters from 40 on are cleared and not just
    // hidden behind a terminator.
    old[60 + 40] = 0;
    ASSERT_TRUE(f.AssignFromOldRecord(old.data(), old.size()));
    EXPECT_EQ(CString(f.m_fullName), CString(std::u16string(40, u'n').c_str()));
    for (int i = 40; i < 64; ++i)
        EXPECT_EQ(f.m_fullName[i], 0) << i;
}

TEST_F(FontTest, IsEqualComparesEverythingButTheComplexFlag)
{
    CVxFontInfo a, b;
    Name(a.m_logFont.lfFaceName, u"X", 32);
    b = a;
    b.m_complexFlag = 1;
    EXPECT_TRUE(a.IsEqual(b));
    // Each function changes one field of a copy, so a comparison that leaves that field out fails
    // on its own case. The last one turns the face X into XY.
    for (auto change : std::vector<void (*)(CVxFontInfo&)>{
             [](CVxFontInfo& f) { f.m_textColor = 1; }, [](CVxFontInfo& f) { f.m_orgSize = 1; },
             [](CVxFontInfo& f) { f.m_flags = 0x80; }, [](CVxFontInfo& f) { f.m_logFont.lfQuality = 1; },
             [](CVxFontInfo& f) { f.m_styleName[0] = u'S'; }, [](CVxFontInfo& f) { f.m_logFont.lfFaceName[1] = u'Y'; }}) {
        CVxFontInfo c = a;
        change(c);
        EXPECT_FALSE(a.IsEqual(c));
    }
}

// The kind is 0 for a character set outside the multi-byte list, 1 for one in it, and 2 when that
// set also belongs to the system code page.
TEST_F(FontTest, MultiByteKindFollowsTheSystemCharacterSet)
{
    CVxFontInfo f;
    // Single-byte code page: the mode is off, the kinds are still told.
    EXPECT_FALSE(vx::MultiByteFontSetting());
    const std::pair<int, int> single[] = {{128, 1}, {129, 1}, {134, 1}, {136, 1}, {130, 0}, {0, 0}, {238, 0}};
    for (auto [set, kind] : single) {
        f.m_logFont.lfCharSet = BYTE(set);
        EXPECT_EQ(f.GetMultiByteKind(), kind) << set;
    }
    // Under code page 932 the system set is 128, so 128 rises from kind 1 to 2 while 129 stays at
    // 1.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    f.m_logFont.lfCharSet = 128;
    EXPECT_EQ(f.GetMultiByteKind(), 2);
    f.m_logFont.lfCharSet = 129;
    EXPECT_EQ(f.GetMultiByteKind(), 1);

    // Keeps a copy, because the list is global and TearDown does not restore it. With the list
    // empty even the system's own set gives kind 0, so membership is asked first.
    const std::vector<BYTE> sets = vx::MultiByteCharSets();
    vx::MultiByteCharSets().clear();
    f.m_logFont.lfCharSet = 128;
    EXPECT_EQ(f.GetMultiByteKind(), 0);
    vx::MultiByteCharSets() = sets;
}

TEST_F(FontTest, InstalledListHasOneEntryPerFace)
{
    const auto& list = vx::InstalledFontList();
    ASSERT_FALSE(list.empty());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // By Windows convention a leading @ marks the vertical variant of a face, and such names
        // are kept out of the list.
        EXPECT_NE(list[i].m_logFont.lfFaceName[0], u'@');
        for (std::size_t j = i + 1; j < list.size(); ++j)
            EXPECT_NE(Face(list[i]), Face(list[j]));
    }
    const CVxFontInfo* sans = Installed(u"Liberation Sans");
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->GetMultiByteKind(), 0);
    // The Japanese face is a multi-byte one and, the preferred face being Western, the default.
    const CVxFontInfo* ipa = nullptr;
    for (const CVxFontInfo& f : list)
        if (f.GetMultiByteKind() != 0 && !ipa)
            ipa = &f;
    ASSERT_TRUE(ipa);
    EXPECT_EQ(ipa->m_logFont.lfCharSet, 128);
    EXPECT_EQ(Face(vx::DefaultMultiByteFont()), Face(*ipa));

    // Valid indexes run from 0 to the size less one; the size itself and -1 both throw.
    EXPECT_EQ(Face(GetInstalledFont(0)), Face(list.front()));
    EXPECT_THROW(GetInstalledFont(int(list.size())), CInvalidArgException);
    EXPECT_THROW(GetInstalledFont(-1), CInvalidArgException);
}

TEST_F(FontTest, FaceNamesComeInThreeSortedGroups)
{
    auto entry = [](const char16_t* face, BYTE set) {
        CVxFontInfo f;
        vx::SetFaceName(f.m_logFont, face);
        f.m_logFont.lfCharSet = set;
        return f;
    };
    // Replaces the global list with made-up entries, given out of order, so the result does not
    // depend on the fonts present. SetUp calls BuildInstalledFontList again before the next test.
    vx::InstalledFontList() = {entry(u"zeta", 0),    entry(u"Sym", 2),  entry(u"Beta JP", 128),
                               entry(u"alpha", 238), entry(u"Abc KR", 129), entry(u"Ant", 2)};
    // Multi-byte sets come first, then the other text sets, then the symbol set 2, each group
    // sorted by name. Sets 238 and 0 share the middle group, so alpha stands before zeta whatever
    // their sets.
    const std::vector<CString> want = {u"Abc KR", u"Beta JP", u"alpha", u"zeta", u"Ant", u"Sym"};
    EXPECT_EQ(FontNameComboOrder(), want);
}

TEST_F(FontTest, HebrewCoverageMarksTheWesternEntryComplex)
{
    const CVxFontInfo* dejavu = Installed(u"DejaVu Sans");
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->m_complexFlag, 1);
    EXPECT_NE(dejavu->m_logFont.lfCharSet, VX_HEBREW_CHARSET);
    // Nothing but the face name changes between the first two answers, so they rest on the face
    // and not on a flag in f. The Arabic character set is then enough by itself, even with a face
    // that was just found not complex.
    CVxFontInfo f;
    Name(f.m_logFont.lfFaceName, u"DejaVu Sans", 32);
    EXPECT_TRUE(f.IsComplexScript());
    Name(f.m_logFont.lfFaceName, u"Liberation Sans", 32);
    EXPECT_FALSE(f.IsComplexScript());
    f.m_logFont.lfCharSet = VX_ARABIC_CHARSET;
    EXPECT_TRUE(f.IsComplexScript());
}

TEST_F(FontTest, StylesOfAFaceAreCompletedAndOrdered)
{
    struct Case {
        const char16_t* face;
        std::vector<std::u16string> styles;
    };
    const Case cases[] = {
        {u"Liberation Sans", {u"Regular", u"Italic", u"Bold", u"Bold Italic"}},
        // Only a regular style: the three others synthesized under the program's names.
        {u"IPAGothic", {u"Regular", u"Italic", u"Bold", u"Bold Italic"}},
    };
    for (const Case& c : cases) {
        std::vector<CVxFontInfo> list;
        EnumFontStyles(c.face, list, 1);
        ASSERT_EQ(list.size(), c.styles.size()) << std::string(CString(c.face).GetLength(), 'x');
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(CString(list[i].m_styleName), CString(c.styles[i].c_str()));
            // The position in the list works as two bits: 1 for italic and 2 for bold. Index 3 is
            // therefore both, and SetFace takes its style argument in the same way.
            EXPECT_EQ(list[i].IsItalic() != 0, i == 1 || i == 3);
            EXPECT_EQ(list[i].IsBold() != 0, i >= 2);
            EXPECT_EQ(list[i].m_logFont.lfOutPrecision, 7);
            EXPECT_EQ(list[i].m_logFont.lfWidth, 0);
        }
    }
    // An unknown face adds no entries and is not replaced by a substitute.
    std::vector<CVxFontInfo> none;
    EnumFontStyles(u"No Such Face At All", none, 1);
    EXPECT_TRUE(none.empty());
}

TEST_F(FontTest, SetFaceTakesTheClosestStyleAndKeepsTheRest)
{
    // Size, width, effect and colour are set before SetFace, because the test is that changing the
    // face leaves them alone.
    CVxFontInfo f;
    f.SetPoint(150, 150);
    f.m_logFont.lfWidth = 33;
    f.m_effect = VX_OUTLINE;
    f.m_textColor = 0x123456;
    f.SetFace(u"Liberation Serif", 3);
    EXPECT_EQ(Face(f), CString(u"Liberation Serif"));
    EXPECT_TRUE(f.IsItalic());
    EXPECT_TRUE(f.IsBold());
    EXPECT_EQ(f.m_flags & 3, 3u);
    EXPECT_EQ(f.m_size, 150);
    EXPECT_EQ(f.m_logFont.lfHeight, -150);
    EXPECT_EQ(f.m_logFont.lfWidth, 33);
    EXPECT_EQ(f.m_effect, VX_OUTLINE);
    EXPECT_EQ(f.m_textColor, 0x123456u);

    // An empty name selects the first installed face.
    CVxFontInfo empty;
    empty.SetFace(u"", 0);
    EXPECT_EQ(Face(empty), Face(vx::InstalledFontList().front()));
}

TEST_F(FontTest, ResolveFaceTakesTheFaceTheSystemSelects)
{
    CVxFontInfo f;
    // Not installed; the font system has a metric twin for it.
    Name(f.m_logFont.lfFaceName, u"Times New Roman", 32);
    f.m_logFont.lfWeight = 700;
    f.m_logFont.lfWidth = 21;
    f.SetPoint(100, 0);
    // The system has to be asked before ResolveFace runs, since that call overwrites the face name
    // the question is based on.
    const std::u16string substitute = vx::MatchFaceName(f.m_logFont);
    ASSERT_FALSE(substitute.empty());
    // The result tells whether the description was changed: TRUE for the missing face here, FALSE
    // for the second call below, when the face is already an installed one.
    EXPECT_TRUE(f.ResolveFace());
    EXPECT_TRUE(Installed(f.m_logFont.lfFaceName)) << "resolved to an installed face";
    // The system's substitute, not merely the first installed face.
    EXPECT_EQ(Face(f), CString(substitute.c_str()));
    EXPECT_EQ(Face(f), CString(u"Liberation Serif"));
    EXPECT_TRUE(f.IsBold());
    EXPECT_EQ(f.m_logFont.lfWidth, 21);
    EXPECT_EQ(f.m_size, 100);
    // An installed face in an installed style stays as it is.
    EXPECT_FALSE(f.ResolveFace());
}

TEST_F(FontTest, XmlReadsDefaultsSizesAndSubstitutions)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    // Builds a new text element for each call, so attributes from an earlier reading cannot leak
    // into a later one, and then reads it by passing FALSE to XmlExchange.
    auto read = [&](const std::vector<std::pair<const char16_t*, const char16_t*>>& logFont,
                    const std::vector<std::pair<const char16_t*, const char16_t*>>& fontExt) {
        vx::XmlElement parent = file.CreateChildElement(u"text:text", root);
        vx::XmlElement info = file.CreateChildElement(u"text:vxFontInfo", parent);
        vx::XmlElement lf = file.CreateChildElement(u"text:logFont", info);
        vx::XmlElement ext = file.CreateChildElement(u"text:fontExt", info);
        for (auto [k, v] : logFont)
            XmlSetAttrString(k, v, lf);
        for (auto [k, v] : fontExt)
            XmlSetAttrString(k, v, ext);
        CVxFontInfo f;
        EXPECT_TRUE(f.XmlExchange(&file, parent, FALSE));
        return f;
    };
    // With no attributes at all, the reader supplies the face, weight 400 and 11 pt, and the
    // reference size follows the size.
    const CVxFontInfo plain = read({}, {});
    EXPECT_TRUE(Installed(plain.m_logFont.lfFaceName)) << "Arial resolved";
    EXPECT_EQ(plain.m_logFont.lfWeight, 400);
    EXPECT_EQ(plain.m_size, 110);
    EXPECT_EQ(plain.m_orgSize, 110);
    EXPECT_EQ(plain.m_effect, VX_NOEFFECT);
    EXPECT_FALSE(plain.IsItalic());

    struct Case {
        const char16_t *size, *org;
        int wantSize, wantOrg;
    };
    // A reference size that is missing, or above zero but smaller than the size, is raised to the
    // size: 8pt beside 11pt gives 110. Zero is kept as 0, and 14pt is kept as 140. With 0.5pt the
    // size is first lifted from 5 to 10, and the reference takes the lifted value.
    for (const Case& c : {Case{u"0.5pt", nullptr, 10, 10}, Case{u"11pt", u"8pt", 110, 110},
                          Case{u"11pt", u"0pt", 110, 0}, Case{u"11pt", u"14pt", 110, 140}}) {
        std::vector<std::pair<const char16_t*, const char16_t*>> ext{{u"size", c.size}};
        // A null entry leaves the attribute out altogether, which is a different case from writing
        // 0pt.
        if (c.org)
            ext.push_back({u"orgSize", c.org});
        const CVxFontInfo f = read({}, ext);
        EXPECT_EQ(f.m_size, c.wantSize);
        EXPECT_EQ(f.m_orgSize, c.wantOrg);
    }
    // A negative width is read as 0. Weight 700 and the italic attribute also set the two style
    // bits in the flags, which makes 3.
    const CVxFontInfo bold = read({{u"weight", u"700"}, {u"italic", u"true"}, {u"width", u"-5pt"}},
                                  {{u"effect", u"REVERSAL"}});
    EXPECT_EQ(bold.m_flags & 3, 3u);
    EXPECT_EQ(bold.m_logFont.lfWidth, 0);
    EXPECT_EQ(bold.m_effect, VX_REVERSAL);

    // Without an installed-font list nothing is resolved: the element's own defaults and the
    // substitution show as they are.
    vx::InstalledFontList().clear();
    const CVxFontInfo unresolved = read({}, {});
    EXPECT_EQ(Face(unresolved), CString(u"Arial"));
    EXPECT_EQ(unresolved.m_logFont.lfWeight, 400);
    EXPECT_EQ(unresolved.m_logFont.lfCharSet, 1);
    EXPECT_EQ(unresolved.m_size, 110);
    EXPECT_EQ(unresolved.m_orgSize, 110);
    // The two Osaka names lead to two different Japanese faces, so the longer name must be matched
    // whole and not by its beginning. Helvetica has no substitution and passes through unchanged.
    EXPECT_EQ(Face(read({{u"name", u"Osaka"}}, {})), CString(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"));
    EXPECT_EQ(Face(read({{u"name", u"Osaka\u2212\u7B49\u5E45"}}, {})), CString(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"));
    EXPECT_EQ(Face(read({{u"name", u"Helvetica"}}, {})), CString(u"Helvetica"));
    // An over-long face is cut to its field.
    EXPECT_EQ(Face(read({{u"name", u"A face name far longer than thirty-one units"}}, {})).GetLength(), 31);
}

TEST_F(FontTest, XmlWritesTheElementAndReadsItBack)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    vx::XmlElement parent = file.CreateChildElement(u"text:text", root);
    CVxFontInfo f;
    // Style 2 is bold without italic, which gives the weight 700 and the italic value false
    // expected below.
    f.SetFace(u"Liberation Mono", 2);
    f.SetPoint(95, 120);
    f.m_effect = VX_FRAMEOUT;
    f.m_underline = 2;
    // RGB keeps red in the lowest byte, so the stored number is 0x563412. The attribute is written
    // with red first, as #123456, and reading has to swap the bytes back.
    f.m_textColor = RGB(0x12, 0x34, 0x56);
    ASSERT_TRUE(f.XmlExchange(&file, parent, TRUE));
    vx::XmlElement info = XmlGetChildElement(parent, u"text:vxFontInfo", 0);
    vx::XmlElement lf = XmlGetChildElement(info, u"text:logFont", 0);
    vx::XmlElement ext = XmlGetChildElement(info, u"text:fontExt", 0);
    EXPECT_EQ(XmlGetAttrString(u"name", lf, u""), CString(u"Liberation Mono"));
    EXPECT_EQ(XmlGetAttrString(u"width", lf, u""), CString(u"0"));
    EXPECT_EQ(XmlGetAttrString(u"italic", lf, u""), CString(u"false"));
    EXPECT_EQ(XmlGetAttrString(u"weight", lf, u""), CString(u"700"));
    EXPECT_EQ(XmlGetAttrString(u"effect", ext, u""), CString(u"FRAMEOUT"));
    // The expected lengths come from the formatter the XML code offers, so this checks which value
    // goes into which attribute and not how a length is spelled.
    EXPECT_EQ(XmlGetAttrString(u"size", ext, u""), XmlFormatLength(95));
    EXPECT_EQ(XmlGetAttrString(u"orgSize", ext, u""), XmlFormatLength(120));
    EXPECT_EQ(XmlGetAttrString(u"textColor", ext, u""), CString(u"#123456"));
    CVxFontInfo back;
    ASSERT_TRUE(back.XmlExchange(&file, parent, FALSE));
    EXPECT_EQ(Face(back), CString(u"Liberation Mono"));
    EXPECT_EQ(back.m_size, 95);
    EXPECT_EQ(back.m_orgSize, 120);
    EXPECT_EQ(back.m_underline, 2);
    EXPECT_EQ(back.m_textColor, f.m_textColor);
    EXPECT_TRUE(back.IsBold());
}

TEST_F(FontTest, UnicodeFallbackKeepsSizeAndStyle)
{
    CVxFontInfo f;
    Name(f.m_logFont.lfFaceName, u"IPAGothic", 32);
    f.m_logFont.lfCharSet = 128;
    f.m_logFont.lfHeight = -123;
    f.m_logFont.lfWeight = 700;
    f.m_logFont.lfItalic = 255;
    // No Unicode face installed, the set is not the system's: the first face of the system's set.
    LOGFONTW system{};
    // Looks up the expected face separately and compares it only if there is one, so the test also
    // runs where no font covers the system's set.
    const BOOL haveSystem = FindSystemCharSetFont(system);
    EXPECT_FALSE(f.SelectUnicodeFallbackFace());
    if (haveSystem) {
        EXPECT_EQ(CString(f.m_logFont.lfFaceName), CString(system.lfFaceName));
    }
    // The fallback may replace the face, but height, weight and italic must stay as the text had
    // them.
    EXPECT_EQ(f.m_logFont.lfHeight, -123);
    EXPECT_EQ(f.m_logFont.lfWeight, 700);
    EXPECT_EQ(f.m_logFont.lfItalic, 255);
    // Once the character set is the system's own, 238 under code page 1250, the same call reports
    // success.
    f.m_logFont.lfCharSet = CharSetFromCodePage(-1);
    EXPECT_TRUE(f.SelectUnicodeFallbackFace());
}

} // namespace
