// The favourites and the history of the side bar: their folders, the stored order and
// renaming.
#include "vx/frame/favlist.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include "editorwindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using frametest::Wide;

// Copies each name into a string of its own, so the result stays valid after a temporary list such
// as the one from Read() is gone.
std::vector<std::u16string> U(const std::vector<CString>& names)
{
    std::vector<std::u16string> out;
    for (const CString& n : names)
        out.emplace_back(n.View());
    return out;
}

// UTF-16LE bytes of an ASCII text, for the byte-exact order file.
std::string Utf16(const std::string& text)
{
    // Each character becomes its own byte followed by a zero, low byte first: "[1]" gives 5B 00 31
    // 00 5D 00. This holds for ASCII only, and the byte order mark is left to the caller.
    std::string out;
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

class Favorites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before LoadPack, which may set the library itself. TearDown runs even when
        // the load fails, and relies on this value.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        // Later tests of the program make documents without scripted message boxes.
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    void Put(const std::string& name, int ageSeconds = 0)
    {
        const std::string path = dir / (name + ".lbp");
        vx::test::WriteAll(path, "parts");
        // The time is set explicitly so that the history's order doesn't hang on how fast the
        // files are written. A larger age means an older file; with age 0, the file put last is
        // the newest.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    // Builds a new list each time, so what it returns can come only from the folder and its order
    // file, not from moves made in another list.
    CFavoriteList Read(CFavoriteList::Kind kind = CFavoriteList::Favorites)
    {
        CFavoriteList list(kind);
        list.SetFolder(Wide(dir.path()));
        list.Synchronize();
        return list;
    }
    vx::test::TempDir dir;
    bool hadResources = false;
};

TEST_F(Favorites, OrderFileRoundTrip)
{
    // Put out of order, so that a, b, c below can't be the order of creation.
    for (const char* n : {"b", "a", "c"})
        Put(n);
    vx::test::WriteAll(dir / "notes.txt", "not a favourite");
    CFavoriteList list = Read();
    EXPECT_EQ(U(list.GetNames()), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Takes the name at index 2 out and puts it in at 0: a, b, c becomes c, a, b.
    list.Move(2, 0);
    EXPECT_EQ(U(list.GetNames()), (std::vector<std::u16string>{u"c", u"a", u"b"}));
    ASSERT_TRUE(list.SaveOrder());
    // Sections 1 to n name the favourites, section 0 counts them, in UTF-16.
    EXPECT_EQ(vx::test::ReadAll(dir / "favorite.ini"),
              "\xFF\xFE" + Utf16("[1]\r\nFavName=c\r\n[2]\r\nFavName=a\r\n[3]\r\nFavName=b\r\n[0]\r\nFavAllCount=3\r\n"));
    EXPECT_EQ(U(Read().GetNames()), (std::vector<std::u16string>{u"c", u"a", u"b"}));
}

TEST_F(Favorites, OrderFileThatDoesNotMatchIsIgnored)
{
    for (const char* n : {"b", "a", "c"})
        Put(n);
    struct Case {
        const char* what;
        // A std::string and not a plain pointer, as the broken bytes hold a zero in the middle and
        // need their length given.
        std::string ini;
    } cases[] = {
        {"only some names", "[0]\r\nFavAllCount=2\r\n[1]\r\nFavName=c\r\n[2]\r\nFavName=b\r\n"},
        {"a name that is not there", "[0]\r\nFavAllCount=3\r\n[1]\r\nFavName=c\r\n[2]\r\nFavName=x\r\n[3]\r\nFavName=a\r\n"},
        {"a name twice", "[0]\r\nFavAllCount=3\r\n[1]\r\nFavName=c\r\n[2]\r\nFavName=c\r\n[3]\r\nFavName=a\r\n"},
        {"names in other case", "[0]\r\nFavAllCount=3\r\n[1]\r\nFavName=C\r\n[2]\r\nFavName=B\r\n[3]\r\nFavName=A\r\n"},
        {"a count that is no number", "[0]\r\nFavAllCount=3x\r\n[1]\r\nFavName=c\r\n[2]\r\nFavName=b\r\n[3]\r\nFavName=a\r\n"},
        {"broken bytes", std::string("\xFF\xFE[\0\r", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vx::test::WriteAll(dir / "favorite.ini", c.ini);
        // The fallback is the order by name. Every readable case lists c or C first, so an order
        // applied even in part would show here.
        EXPECT_EQ(U(Read().GetNames()), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    }
    // The same file listing all three is taken.
    vx::test::WriteAll(dir / "favorite.ini",
                       "[0]\r\nFavAllCount=3\r\n[1]\r\nFavName=c\r\n[2]\r\nFavName=b\r\n[3]\r\nFavName=a\r\n");
    EXPECT_EQ(U(Read().GetNames()), (std::vector<std::u16string>{u"c", u"b", u"a"}));
}

TEST_F(Favorites, RefreshAddsNewFilesAndDropsGoneOnes)
{
    Put("b");
    Put("a");
    CFavoriteList favorites = Read();
    // Turns a, b into b, a in memory only; no order file is saved.
    favorites.Move(0, 1);
    Put("0new");
    fs::remove(dir / "b.lbp");
    favorites.Synchronize();
    // A new favourite comes last, whatever its name.
    EXPECT_EQ(U(favorites.GetNames()), (std::vector<std::u16string>{u"a", u"0new"}));

    CFavoriteList history(CFavoriteList::History);
    Put("old", 30);
    Put("older", 60);
    history.SetFolder(Wide(dir.path()));
    history.Synchronize();
    // The history goes by file time, newest first: 0new was put after a, and the other two are 30
    // and 60 seconds old.
    EXPECT_EQ(U(history.GetNames()), (std::vector<std::u16string>{u"0new", u"a", u"old", u"older"}));
    Put("newest");
    history.Synchronize();
    EXPECT_EQ(history.GetNames().front(), CString(u"newest"));
}

TEST_F(Favorites, HistoryShowsSixteenAtMost)
{
    // h100 is 100 seconds old and h119 only 81, so the newest sixteen run from h119 down to h104.
    // The four oldest stay in GetNames() and are missing only from the shown names.
    for (int i = 0; i < 20; ++i)
        Put("h" + std::to_string(100 + i), 100 - i);
    const CFavoriteList history = Read(CFavoriteList::History);
    EXPECT_EQ(history.GetNames().size(), 20u);
    const std::vector<CString> shown = history.GetShownNames();
    ASSERT_EQ(shown.size(), 16u);
    EXPECT_EQ(shown.front(), CString(u"h119"));
    EXPECT_EQ(shown.back(), CString(u"h104"));
}

// Rename answers in three ways: the message's number when it refuses with a box, -1 when it
// refuses silently, and 0 when the file was renamed.
TEST_F(Favorites, RenamingRefusesBadCharactersAndTakenNames)
{
    Put("Apple");
    Put("berry");
    CFavoriteList list = Read();
    // A colon: message 14614 lists the nine characters, the old name stays.
    EXPECT_EQ(list.Rename(0, u"a:b"), int(VX_IDP_BAD_NAME_CHARS));
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::u16string(boxes[0].text.View()),
              u"A k\u00f6vetkez\u0151 karakterek nem haszn\u00e1lhat\u00f3ak Objektum enevez\u00e9s\u00e9ben.\n:<>\\/*?|\"");
    // Another favourite's name in other case: kept without a word.
    EXPECT_EQ(list.Rename(0, u"BERRY"), -1);
    // Still the one box from the colon, so the second refusal showed none.
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(U(list.GetNames()), (std::vector<std::u16string>{u"Apple", u"berry"}));
    EXPECT_TRUE(fs::exists(dir / "Apple.lbp"));
    // A free name moves the file.
    EXPECT_EQ(list.Rename(0, u"cherry"), 0);
    // The renamed favourite keeps its place and isn't sorted again, or berry would come first.
    EXPECT_EQ(U(list.GetNames()), (std::vector<std::u16string>{u"cherry", u"berry"}));
    EXPECT_TRUE(fs::exists(dir / "cherry.lbp"));
    EXPECT_FALSE(fs::exists(dir / "Apple.lbp"));
    // A name too long for the folder is cut to fit.
    const std::u16string folder(Wide(dir.path()).View());
    EXPECT_EQ(list.Rename(1, CString(std::u16string(300, u'n').c_str())), 0);
    // The full path is the folder, one separator, the name and the four characters of ".lbp". The
    // cut uses all the room there is: with a folder of 20 characters, the name gets the limit less
    // 25.
    EXPECT_EQ(int(folder.size()) + 1 + list.GetNames()[1].GetLength() + 4, VX_FAVORITE_PATH_MAX);
}

} // namespace
