// In-place editing and the clipboard: the 408-byte text-style block, the native text stream,
// paste in each form, and broken data refused before anything changes.
#include "textedit_env.h"
#include "vx/base/codepage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"

#include <cstring>

namespace {

// Fixture for clipboard tests that work on exact bytes. Word and PutWord read and build
// little-endian words, PutFont adds a font block, and Native captures the stream a text writes.
// The tests compare those bytes with a layout built by hand, or damage them at known offsets and
// feed them to PasteNative or, through a COleDataSource, to Paste. One character record is 338
// bytes here: 320 of font, three colour words at 320, 324 and 328, two bytes of character at 332
// and the inner-object flag at 334.
class ClipTest : public TextEditTest {
protected:
    // Attaches a data object directly to the source and reads one format back, so a test sees the
    // bytes a paste would be given.
    static std::vector<BYTE> Bytes(const COleDataSource& source, UINT format)
    {
        COleDataObject data;
        data.Attach(&source);
        std::vector<BYTE> out;
        data.GetBytes(format, out);
        return out;
    }
    // Reads four bytes, low byte first, so EC FF FF FF gives 0xFFFFFFEC, the stored form of -20.
    // Each byte is widened before its shift, which keeps a high byte of 0x80 or more out of the
    // sign bit of an int. There is no range check: at + 3 must lie inside the vector.
    static std::uint32_t Word(const std::vector<BYTE>& b, std::size_t at)
    {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
               std::uint32_t(b[at + 3]) << 24;
    }
    // The inverse of Word: 5 becomes 05 00 00 00 whatever the byte order of the host.
    static void PutWord(std::vector<BYTE>& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE(v >> (8 * i)));
    }
    static void PutFont(std::vector<BYTE>& b, const CVxFontInfo& f)
    {
        BYTE block[CVxFontInfo::kBlockSize];
        f.CopyToBlock(block);
        b.insert(b.end(), block, block + sizeof block);
    }
    // "A" in Liberation Mono 10 pt red, "B" in DejaVu Sans 20 pt.
    std::unique_ptr<CTextObj> TwoFonts()
    {
        auto t = Text(u"AB");
        t->m_caretPos = 1;
        t->m_selStart = t->m_selEnd = 1;
        // The text starts as a single run. Its second character is copied into a new run, then
        // deleted from the first and appended at the tail. Without the Delete the text would read
        // "ABB".
        CVxString* run = Runs(*t).front();
        CVxString* tail = run->CopyPiece(1, 1);
        run->Delete(1, 1);
        t->m_runs.AddTail(tail);
        CVxFontInfo red = Font();
        red.m_textColor = RGB(200, 0, 0);
        run->SetFont(red, -1);
        tail->SetFont(Font(u"DejaVu Sans", 200), -1);
        // A background colour with three different bytes makes a wrong offset or a swapped byte
        // show up in the stream comparison.
        tail->m_crBack = RGB(1, 2, 3);
        // The runs were changed behind the object's back, so the layout has to be rebuilt before
        // the text is used.
        t->RecalcLayout(1, 1, 0);
        return t;
    }
    // Writes the characters from index from up to, but not including, to: 0, 2 gives both
    // characters of "AB", and 1, 2 only the second.
    static std::vector<BYTE> Native(CTextObj& t, int from, int to)
    {
        CMemFile file(4096);
        EXPECT_TRUE(t.WriteNativeText(&file, from, to, VX_NATIVE_TEXT_VERSION));
        // The length is taken while the file still holds its buffer. Detach then hands that buffer
        // to the caller, which is why it is copied into a vector and released with free.
        const auto size = std::size_t(file.GetLength());
        BYTE* bytes = file.Detach();
        std::vector<BYTE> out(bytes, bytes + size);
        free(bytes);
        return out;
    }
};

// Sets each field to a value that differs from its neighbours where the type allows it, so two
// fields written in the wrong order are noticed. The layout adds up as 12 words (48 bytes), the
// 320-byte font block up to 368, 8 words up to 400 and two zero words up to 408.
TEST_F(ClipTest, TheAttributeBlockFieldByField)
{
    auto t = Text(u"ab");
    t->m_control = VX_LONGTEXTFIXED;
    t->m_shrink = TRUE;
    t->m_autoLF = TRUE;
    t->m_aspectNormal = FALSE;
    t->m_clipFrame = TRUE;
    t->m_avoidImage = TRUE;
    t->m_vertical = TRUE;
    t->m_horizontalAlignment = VX_HALIGN_EQUALLEN;
    t->m_verticalAlignment = VX_VALIGN_BOTTOM;
    t->m_inLineAlignment = VX_INLINE_CENTER;
    t->m_charSpace = -20;
    t->m_lineSpace = 35;
    t->m_logPen = LOGPEN{2, POINT{7, 8}, RGB(9, 10, 11)};
    t->m_logBrush = LOGBRUSH{3, RGB(12, 13, 14), 15};
    t->m_backColor = RGB(16, 17, 18);
    COleDataSource source;
    // The false result means that no text was rendered. The attribute format is still put into the
    // source, as the next checks show.
    EXPECT_FALSE(t->RenderClipboard(&source)) << "no selection";
    ASSERT_EQ(source.Formats().size(), 1u) << "an empty selection offers only the attributes";
    EXPECT_EQ(source.Formats()[0].first, TextAttributesClipboardFormat());
    const std::vector<BYTE> b = Bytes(source, TextAttributesClipboardFormat());
    ASSERT_EQ(b.size(), 408u);
    // The words follow the order in the block, not the order of the assignments above. The single
    // 0 among the flags is m_aspectNormal, and the negative character spacing is stored as its
    // two's complement.
    const std::uint32_t head[12] = {VX_LONGTEXTFIXED, 1, 1, 0, 1, 1, 1, VX_HALIGN_EQUALLEN, VX_VALIGN_BOTTOM,
                                    VX_INLINE_CENTER, std::uint32_t(-20), 35};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Word(b, 4 * i), head[i]) << "offset " << 4 * i;
    BYTE font[CVxFontInfo::kBlockSize];
    t->m_font.CopyToBlock(font);
    EXPECT_EQ(std::memcmp(b.data() + 48, font, sizeof font), 0);
    // The pen takes four words because its width is a POINT: style 2, then 7 and 8, then the
    // colour. The brush takes three, with its hatch stored in 32 bits although lbHatch is a
    // ULONG_PTR, and the background colour comes last.
    const std::uint32_t tail[8] = {2, 7, 8, RGB(9, 10, 11), 3, RGB(12, 13, 14), 15, RGB(16, 17, 18)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Word(b, 368 + 4 * i), tail[i]) << "offset " << 368 + 4 * i;
    EXPECT_EQ(Word(b, 400), 0u);
    EXPECT_EQ(Word(b, 404), 0u);
    // The block read back gives the same settings.
    auto u = Text(u"xy");
    // 400 bytes are enough: the two zero words at the end are not needed to read the settings.
    // Line spacing, pen and brush are checked after the trip as well, because they lie on both
    // sides of the font block.
    ASSERT_TRUE(u->PasteTextStyle(b.data(), 400));
    EXPECT_EQ(u->m_control, VX_LONGTEXTFIXED);
    EXPECT_EQ(u->m_vertical, TRUE);
    EXPECT_EQ(u->m_horizontalAlignment, VX_HALIGN_EQUALLEN);
    EXPECT_EQ(u->m_inLineAlignment, VX_INLINE_CENTER);
    EXPECT_EQ(u->m_charSpace, -20);
    EXPECT_EQ(u->m_lineSpace, 35);
    EXPECT_EQ(u->m_logPen.lopnWidth.y, 8);
    EXPECT_EQ(u->m_logBrush.lbHatch, ULONG_PTR(15));
    EXPECT_EQ(u->m_backColor, RGB(16, 17, 18));
    // Under 400 bytes nothing is taken.
    auto w = Text(u"xy");
    // One byte under the limit must leave the object as it was, so the control type and the
    // writing direction still have their initial values.
    EXPECT_FALSE(w->PasteTextStyle(b.data(), 399));
    EXPECT_EQ(w->m_control, VX_FREE);
    EXPECT_FALSE(w->m_vertical);
}

// Builds the whole stream by hand: a count word, then one record per character, 4 + 2 * 338 = 680
// bytes for "AB". Fonts are repeated for each character, even where neighbours would share a run.
TEST_F(ClipTest, TheNativeStreamByteForByte)
{
    auto t = TwoFonts();
    std::vector<BYTE> expected;
    PutWord(expected, 2);
    const std::vector<CVxString*> runs = Runs(*t);
    ASSERT_EQ(runs.size(), 2u);
    const struct {
        const CVxString* run;
        char16_t ch;
    } chars[] = {{runs[0], u'A'}, {runs[1], u'B'}};
    for (const auto& c : chars) {
        PutFont(expected, c.run->m_font);
        // The text colour is written twice in a row, at offsets 320 and 324 of the record; the
        // background follows at 328.
        PutWord(expected, c.run->m_font.m_textColor);
        PutWord(expected, c.run->m_font.m_textColor);
        PutWord(expected, c.run->GetBackColor());
        expected.push_back(BYTE(c.ch));
        expected.push_back(0);
        // The flag word is 0 because neither character carries an inner object; with 1 an archived
        // object would follow the record.
        PutWord(expected, 0);
    }
    EXPECT_EQ(Native(*t, 0, 2), expected);
    EXPECT_EQ(Word(expected, 4 + 320), RGB(200, 0, 0));
    // Skips the count and the first record, then goes to the background word of the second: 4 +
    // 338 + 328 = 670.
    EXPECT_EQ(Word(expected, 4 + 338 + 328), RGB(1, 2, 3));
}

// Exports only the placeholder character at index 1. Its record ends at 4 + 338 = 342, where the
// archived object begins; the flag at 338 tells the reader to expect it.
TEST_F(ClipTest, AnInnerObjectFollowsItsFlagAsAnArchiveObject)
{
    auto t = Text(u"ab");
    t->m_caretPos = 1;
    auto* inner = new CTextObj;
    inner->m_font = Font();
    inner->SetText(u"12");
    ASSERT_TRUE(t->InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1));
    const std::vector<BYTE> b = Native(*t, 1, 2);
    ASSERT_GT(b.size(), 4u + 338u + 14u);
    EXPECT_EQ(Word(b, 0), 1u);
    EXPECT_EQ(b[4 + 332], 0x7F);
    EXPECT_EQ(Word(b, 4 + 334), 1u) << "the flag";
    // A new class: tag FFFF, schema 1, the name's length and the name.
    const BYTE classTag[] = {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'T', 'e', 'x', 't', 'O', 'b', 'j'};
    EXPECT_EQ(std::memcmp(b.data() + 4 + 338, classTag, sizeof classTag), 0);
}

TEST_F(ClipTest, AnInnerObjectCopiedFromFarAlongALineIsPlacedAgain)
{
    // A long line of large characters puts an inner object millions of units to the right;
    // its copy must paste back, laid out where the new text puts it.
    auto t = Text(u"ab");
    t->m_caretPos = 1;
    auto* inner = new CTextObj;
    inner->m_font = Font();
    inner->SetText(u"12");
    ASSERT_TRUE(t->InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1));
    const CRect placed(inner->m_rect);
    // The text keeps this very object, so moving it through the pointer changes what the next
    // export of t writes. Only the stored position changes; the text is not laid out again.
    inner->MoveBy(5'000'000, 0);
    const std::vector<BYTE> far = Native(*t, 1, 2);
    auto u = Text(u"ab");
    u->m_caretPos = 1;
    ASSERT_TRUE(u->PasteNative(far.data(), far.size(), VX_NATIVE_TEXT_VERSION));
    const std::vector<CVxString*> runs = Runs(*u);
    // The insertion splits "ab" into three runs: "a", the placeholder with its object, and "b".
    // The object must be back at the rectangle it had at first, since u has the same text and
    // caret position.
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_TRUE(runs[1]->m_pInner);
    EXPECT_EQ(CRect(runs[1]->m_pInner->m_rect), placed);
    // Far past any layout the stream is refused as before.
    inner->MoveBy(1 << 30, 0);
    // The second move comes on top of the first, so the object is now over a thousand million
    // units to the right. The refusal must also leave the target text unchanged.
    const std::vector<BYTE> beyond = Native(*t, 1, 2);
    auto v = Text(u"ab");
    EXPECT_FALSE(v->PasteNative(beyond.data(), beyond.size(), VX_NATIVE_TEXT_VERSION));
    EXPECT_EQ(Plain(*v), u"ab");
}

// Renders a selection with two fonts and an inner object, pastes it into an empty text and
// compares run by run.
TEST_F(ClipTest, CopyAndPasteGiveTheSameRuns)
{
    auto t = TwoFonts();
    t->m_caretPos = 2;
    auto* inner = new CTextObj;
    inner->m_font = Font();
    inner->SetText(u"12");
    ASSERT_TRUE(t->InsertChar(VX_INNER_OBJECT_CHAR, inner, TRUE, -1));
    Select(*t, 0, 3);
    COleDataSource source;
    ASSERT_TRUE(t->RenderClipboard(&source));
    std::vector<UINT> formats;
    for (const auto& f : source.Formats())
        formats.push_back(f.first);
    const std::vector<UINT> offered = {TextAttributesClipboardFormat(), CF_UNICODETEXT, CF_TEXT,
                                       NativeTextClipboardFormat()};
    EXPECT_EQ(formats, offered);
    COleDataObject data;
    data.Attach(&source);
    // With no preferred format the native stream wins although it is offered last, so the choice
    // does not follow the order of the offers.
    EXPECT_EQ(t->PickClipboardFormat(0, &data), NativeTextClipboardFormat());
    auto u = Text(u"");
    ASSERT_TRUE(u->Paste(&data, 0));
    EXPECT_EQ(Plain(*u), u"AB\x7F");
    const std::vector<CVxString*> a = Runs(*t), b = Runs(*u);
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(RunText(b[i]), RunText(a[i])) << i;
        EXPECT_EQ(b[i]->m_font.GetFaceName(), a[i]->m_font.GetFaceName()) << i;
        EXPECT_EQ(b[i]->m_font.m_size, a[i]->m_font.m_size) << i;
        EXPECT_EQ(b[i]->m_font.m_textColor, a[i]->m_font.m_textColor) << i;
    }
    auto* pasted = dynamic_cast<CTextObj*>(b[2]->m_pInner);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Plain(*pasted), u"12");
    // The plain forms carry the inner text.
    const std::vector<BYTE> wide = Bytes(source, CF_UNICODETEXT);
    // In the plain form the object is replaced by its own text, "12", where the native text has
    // the placeholder 0x7F. The string is read up to its terminating zero, so the rendered bytes
    // must include one.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data())), u"AB12");
}

TEST_F(ClipTest, BrokenNativeStreamsAreRefusedBeforeAnythingChanges)
{
    auto t = TwoFonts();
    Select(*t, 0, 2);
    const std::vector<BYTE> good = Native(*t, 0, 2);
    std::vector<BYTE> tooMany = good;
    // The low byte of the count is changed, so the reader meets the end of the data where a third
    // record should begin.
    tooMany[0] = 3; // three characters announced, two there
    std::vector<BYTE> huge = good;
    // This is the top byte of the count, which becomes 0x7F000002. The reader must not rely on
    // such a number before comparing it with the bytes present.
    huge[3] = 0x7F; // a count far beyond the bytes
    // Three bytes less cut into the flag word of the last record; everything before it is still
    // complete.
    std::vector<BYTE> shortRecord(good.begin(), good.end() - 3);
    // A known class name in the stream made unknown.
    auto withInner = Text(u"a");
    withInner->m_caretPos = 1;
    ASSERT_TRUE(withInner->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1));
    std::vector<BYTE> unknownClass = Native(*withInner, 0, 2);
    // Passes the count, the records of "a" and of the placeholder, and the six bytes of tag,
    // schema and name length. That is 686, the first letter of the class name; changing the next
    // letter gives "CQextObj".
    const std::size_t at = 4 + 2 * 338 + 6;
    ASSERT_EQ(unknownClass[at], 'C');
    unknownClass[at + 1] = 'Q';
    const struct {
        const char* name;
        const std::vector<BYTE>* bytes;
    } cases[] = {{"count beyond", &tooMany}, {"huge count", &huge}, {"short record", &shortRecord},
                 {"unknown class", &unknownClass}};
    for (const auto& c : cases) {
        auto u = Text(u"xy12");
        // The area covers "12", and the caret stands outside it so that the numbering area is not
        // the reason for the refusal. The area must survive too, not just the characters.
        u->m_numAreas.Add(VXNUMAREA{2, 4});
        u->m_caretPos = u->m_selStart = u->m_selEnd = 1;
        EXPECT_FALSE(u->PasteNative(c.bytes->data(), c.bytes->size(), VX_NATIVE_TEXT_VERSION)) << c.name;
        EXPECT_EQ(Plain(*u), u"xy12") << c.name;
        ASSERT_EQ(u->m_numAreas.GetSize(), 1) << c.name;
        EXPECT_EQ(u->m_numAreas[0], (VXNUMAREA{2, 4})) << c.name;
        // Through the clipboard a placeholder stays a placeholder.
        COleDataSource source;
        source.CacheData(NativeTextClipboardFormat(), c.bytes->data(), c.bytes->size());
        COleDataObject data;
        data.Attach(&source);
        auto field = Text(u"Field");
        field->m_nullBlock = TRUE;
        EXPECT_FALSE(field->Paste(&data, 0)) << c.name;
        EXPECT_TRUE(field->m_nullBlock) << c.name;
        EXPECT_EQ(Plain(*field), u"Field") << c.name;
    }
}

// A style block that is too short must be rejected before an undo step is recorded; otherwise the
// user would get a step that undoes nothing. The same block at full size then shows that the
// refusal came from the length alone.
TEST_F(ClipTest, AShortStyleBlockLeavesTheUndoHistoryAlone)
{
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* t = AddText(doc, RECT{0, 0, 2000, 400}, u"ab");
    CUndoManager* undo = GetActiveUndoManager(&doc);
    ASSERT_TRUE(undo);
    const int steps = undo->GetStepCount();
    std::vector<BYTE> block(VX_TEXT_ATTRIBUTES_SIZE);
    auto other = Text(u"x");
    // Right alignment differs from the target's left alignment, so even a partly applied block
    // would be seen.
    other->m_horizontalAlignment = VX_HALIGN_RIGHT;
    other->FillAttributeBlock(block.data());
    for (std::size_t size : {std::size_t(0), std::size_t(399)}) {
        COleDataSource source;
        source.CacheData(TextAttributesClipboardFormat(), block.data(), size);
        COleDataObject data;
        data.Attach(&source);
        EXPECT_FALSE(t->Paste(&data, TextAttributesClipboardFormat())) << size;
        EXPECT_EQ(undo->GetStepCount(), steps) << size;
        EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_LEFT) << size;
    }
    COleDataSource source;
    source.CacheData(TextAttributesClipboardFormat(), block.data(), block.size());
    COleDataObject data;
    data.Attach(&source);
    EXPECT_TRUE(t->Paste(&data, TextAttributesClipboardFormat()));
    EXPECT_EQ(undo->GetStepCount(), steps + 1);
    // The style paste records its step under 404, while pasting text into an edited object uses
    // 405, as a later test checks.
    EXPECT_EQ(undo->GetCurrentActionCode(), 404);
    EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_RIGHT);
    EXPECT_EQ(Plain(*t), u"ab") << "a style paste keeps the text";
}

// Both two-character line ends, in either order, collapse to a single CR, a lone LF becomes CR,
// and a tab becomes a blank.
TEST_F(ClipTest, PastedPlainTextHasOneCarriageReturnPerLineEnd)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"x\r\ny", u"x\ry"},
        {u"x\ny", u"x\ry"},
        {u"x\n\ry", u"x\ry"},
        {u"x\ry", u"x\ry"},
        {u"x\ty", u"x y"},
    };
    for (const Case& c : cases) {
        auto t = Text(u"");
        const std::u16string text(c.in);
        COleDataSource source;
        // The size is in bytes and includes the terminating zero: "x\ty" gives (3 + 1) * 2 = 8.
        source.CacheData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
        COleDataObject data;
        data.Attach(&source);
        ASSERT_TRUE(t->Paste(&data, CF_UNICODETEXT));
        EXPECT_EQ(Plain(*t), std::u16string(c.out));
    }
}

TEST_F(ClipTest, WithoutAPreferredFormatUnicodeComesBeforeAnsi)
{
    auto t = Text(u"");
    const std::u16string wide = u"\u65E5\u672C";
    COleDataSource source;
    source.CacheData(CF_TEXT, "??", 3);
    source.CacheData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2);
    COleDataObject data;
    data.Attach(&source);
    ASSERT_TRUE(t->Paste(&data, 0));
    EXPECT_EQ(Plain(*t), wide);
}

TEST_F(ClipTest, AnsiTextIsReadInTheAnsiCodePage)
{
    auto t = Text(u"");
    // The bytes are made with the same code page the paste reads them in. The comparison therefore
    // needs a code page that has U+0171 and U+0151, as 1250 does and 1252 does not.
    const std::string bytes = vx::ToAnsi(u"\u00E1rv\u00EDzt\u0171r\u0151");
    COleDataSource source;
    source.CacheData(CF_TEXT, bytes.c_str(), bytes.size() + 1);
    COleDataObject data;
    data.Attach(&source);
    ASSERT_TRUE(t->Paste(&data, CF_TEXT));
    EXPECT_EQ(Plain(*t), u"\u00E1rv\u00EDzt\u0171r\u0151");
}

TEST_F(ClipTest, JapaneseIntoALatinFontTakesTheMultiByteFont)
{
    // A Japanese system with a multi-byte font among the text's script fonts.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    vx::MultiByteFontSetting() = TRUE;
    // The font panel is built again after the code page and the multi-byte setting have changed,
    // so that its font list is made under the new settings.
    m_panel = std::make_unique<CFontPanel>();
    m_panel->BuildInstalledFontList();
    auto t = Text(u"ab");
    CVxFontInfo jp = Font(u"IPAGothic");
    jp.m_logFont.lfCharSet = 128;
    // These two checks secure the premise: the text's own font is not multi-byte and the
    // substitute is. Without that difference the insertion would have no reason to switch fonts.
    ASSERT_NE(jp.GetMultiByteKind(), 0);
    ASSERT_EQ(t->m_font.GetMultiByteKind(), 0);
    t->m_fontMultiByte = jp;
    t->m_caretPos = 2;
    ASSERT_TRUE(t->InsertText(u"\u65E5\u672C"));
    EXPECT_EQ(Plain(*t), u"ab\u65E5\u672C");
    // Indexes 0 and 2 are the first Latin and the first Japanese character. They must lie in
    // different runs, since each run has one font.
    const CVxString* latin = t->GetRunAt(0);
    const CVxString* japanese = t->GetRunAt(2);
    ASSERT_NE(latin, japanese);
    EXPECT_EQ(latin->m_font.GetFaceName(), CString(u"Liberation Mono"));
    EXPECT_EQ(japanese->m_font.GetFaceName(), CString(u"IPAGothic"));
    EXPECT_NE(japanese->m_font.GetMultiByteKind(), 0);
    EXPECT_EQ(t->m_font.GetFaceName(), CString(u"Liberation Mono")) << "the object's font comes back";
}

TEST_F(ClipTest, PastingIntoANumberingAreaOrALockedTextDoesNothing)
{
    COleDataSource source;
    const std::u16string text = u"zz";
    source.CacheData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
    COleDataObject data;
    data.Attach(&source);
    auto t = Text(u"ab123");
    t->m_numAreas.Add(VXNUMAREA{2, 5});
    // The area runs from 2 to 5 over "123", so caret 3 is strictly inside and the paste is
    // refused.
    t->m_caretPos = 3;
    EXPECT_FALSE(t->Paste(&data, CF_UNICODETEXT));
    t->m_caretPos = 2; // the area's edge is no inside
    EXPECT_TRUE(t->Paste(&data, CF_UNICODETEXT));
    EXPECT_EQ(Plain(*t), u"abzz123");
    t->m_lock = VX_LOCK_TEXT;
    EXPECT_FALSE(t->Paste(&data, CF_UNICODETEXT));
}

// Runs four pastes against one document: a paste adds an undo step only if the text is being
// edited and the data is accepted. A broken stream adds none, and a paste into a text that is not
// being edited succeeds without one.
TEST_F(ClipTest, APasteIntoAnEditedTextIsOneUndoStepTakenBeforeIt)
{
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* t = AddText(doc, RECT{0, 0, 2000, 400}, u"ab");
    CUndoManager* undo = GetActiveUndoManager(&doc);
    ASSERT_TRUE(undo);
    auto other = Text(u"xy");
    Select(*other, 0, 2);
    COleDataSource copied;
    ASSERT_TRUE(other->RenderClipboard(&copied));
    const std::vector<BYTE> native = Bytes(copied, NativeTextClipboardFormat());
    std::vector<BYTE> broken;
    PutWord(broken, 5); // five characters promised, none there
    const std::u16string wide = u"cd";
    struct Case {
        const char* name;
        BOOL editing;
        UINT format;
        std::vector<BYTE> bytes;
        bool pasted, step;
    } cases[] = {
        {"unicode while edited", TRUE, CF_UNICODETEXT,
         std::vector<BYTE>(reinterpret_cast<const BYTE*>(wide.c_str()),
                           reinterpret_cast<const BYTE*>(wide.c_str() + wide.size() + 1)),
         true, true},
        {"native while edited", TRUE, NativeTextClipboardFormat(), native, true, true},
        {"broken native", TRUE, NativeTextClipboardFormat(), broken, false, false},
        {"not edited", FALSE, NativeTextClipboardFormat(), native, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts again from "ab" with the caret at the end. The step count is read only
        // after this reset, so whatever the reset does to the history is not counted.
        t->SetText(u"ab");
        t->m_editing = c.editing;
        t->m_caretPos = t->m_selStart = t->m_selEnd = 2;
        const int steps = undo->GetStepCount();
        COleDataSource source;
        source.CacheData(c.format, c.bytes.data(), c.bytes.size());
        COleDataObject data;
        data.Attach(&source);
        EXPECT_EQ(bool(t->Paste(&data, c.format)), c.pasted) << c.name;
        EXPECT_EQ(undo->GetStepCount(), steps + (c.step ? 1 : 0)) << c.name;
        if (c.step)
            EXPECT_EQ(undo->GetCurrentActionCode(), 405) << c.name;
        // Both good sources hold two characters, so a paste gives 2 + 2 = 4 and a refusal leaves
        // 2.
        EXPECT_EQ(t->GetTextLength(), c.pasted ? 4 : 2) << c.name;
    }
}

TEST_F(ClipTest, PastedNulCharactersAreDropped)
{
    // Text with a NUL inside, in both text forms: both sides of it arrive, the NUL does not.
    const std::u16string wide(u"x\0y", 3);
    const std::string narrow("x\0y", 3);
    struct Case {
        UINT format;
        const void* bytes;
        std::size_t size;
    } cases[] = {
        {CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2},
        {CF_TEXT, narrow.c_str(), narrow.size() + 1},
    };
    for (const Case& c : cases) {
        auto t = Text(u"");
        COleDataSource source;
        source.CacheData(c.format, c.bytes, c.size);
        COleDataObject data;
        data.Attach(&source);
        ASSERT_TRUE(t->Paste(&data, c.format)) << c.format;
        EXPECT_EQ(Plain(*t), u"xy") << c.format;
    }
    // A native stream with a NUL record between its two characters.
    auto source = TwoFonts();
    std::vector<BYTE> stream = Native(*source, 0, 2);
    // Without the count word the stream is two equal records, so (680 - 4) / 2 = 338. The first is
    // copied to a separate vector, because a vector must not be given its own elements as the
    // range to insert.
    const std::size_t record = (stream.size() - 4) / 2;
    std::vector<BYTE> nul(stream.begin() + 4, stream.begin() + 4 + std::ptrdiff_t(record));
    // The character's two bytes come before the four of the inner-object flag.
    nul[record - 6] = 0;
    nul[record - 5] = 0;
    stream.insert(stream.begin() + 4 + std::ptrdiff_t(record), nul.begin(), nul.end());
    // The count has to include the added record, or the reader would stop before "B".
    stream[0] = 3;
    auto t = Text(u"");
    ASSERT_TRUE(t->PasteNative(stream.data(), stream.size(), VX_NATIVE_TEXT_VERSION));
    EXPECT_EQ(Plain(*t), u"AB");
    EXPECT_EQ(t->m_textLength, 2);
    // A NUL that the stream flags as carrying an inner object goes too, object and all, so
    // that what is pasted copies out and pastes back alike.
    auto withInner = Text(u"a");
    withInner->m_caretPos = 1;
    ASSERT_TRUE(withInner->InsertChar(VX_INNER_OBJECT_CHAR, new CTextObj, TRUE, -1));
    std::vector<BYTE> flagged = Native(*withInner, 0, 2);
    ASSERT_EQ(Word(flagged, 4 + 338 + 334), 1u) << "the flag";
    // Only the two character bytes of the second record are cleared, at 674 and 675. The flag
    // stays 1 and the object's bytes still follow, so the reader must get past the object even
    // though it drops the character.
    flagged[4 + 338 + 332] = 0;
    flagged[4 + 338 + 333] = 0;
    auto u = Text(u"");
    ASSERT_TRUE(u->PasteNative(flagged.data(), flagged.size(), VX_NATIVE_TEXT_VERSION));
    EXPECT_EQ(Plain(*u), u"a");
    EXPECT_EQ(u->m_textLength, 1);
}

} // namespace
