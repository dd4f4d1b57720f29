// Key numbers, titles within the printer's byte limit, and copies of records between folders.
#include "fixture.h"

#include "vx/data/recordset.h"

namespace vx::test {
namespace {

using vx::data::Variant;

// The limit is itself a usable number: with 1, 2 and 3 taken, a limit of 4 gives 4, while a limit
// of 3 gives 0, meaning none is free. Duplicates count once, so 1, 1, 2 gives 3.
TEST_F(ContentsTest, FreeTransferNumberIsTheLowestGap)
{
    OpenLibrary();
    struct Case {
        std::vector<int> taken;
        int limit;
        int expected;
    } cases[] = {
        {{}, 99, 1}, {{1, 2, 4}, 99, 3}, {{1, 2, 3}, 3, 0}, {{2, 5}, 99, 1}, {{1, 1, 2}, 99, 3}, {{1, 2, 3}, 4, 4},
    };
    int folder = 100;
    for (const Case& c : cases) {
        // A new folder for each case, 101 to 106, keeps the rows of earlier cases out of the
        // count. The paths p1 to p6 come from the last digit, so more than ten cases would reuse a
        // path.
        ++folder;
        folders.rows[CString(u"p") + CString(std::u16string(1, char16_t(u'0' + folder % 10)))] = {folder, 7};
        int n = 0;
        // File names are numbered apart from the transfer numbers because a folder refuses the
        // same name twice, while the case 1, 1, 2 needs the same number twice.
        for (int number : c.taken)
            Add(u"ContentsTransfer", folder, u"f" + vx::FromUtf8(std::to_string(++n)), u"/x", Variant(), Variant::I4(number));
        // Numbers of another folder do not count.
        Add(u"ContentsTransfer", 999, u"other" + vx::FromUtf8(std::to_string(folder)), u"/x", Variant(), Variant::I4(3));
        EXPECT_EQ(ctl.GetFreeTransferNumber(folder, c.limit), c.expected) << folder;
    }
}

// In the first case the title cut to 15 bytes is taken. A digit needs room, so the stem shrinks to
// 14 bytes; ABCDEFGHIJKLMN1 is taken as well, and 2 is free. The csv and txt titles are numbered,
// with the extension's case ignored. The backslash is dropped before the lookup, so sh\ort clashes
// with short, and an empty title becomes a fixed word.
TEST_F(ContentsTest, TransferTitlesAreCutInBytesAndNumberedForDatabases)
{
    OpenLibrary();
    Add(u"ContentsTransfer", 20, u"one", u"/x", Variant::Bstr(u"ABCDEFGHIJKLMNO"));
    Add(u"ContentsTransfer", 20, u"two", u"/x", Variant::Bstr(u"ABCDEFGHIJKLMN1"));
    Add(u"ContentsTransfer", 20, u"three", u"/x", Variant::Bstr(u"short"));
    struct Case {
        const char16_t* title;
        const char16_t* extension;
        int limit;
        const char16_t* expected;
    } cases[] = {
        {u"ABCDEFGHIJKLMNO.csv", u"csv", 15, u"ABCDEFGHIJKLMN2"},
        {u"ABCDEFGHIJKLMNOPQ.bmp", u"bmp", 15, u"ABCDEFGHIJKLMNO"}, // no numbering for pictures
        {u"short", u"txt", 15, u"short1"},
        {u"sh\\ort", u"CSV", 15, u"short1"},
        {u"", u"csv", 15, u"Fájl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctl.GetUniqueTransferTitle(c.title, u"prt", c.extension, c.limit, false), c.expected)
            << vx::ToUtf8(c.title);
}

TEST_F(ContentsTest, DoubleByteCharactersAreNeverCutInHalf)
{
    // Lengths are counted in the ANSI code page, so it has to be set before any title is cut. In
    // 932 a kanji takes two bytes: 14 letters and a kanji make 16, one over the limit, and the
    // whole kanji goes.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    OpenLibrary();
    // Fourteen single bytes and a kanji: the kanji's lead byte would be the fifteenth.
    EXPECT_EQ(ctl.GetUniqueTransferTitle(u"ABCDEFGHIJKLMN\u6F22", u"prt2", u"bmp", 15, false), u"ABCDEFGHIJKLMN");
    // Fifteen bytes that collide: the first fourteen would end in the kanji's lead byte.
    const std::u16string title = u"ABCDEFGHIJKLM\u6F22";
    Add(u"ContentsTransfer", 20, u"one", u"/x", Variant::Bstr(title));
    EXPECT_EQ(ctl.GetUniqueTransferTitle(title, u"prt", u"csv", 15, false), u"ABCDEFGHIJKLM1");
    // Half width: full-width letters and hiragana become single bytes.
    EXPECT_EQ(ctl.GetUniqueTransferTitle(u"ＡＢ\u304B", u"prt2", u"bmp", 15, true), u"AB\uFF76");
}

TEST_F(ContentsTest, CopyIntoATransferFolderCutsTheTitleAndTakesANumber)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"price.lbx", u"/l/price.lbx", Variant::Bstr(u"A title of sixteen"), Variant::I4(7));
    Add(u"ContentsLibrary", 5, u"photo.bmp", u"/l/photo.bmp", Variant::Bstr(u"x"));
    Add(u"ContentsTransfer", 20, u"taken", u"/l/t.lbx", Variant(), Variant::I4(1));
    // This limit governs the lbx label, whose title is cut to 10 characters. The bmp picture is
    // cut to 15 regardless.
    converter.limit = 10;
    struct Case {
        const char16_t* name;
        const char16_t* target;
        const char16_t* newTitle;
        const char16_t* title;
        int number; // -1: null
    } cases[] = {
        {u"price.lbx", u"prt", u"0123456789ABCDEF", u"0123456789", 2},
        {u"photo.bmp", u"prt", u"0123456789ABCDEF", u"0123456789ABCDE", -1},
        {u"price.lbx", u"lib\\b", u"ignored", u"A title of sixteen", 7},
    };
    for (const Case& c : cases) {
        // The end of each pass leaves the target folder open, so the source folder and record must
        // be selected again before the next copy.
        ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
        ASSERT_EQ(ctl.FindByVFileName(c.name), 1);
        ASSERT_EQ(ctl.CopyRecordToFolder(c.target, Variant::Bstr(std::u16string(u"copy of ") + c.name),
                                         Variant::Bstr(c.newTitle)),
                  1);
        // The copy writes to another folder but must leave the caller's folder open.
        EXPECT_EQ(ctl.GetOpenFolderPath(), u"lib\\a"); // the folder open before
        ASSERT_EQ(ctl.OpenFolder(c.target, false), 1);
        ASSERT_EQ(ctl.FindByVFileName(std::u16string(u"copy of ") + c.name), 1);
        EXPECT_EQ(ctl.GetFieldText(3), c.title);
        Variant number;
        ctl.GetFieldValue(11, number);
        if (c.number < 0)
            EXPECT_TRUE(number.IsNull());
        else
            EXPECT_EQ(number.AsInt64(), c.number);
    }
    // The name is taken now: the key refuses a second copy.
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.FindByVFileName(u"price.lbx"), 1);
    // Both a name already used in the target and a folder path that does not exist return 0, so
    // the result does not tell a caller which of the two went wrong.
    EXPECT_EQ(ctl.CopyRecordToFolder(u"prt", Variant::Bstr(u"copy of price.lbx"), Variant::Bstr(u"t")), 0);
    EXPECT_EQ(ctl.CopyRecordToFolder(u"nowhere", Variant::Bstr(u"n"), Variant::Bstr(u"t")), 0);
}

} // namespace
} // namespace vx::test
