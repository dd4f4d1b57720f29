// Files packed into FILEDATA, the library database's opening, its daily backup and compaction.
#include "fixture.h"

#include "vx/base/datetime.h"
#include "vx/contents/helpers.h"
#include "vx/data/recordset.h"
#include "vx/testing/jetwriter.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>

namespace vx::test {
namespace {

using vx::data::Variant;

// Exercises the content control and the backup functions on real files in a temporary folder.
// Records are added with folder id 5 and read by opening lib\a, while the results are checked from
// outside, by raw bytes, file times or a separate SQL query. Tests that depend on the daily backup
// fix the clock and wait for the backup before they look at its file. Those that expect a question
// script the answer first and then compare the recorded boxes. Damage is made by overwriting a
// good file's bytes, so that an unchanged file can be proved by comparing contents.
std::int64_t Le64(const std::vector<BYTE>& b, std::size_t at)
{
    std::int64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

TEST_F(ContentsTest, FileDataIsTheThreeTimesAndTheBytes)
{
    OpenLibrary();
    // Ten bytes of content, to which the block adds three times of eight bytes each: 3 * 8 + 10 =
    // 34.
    const std::string file = dir / "ten.bin";
    WriteAll(file, "0123456789");
    // Known access and write times.
    const struct timespec times[2] = {{1600000000, 0}, {1700000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    Add(u"ContentsLibrary", 5, u"ten", vx::FromUtf8(file));
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.StoreFileData(), 1);
    // StoreFileData fills the field of the current record; the update writes it before the block
    // is read back.
    ASSERT_EQ(ctl.Update(), 1);
    std::vector<BYTE> block;
    ASSERT_EQ(ctl.GetFieldBytes(12, block), 1);
    ASSERT_EQ(block.size(), 34u);
    EXPECT_EQ(std::string(block.begin() + 24, block.end()), "0123456789");
    const std::int64_t unixTicks = FileTimeTicks(FileTimeFromUnix(0));
    // The times are counted in units of 100 nanoseconds, so a second is 10000000 of them, and the
    // 500 nanoseconds of the write time below become 5.
    EXPECT_EQ(Le64(block, 8), unixTicks + 1600000000LL * 10000000);
    EXPECT_EQ(Le64(block, 16), unixTicks + 1700000000LL * 10000000 + 5);
    EXPECT_GT(Le64(block, 0), unixTicks); // born, or written when the file system keeps no birth

    const std::string copy = dir / "copy.bin";
    // At 25 bytes the old content is longer than the restored 10, so a restore that overwrote
    // without shortening would leave a tail.
    WriteAll(copy, "older and longer contents");
    ASSERT_EQ(ctl.RestoreFileData(vx::FromUtf8(copy)), 1);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0); // before a read moves the access time
    EXPECT_EQ(ReadAll(copy), "0123456789");
    EXPECT_EQ(st.st_atim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
    // The fraction of the second survives the way into the block and back: 500 nanoseconds, 5
    // units, 500 again.
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    // No file where the folder is not there: the old file is kept, nothing half-written.
    EXPECT_EQ(ctl.RestoreFileData(vx::FromUtf8(dir / "no/such/dir/x.bin")), 0);
}

TEST_F(ContentsTest, FileDataRefusesWhatIsNoFileOrTooShort)
{
    OpenLibrary();
    const std::string empty = dir / "empty.bin";
    WriteAll(empty, "");
    Add(u"ContentsLibrary", 5, u"empty", vx::FromUtf8(empty));
    Add(u"ContentsLibrary", 5, u"missing", vx::FromUtf8(dir / "missing.bin"));
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    // The cursor stands on the first record added, the empty file; MoveNext leads to the one whose
    // file does not exist.
    EXPECT_EQ(ctl.StoreFileData(), 0);
    ctl.MoveNext();
    EXPECT_EQ(ctl.StoreFileData(), 0);
    // A block shorter than its three times writes nothing.
    ctl.MoveFirst();
    // One byte less than the 24 that the three times take.
    const BYTE shortBlock[23] = {};
    ASSERT_EQ(ctl.SetFieldBytes(12, shortBlock, sizeof shortBlock), 1);
    ASSERT_EQ(ctl.Update(), 1);
    const std::string target = dir / "target.bin";
    // Existing content shows that the refusal comes before the target is opened for writing or
    // replaced.
    WriteAll(target, "keep");
    EXPECT_EQ(ctl.RestoreFileData(vx::FromUtf8(target)), 0);
    EXPECT_EQ(ReadAll(target), "keep");
}

// A package's stored times come from outside: one with its top bit set once overflowed on its
// way to the file; the bytes are restored and the file keeps the times it was written at.
TEST_F(ContentsTest, FileDataWithTimesNoFileTimeNamesKeepsTheBytes)
{
    OpenLibrary();
    const std::string file = dir / "three.bin";
    WriteAll(file, "abc");
    Add(u"ContentsLibrary", 5, u"three", vx::FromUtf8(file));
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    // The top bit alone and all bits set: read as signed numbers, the smallest value and -1.
    for (const std::uint64_t stored : {std::uint64_t(1) << 63, ~std::uint64_t(0)}) {
        std::vector<BYTE> block(24 + 3);
        // Offsets 8 and 16 are the access and write times, stored low byte first; the first eight
        // bytes stay zero.
        for (std::size_t at : {std::size_t(8), std::size_t(16)})
            for (int i = 0; i < 8; ++i)
                block[at + std::size_t(i)] = BYTE(stored >> (8 * i));
        std::memcpy(block.data() + 24, "xyz", 3);
        // No update follows, so the restore works from the value just set on the current record.
        ASSERT_EQ(ctl.SetFieldBytes(12, block.data(), block.size()), 1);
        const std::string target = dir / "restored.bin";
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(ctl.RestoreFileData(vx::FromUtf8(target)), 1);
        EXPECT_EQ(ReadAll(target), "xyz");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The write time must be that of the restore itself, with a second of slack on both sides
        // for the clock of the file system.
        EXPECT_GE(st.st_mtim.tv_sec, before - 1) << std::hex << stored;
        EXPECT_LE(st.st_mtim.tv_sec, std::time(nullptr) + 1) << std::hex << stored;
    }
}

TEST_F(ContentsTest, MissingFolderAndDatabaseAreMadeAndBackedUpOnceADay)
{
    // Neither folder level exists yet, so the opening has to make both.
    const std::string folder = dir / "deep/base";
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 3;
    day.wDay = 10;
    day.wHour = 9;
    {
        vx::ScopedFixedClock clock(day);
        ASSERT_EQ(ctl.OpenContentsDatabase(Wide(folder)), 1);
        // The backup may still be running when the opening returns, so its file is looked at only
        // after waiting.
        ctl.WaitForBackup();
        EXPECT_EQ(ctl.GetDatabasePath(), Wide(folder + "/library.idx"));
        ASSERT_TRUE(std::filesystem::exists(folder + "/library0.idx"));
        // With the copy removed, a second backup on the same day would show by the file coming
        // back.
        std::filesystem::remove(folder + "/library0.idx");
        ASSERT_EQ(ctl.OpenContentsDatabase(Wide(folder)), 1);
        ctl.WaitForBackup();
        EXPECT_FALSE(std::filesystem::exists(folder + "/library0.idx")); // one a day
    }
    day.wDay = 11;
    // From 9:00 on the 10th to 10:00 on the 11th is 25 hours, so the copy is due whether days or
    // hours are counted.
    day.wHour = 10;
    vx::ScopedFixedClock clock(day);
    // Added before the next opening, so that finding the record in the copy proves that a new
    // backup was made.
    Add(u"ContentsLibrary", 5, u"added");
    ASSERT_EQ(ctl.OpenContentsDatabase(Wide(folder)), 1);
    ctl.WaitForBackup();
    EXPECT_EQ(SqlText(folder + "/library0.idx", "SELECT VFILENAME FROM ContentsLibrary"), "added");
}

TEST_F(ContentsTest, BackupWaitsForAWriterAndCopiesWhatIsCommitted)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"committed");
    sqlite3* writer = nullptr;
    // A second connection plays the other program; BEGIN IMMEDIATE takes the write lock at once
    // and leaves the inserted row uncommitted.
    ASSERT_EQ(sqlite3_open(Index().c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; INSERT INTO ContentsLibrary (FOLDERID, VFILENAME, PRINTED) "
                           "VALUES (5, 'pending', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The commit comes after this call has returned, so the copy must succeed beside the open
    // transaction and must not contain the pending row.
    ASSERT_TRUE(vx::data::BackupLibraryFile(vx::FromUtf8(Index()), vx::FromUtf8(dir / "copy.idx")));
    sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(SqlText(dir / "copy.idx", "SELECT VFILENAME FROM ContentsLibrary ORDER BY \"INDEX\""), "committed");
    EXPECT_EQ(SqlText(dir / "copy.idx", "PRAGMA integrity_check"), "ok");
}

// The file with its pages from the third on overwritten: the header and the schema still read,
// the tables do not.
std::string DamagedCopy(const std::string& good)
{
    // Two pages of 4096 bytes stay, 8192 in all. The size of the file does not change, and a file
    // too short to be damaged this way gives an empty string, which the caller can check.
    constexpr std::size_t kKept = 2 * 4096;
    return good.size() > kKept ? good.substr(0, kKept) + std::string(good.size() - kKept, '\x5a') : std::string();
}

TEST_F(ContentsTest, ADamagedDatabaseIsToldAndOnlyASoundBackupIsOffered)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"kept");
    // Closed before the file is copied and later overwritten from outside.
    ctl.Close();
    const std::string backup = dir / "library0.idx";
    ASSERT_TRUE(vx::data::BackupLibraryFile(vx::FromUtf8(Index()), vx::FromUtf8(backup)));
    const std::string good = ReadAll(Index());
    const std::string goodBackup = ReadAll(backup);
    const std::string damaged = DamagedCopy(good);
    ASSERT_FALSE(damaged.empty());
    ASSERT_EQ(vx::data::CheckLibraryFile(vx::FromUtf8(Index())), vx::data::LibraryFileState::Sound);

    enum BackupKind { kSound, kDamaged, kNone };
    // Each case gives the state of the backup and the scripted answer, then the expected message
    // and result of the opening. Where no sound backup exists, even a yes restores nothing.
    struct Case {
        const char* name;
        BackupKind backup;
        int answer;
        UINT message;
        int opened;
    } cases[] = {
        {"restored", kSound, IDYES, vx::contents::kIdpDamagedRestore, 1},
        {"declined", kSound, IDNO, vx::contents::kIdpDamagedRestore, 0},
        {"backup damaged too", kDamaged, IDYES, vx::contents::kIdpDamagedNoBackup, 0},
        {"no backup", kNone, IDYES, vx::contents::kIdpDamagedNoBackup, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The restored case leaves a connection and a set-aside damaged file, both of which would
        // disturb the case after it.
        ctl.Close();
        std::filesystem::remove(dir / "library-damaged.idx");
        WriteAll(Index(), damaged);
        ASSERT_EQ(vx::data::CheckLibraryFile(vx::FromUtf8(Index())), vx::data::LibraryFileState::Damaged);
        std::filesystem::remove(backup);
        if (c.backup != kNone)
            WriteAll(backup, c.backup == kSound ? goodBackup : DamagedCopy(goodBackup));
        const std::string backupBefore = c.backup == kNone ? std::string() : ReadAll(backup);
        // With the daily copy due, an opening that backed up the damaged file would overwrite the
        // good copy and fail the comparison at the end.
        ctl.SetLastBackup(0); // the daily copy is due
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({c.answer});
        EXPECT_EQ(ctl.OpenContentsDatabase(Wide(dir.path())), c.opened);
        ctl.WaitForBackup();
        ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
        EXPECT_EQ(vx::MessageBoxRecord()[0].text, vx::LoadStringOrEmpty(c.message));
        EXPECT_TRUE(ctl.FoundDamaged());
        if (c.opened) {
            EXPECT_EQ(SqlText(Index(), "SELECT VFILENAME FROM ContentsLibrary"), "kept");
            // Restoring sets the damaged file aside under its own name, byte for byte, instead of
            // discarding it.
            EXPECT_EQ(ReadAll(dir / "library-damaged.idx"), damaged);
            EXPECT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
            EXPECT_EQ(ctl.GetRecordCount(), 1);
        } else {
            // Nothing is written: neither the damaged file nor the backup copy changes.
            EXPECT_FALSE(ctl.IsConnected());
            EXPECT_EQ(ReadAll(Index()), damaged);
            EXPECT_FALSE(std::filesystem::exists(dir / "library-damaged.idx"));
        }
        if (c.backup != kNone)
            EXPECT_EQ(ReadAll(backup), backupBefore);
        else
            EXPECT_FALSE(std::filesystem::exists(backup));
    }
}

TEST_F(ContentsTest, TheBackupOfADamagedDatabaseKeepsTheGoodCopy)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"kept");
    ctl.Close();
    const std::string backup = dir / "library0.idx";
    ASSERT_TRUE(vx::data::BackupLibraryFile(vx::FromUtf8(Index()), vx::FromUtf8(backup)));
    const std::string goodBackup = ReadAll(backup);
    // A damaged SQLite file, and a file that is neither SQLite nor an older index.
    for (const std::string& bad : {DamagedCopy(ReadAll(Index())), std::string(8192, '\0')}) {
        // Both bad contents were built before the first pass, while the index was still good, so
        // overwriting it here does not affect the second.
        WriteAll(Index(), bad);
        // The copy must be refused before the backup is touched: it may be the last good one.
        EXPECT_FALSE(vx::data::BackupLibraryFile(vx::FromUtf8(Index()), vx::FromUtf8(backup)));
        EXPECT_EQ(ReadAll(backup), goodBackup);
    }
}

TEST_F(ContentsTest, CompactionWorksUnderTheFirstFreeBase32Name)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"kept");
    // Takes the digits 1 to 9, so the next digit in base 32 is the letter a, and after that is
    // taken too, b.
    for (int i = 1; i <= 9; ++i)
        WriteAll(dir / ("library" + std::to_string(i) + ".idx"), "taken");
    EXPECT_EQ(vx::contents::CContentCtl::CompactionWorkName(Wide(Index())), Wide(dir / "librarya.idx"));
    WriteAll(dir / "librarya.idx", "taken");
    EXPECT_EQ(vx::contents::CContentCtl::CompactionWorkName(Wide(Index())), Wide(dir / "libraryb.idx"));
    // The dot in the folder's name must not be taken for the start of an extension: the 0 goes to
    // the end of the file name.
    EXPECT_EQ(vx::contents::CContentCtl::BackupName(u"/a.b/library"), u"/a.b/library0");

    ASSERT_EQ(ctl.CompactDatabase(), 1);
    EXPECT_TRUE(ctl.IsConnected());
    // The work file is gone after success, while the foreign librarya.idx is left as it was.
    EXPECT_FALSE(std::filesystem::exists(dir / "libraryb.idx"));
    EXPECT_EQ(ReadAll(dir / "librarya.idx"), "taken");
    EXPECT_EQ(SqlText(Index(), "SELECT VFILENAME FROM ContentsLibrary"), "kept");

    // A failed one changes nothing and leaves the object disconnected: a damaged file.
    const std::string good = ReadAll(Index());
    // The first 100 bytes are the header of an SQLite file, so it still looks like a database but
    // its pages cannot be read.
    const std::string damaged = good.substr(0, 100) + std::string(good.size() - 100, '\x5a');
    WriteAll(Index(), damaged);
    EXPECT_EQ(ctl.CompactDatabase(), 0);
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_EQ(ReadAll(Index()), damaged);
    EXPECT_FALSE(std::filesystem::exists(dir / "libraryb.idx"));
    // The good bytes return while the control is disconnected, ready for the opening below.
    WriteAll(Index(), good);
    // The next folder opening connects again.
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 1);
}

TEST_F(ContentsTest, OldIndexIsOfferedUntilAnsweredYesOrNo)
{
    // The previous version's index at its own place.
    const std::string legacy = dir / "legacy";
    std::filesystem::create_directories(legacy);
    // One old record is enough to tell an imported library from an empty one.
    JetTable old{"contents",
                 {{"INDEX", JetType::Long}, {"FILELOCATION", JetType::Text}, {"FILEPATH", JetType::Text},
                  {"VFILENAME", JetType::Text}},
                 {{"1", "lib", "/l/a.lbx", "a.lbx"}}};
    WriteAll(legacy + "/library.idx", MakeJetDatabase({old}));
    // The old program's base folder is read from this key, so the test points it at the legacy
    // folder.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library\\Folder", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string value = vx::FromUtf8(legacy);
    // The size is in bytes and includes the closing zero: two for each character and two more.
    RegSetValueExW(key, u"BaseFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
    // A null value deletes the entry, so the question starts out unanswered.
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"NoMsg10307", nullptr);

    const std::string base = dir / "base";
    // The steps build on each other: cancel imports nothing and leaves the question open, yes
    // imports the record and sets the entry to 1, and the third opening does not ask and does not
    // import a second time.
    struct Step {
        int answer;
        bool asked;
        int noMsg;
        const char* records;
    } steps[] = {{IDCANCEL, true, 0, ""}, {IDYES, true, 1, "a.lbx"}, {IDYES, false, 1, "a.lbx"}};
    for (const Step& s : steps) {
        vx::ScriptMessageBoxes({}, false); // a fresh record
        vx::ScriptMessageBoxes({s.answer});
        // The opening succeeds even when the question is cancelled; the new library is then simply
        // empty.
        ASSERT_EQ(ctl.OpenContentsDatabase(Wide(base)), 1);
        ctl.WaitForBackup();
        EXPECT_EQ(vx::MessageBoxRecord().size(), s.asked ? 1u : 0u);
        EXPECT_EQ(int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"NoMsg10307", 0)), s.noMsg);
        EXPECT_EQ(SqlText(base + "/library.idx", "SELECT VFILENAME FROM ContentsLibrary"), s.records);
    }
    // Removes the old program's key, so that a later test does not find an old index.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library"), ERROR_SUCCESS);
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

TEST_F(ContentsTest, PictureBitmapIsOpaqueOnWhite)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // Fully transparent black: laid on white it must come out white, while merely dropping the
    // transparency would leave black.
    picture.setPixel(1, 0, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir / "p.png")));
    QImage out;
    ASSERT_TRUE(vx::contents::LoadImageFileBitmap(Wide(dir / "p.png"), &out));
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 255, 255));
    WriteAll(dir / "bad.png", "not a picture");
    // A file that is no picture gives false rather than an empty bitmap.
    EXPECT_FALSE(vx::contents::LoadImageFileBitmap(Wide(dir / "bad.png"), &out));
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

// A library whose database and backup are symbolic links into another folder: the daily backup,
// a killed backup's temporary and the compaction write the files the links point to, and the
// links stay.
TEST_F(ContentsTest, TheDatabaseAndItsBackupSavedThroughLinksKeepTheLinks)
{
    namespace fs = std::filesystem;
    const fs::path real = dir / "real";
    fs::create_directories(real);
    {
        // The database is made in the real folder by a control of its own and closed before the
        // link to it is opened.
        vx::contents::CContentCtl maker;
        ASSERT_EQ(maker.CreateDatabase(Wide(real / "library.idx")), 1);
        maker.Close();
    }
    fs::create_symlink(real / "library.idx", Index());
    // A relative target, resolved from the folder of the link, and one that does not exist yet:
    // the first backup has to create it through the link.
    fs::create_symlink("real/library0.idx", dir / "library0.idx");
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"kept");
    // The temporary a backup killed midway leaves beside its target.
    WriteAll((real / ".library0.idx.Ab12Cd").string(), "half a copy");
    ctl.Close();
    ASSERT_TRUE(vx::data::BackupLibraryFile(vx::FromUtf8(Index()), vx::FromUtf8(dir / "library0.idx")));
    EXPECT_TRUE(fs::is_symlink(dir / "library0.idx"));
    EXPECT_EQ(SqlText((real / "library0.idx").string(), "SELECT VFILENAME FROM ContentsLibrary"), "kept");
    // The backup clears the leftover in the target's real folder, not beside the link.
    EXPECT_FALSE(fs::exists(real / ".library0.idx.Ab12Cd"));

    // Reconnects after the close above, so that the compaction starts from an open library.
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.CompactDatabase(), 1);
    EXPECT_TRUE(fs::is_symlink(Index()));
    EXPECT_EQ(SqlText((real / "library.idx").string(), "SELECT VFILENAME FROM ContentsLibrary"), "kept");
    // Exactly the two databases may remain: a work file of the compaction or a temporary of the
    // backup would appear here. The names are sorted because a directory is listed in no fixed
    // order.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(real))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"library.idx", "library0.idx"}));
}

} // namespace
} // namespace vx::test
