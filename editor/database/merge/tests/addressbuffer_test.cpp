// The label-list record buffer and the folded text tests.
#include "fixture.h"

#include "vx/merge/dbaddressbuffer.h"

using namespace mergetest;

namespace {

class AddressBufferTest : public MergeTest {};

// Builds the array of further texts that AddRecord takes after its three fixed ones.
CStringArray Texts(std::initializer_list<const char16_t*> list)
{
    CStringArray a;
    for (const char16_t* t : list)
        a.Add(t);
    return a;
}

TEST_F(AddressBufferTest, RecordsKeepTheirColumnsAndMissingTextsAreEmpty)
{
    CDBAddressBufferW buffer;
    EXPECT_EQ(buffer.GetCount(), 0);
    EXPECT_FALSE(buffer.MoveFirst());
    // Columns 1 to 3 are the fixed texts and 4 to 9 the further ones, so m3, the third further
    // text, is column 3 + 3 = 6.
    buffer.AddRecord(45000.5, u"title", u"body", u"code", Texts({u"m1", u"m2", u"m3"}));
    // A record has room for six further texts, so the seventh is dropped.
    buffer.AddRecord(45001, u"t2", u"b2", u"c2", Texts({u"a", u"b", u"c", u"d", u"e", u"f", u"ignored"}));
    EXPECT_EQ(buffer.GetCount(), 2);
    ASSERT_TRUE(buffer.MoveFirst());
    EXPECT_EQ(N(buffer.GetText(6)), "m3");
    EXPECT_EQ(N(buffer.GetText(7)), "");
    // Columns 0 and 10 lie just outside the valid range and read as empty.
    EXPECT_EQ(N(buffer.GetText(0)), "");
    EXPECT_EQ(N(buffer.GetText(10)), "");

    double date = 0;
    CString t1, t2, t3;
    // The old entry must vanish: ReadRecord replaces the array and pads it to six texts.
    CStringArray more = Texts({u"stale"});
    buffer.ReadRecord(date, t1, t2, t3, more);
    EXPECT_EQ(date, 45000.5);
    EXPECT_EQ(N(t1 + u"|" + t2 + u"|" + t3), "title|body|code");
    ASSERT_EQ(more.GetSize(), 6);
    EXPECT_EQ(N(more[0]), "m1");
    EXPECT_EQ(N(more[5]), "");
    // Reading moved the cursor, not the index.
    EXPECT_EQ(buffer.GetIndex(), 0);
    EXPECT_EQ(N(buffer.GetText(1)), "t2");
    // Reads the second record, the last one, so the cursor ends up past the data.
    buffer.ReadRecord(date, t1, t2, t3, more);
    EXPECT_EQ(N(more[5]), "f");
    EXPECT_EQ(N(buffer.GetText(1)), ""); // ran off the lists
}

// A refused move leaves the index and the current record unchanged. With three records the valid
// indexes are 0 to 2, so MoveTo(3) fails and the index stays 2.
TEST_F(AddressBufferTest, MovesStopAtTheEnds)
{
    CDBAddressBufferW buffer;
    for (const char16_t* t : {u"a", u"b", u"c"})
        buffer.AddRecord(0, t, u"", u"", CStringArray());
    ASSERT_TRUE(buffer.MoveFirst());
    EXPECT_TRUE(buffer.MoveNext());
    EXPECT_TRUE(buffer.MoveNext());
    EXPECT_FALSE(buffer.MoveNext());
    EXPECT_EQ(buffer.GetIndex(), 2);
    EXPECT_EQ(N(buffer.GetText(1)), "c");
    EXPECT_FALSE(buffer.MoveTo(3));
    EXPECT_EQ(buffer.GetIndex(), 2);
    EXPECT_TRUE(buffer.MoveTo(1));
    EXPECT_EQ(N(buffer.GetText(1)), "b");
    EXPECT_TRUE(buffer.MovePrev());
    EXPECT_FALSE(buffer.MovePrev());
    EXPECT_EQ(buffer.GetIndex(), 0);
    EXPECT_EQ(N(buffer.GetText(1)), "a");
    EXPECT_TRUE(buffer.MoveLast());
    EXPECT_EQ(buffer.GetIndex(), 2);
    buffer.RemoveAll();
    EXPECT_EQ(buffer.GetCount(), 0);
    // The index returns to 0 even though no record is there, so the count has to be checked too.
    EXPECT_EQ(buffer.GetIndex(), 0);
    EXPECT_FALSE(buffer.MoveLast());
}

TEST_F(AddressBufferTest, FoldedTextTests)
{
    // Full-width hiragana かたかな holds the half-width katakana ｶﾀｶﾅ; a voiced kana widens.
    EXPECT_TRUE(ContainsIgnoringWidth(u"x\u304B\u305F\u304B\u306Ax", u"\uFF76\uFF80\uFF76\uFF85"));
    // One voiced kana matches two half-width characters, the plain kana and its sound mark, so
    // lengths may differ.
    EXPECT_TRUE(ContainsIgnoringWidth(u"\u304C", u"\uFF76\uFF9E"));
    // Folding the width does not fold the case.
    EXPECT_FALSE(ContainsIgnoringWidth(u"abc", u"ABC"));
    EXPECT_TRUE(ContainsIgnoringCase(u"xABCx", u"abc"));
    // An empty search text is contained in any text.
    EXPECT_TRUE(ContainsIgnoringCase(u"anything", u""));
    EXPECT_TRUE(IsSingleCharString(u"x", u'x'));
    EXPECT_FALSE(IsSingleCharString(u"", u'x'));
    EXPECT_FALSE(IsSingleCharString(u"xy", u'x'));
}

} // namespace
