/*
 * Checks how a text object's font is stored, read back and changed: as a binary archive record in
 * versions 66 and 80, as an XML element, and from a fixed-size legacy record. Store and Load carry
 * an object through memory, and the archive version must be set before either, since it decides
 * the layout. The font part comes last in the record, so its offsets are counted back from the
 * end. Other tests cover size steps and size tables, text escaping, style copying, merge text and
 * the switch to a Far East font. Language, code page and version are process-wide, so the fixture
 * resets them around each test.
 */
#include "vx/document/fontobj.h"

#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/merge/dbmerge.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class R11aFontObj : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        // The shared panel builds the installed-font list; these cases read records with none,
        // so that no face is resolved.
        GetFontPanel();
        vx::InstalledFontList().clear();
        vx::MultiByteFontSetting() = FALSE;
        vx::RightToLeftScriptFlag() = FALSE;
        vx::UiResourceLangId() = 1038;
    }
    void TearDown() override
    {
        // Tests here switch to version 80 and to code page 932; later ones would read and write
        // other layouts and bytes if these stayed.
        SetArchiveVersion(66);
        vx::SetAnsiCodePage(1250);
    }
};

// The copy adds no terminator; it relies on the zeros filled in before it. The name therefore has
// to be shorter than the field, which holds 32 characters.
void SetFace(CVxFontInfo& f, const char16_t* face)
{
    std::u16string s(face);
    std::fill(std::begin(f.m_logFont.lfFaceName), std::end(f.m_logFont.lfFaceName), WCHAR(0));
    std::copy(s.begin(), s.end(), f.m_logFont.lfFaceName);
}

// n is the field's size in characters, and the text must be shorter than that so that a zero is
// left at the end.
void SetName(WCHAR* field, std::size_t n, const char16_t* text)
{
    std::fill(field, field + n, WCHAR(0));
    std::u16string s(text);
    std::copy(s.begin(), s.end(), field);
}

// A bold 12-point face with a shadow and underline, in blue.
void SampleFont(CVxFontInfo& f)
{
    f.Clear();
    SetFace(f, u"Arial");
    SetName(f.m_fullName, 64, u"Arial Bold");
    SetName(f.m_styleName, 32, u"Bold");
    f.m_logFont.lfWeight = 700;
    f.m_logFont.lfPitchAndFamily = 0x22;
    // Sizes are in tenths of a point, so 120 is 12 points; the height becomes -120.
    f.SetPoint(120, 120);
    f.m_effect = VX_SHADOW;
    f.m_underline = 1;
    f.m_flags = VX_FONT_BOLD;
    f.m_textColor = RGB(255, 0, 0);
}

// Returns the bytes obj writes under the current archive version. The archive is closed first, so
// that everything it buffered is in the file before the length is taken. Detach then hands the
// buffer over to this function, which copies it and frees it.
std::vector<BYTE> Store(CObject& obj)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        obj.Serialize(ar);
        ar.Close();
    }
    const std::size_t n = std::size_t(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> out(p, p + n);
    free(p);
    return out;
}

// Takes its own copy of the bytes, because the file works on a writable buffer and the callers go
// on using theirs. An exception from a short record passes through to the caller.
void Load(CObject& obj, std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    obj.Serialize(ar);
}

TEST_F(R11aFontObj, SizeStepsGrowAndShrinkByTheirBands)
{
    // Step -1 grows and -2 shrinks, by 10, 20, 40 or 80 depending on the size. The limits 100, 240
    // and 400 belong to the upper band when growing and to the lower one when shrinking: 100 grows
    // by 20 to 120 but shrinks by 10 to 90. Another step is the new size itself. Results are held
    // between 10 and 9999, so 15 less 10 gives 10 and 12000 gives 9999.
    struct Case {
        int from, step, to;
    } cases[] = {
        {99, -1, 109},  {100, -1, 120}, {239, -1, 259}, {240, -1, 280}, {399, -1, 439}, {400, -1, 480},
        {100, -2, 90},  {101, -2, 81},  {240, -2, 220}, {241, -2, 201}, {400, -2, 360}, {401, -2, 321},
        {15, -2, 10},   {9999, -1, 9999}, {5, 5, 10},  {300, 12000, 9999},
    };
    for (const Case& c : cases) {
        CVxFontInfo f;
        f.SetPoint(c.from, 0);
        f.m_logFont.lfWidth = 30;
        StepFontSize(f, c.step);
        EXPECT_EQ(f.m_size, c.to) << c.from << " " << c.step;
        EXPECT_EQ(f.m_logFont.lfHeight, -c.to);
    }
    CVxFontInfo f;
    f.SetPoint(100, 0);
    f.m_logFont.lfWidth = 30;
    StepFontSize(f, -1);
    EXPECT_EQ(f.m_logFont.lfWidth, 40); // half the step of 20
    // From 120 the step is 20 again, so the width loses 10 and both values are back where they
    // began.
    StepFontSize(f, -2);
    EXPECT_EQ(f.m_logFont.lfWidth, 30);
    // A size given outright drops the width to zero, where a step would have adjusted it.
    StepFontSize(f, 200);
    EXPECT_EQ(f.m_logFont.lfWidth, 0);
    f.m_logFont.lfWidth = 0;
    StepFontSize(f, -1);
    EXPECT_EQ(f.m_logFont.lfWidth, 0); // a zero width stays zero
}

TEST_F(R11aFontObj, PrinterSizeTables)
{
    // The result is the largest table entry not above the size: with flag 16, 76 falls to 58 while
    // 77 is an entry itself. Sizes below the table give its first entry, as 0 gives 38, and sizes
    // above it the last, as 10000 gives 230. With flags 16 and 1 together the table of 16 is used,
    // so 20 gives 58.
    struct Case {
        int size;
        UINT flags;
        WORD lang;
        int want;
    } cases[] = {
        {95, 1, 1038, 90},     {95, 2, 1038, 95},     {10000, 16, 1038, 230}, {0, 4, 1038, 38},
        {76, 16, 1038, 58},    {77, 16, 1038, 77},    {89, 1, 1038, 60},      {480, 1, 1038, 480},
        {58, 0, 1038, 58},     {57, 0, 1038, 38},     {961, 4, 1038, 960},    {65, 8, 1041, 64},
        {770, 8, 1041, 760},   {100, 8, 2052, 96},   {769, 8, 2052, 768},    {55, 8, 1038, 42},
        {56, 8, 1038, 56},     {95, 34, 1038, 95},    {95, 36, 1038, 90},     {20, 16 | 1, 1038, 58},
    };
    for (const Case& c : cases) {
        // With flag 8 the table depends on this language: 65 gives 64 under 1041, and 100 gives 96
        // under 2052.
        vx::UiResourceLangId() = c.lang;
        EXPECT_EQ(SnapFontSize(c.size, c.flags), c.want) << c.size << " flags " << c.flags << " lang " << c.lang;
    }
    // The family is in the high four bits and the pitch in the low ones: modern, roman and swiss
    // here, each with its own face id.
    EXPECT_EQ(GetDefaultFaceIdForFamily(0x31), 3353u);
    EXPECT_EQ(GetDefaultFaceIdForFamily(0x12), 3354u);
    EXPECT_EQ(GetDefaultFaceIdForFamily(0x22), 3355u);
}

TEST_F(R11aFontObj, TemplateEscapeLeavesNoLineBreak)
{
    // A carriage return followed by a line feed is one break, but the reverse order is two.
    // Backslashes and commas in the text get a backslash in front, and those the escaping adds are
    // not escaped again: in the last row a backslash, a break and a comma become two backslashes,
    // the break's mark and an escaped comma. Doubled braces are put in quotes.
    struct Case {
        std::u16string in, want;
    } cases[] = {
        {u"a{{b}}c", u"a'{{'b'}}'c"},
        {u"a\r\nb", u"a\\nb"},
        {u"a\rb", u"a\\nb"},
        {u"a\nb", u"a\\nb"},
        {u"a\n\rb", u"a\\n\\nb"},
        {u"a,b", u"a\\,b"},
        {u"C:\\x", u"C:\\\\x"},
        {u"\\\r\n,", u"\\\\\\n\\,"},
    };
    for (const Case& c : cases) {
        CString t(c.in.c_str());
        EscapeTdxText(t);
        EXPECT_EQ(std::u16string(t.GetString()), c.want);
        EXPECT_EQ(t.Find(u'\r'), -1);
        EXPECT_EQ(t.Find(u'\n'), -1);
    }
}

// The font part of a record of version 66, made by hand: the numeric part of the font, the
// three names in the ANSI code page (the full name's field is 64 bytes; older writers left the
// start of the UTF-16 name in its second half), the five words with the trailer mark, then the
// colour and a zero.
std::vector<BYTE> OldFontFixture(bool wideFiller)
{
    // Numbers are stored lowest byte first: 0x88 FF FF FF is the height -120 and 0xBC 02 the
    // weight 700. The part is 28 bytes long and ends with the pitch and family.
    std::vector<BYTE> b = {0x88, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBC, 0x02, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0x22};
    // Appends a 32-byte field, zero-filled after the text. In the font part the face name starts
    // at 28, the full name at 60 and the style name at 124.
    auto field = [&](const char* text) {
        std::vector<BYTE> f(32, 0);
        std::memcpy(f.data(), text, std::strlen(text));
        b.insert(b.end(), f.begin(), f.end());
    };
    field("Arial");
    field("Arial Bold");
    const BYTE filler[32] = {'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0, ' ', 0, 'B', 0, 'o', 0, 'l', 0, 'd', 0};
    const BYTE zeros[32] = {};
    // The full name ends at its zero within the first half, so a reader must give the same name
    // for either filling.
    b.insert(b.end(), wideFiller ? filler : zeros, (wideFiller ? filler : zeros) + 32);
    field("Bold");
    // Effect, underline, strikeout, size 120 and the flag word 0x01000002, whose low part is bold
    // and whose top byte marks the trailer. The colour and the zero are that trailer.
    const BYTE words[] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 2, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), words, words + sizeof words);
    return b;
}

TEST_F(R11aFontObj, OldRecordIsByteExactAndReadsBack)
{
    SetArchiveVersion(66);
    CFontObj obj(RECT{10, 20, 300, 400});
    SampleFont(obj.m_font);
    const std::vector<BYTE> bytes = Store(obj);
    const std::vector<BYTE> want = OldFontFixture(false);
    // 28 bytes of numbers, 4 names' worth of 32 and 20 bytes of words make 176; the trailer adds
    // 8.
    ASSERT_EQ(want.size(), 176u + 8u);
    ASSERT_GE(bytes.size(), want.size());
    // Only the tail is compared, because the base object's data comes before it.
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - std::ptrdiff_t(want.size()), bytes.end()), want);

    // Read back as written, and as older writers left it.
    for (bool filler : {false, true}) {
        SCOPED_TRACE(filler ? "with the wide filler" : "as written");
        std::vector<BYTE> stored = bytes;
        const std::vector<BYTE> font = OldFontFixture(filler);
        // Replaces the font part alone, so the rectangle is still read from the stored base
        // record.
        std::copy(font.begin(), font.end(), stored.end() - std::ptrdiff_t(font.size()));
        CFontObj back;
        // Cleared so that the values checked below can only come from the record.
        back.m_font.Clear();
        Load(back, stored);
        EXPECT_EQ(back.m_font.GetFaceName(), CString(u"Arial"));
        EXPECT_EQ(CString(back.m_font.m_fullName), CString(u"Arial Bold"));
        EXPECT_EQ(CString(back.m_font.m_styleName), CString(u"Bold"));
        EXPECT_EQ(back.m_font.m_size, 120);
        EXPECT_EQ(back.m_font.m_effect, VX_SHADOW);
        EXPECT_EQ(back.m_font.m_underline, 1);
        EXPECT_EQ(back.m_font.m_strikeout, 0);
        EXPECT_EQ(back.m_font.m_textColor, RGB(255, 0, 0));
        // The glyph bit comes from the font the record names.
        EXPECT_EQ(back.m_font.m_flags & ~VX_FONT_EXTRA_GLYPHS, VX_FONT_BOLD);
        EXPECT_TRUE(EqualRect(&back.m_rect, &obj.m_rect));
    }
}

TEST_F(R11aFontObj, NewRecordKeepsWideNames)
{
    SetArchiveVersion(80);
    CFontObj obj;
    SampleFont(obj.m_font);
    SetFace(obj.m_font, u"Ő betű");
    const std::vector<BYTE> bytes = Store(obj);
    // 304 bytes, the colour and a zero after the base record.
    const std::size_t at = bytes.size() - 312;
    EXPECT_EQ(bytes[at + 28], 0x50);
    EXPECT_EQ(bytes[at + 29], 0x01); // U+0150, kept as UTF-16
    // The top byte of the flag word, at 300 to 303, marks that the colour follows.
    EXPECT_EQ(bytes[at + 303], 0x01);
    CFontObj back;
    Load(back, bytes);
    EXPECT_EQ(back.m_font.GetFaceName(), CString(u"Ő betű"));
    EXPECT_EQ(back.m_font.m_textColor, RGB(255, 0, 0));
}

TEST_F(R11aFontObj, OtherFlagBitsMeanNoTrailer)
{
    SetArchiveVersion(80);
    CFontObj obj;
    SampleFont(obj.m_font);
    std::vector<BYTE> bytes = Store(obj);
    const std::size_t at = bytes.size() - 312;
    // The top byte still holds the mark, but with bit 0x100 set as well the word no longer counts
    // as one.
    bytes[at + 301] = 0x01; // flag word 0x01000102
    // Takes the trailer away, so a reader that still expected it would run out of data.
    bytes.resize(bytes.size() - 8);
    CFontObj back;
    // A value the record does not hold, to show that the colour is left as it was.
    back.m_font.m_textColor = RGB(1, 2, 3);
    Load(back, bytes);
    EXPECT_EQ(back.m_font.m_textColor, RGB(1, 2, 3));
    EXPECT_EQ(back.m_font.m_size, 120);

    // A record cut short stops reading.
    bytes.resize(bytes.size() - 10);
    CFontObj cut;
    EXPECT_THROW(Load(cut, bytes), CArchiveException);
}

TEST_F(R11aFontObj, LongAnsiNamesStayInTheirField)
{
    SetArchiveVersion(66);
    CFontObj obj;
    SampleFont(obj.m_font);
    SetName(obj.m_font.m_fullName, 64, u"A very long full face name that is longer than thirty one");
    const std::vector<BYTE> bytes = Store(obj);
    // The version 66 font part with its trailer: 176 + 8.
    const std::size_t at = bytes.size() - 184;
    // The first 31 characters end with the last letter of "that"; the 32nd byte is kept for the
    // zero.
    EXPECT_EQ(bytes[at + 60 + 30], 't');
    EXPECT_EQ(bytes[at + 60 + 31], 0);
    CFontObj back;
    Load(back, bytes);
    EXPECT_EQ(CString(back.m_font.m_fullName), CString(u"A very long full face name that"));
    // The rest of the 64-byte field is zeros.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + std::ptrdiff_t(at + 91), bytes.begin() + std::ptrdiff_t(at + 124)),
              std::vector<BYTE>(33, 0));

    // A full name that another writer let run past 32 bytes is read up to 63.
    std::vector<BYTE> longer = bytes;
    // Fills 40 bytes from the start of the full name, running 8 into its second half; the zeros
    // after them end the name.
    std::fill(longer.begin() + std::ptrdiff_t(at + 60), longer.begin() + std::ptrdiff_t(at + 100), BYTE('n'));
    CFontObj wide;
    Load(wide, longer);
    EXPECT_EQ(CString(wide.m_font.m_fullName), CString(std::u16string(40, u'n').c_str()));

    // Double-byte names are cut before a character, never inside one.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    // Each of these characters takes two bytes in code page 932, so 16 would fill all 32 and leave
    // no room for the zero.
    SetFace(obj.m_font, std::u16string(16, u'\u3042').c_str());
    const std::vector<BYTE> kana = Store(obj);
    const std::size_t kat = kana.size() - 184;
    std::vector<BYTE> face;
    for (int i = 0; i < 15; ++i)
        face.insert(face.end(), {0x82, 0xA0});
    // 15 characters make 30 bytes. The 31st could hold half a character but stays zero.
    face.resize(32, 0);
    EXPECT_EQ(std::vector<BYTE>(kana.begin() + std::ptrdiff_t(kat + 28), kana.begin() + std::ptrdiff_t(kat + 60)), face);
    CFontObj kanaBack;
    Load(kanaBack, kana);
    EXPECT_EQ(kanaBack.m_font.GetFaceName(), CString(std::u16string(15, u'\u3042').c_str()));
}

TEST_F(R11aFontObj, LbxRecordRoundTrips)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    vx::XmlElement objects = file.CreateChildElement(u"objects", root);
    vx::XmlElement element = file.CreateChildElement(u"text:text", objects);
    ASSERT_TRUE(element);
    CFontObj obj(RECT{100, 200, 500, 700});
    SampleFont(obj.m_font);
    // The sample's flags hold bold only, so the italic flag expected after reading comes from this
    // value.
    obj.m_font.m_logFont.lfItalic = 255;
    obj.m_font.m_strikeout = 1;
    obj.m_font.m_logFont.lfWidth = 40;
    // TRUE writes the object into the element and FALSE reads it back.
    obj.XmlExchange(&file, element, TRUE);
    vx::XmlElement info = XmlGetChildElement(element, u"text:vxFontInfo", 0);
    ASSERT_TRUE(info);
    vx::XmlElement ext = XmlGetChildElement(info, u"text:fontExt", 0);
    EXPECT_EQ(XmlGetAttrString(u"effect", ext, u""), CString(u"SHADOW"));
    EXPECT_EQ(XmlGetAttrString(u"size", ext, u""), XmlFormatLength(120));

    CFontObj back;
    back.XmlExchange(&file, element, FALSE);
    EXPECT_TRUE(EqualRect(&back.m_rect, &obj.m_rect));
    EXPECT_EQ(back.m_font.GetFaceName(), CString(u"Arial"));
    EXPECT_EQ(back.m_font.m_size, 120);
    EXPECT_EQ(back.m_font.m_orgSize, 120);
    EXPECT_EQ(back.m_font.m_effect, VX_SHADOW);
    EXPECT_EQ(back.m_font.m_strikeout, 1);
    EXPECT_EQ(back.m_font.m_logFont.lfWeight, 700);
    EXPECT_EQ(back.m_font.m_logFont.lfWidth, 40);
    EXPECT_EQ(back.m_font.m_logFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(back.m_font.m_textColor, RGB(255, 0, 0));
    EXPECT_EQ(back.m_font.m_flags & ~VX_FONT_EXTRA_GLYPHS, VX_FONT_ITALIC | VX_FONT_BOLD);
}

TEST_F(R11aFontObj, StylesMergeTextAndFarEastSwitch)
{
    CFontObj a, b;
    EXPECT_TRUE(a.HasStyle(0x100));
    EXPECT_FALSE(a.HasStyle(1));
    SampleFont(b.m_font);
    // Set so that a copy of the single-byte record would show; even a mask with every bit set
    // leaves that record alone.
    b.m_fontSingleByte.m_effect = VX_OUTLINE;
    EXPECT_TRUE(a.CopyStyleFrom(&b, UINT(-1)));
    EXPECT_EQ(a.m_font.m_size, 120);
    EXPECT_EQ(a.m_font.m_textColor, RGB(255, 0, 0));
    EXPECT_NE(a.m_fontSingleByte.m_effect, VX_OUTLINE); // script records stay
    // Not a text object, so it has no font to give and the size of 300 set next must survive.
    CVxObj plain;
    a.m_font.SetPoint(300, 0);
    a.CopyStyleFrom(&plain, UINT(-1));
    EXPECT_EQ(a.m_font.m_size, 300);

    // The text has a break mark outside the brackets, one inside and a lone backslash at the end.
    // Only the first becomes a real break, a line feed followed by a carriage return; the others
    // stay as they are.
    CDBMergeField field(u"a\\nb[c\\nd]\\", 0);
    CString text;
    a.GetMergeText(text, 3);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(a.SetMergeField(&field, 0));
    EXPECT_EQ(a.m_bFieldBound, 1);
    a.GetMergeText(text, 3);
    EXPECT_EQ(std::u16string(text.GetString()), u"a\n\rb[c\\nd]\\");

    CFontObj far;
    far.m_fontMultiByte.m_logFont.lfCharSet = 128;
    SetFace(far.m_fontMultiByte, u"Mincho");
    far.m_font.SetPoint(200, 0);
    far.m_font.m_underline = 1;
    vx::MultiByteFontSetting() = TRUE;
    // The switch needs both a fitting first argument and at least one Far East character: 0x09
    // refuses even such text, and 0x11 refuses plain or empty text. One character after "ab" is
    // enough.
    EXPECT_FALSE(far.UpdateFontForFarEastText(0x09, u"\u3042"));
    EXPECT_FALSE(far.UpdateFontForFarEastText(0x11, u"abc"));
    EXPECT_FALSE(far.UpdateFontForFarEastText(0x11, u""));
    ASSERT_TRUE(far.UpdateFontForFarEastText(0x11, u"ab\u3042"));
    // The face comes from the multi-byte record, while size and underline stay those of the
    // current font.
    EXPECT_EQ(far.m_font.GetFaceName(), CString(u"Mincho"));
    EXPECT_EQ(far.m_font.m_size, 200);
    EXPECT_EQ(far.m_font.m_underline, 1);
    EXPECT_EQ(far.m_fontMultiByte.GetFaceName(), CString(u"Mincho"));
}

TEST_F(R11aFontObj, OldObjectFontIsRenumbered)
{
    // Old effect numbers are mapped one by one to the present constants; 9 becomes VX_NOEFFECT.
    struct Case {
        WORD oldEffect;
        int effect;
    } cases[] = {{0, 0}, {3, VX_OUTLINE}, {4, VX_SURROUND}, {5, VX_HORIZONTAL}, {6, VX_FRAMEOUT}, {9, VX_NOEFFECT}};
    for (const Case& c : cases) {
        BYTE r[154] = {};
        r[0] = 0x88; r[1] = 0xFF;         // height -120
        r[8] = 0x90; r[9] = 0x01;         // weight 400
        r[13] = 0;                        // character set
        const char16_t face[] = u"Courier";
        // Writes the low byte of each UTF-16 unit; the high bytes and the terminator are zeros
        // from the initialiser, so the name must be plain ASCII.
        for (int i = 0; face[i]; ++i)
            r[18 + 2 * i] = BYTE(face[i]);
        r[146] = 14;                      // 14 points
        r[148] = 1;                       // underline
        r[152] = BYTE(c.oldEffect);
        CFontObj obj;
        EXPECT_EQ(obj.ImportLegacyRecord(r, sizeof r), 0);
        EXPECT_EQ(obj.m_font.m_effect, c.effect) << c.oldEffect;
        // Taken from the 14 points at byte 146, times ten, and not from the height, which would
        // give 120.
        EXPECT_EQ(obj.m_font.m_size, 140);
        EXPECT_EQ(obj.m_font.m_underline, 1);
        EXPECT_EQ(obj.m_font.GetFaceName(), CString(u"Courier"));
        EXPECT_EQ(obj.m_fontSingleByte.GetFaceName(), CString(u"Courier"));
        // The result is 0 as for the full record, so it does not tell a caller whether anything
        // was read.
        EXPECT_EQ(obj.ImportLegacyRecord(r, sizeof r - 1), 0); // too short: left alone
        EXPECT_EQ(obj.m_font.m_size, 140);
    }
}

} // namespace
