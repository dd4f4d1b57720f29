// The previous version's index (a Jet file) taken over into ContentsLibrary.
#include "fixture.h"

#include "vx/contents/oldcont.h"
#include "vx/data/recordset.h"
#include "vx/testing/jetwriter.h"

#include <cstdlib>

namespace vx::test {
namespace {

// Builds old index files in the test's folder, imports them through COldCont into an open
// ContentsLibrary recordset and reads the result back with plain SQL. OldContents supplies the
// table layout the importer accepts, with each cell given as text or as no value, and OldIndexTest
// wraps the write, open, import and close steps. The library must be opened before an import,
// since the reader writes into the recordset the store holds. The last case needs no library: it
// checks where the old index is looked for, using the environment and the registry.
JetTable OldContents(std::vector<std::vector<JetCell>> rows)
{
    return JetTable{"contents",
                    {{"INDEX", JetType::Long},
                     {"FILELOCATION", JetType::Text},
                     {"FILEPATH", JetType::Text},
                     {"VFILENAME", JetType::Text},
                     {"TIME", JetType::DateTime},
                     {"PRINTED", JetType::Bool},
                     {"THUMBNAILTIME", JetType::DateTime}},
                    std::move(rows)};
}

class OldIndexTest : public ContentsTest {
protected:
    int Import(const JetTable& table)
    {
        const std::string old = dir / "old.idx";
        WriteAll(old, MakeJetDatabase({table}));
        vx::contents::COldCont reader;
        reader.SetIndexPath(Wide(old));
        // -1 means the target table did not open, which keeps that apart from the reader's own
        // results, 0 and 1.
        if (!ctl.OpenTable(u"ContentsLibrary", false))
            return -1;
        const int result = reader.Import(ctl.GetRecordset());
        ctl.CloseRecordset();
        return result;
    }
    std::string Rows() const
    {
        return SqlText(Index(), "SELECT FOLDERID, FILEPATH, VFILENAME, PRINTED FROM ContentsLibrary ORDER BY \"INDEX\"");
    }
};

TEST_F(OldIndexTest, DeletedAndKnownRecordsAreSkippedByTheNameRule)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"known.lbx", u"/labels/known.lbx");
    // Only rows 1, 5 and 9 get in. Row 2 lies in the deleted contents, row 3 repeats the known
    // path in capitals, and row 4 has a new path but the known name in full width. Rows 6 and 7
    // repeat the name and the path of row 5, so rows taken over earlier in the same run count too.
    // Row 8 has no path.
    const JetTable old = OldContents({
        {"1", "Folder", "/labels/a.lbx", "a.lbx", "45000.5", "1", std::nullopt},
        {"2", "~DeletedContents", "/labels/gone.lbx", "gone.lbx", std::nullopt, "0", std::nullopt},
        {"3", "Folder", "/LABELS/KNOWN.LBX", "other name", std::nullopt, "0", std::nullopt},
        {"4", "Folder", "/labels/b.lbx", "ＫＮＯＷＮ.lbx", std::nullopt, "0", std::nullopt},
        {"5", "Folder", "/labels/it's.lbx", "x[1].lbx", std::nullopt, "0", std::nullopt},
        {"6", "Folder", "/labels/twice.lbx", "x[1].lbx", std::nullopt, "0", std::nullopt},
        {"7", "Folder", "/labels/it's.lbx", "apostrophe again", std::nullopt, "0", std::nullopt},
        {"8", "Folder", std::nullopt, "no path", std::nullopt, "0", std::nullopt},
        {"9", "Folder", "/labels/sub/c.lbx", std::nullopt, std::nullopt, "0", std::nullopt},
    });
    EXPECT_EQ(Import(old), 1);
    // The known record keeps folder 5 while imported ones go to folder 1. Row 9 had no name and
    // takes c.lbx from the end of its path.
    EXPECT_EQ(Rows(), "5|/labels/known.lbx|known.lbx|0;"
                      "1|/labels/a.lbx|a.lbx|1;"
                      "1|/labels/it's.lbx|x[1].lbx|0;"
                      "1|/labels/sub/c.lbx|c.lbx|0");
    // Dates count days from 1899-12-30, so 45000 is 2023-03-15 and the .5 is noon.
    EXPECT_EQ(SqlText(Index(), "SELECT TIME FROM ContentsLibrary WHERE VFILENAME = 'a.lbx'"), "2023-03-15 12:00:00");
}

TEST_F(OldIndexTest, AnIndexThatCannotBeReadWritesNothing)
{
    OpenLibrary();
    // No table "contents", and a time that is no date.
    EXPECT_EQ(Import(JetTable{"other", {{"INDEX", JetType::Long}}, {{"1"}}}), 0);
    JetTable odd = OldContents({{"1", "Folder", "/labels/a.lbx", "a.lbx", std::nullopt, "0", std::nullopt}});
    // TIME becomes a text column so that it can hold a value that is no date. The row before it is
    // valid, yet it must not be left in the table either.
    odd.columns[4] = {"TIME", JetType::Text};
    odd.rows.push_back({"2", "Folder", "/labels/b.lbx", "b.lbx", "not a date", "0", std::nullopt});
    EXPECT_EQ(Import(odd), 0);
    EXPECT_EQ(Rows(), "");
    // Bad pages: refused, nothing written.
    const std::string old = dir / "old.idx";
    std::string bytes = MakeJetDatabase({OldContents({})});
    // Cutting 100 bytes from the end leaves the last page short.
    WriteAll(old, bytes.substr(0, bytes.size() - 100));
    vx::contents::COldCont reader;
    reader.SetIndexPath(Wide(old));
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    EXPECT_EQ(reader.Import(ctl.GetRecordset()), 0);
    EXPECT_EQ(reader.Import(nullptr), 0);
    ctl.CloseRecordset();
    EXPECT_EQ(Rows(), "");
}

TEST_F(OldIndexTest, OldIndexLiesInTheStoredFolderOrTheUsersDataFolder)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned; saved itself
    // later only tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // With no stored folder, the path is the data folder, the registry key and the profile name
    // without its version part.
    EXPECT_EQ(vx::contents::GetLegacyBaseFolder(), Wide(dir / "data/Quillon/Vellix Library"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library\\Folder", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string value = u"C:\\Old\\Library";
    // The size is in bytes and includes the terminator: 14 characters give (14 + 1) * 2 = 30.
    RegSetValueExW(key, u"BaseFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
    // The stored folder wins over the data folder, and its backslashes come back as slashes.
    EXPECT_EQ(vx::contents::GetLegacyBaseFolder(), u"C:/Old/Library");
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library");
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace vx::test
