// The label-library link: library.idx created with its schema, registrations in one
// transaction, the thumbnail image, and files that are not a library index.
#include "fixture.h"

#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/recordset.h"
#include "vx/document/vxhelpers.h"
#include "vx/launcher/stacker.h"
#include "vx/testing/testapp.h"

#include <QImage>

#include <cstring>
#include <filesystem>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;
using vx::data::Variant;

namespace fs = std::filesystem;

namespace {

struct Row {
    int folder;
    std::string path, name, title;
    double time;
    bool hasBitmap;
    std::vector<std::uint8_t> bitmap;
};

// Reads the whole contents table over a connection of its own, so a test sees what was committed
// to the file and not what the stacker holds in memory. The order by INDEX makes rows[i] the
// record of the i-th registration that added one.
std::vector<Row> Rows(const std::string& idx)
{
    auto c = vx::data::Connection::Create();
    c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(idx));
    auto rs = c->Execute(u"SELECT FOLDERID, FILEPATH, VFILENAME, TITLE, TIME, BITMAP FROM ContentsLibrary ORDER BY \"INDEX\"");
    std::vector<Row> rows;
    for (; !rs->GetEOF(); rs->MoveNext()) {
        auto& f = rs->GetFields();
        Row r;
        // The fields are fetched by position, so these numbers have to follow the column order of
        // the SELECT above.
        r.folder = int(f.Item(0L).GetValue().AsInt64());
        r.path = vx::ToUtf8(f.Item(1L).GetValue().AsString());
        r.name = vx::ToUtf8(f.Item(2L).GetValue().AsString());
        const Variant title = f.Item(3L).GetValue();
        // A null title becomes "<null>", which keeps it apart from an empty one.
        r.title = title.vt() == VT_BSTR ? vx::ToUtf8(title.AsString()) : "<null>";
        r.time = f.Item(4L).GetValue().AsDouble();
        const Variant bmp = f.Item(5L).GetValue();
        // The bytes are fetched only when there is a value; a label registered without a picture
        // may have none.
        r.hasBitmap = bmp.vt() != VT_NULL && bmp.vt() != VT_EMPTY;
        if (r.hasBitmap)
            r.bitmap = bmp.AsBytes();
        rows.push_back(std::move(r));
    }
    c->Close();
    return rows;
}

class StackerTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        // Only the path is set here and the folder is not created. Tests that go straight to
        // AddLabel therefore also check that it makes the folder and the index.
        base_ = Path("library");
        SetBase(base_);
    }
    // Writes the registry value from which the stacker takes its base folder. It leaves base_
    // alone, so Index() goes on naming the first folder after a change.
    void SetBase(const std::string& folder)
    {
        RegSetStringValue(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library\\2.0\\Folder", u"BaseFolder", W(folder));
    }
    // Makes a real file, because AddLabel refuses a path that does not exist. Its content is no
    // label document, and registration accepts it all the same.
    std::string Label(const std::string& name)
    {
        const std::string p = Path(name);
        fs::create_directories(fs::path(p).parent_path());
        vx::test::WriteAll(p, "label");
        return p;
    }
    std::string Index() const { return base_ + "/library.idx"; }
    std::string base_;
};

} // namespace

TEST_F(StackerTest, CreatesTheIndexWithItsFourTables)
{
    fs::create_directories(base_);
    ASSERT_TRUE(vx::data::CreateLibraryIndex(vx::FromUtf8(Index())));
    EXPECT_FALSE(vx::data::CreateLibraryIndex(vx::FromUtf8(Index()))); // never over a file
    auto c = vx::data::Connection::Create();
    c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(Index()));
    for (const char16_t* table : {u"ContentsLibrary", u"ContentsTransfer", u"FolderLibrary", u"FolderTransfer"}) {
        auto rs = c->Execute(u"SELECT * FROM \"" + std::u16string(table) + u"\"");
        // Both contents tables have 14 columns and both folder tables have 5.
        EXPECT_EQ(rs->GetFields().GetCount(), std::u16string_view(table).starts_with(u"Contents") ? 14 : 5);
    }
    // Keys ignore case: the same display name in other letters is the same key.
    c->Execute(u"INSERT INTO ContentsLibrary (FOLDERID, VFILENAME, PRINTED) VALUES (1, 'a.lbx', 0)");
    EXPECT_THROW(c->Execute(u"INSERT INTO ContentsLibrary (FOLDERID, VFILENAME, PRINTED) VALUES (1, 'A.LBX', 0)"),
                 vx::data::ComError);
    // The key is made of folder and display name together, so the name refused in folder 1 is
    // accepted in folder 2.
    c->Execute(u"INSERT INTO ContentsLibrary (FOLDERID, VFILENAME, PRINTED) VALUES (2, 'a.lbx', 0)");
    auto rs = c->Execute(u"SELECT \"INDEX\" FROM ContentsLibrary ORDER BY \"INDEX\"");
    EXPECT_EQ(rs->GetFields().Item(0L).GetValue().AsInt64(), 1);
    rs->MoveNext();
    // The second record has number 2, so the refused insert used up no number.
    EXPECT_EQ(rs->GetFields().Item(0L).GetValue().AsInt64(), 2);
    c->Close();
    // Nothing but the index is left in the folder.
    int files = 0;
    // The count comes after Close, since an open database may keep a journal file beside it.
    for (auto& e : fs::directory_iterator(base_))
        files += e.path().filename() != "library.idx";
    EXPECT_EQ(files, 0);
}

TEST_F(StackerTest, RegisteringTwiceKeepsOneRecordAndItsTime)
{
    CStacker stacker;
    const std::string label = Label("labels/one.lbx");
    ASSERT_TRUE(stacker.AddLabel(W(label), 1, u"one.lbx", u"", u"First", u"", 40000.5, false, nullptr));
    auto rows = Rows(Index());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].time, 40000.5);
    EXPECT_TRUE(stacker.IsFileRegistered(W(label)));

    // The same path again updates the record: the title is replaced, while the time 0 passed here
    // does not overwrite the stored 40000.5.
    ASSERT_TRUE(stacker.AddLabel(W(label), 1, u"one.lbx", u"", u"Second", u"", 0, true, nullptr));
    rows = Rows(Index());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "Second");
    EXPECT_DOUBLE_EQ(rows[0].time, 40000.5);
    EXPECT_EQ(rows[0].name, "one.lbx");
    EXPECT_EQ(rows[0].folder, 1);
    // Registering again is no conflict, so the user is asked nothing.
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}

TEST_F(StackerTest, ASecondFileWithTheSameDisplayNameGetsANumber)
{
    CStacker stacker;
    // Three different files, so the path does not match an earlier record and only the display
    // names collide.
    const std::string a = Label("a/label.lbx"), b = Label("b/label.lbx"), c = Label("c/label.lbx");
    ASSERT_TRUE(stacker.AddLabel(W(a), 1, u"label.lbx", u"", u"", u"", 0, false, nullptr));
    ASSERT_TRUE(stacker.AddLabel(W(b), 1, u"label.lbx", u"", u"", u"", 0, false, nullptr));
    ASSERT_TRUE(stacker.AddLabel(W(c), 1, u"LABEL.lbx", u"", u"", u"", 0, false, nullptr));
    const auto rows = Rows(Index());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "label.lbx");
    EXPECT_EQ(rows[1].name, "label (2).lbx");
    // The number goes before the extension and counts from 2. The comparison ignores case, so
    // "LABEL.lbx" clashes with "label.lbx" and takes 3, but it keeps its own letters.
    EXPECT_EQ(rows[2].name, "LABEL (3).lbx");
    EXPECT_EQ(rows[1].path, b);
}

TEST_F(StackerTest, WithoutADisplayNameTheFileTitleTakesABracketedNumber)
{
    CStacker stacker;
    const std::string a = Label("a/label.lbx"), b = Label("b/label.lbx"), c = Label("c/Label.lbx");
    // With an empty display name the record is named after the file without its extension, and the
    // bracketed number starts at 1: label, label[1], Label[2]. The third file clashes although its
    // first letter is a capital.
    for (const std::string& path : {a, b, c})
        ASSERT_TRUE(stacker.AddLabel(W(path), 1, u"", u"", u"", u"", 0, false, nullptr));
    // Another folder has names of its own.
    const std::string d = Label("d/label.lbx");
    ASSERT_TRUE(stacker.AddLabel(W(d), 2, u"", u"", u"", u"", 0, false, nullptr));
    const auto rows = Rows(Index());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "label");
    EXPECT_EQ(rows[1].name, "label[1]");
    EXPECT_EQ(rows[2].name, "Label[2]");
    EXPECT_EQ(rows[3].name, "label");
}

TEST_F(StackerTest, PathsThatAreNoLabelFileAreNotRegistered)
{
    CStacker stacker;
    fs::create_directories(Path("folder"));
    // A folder, a missing file and an empty path all give false without a message.
    EXPECT_FALSE(stacker.AddLabel(W(Path("folder")), 1, u"x", u"", u"", u"", 0, false, nullptr));
    EXPECT_FALSE(stacker.AddLabel(W(Path("missing.lbx")), 1, u"x", u"", u"", u"", 0, false, nullptr));
    EXPECT_FALSE(stacker.AddLabel(u"", 1, u"x", u"", u"", u"", 0, false, nullptr));
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    // The index does not exist even now, so a bad path is turned down before anything is created.
    EXPECT_FALSE(fs::exists(Index()));
}

TEST_F(StackerTest, AnIndexThatIsNoDatabaseIsRefusedAndLeftAsItIs)
{
    // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
    // would end. The last case has the right SQLite signature but only 16 + 40 = 56 bytes, less
    // than the 100-byte header of such a file.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "this is no database"},
        {"jet", std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(200, 'x')},
        {"cut sqlite", std::string("SQLite format 3\0", 16) + std::string(40, '\0')},
    };
    for (const Case& c : cases) {
        fs::create_directories(base_);
        vx::test::WriteAll(Index(), c.bytes);
        // Queues the answer to the message box that the failed opening shows.
        launchertest::Script({IDOK});
        CStacker stacker;
        EXPECT_FALSE(stacker.AddLabel(W(Label("l.lbx")), 1, u"l.lbx", u"", u"", u"", 0, false, nullptr)) << c.name;
        const auto boxes = vx::MessageBoxRecord();
        // One box in each pass also shows that the record starts afresh for every case.
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(N(boxes[0].text), "A library.idx indexfájl nem nyitható meg.");
        // The refused file must keep its bytes exactly; creating a new index over it would destroy
        // whatever the user had there.
        EXPECT_EQ(vx::test::ReadAll(Index()), c.bytes) << c.name;
    }
}

TEST_F(StackerTest, ALockedIndexFailsWithoutAHalfWrittenRecord)
{
    CStacker stacker;
    const std::string one = Label("one.lbx"), two = Label("two.lbx");
    ASSERT_TRUE(stacker.AddLabel(W(one), 1, u"one.lbx", u"", u"", u"", 0, false, nullptr));
    // Drops the stacker's connection, so that the next AddLabel has to open the index while the
    // other connection holds it.
    stacker.Close();
    // Another program holds a write transaction.
    auto other = vx::data::Connection::Create();
    other->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(Index()));
    other->BeginTrans();
    // The UPDATE is what makes this a write transaction; beginning one need not lock the file yet.
    other->Execute(u"UPDATE ContentsLibrary SET TITLE = 'held'");
    EXPECT_FALSE(stacker.AddLabel(W(two), 1, u"two.lbx", u"", u"", u"", 0, false, nullptr));
    // The rollback has to come before the rows are read, which then show the file without the held
    // change.
    other->RollbackTrans();
    other->Close();
    const auto rows = Rows(Index());
    // Only the first label is there: the failed call added no record, not even an incomplete one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, one);
}

TEST_F(StackerTest, RecordsInTheTrashDoNotCountAsPresent)
{
    CStacker stacker;
    const std::string label = Label("t.lbx");
    // Folder 6 is the trash here. Registering the same path in folder 1 then adds a second record,
    // where two ordinary registrations would have updated the first.
    ASSERT_TRUE(stacker.AddLabel(W(label), 6, u"t.lbx", u"", u"", u"", 0, false, nullptr));
    ASSERT_TRUE(stacker.AddLabel(W(label), 1, u"t.lbx", u"", u"", u"", 0, false, nullptr));
    auto rows = Rows(Index());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].folder, 1);

    // A folder directly inside "~DeletedContents" is a deleted one; loaded when the index opens.
    stacker.Close();
    auto c = vx::data::Connection::Create();
    c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(Index()));
    c->Execute(u"INSERT INTO FolderLibrary (LOCATION, FOLDERID) VALUES ('~DeletedContents\\Old', 9)");
    c->Close();
    const std::string other = Label("u.lbx");
    ASSERT_TRUE(stacker.AddLabel(W(other), 9, u"u.lbx", u"", u"", u"", 0, false, nullptr));
    ASSERT_TRUE(stacker.AddLabel(W(other), 1, u"u.lbx", u"", u"", u"", 0, false, nullptr));
    rows = Rows(Index());
    // Two records from the first part and two for the second label, one in the deleted folder 9
    // and one in folder 1.
    EXPECT_EQ(rows.size(), 4u);
}

TEST_F(StackerTest, ChangingTheBaseFolderOpensTheIndexThere)
{
    CStacker stacker;
    ASSERT_TRUE(stacker.AddLabel(W(Label("a.lbx")), 1, u"a.lbx", u"", u"", u"", 0, false, nullptr));
    const std::string second = Path("second");
    // The stacker stays open across the change, so AddLabel has to notice the new base folder by
    // itself and leave the first index.
    SetBase(second);
    ASSERT_TRUE(stacker.AddLabel(W(Label("b.lbx")), 1, u"b.lbx", u"", u"", u"", 0, false, nullptr));
    EXPECT_EQ(Rows(Index()).size(), 1u);
    EXPECT_EQ(Rows(second + "/library.idx").size(), 1u);
}

TEST_F(StackerTest, ThumbnailIsA96SquareBmpWithThePictureCentred)
{
    // 300 x 150 scaled to a width of 96 is 48 high, and the remaining 48 rows are split evenly:
    // top 24, bottom 24 + 48 = 72. The upright picture gives the same numbers across. A width of
    // zero gives an empty rectangle, with no division by it.
    EXPECT_EQ(ThumbnailRect(300, 150, 96).top, 24);
    EXPECT_EQ(ThumbnailRect(300, 150, 96).bottom, 72);
    EXPECT_EQ(ThumbnailRect(150, 300, 96).left, 24);
    EXPECT_EQ(ThumbnailRect(150, 300, 96).right, 72);
    EXPECT_EQ(ThumbnailRect(0, 300, 96).right, 0);

    QImage red(300, 150, QImage::Format_RGB32);
    red.fill(0xFFFF0000);
    CStacker stacker;
    ASSERT_TRUE(stacker.AddLabel(W(Label("p.lbx")), 1, u"p.lbx", u"", u"", u"", 0, false, &red));
    const auto rows = Rows(Index());
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::uint8_t>& bmp = rows[0].bitmap;
    // 54 bytes of headers and 96 rows of 96 x 3 = 288 bytes: 54 + 27648 = 27702. As 288 is a
    // multiple of 4, the rows need no padding.
    ASSERT_EQ(bmp.size(), 27702u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Puts a little-endian number together. The top byte is made unsigned before the shift, since
    // a byte of 128 or more would otherwise reach the sign bit of an int.
    auto u32 = [&](std::size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | std::uint32_t(bmp[at + 3]) << 24; };
    // The offsets are those of the BMP headers: 2 file size, 10 start of the pixels, 18 width, 22
    // height, 28 bits per pixel.
    EXPECT_EQ(u32(2), 27702u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 96u);
    EXPECT_EQ(u32(22), 96u);
    EXPECT_EQ(bmp[28], 24);
    // Rows run bottom-up, 288 bytes each: the picture covers rows 24..71 from the top.
    auto pixel = [&](int x, int yFromTop) {
        // For pixel (48, 24) the stored row is 95 - 24 = 71, so the offset is 54 + 71 x 288 + 48 x
        // 3 = 20646. The bytes lie there as blue, green, red and are returned as 0xRRGGBB.
        const std::size_t at = 54 + std::size_t(95 - yFromTop) * 288 + std::size_t(x) * 3;
        return std::uint32_t(bmp[at + 2]) << 16 | bmp[at + 1] << 8 | bmp[at];
    };
    // The four probes stand on both sides of the picture's edges: rows 23 and 72 are white margin,
    // 24 and 71 are red. Columns 0 and 95 show that the picture takes the full width.
    EXPECT_EQ(pixel(48, 23), 0xFFFFFFu);
    EXPECT_EQ(pixel(48, 24), 0xFF0000u);
    EXPECT_EQ(pixel(0, 71), 0xFF0000u);
    EXPECT_EQ(pixel(95, 72), 0xFFFFFFu);
}

TEST_F(StackerTest, BaseFolderDefaultsToTheLibrarysDataFolder)
{
    // An empty value counts as no base folder, so the default applies.
    RegSetStringValue(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Library\\2.0\\Folder", u"BaseFolder", u"");
    CStacker stacker;
    const std::string folder = N(stacker.GetBaseFolder());
    EXPECT_EQ(folder, Path("home/.local/share/Quillon/Vellix Library/2.0"));
    // Asking for the folder is enough to create it; nothing else in this test does.
    EXPECT_TRUE(fs::is_directory(folder));
}
