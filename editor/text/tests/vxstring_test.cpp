// The text run: its construction, copies, editing and queries, and its lbl and lbx forms.
#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxobj.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/document/fontobj.h"
#include "vx/testing/testapp.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// An inner object that counts the live instances, to see deletions and copies.
class CountedObj : public CVxObj {
public:
    // Clone also builds through this constructor, so a cloned object raises s_live just as a
    // direct one does, and each destruction lowers it again.
    explicit CountedObj(const RECT& r) : CVxObj(r) { ++s_live; }
    ~CountedObj() override { --s_live; }
    CVxObj* Clone() override { return new CountedObj(m_rect); }
    // It outlives a single test, so a test that checks absolute counts sets it to 0 first.
    static int s_live;
};
int CountedObj::s_live = 0;

class RunTest : public ::testing::Test {
protected:
    // Every test starts on code page 1250 with the application in place, whatever ran before it.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetAnsiCodePage(1250);
    }
    // Some tests switch to code page 932, and a failed ASSERT leaves a test early, so the reset
    // belongs here and not at the end of those tests.
    void TearDown() override { vx::SetAnsiCodePage(1250); }
    // It lives as long as one test, since gtest builds a new fixture for each. The tests that call
    // SetArchiveVersion do not set the old value back themselves.
    CArchiveVersionScope m_version;
};

// Builds a run of plain, unshaped characters. The copy constructor drops the glyph array, as the
// assignment test shows, so tests that read m_glyphs from the result rely on the local being
// returned without that copy.
CVxString MakeRun(const std::u16string& text)
{
    CVxString run;
    run.Insert(0, text.data(), int(text.size()));
    return run;
}

std::u16string Chars(const CVxString& run)
{
    std::u16string s;
    for (INT_PTR i = 0; i < run.GetSize(); ++i)
        s += char16_t(run[i]);
    return s;
}

// Gives the bytes of one archive. With writeObject the object goes through WriteObject, which adds
// the class and object tags, and obj is left unused; otherwise obj writes its bare record through
// Serialize.
Bytes Store(CObject& obj, const CObject* writeObject = nullptr)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        if (writeObject)
            ar.WriteObject(writeObject);
        else
            obj.Serialize(ar);
        // Closing flushes the archive's buffer into the file; a length taken before that could
        // miss the last bytes.
        ar.Close();
    }
    // The length has to be read before Detach, which takes the buffer away from the file.
    const std::size_t n = std::size_t(file.GetLength());
    // Detach hands the buffer to the caller, so it is copied out and then released with free, not
    // delete.
    BYTE* p = file.Detach();
    Bytes out(p, p + n);
    free(p);
    return out;
}

// The bytes are taken by value because CMemFile needs a writable buffer that stays alive while it
// reads. An archive exception passes through to the caller, and the tests of broken records depend
// on that.
void Load(CObject& obj, Bytes bytes)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    obj.Serialize(ar);
}

// Low byte first, as the archive writes a word: 0x82A0 becomes A0 82.
void Add16(Bytes& b, unsigned v)
{
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}
// Low byte first as well, so the colour RGB(0x12, 0x34, 0x56) becomes 12 34 56 00.
void Add32(Bytes& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}
void AddBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The font shared by the tests, with a value other than zero in many fields, so that a field lost
// or moved in a record shows up in a comparison.
CVxFontInfo SampleFont()
{
    CVxFontInfo f;
    const std::u16string face = u"Liberation Sans", full = u"Liberation Sans Bold", style = u"Bold";
    // These copies add no terminator, so each name relies on the zeros already standing behind it
    // in its field.
    std::copy(face.begin(), face.end(), f.m_logFont.lfFaceName);
    std::copy(full.begin(), full.end(), f.m_fullName);
    std::copy(style.begin(), style.end(), f.m_styleName);
    f.SetPoint(120, 120);
    f.m_logFont.lfWeight = 700;
    f.m_logFont.lfCharSet = 238;
    f.m_effect = VX_SHADOW;
    f.m_underline = 1;
    f.m_strikeout = 2;
    f.m_flags = VX_FONT_BOLD;
    f.m_textColor = RGB(0x12, 0x34, 0x56);
    // As a reader sets it.
    f.UpdateGlyphFlag();
    return f;
}

Bytes FontRecord(const CVxFontInfo& f)
{
    Bytes r(CVxFontInfo::kRecordSize);
    f.CopyTo(r.data());
    return r;
}

// Rows 3 to 12 of the record.
Bytes Attributes(DWORD oldSpacing, DWORD align, DWORD angle, DWORD vertical, DWORD extra, DWORD spacing,
                 DWORD version, COLORREF text, COLORREF back)
{
    Bytes b;
    for (DWORD v : {oldSpacing, align, angle, vertical, extra, spacing, version})
        Add32(b, v);
    // A record below version 102 ends here after seven values, 28 bytes. From 102 on the text
    // colour, taking two slots, and the background colour bring it to 40 bytes.
    if (version >= 102) {
        Add32(b, text);
        Add32(b, text);
        Add32(b, back);
    }
    return b;
}

TEST_F(RunTest, AnInnerObjectRunHoldsItsBoxAsOneGlyph)
{
    // The box is 310 - 10 = 300 wide and 140 - 20 = 120 high; the advance, glyph metrics and run
    // extents below all come from these two numbers.
    CTextObj* text = new CTextObj(RECT{10, 20, 310, 140});
    auto* chars = new CVxString(text);
    chars->Insert(0, u"inner", 5);
    text->AppendRun(chars);
    text->SyncPlainText();
    // The cast chooses the constructor. A CTextObj pointer names the owner whose attributes the
    // run takes, as for chars above; a CVxObj pointer hands over an inner object, which the run
    // then owns and deletes.
    CVxString run(static_cast<CVxObj*>(text));
    ASSERT_EQ(run.GetSize(), 1);
    EXPECT_EQ(run[0], VX_INNER_OBJECT_CHAR);
    ASSERT_EQ(run.m_glyphs.GetSize(), 1);
    EXPECT_EQ(run.m_glyphs[0], VX_INNER_OBJECT_GLYPH);
    ASSERT_EQ(run.m_advance.GetSize(), 1);
    EXPECT_EQ(run.m_advance[0], 300u);
    EXPECT_EQ(run.m_glyphMetrics[0].gmBlackBoxX, 300u);
    EXPECT_EQ(run.m_glyphMetrics[0].gmBlackBoxY, 120u);
    EXPECT_EQ(run.m_glyphMetrics[0].gmCellIncX, 300);
    EXPECT_EQ(run.m_cx, 300);
    EXPECT_EQ(run.m_cy, 120);
    EXPECT_EQ(run.m_nAscent, 120);
    EXPECT_EQ(run.m_nTextAlign, 24u);
    EXPECT_EQ(run.m_nItem, -1);
    CString out(u"kept?");
    run.GetText(out);
    EXPECT_EQ(out, CString(u"inner"));

    // The placeholder character alone, with no object behind it, gives an empty text, while a run
    // without characters leaves the caller's string untouched.
    CVxString bare = MakeRun(u"\u007F");
    bare.GetText(out);
    EXPECT_TRUE(out.IsEmpty());
    CVxString empty;
    out = u"kept";
    empty.GetText(out);
    EXPECT_EQ(out, CString(u"kept"));
}

TEST_F(RunTest, InsertLeavesTheCharactersUnshaped)
{
    CVxString run = MakeRun(u"ad");
    run.Insert(1, u"bc", 2);
    // A count of zero inserts nothing, even though a character is supplied.
    run.Insert(0, u"x", 0);
    EXPECT_EQ(Chars(run), u"abcd");
    ASSERT_EQ(run.m_glyphs.GetSize(), 4);
    // Each inserted character gets its own entry in the three parallel arrays, marked as not yet
    // shaped: the special glyph, no advance and a black box of all ones.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.m_glyphs[i], VX_UNSHAPED_GLYPH);
        EXPECT_EQ(run.m_advance[i], 0u);
        EXPECT_EQ(run.m_glyphMetrics[i].gmBlackBoxX, 0xFFFFFFFFu);
    }
    // Inserting adds no cluster entries, so tests that need clusters fill m_logClust by hand.
    EXPECT_EQ(run.m_logClust.GetSize(), 0);
}

TEST_F(RunTest, DeleteClampsItsRangeAndMapsTheClusters)
{
    // A count of -1 means up to the end, and a count that runs past the end is cut there. A
    // negative position becomes 0 with the count kept, so {-2, 2} removes "ab". A position at the
    // end removes nothing.
    struct Case {
        int pos, count;
        const char16_t* left;
    } cases[] = {
        {0, -1, u""}, {3, 10, u"abc"}, {-2, 2, u"cde"}, {1, 0, u"abcde"}, {5, 3, u"abcde"}, {2, -1, u"ab"},
    };
    for (const Case& c : cases) {
        CVxString run = MakeRun(u"abcde");
        run.Delete(c.pos, c.count);
        EXPECT_EQ(Chars(run), c.left) << c.pos << " " << c.count;
        EXPECT_EQ(run.m_glyphs.GetSize(), run.GetSize());
        EXPECT_EQ(run.m_advance.GetSize(), run.GetSize());
    }

    // With clusters 0 1 2 3 4, deleting two characters at 2 leaves entries 0 1 4. The last must
    // drop by the two removed glyphs to 2, or it would point past the three glyphs that remain.
    CVxString run = MakeRun(u"abcde");
    for (WORD i = 0; i < 5; ++i)
        run.m_logClust.Add(i);
    run.Delete(2, 2);
    ASSERT_EQ(run.m_logClust.GetSize(), 3);
    EXPECT_EQ(run.m_logClust[0], 0);
    EXPECT_EQ(run.m_logClust[1], 1);
    EXPECT_EQ(run.m_logClust[2], 2);

    CountedObj::s_live = 0;
    CVxString inner(new CountedObj(RECT{0, 0, 10, 10}));
    // Deleting the placeholder also destroys the object it stands for, so the live count falls to
    // 0.
    inner.Delete(0, -1);
    EXPECT_EQ(inner.m_pInner, nullptr);
    EXPECT_EQ(CountedObj::s_live, 0);
    EXPECT_EQ(inner.GetSize(), 0);
}

TEST_F(RunTest, AssignmentReplacesAnyInnerObjectByACopy)
{
    CountedObj::s_live = 0;
    {
        CVxString source(new CountedObj(RECT{0, 0, 300, 120}));
        source.m_font = SampleFont();
        source.m_nAngle = 900;
        source.m_crBack = RGB(1, 2, 3);
        CVxString target(new CountedObj(RECT{0, 0, 5, 5}));
        ASSERT_EQ(CountedObj::s_live, 2);
        target = source;
        // The target's own object is gone; it holds a copy of the source's, not the source's.
        EXPECT_EQ(CountedObj::s_live, 2);
        ASSERT_NE(target.m_pInner, nullptr);
        EXPECT_NE(target.m_pInner, source.m_pInner);
        EXPECT_EQ(target.m_pInner->m_rect.right, 300);
        ASSERT_EQ(target.m_glyphs.GetSize(), 1);
        EXPECT_EQ(target.m_glyphs[0], VX_INNER_OBJECT_GLYPH);
        EXPECT_EQ(target.m_cx, 300);
        EXPECT_EQ(target.m_nAngle, 900);
        EXPECT_EQ(target.m_crBack, RGB(1, 2, 3));
        EXPECT_TRUE(target.m_font.IsEqual(source.m_font));

        // A source without an inner object leaves the target without one.
        CVxString plain = MakeRun(u"ab");
        // Assigning a plain run deletes the copy that target held, leaving just the source's
        // object alive.
        target = plain;
        EXPECT_EQ(target.m_pInner, nullptr);
        EXPECT_EQ(CountedObj::s_live, 1);
        EXPECT_EQ(Chars(target), u"ab");

        // The copy constructor takes the characters and attributes only.
        CVxString copy(source);
        EXPECT_EQ(copy.m_pInner, nullptr);
        EXPECT_EQ(copy.m_glyphs.GetSize(), 0);
        EXPECT_EQ(copy[0], VX_INNER_OBJECT_CHAR);
        EXPECT_EQ(copy.m_nAngle, 900);
        EXPECT_EQ(copy.m_cx, 0);
    }
    // Both owning runs have gone out of scope. A shared pointer or a leaked copy would leave a
    // count other than 0.
    EXPECT_EQ(CountedObj::s_live, 0);
}

TEST_F(RunTest, AngleKeepsItsSignAndTurnsTheInnerObject)
{
    CVxString run(new CVxObj(RECT{0, 0, 10, 10}));
    // The run keeps tenths of a degree within one turn, 4500 - 3600 = 900, while the inner object
    // receives whole degrees, 90.
    run.SetAngle(4500);
    EXPECT_EQ(run.m_nAngle, 900);
    EXPECT_EQ(run.m_pInner->m_angle, 90);
    // A negative angle is kept as it is, not turned into 2700; the record also stores it with its
    // sign.
    run.SetAngle(-900);
    EXPECT_EQ(run.m_nAngle, -900);
    run.SetOffset(5, 7);
    run.MoveBy(1, 1);
    EXPECT_EQ(run.m_ptPos.x, 6);
    EXPECT_EQ(run.m_ptPos.y, 8);
}

TEST_F(RunTest, CharacterQueries)
{
    EXPECT_FALSE(MakeRun(u"  \r ").HasVisibleChars());
    EXPECT_TRUE(MakeRun(u" \r.").HasVisibleChars());
    // Hiragana and full-width Latin count as Far Eastern; the code points 0xA720 and 0xFB00 lie
    // outside the accepted ranges although they are high values.
    struct FarEast {
        char16_t c;
        bool want;
    } farEast[] = {{0x3042, true}, {0xFF21, true}, {0xA720, false}, {0xFB00, false}, {u'A', false}};
    for (const FarEast& c : farEast)
        EXPECT_EQ(MakeRun(std::u16string(1, c.c)).HasFarEastChars() != FALSE, c.want) << int(c.c);
    EXPECT_FALSE(CVxString().HasFarEastChars());
    // An inner object counts as Far Eastern whatever it holds, while an empty run does not.
    EXPECT_TRUE(CVxString(new CVxObj(RECT{0, 0, 1, 1})).HasFarEastChars());

    // A tone mark (0E48, 0E49) needs a consonant or an upper vowel before it, though at the start
    // of a run it is accepted. Sara am (0E33) may also follow consonant plus tone mark: the check
    // looks past the tone to its base, so 0E01 0E48 passes and 0E32 0E48 fails. The upper vowel
    // 0E34 may follow a consonant but not itself.
    struct Thai {
        const char16_t* before;
        int pos;
        char16_t ch;
        bool want;
    } thai[] = {
        {u"\u0E32", 1, 0x0E48, false}, {u"\u0E01", 1, 0x0E48, true},  {u" ", 1, 0x0E48, false},
        {u"\u0E01", 1, 0x0E33, true},  {u"\u0E32", 1, 0x0E33, false}, {u"\u0E01\u0E48", 2, 0x0E33, true},
        {u"\u0E32\u0E48", 2, 0x0E33, false}, {u"\u0E01", 1, 0x0E34, true}, {u"\u0E34", 1, 0x0E34, false},
        {u"", 0, 0x0E48, true},        {u"\u0E34", 1, 0x0E49, true},
    };
    for (const Thai& c : thai)
        EXPECT_EQ(MakeRun(c.before).CanInsertThai(c.pos, c.ch) != FALSE, c.want) << int(c.ch) << " at " << c.pos;

    // The kind is 1 for a line end closed by a carriage return, 2 for a line end without one, and
    // 0 when the run does not end its line.
    CVxString cr = MakeRun(u"a\r");
    cr.m_bLineEnd = TRUE;
    EXPECT_EQ(cr.GetBreakKind(), 1);
    CVxString end = MakeRun(u"a");
    EXPECT_EQ(end.GetBreakKind(), 0);
    end.m_bLineEnd = TRUE;
    EXPECT_EQ(end.GetBreakKind(), 2);

    // Clusters 0,0,1: the second character sits inside the first one's cluster.
    CVxString clusters = MakeRun(u"abc");
    for (WORD w : {0, 0, 1})
        clusters.m_logClust.Add(w);
    // Positions 0 and 2 start clusters, which gives two caret stops. Position 3 lies past the last
    // character and counts as outside. Searching forward from 0 lands on 2, and searching back
    // from 1 lands on 0.
    EXPECT_TRUE(clusters.IsInsideCluster(1, TRUE));
    EXPECT_FALSE(clusters.IsInsideCluster(2, TRUE));
    EXPECT_FALSE(clusters.IsInsideCluster(3, TRUE));
    EXPECT_EQ(clusters.CountCaretStops(), 2);
    EXPECT_EQ(clusters.FindClusterStart(0, TRUE), 2);
    EXPECT_EQ(clusters.FindClusterStart(1, FALSE), 0);
}

TEST_F(RunTest, OwnerFontAndSpacingSetters)
{
    CTextObj owner(RECT{0, 0, 100, 100});
    owner.m_font = SampleFont();
    owner.m_angle = 450;
    owner.m_vertical = TRUE;
    owner.m_charSpace = -20;
    owner.m_backColor = RGB(4, 5, 6);
    // A CTextObj pointer without a cast selects the owner constructor: attributes are copied from
    // the owner and no inner object is set, so a local owner is fine here.
    CVxString fromOwner(&owner);
    EXPECT_TRUE(fromOwner.m_font.IsEqual(owner.m_font));
    EXPECT_EQ(fromOwner.m_nAngle, 900); // 4500 tenths, modulo 3600
    EXPECT_TRUE(fromOwner.m_bVertical);
    EXPECT_EQ(fromOwner.m_nCharSpacing, -20);
    EXPECT_EQ(fromOwner.GetBackColor(), RGB(4, 5, 6));
    EXPECT_EQ(fromOwner.m_pInner, nullptr);

    // The whole description reaches an inner font-bearing object.
    CTextObj* nested = new CTextObj(RECT{0, 0, 10, 10});
    CVxString run(static_cast<CVxObj*>(nested));
    const CVxFontInfo font = SampleFont();
    run.SetFont(font, -1);
    EXPECT_TRUE(run.m_font.IsEqual(font));
    EXPECT_TRUE(nested->m_font.IsEqual(font));
    // The first argument becomes the width unchanged; the second, 5, comes out as a size of 10.
    run.SetFontSize(33, 5);
    EXPECT_EQ(run.m_font.m_size, 10);
    EXPECT_EQ(run.m_font.m_logFont.lfWidth, 33);
    EXPECT_EQ(run.SetLayoutOption(150), 150);

    CDateTimeObj* field = new CDateTimeObj(RECT{0, 0, 10, 10});
    CVxString dated(static_cast<CVxObj*>(field));
    // Turning the run vertical must also reach the field's own settings, or the field would keep
    // its old direction.
    dated.SetVertical(TRUE);
    EXPECT_TRUE(dated.m_bVertical);
    EXPECT_TRUE(field->m_settings.vertical);

    CUIntArray spaces;
    for (UINT v : {10u, 20u, 30u, 40u})
        spaces.Add(v);
    CVxString spaced = MakeRun(u"abc");
    // The run takes its three entries from index 2 of the shared array: 30, 40, then 0 because the
    // source has run out. The entry just before, 20 at index 1, becomes m_nExtraBefore. A null
    // array clears both.
    spaced.SetExtraSpacing(&spaces, 2);
    ASSERT_EQ(spaced.m_extraSpace.GetSize(), 3);
    EXPECT_EQ(spaced.m_extraSpace[0], 30u);
    EXPECT_EQ(spaced.m_extraSpace[1], 40u);
    EXPECT_EQ(spaced.m_extraSpace[2], 0u);
    EXPECT_EQ(spaced.m_nExtraBefore, 20);
    spaced.SetExtraSpacing(nullptr, 2);
    EXPECT_EQ(spaced.m_extraSpace[0], 0u);
    EXPECT_EQ(spaced.m_nExtraBefore, 0);
}

TEST_F(RunTest, RightToLeftPairsAndZeroAdvances)
{
    CVxString rtl = MakeRun(u"ab c");
    // The direction flag and the clusters are set by hand, standing in for the shaping that a bare
    // Insert does not do.
    rtl.m_item.a.fRTL = 1;
    for (WORD w : {0, 1, 2, 3})
        rtl.m_logClust.Add(w);
    // A pair is a position and the one before it, so 0 and 4 have none, and a space on either side
    // breaks it. With logical FALSE the positions are in visual order, reversed here to c, space,
    // b, a: position 3 pairs a with b and joins, while position 1 pairs the space with c and does
    // not.
    struct Case {
        int i;
        BOOL logical;
        bool want;
    } cases[] = {{1, TRUE, true}, {2, TRUE, false}, {3, TRUE, false}, {1, FALSE, false},
                 {3, FALSE, true}, {0, TRUE, false}, {4, TRUE, false}};
    for (const Case& c : cases)
        EXPECT_EQ(rtl.IsJoinedPair(c.i, c.logical) != FALSE, c.want) << c.i << " " << c.logical;
    rtl.m_bVertical = TRUE;
    EXPECT_FALSE(rtl.IsJoinedPair(1, TRUE));

    // A Thai consonant and its upper vowel join without the right-to-left flag; the same vowel
    // after a Latin letter does not.
    EXPECT_TRUE(MakeRun(u"\u0E01\u0E34").IsJoinedPair(1, TRUE));
    EXPECT_FALSE(MakeRun(u"a\u0E34").IsJoinedPair(1, TRUE));

    // Both characters have clusters of their own, so the advance decides: 50 is not zero, 0 is. An
    // index past the end is not a zero advance, and a vertical run reports none.
    CVxString marks = MakeRun(u"ab");
    marks.m_logClust.Add(0);
    marks.m_logClust.Add(1);
    marks.m_advance[0] = 50; // shaped; the second stays at 0
    EXPECT_FALSE(marks.IsZeroAdvance(0));
    EXPECT_TRUE(marks.IsZeroAdvance(1));
    EXPECT_FALSE(marks.IsZeroAdvance(2));
    marks.m_bVertical = TRUE;
    EXPECT_FALSE(marks.IsZeroAdvance(1));
}

TEST_F(RunTest, RecordIsWrittenByteForByte)
{
    // At this version the characters are stored as UTF-16 words with the full font record; version
    // 66 further down uses the older form.
    SetArchiveVersion(80);
    CVxString run = MakeRun(u"Ab");
    run.m_font = SampleFont();
    run.m_nAngle = -900;
    run.m_bVertical = TRUE;
    run.m_nCharSpacing = 25;
    run.m_crBack = RGB(0xAA, 0xBB, 0xCC);
    Bytes want;
    // The expected layout is the count, one word per character, the font record, 40 bytes of
    // attributes, the object reference, and a closing pair of 4 and 0.
    Add16(want, 2);
    Add16(want, u'A');
    Add16(want, u'b');
    AddBytes(want, FontRecord(run.m_font));
    AddBytes(want, Attributes(0, 24, DWORD(-900), 1, 0, 25, 300, run.m_font.m_textColor, run.m_crBack));
    Add16(want, 0); // no inner object
    Add32(want, 4);
    Add32(want, 0);
    EXPECT_EQ(Store(run), want);

    // An inner object is written, then referred back to.
    CVxObj* obj = new CVxObj(RECT{0, 0, 300, 120});
    CVxString inner(obj);
    CVxObj same(RECT{0, 0, 300, 120});
    // A separate archive gives the expected bytes. They match because the inner object is the
    // first object in both archives, so its class and object get the same indexes, and because its
    // box is the same.
    Bytes objectBytes = Store(same, &same);
    want.clear();
    Add16(want, 1);
    Add16(want, VX_INNER_OBJECT_CHAR);
    AddBytes(want, FontRecord(inner.m_font));
    AddBytes(want, Attributes(0, 24, 0, 0, 0, 0, 300, 0, 0xFFFFFF));
    AddBytes(want, objectBytes);
    Add16(want, 2); // back reference to the object, index 2 after its class
    Add32(want, 4);
    Add32(want, 0);
    EXPECT_EQ(Store(inner), want);
}

TEST_F(RunTest, RecordReadsBackAndHonoursItsLayoutVersion)
{
    SetArchiveVersion(80);
    CVxString run(new CVxObj(RECT{0, 0, 300, 120}));
    run.m_font = SampleFont();
    run.m_nAngle = 1800;
    run.m_nTextAlign = 30;
    run.m_nCharSpacing = 40;
    run.m_crBack = RGB(9, 8, 7);
    CVxString back;
    Load(back, Store(run));
    EXPECT_EQ(Chars(back), u"\u007F");
    // orgSize is not part of the record.
    EXPECT_EQ(FontRecord(back.m_font), FontRecord(run.m_font));
    EXPECT_EQ(back.m_font.m_textColor, run.m_font.m_textColor);
    EXPECT_EQ(back.m_nAngle, 1800);
    EXPECT_EQ(back.m_nTextAlign, 30u);
    EXPECT_EQ(back.m_nCharSpacing, 40);
    EXPECT_EQ(back.m_crBack, RGB(9, 8, 7));
    ASSERT_NE(back.m_pInner, nullptr);
    EXPECT_EQ(back.m_pInner->m_rect.bottom, 120);
    // Width, ascent and advance are not in the record; they are worked out again from the inner
    // object's box on reading.
    EXPECT_EQ(back.m_cx, 300);
    EXPECT_EQ(back.m_nAscent, 120);
    ASSERT_EQ(back.m_advance.GetSize(), 1);
    EXPECT_EQ(back.m_advance[0], 300u);

    CVxFontInfo italic;
    italic.m_logFont.lfItalic = 1;
    auto record = [&](const Bytes& tail) {
        Bytes b;
        Add16(b, 1);
        Add16(b, u'x');
        AddBytes(b, FontRecord(italic));
        AddBytes(b, tail);
        return b;
    };
    // Version 0: the old spacing code counts; nothing follows.
    CVxString old;
    // The low word of the angle counts, 0x0384 = 900, and the high word is dropped. Any vertical
    // value but 0 becomes 1, so 3 reads as 1. Old spacing code 2 gives 100, and the newer spacing
    // field, 7, is ignored at this version.
    Load(old, record(Attributes(2, 24, 0x00010384, 3, 0, 7, 0, 0, 0)));
    EXPECT_EQ(old.m_nCharSpacing, 100);
    EXPECT_EQ(old.m_pInner, nullptr);
    EXPECT_EQ(old.m_nAngle, 900);
    EXPECT_EQ(old.m_bVertical, 1);
    // The flag is derived from lfItalic while reading, since the font in the record had just
    // lfItalic set.
    EXPECT_EQ(old.m_font.m_flags & VX_FONT_ITALIC, VX_FONT_ITALIC);

    // Version 150: colours and a null object, no skipped block; then one extra word.
    Bytes v150 = Attributes(1, 24, 0, 0, 1, 7, 150, RGB(1, 1, 1), RGB(2, 2, 2));
    Add16(v150, 0);
    // The reader must stop before this value. Taking it for the start of a closing block would
    // break the load.
    Add32(v150, 0xDEADBEEF);
    CVxString mid;
    Load(mid, record(v150));
    EXPECT_EQ(mid.m_nCharSpacing, 7);
    EXPECT_EQ(mid.m_font.m_textColor, RGB(1, 1, 1));
    EXPECT_EQ(mid.m_crBack, RGB(2, 2, 2));

    // A cut record is an archive error, never an overrun.
    Bytes whole = Store(run);
    // The cuts fall in the first character (two count bytes and one more), in the font record, in
    // the next to last value, and in the very last byte.
    for (std::size_t cut : {std::size_t(3), std::size_t(100), whole.size() - 5, whole.size() - 1}) {
        CVxString broken;
        EXPECT_THROW(Load(broken, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut))), CArchiveException)
            << cut;
    }
    // The second inner object must refer back to the first, not be another one.
    CVxObj a(RECT{0, 0, 1, 1}), b(RECT{0, 0, 2, 2});
    // Both objects are written into one archive, so the second gets a full object entry where the
    // record should hold a back reference.
    CMemFile pairFile;
    {
        CArchive ar(&pairFile, CArchive::store);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        ar.Close();
    }
    const std::size_t pairSize = std::size_t(pairFile.GetLength());
    BYTE* pair = pairFile.Detach();
    Bytes twoObjects = Attributes(0, 24, 0, 0, 0, 0, 300, 0, 0);
    twoObjects.insert(twoObjects.end(), pair, pair + pairSize);
    free(pair);
    Add32(twoObjects, 4);
    Add32(twoObjects, 0);
    CVxString twice;
    EXPECT_THROW(Load(twice, record(twoObjects)), CArchiveException);

    // A character count beyond the archive.
    Bytes huge;
    // The word 0xFFFF announces a 32-bit count. No characters follow the two billion promised, so
    // the load has to fail with an archive exception.
    Add16(huge, 0xFFFF);
    Add32(huge, 0x7FFFFFFF);
    CVxString broken;
    EXPECT_THROW(Load(broken, huge), CArchiveException);
}

TEST_F(RunTest, OldFormStoresAnsiWordsAndTheShortFontRecord)
{
    SetArchiveVersion(66);
    CVxString run = MakeRun(u"A\u00E9");
    run.m_font = SampleFont();
    Bytes want;
    Add16(want, 2);
    Add16(want, 0x41);
    Add16(want, 0xE9);
    // The short record stores names as single bytes: 28 + 32 + 64 + 32 + 20 = 176. In the full
    // record the same names take 64, 128 and 64 bytes, which is why its last 20 bytes start at 28
    // + 256 = 284.
    Bytes font(176, 0);
    const Bytes full = FontRecord(run.m_font);
    std::memcpy(font.data(), full.data(), 28);
    std::memcpy(font.data() + 28, "Liberation Sans", 15);
    std::memcpy(font.data() + 60, "Liberation Sans Bold", 20);
    std::memcpy(font.data() + 124, "Bold", 4);
    std::memcpy(font.data() + 156, full.data() + 284, 20);
    AddBytes(want, font);
    AddBytes(want, Attributes(0, 24, 0, 0, 0, 0, 300, run.m_font.m_textColor, 0xFFFFFF));
    Add16(want, 0);
    Add32(want, 4);
    Add32(want, 0);
    const Bytes stored = Store(run);
    EXPECT_EQ(stored, want);
    CVxString back;
    Load(back, stored);
    EXPECT_EQ(Chars(back), u"A\u00E9");
    EXPECT_EQ(FontRecord(back.m_font), FontRecord(run.m_font));

    vx::SetAnsiCodePage(932);
    CVxString kana = MakeRun(u"\u3042");
    const Bytes kanaBytes = Store(kana);
    // The count is 1 because it counts characters, not bytes. The two-byte code 82 A0 is held as
    // the word 0x82A0 with the lead byte high, so the file shows A0 first.
    EXPECT_EQ(kanaBytes[0], 1);
    EXPECT_EQ(kanaBytes[2], 0xA0);
    EXPECT_EQ(kanaBytes[3], 0x82);
    CVxString kanaBack;
    Load(kanaBack, kanaBytes);
    EXPECT_EQ(Chars(kanaBack), u"\u3042");

    // A date/time field is a space, and the field a null object.
    vx::SetAnsiCodePage(1250);
    CDateTimeObj* field = new CDateTimeObj(RECT{0, 0, 50, 20});
    CVxString dated(field);
    const Bytes datedBytes = Store(dated);
    Bytes head;
    Add16(head, 1);
    Add16(head, 0x20);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), datedBytes.begin()));
    Bytes tail;
    Add16(tail, 0);
    Add32(tail, 4);
    Add32(tail, 0);
    // Four bytes of count and character, the short font record, 40 bytes of attributes and the
    // ten-byte tail, 230 in all.
    ASSERT_EQ(datedBytes.size(), 4 + 176 + 40 + tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), datedBytes.end() - std::ptrdiff_t(tail.size())));

    // The font record is the font objects' one: a full name of more than 31 bytes is cut to
    // 31, the rest of its 64 bytes zeros.
    CVxString named = MakeRun(u"A");
    named.m_font = SampleFont();
    const std::u16string longName = u"Liberation Sans Bold Condensed Italic";
    std::fill(std::begin(named.m_font.m_fullName), std::end(named.m_font.m_fullName), WCHAR(0));
    std::copy(longName.begin(), longName.end(), named.m_font.m_fullName);
    const Bytes namedBytes = Store(named);
    Bytes fullField(64, 0);
    std::copy(longName.begin(), longName.begin() + 31, fullField.begin());
    EXPECT_EQ(Bytes(namedBytes.begin() + 4 + 60, namedBytes.begin() + 4 + 124), fullField);
    CVxString namedBack;
    Load(namedBack, namedBytes);
    // The cut survives the round trip: the first 31 characters end with the space after
    // "Condensed", and "Italic" is lost.
    EXPECT_EQ(std::u16string(namedBack.m_font.m_fullName), longName.substr(0, 31));

    // A symbol is its character in the symbol's font: one word, character set 2, the symbol's
    // face, and a null object.
    auto* symbol = new CSymbolObj;
    symbol->m_rect = CRect(0, 0, 40, 40);
    symbol->m_charCode = 0xF04A;
    symbol->m_faceName = u"Wingdings";
    CVxString symbolRun(static_cast<CVxObj*>(symbol));
    symbolRun.m_font = SampleFont();
    const Bytes symbolBytes = Store(symbolRun);
    Bytes symbolHead;
    Add16(symbolHead, 1);
    Add16(symbolHead, 0xF04A);
    ASSERT_EQ(symbolBytes.size(), 4 + 176 + 40 + tail.size());
    EXPECT_TRUE(std::equal(symbolHead.begin(), symbolHead.end(), symbolBytes.begin()));
    // Byte 23 of the font record is lfCharSet, behind five 32-bit values and three single-byte
    // flags; the 4 skips the count and the character.
    EXPECT_EQ(symbolBytes[4 + 23], 2);
    EXPECT_EQ(std::string(symbolBytes.begin() + 4 + 28, symbolBytes.begin() + 4 + 37), "Wingdings");
    // The zero right after the nine letters shows that no rest of the run's longer face name,
    // "Liberation Sans", is left behind.
    EXPECT_EQ(symbolBytes[4 + 37], 0);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), symbolBytes.end() - std::ptrdiff_t(tail.size())));
}

TEST_F(RunTest, OldFormWordsFollowTheCodePageOfTheirCharacterSet)
{
    SetArchiveVersion(66);
    struct Case {
        const char* what;
        UINT ansi;
        BYTE charSet;
        std::u16string text;
        std::vector<WORD> words;
        BYTE storedCharSet;
    };
    // The font's character set picks the code page when it can hold the text. Otherwise one that
    // can is chosen and its set stored instead: set 1 with Japanese text becomes 128, and with
    // Hungarian text on a 932 system 238. Text that fits the ANSI code page keeps its set, as in
    // the last row.
    const Case cases[] = {
        {"Japanese font on a Hungarian system", 1250, 128, u"\u3042\u65E5", {0x82A0, 0x93FA}, 128},
        {"Japanese text in a font of any set", 1250, 1, u"\u65E5\u672C", {0x93FA, 0x967B}, 128},
        {"Hungarian text on a Japanese system", 932, 1, u"\u0151\u0171", {0xF5, 0xFB}, 238},
        {"Hungarian text in an Eastern European font", 932, 238, u"\u00E1\u0150", {0xE1, 0xD5}, 238},
        {"text of the ANSI code page keeps its set", 1250, 0, u"A\u00E9", {0x41, 0xE9}, 0},
    };
    for (const Case& c : cases) {
        vx::SetAnsiCodePage(c.ansi);
        CVxString run = MakeRun(c.text);
        run.m_font = SampleFont();
        run.m_font.m_logFont.lfCharSet = c.charSet;
        const Bytes stored = Store(run);
        Bytes head;
        Add16(head, unsigned(c.words.size()));
        for (WORD w : c.words)
            Add16(head, w);
        ASSERT_GE(stored.size(), head.size() + 176) << c.what;
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + std::ptrdiff_t(head.size())), head) << c.what;
        // The stored set must name the code page the words were written in, because the reader
        // decodes them by it.
        EXPECT_EQ(stored[head.size() + 23], c.storedCharSet) << c.what;
        CVxString back;
        Load(back, stored);
        EXPECT_EQ(Chars(back), c.text) << c.what;
        EXPECT_EQ(back.m_font.m_logFont.lfCharSet, c.storedCharSet) << c.what;
        EXPECT_EQ(std::u16string(back.m_font.m_logFont.lfFaceName), u"Liberation Sans") << c.what;
    }
}

TEST_F(RunTest, StringItemXmlCarriesTheCountAndTheInnerObject)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    vx::XmlElement item = file.CreateChildElement(u"text:stringItem", root);
    CTextObj* text = new CTextObj(RECT{0, 0, 100, 50});
    CVxString run(static_cast<CVxObj*>(text));
    run.m_font.SetPoint(95, 120);
    // TRUE writes the run into the element and FALSE, further down, reads it back.
    ASSERT_TRUE(run.XmlExchange(&file, item, TRUE));
    EXPECT_EQ(XmlGetAttrString(u"charLen", item, u""), CString(u"1"));
    EXPECT_TRUE(XmlGetChildElement(item, u"text:vxFontInfo", 0));
    vx::XmlElement container = XmlGetChildElement(item, u"text:innerObject", 0);
    ASSERT_TRUE(container);
    EXPECT_TRUE(XmlGetChildElement(container, u"text:text", 0));

    CVxString back;
    ASSERT_TRUE(back.XmlExchange(&file, item, FALSE));
    EXPECT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0], VX_INNER_OBJECT_CHAR);
    ASSERT_NE(back.m_pInner, nullptr);
    EXPECT_NE(dynamic_cast<CTextObj*>(back.m_pInner), nullptr);
    EXPECT_EQ(back.m_font.m_size, 95);

    // No count: an empty run; an unknown inner element still gives the placeholder.
    vx::XmlElement bare = file.CreateChildElement(u"text:stringItem", root);
    // The run starts with text, to show that reading an element without a count clears what was
    // there.
    CVxString none(MakeRun(u"abc"));
    ASSERT_TRUE(none.XmlExchange(&file, bare, FALSE));
    EXPECT_EQ(none.GetSize(), 0);
    vx::XmlElement unknown = file.CreateChildElement(u"text:stringItem", root);
    // Neither the negative count nor the unknown child matters to the characters: the innerObject
    // element alone yields one placeholder, with no object behind it.
    XmlSetAttrInt(u"charLen", -4, unknown);
    file.CreateChildElement(u"text:nothing", file.CreateChildElement(u"text:innerObject", unknown));
    CVxString placeholder;
    ASSERT_TRUE(placeholder.XmlExchange(&file, unknown, FALSE));
    EXPECT_EQ(Chars(placeholder), u"\u007F");
    EXPECT_EQ(placeholder.m_pInner, nullptr);
}

} // namespace
