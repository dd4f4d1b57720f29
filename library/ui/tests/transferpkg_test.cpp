// Transfer packages (command 10020) through the real converter: zip archives of transfer files
// and printer packages, written whole or not at all.
#include "transfer_fixture.h"

#include "vx/archive/package.h"
#include "vx/archive/workfiles.h"
#include "vx/base/fsutil.h"
#include "vx/storage/zip.h"
#include "vx/ui/commdlg.h"

namespace {

using namespace vx::sendtest;
using Names = std::vector<std::string>;

class TransferPackage : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The run's work folder and archives are the frame's helpers.
        const CString probe = MakeTempWorkFolder();
        if (probe.IsEmpty())
            GTEST_SKIP() << "the work-folder helpers are not built";
        // The probe folder must go again, or the tests that expect no temporary folders would
        // count it.
        fs::remove_all(U(probe));
        ASSERT_TRUE(vx::xfer::CnvInitializeForPrinter(kModel));
    }
    // Work folders left in the temporary folder.
    size_t TemporaryFolders() const
    {
        size_t n = 0;
        // With the error code, a temporary folder that cannot be opened gives an empty range and
        // the count 0 instead of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(vx::UserTempFolder(), ec))
            n += e.is_directory();
        return n;
    }
    static Names Members(const std::string& zip)
    {
        vx::ZipReader reader;
        Names names;
        // An archive that does not open gives no names, so a comparison with the expected members
        // fails cleanly.
        if (reader.Open(zip))
            for (const auto& m : reader.Members())
                names.push_back(m.name);
        return names;
    }
};

TEST_F(TransferPackage, BracketsBecomeBracesAndASecondItemOfTheNameGetsATilde)
{
    vx::test::WriteAll(lib_ + "/logo2.bmp", Picture());
    const std::string zip = dir_ / "out.tqz";
    // The fourth argument limits the package to the selection, the last chooses a printer package
    // over a zip archive. "Logo [1]" first becomes "Logo {1}" and only then meets the second
    // title, so names are compared after the brackets are replaced.
    EXPECT_TRUE(WriteTransferPackage(Settings({Item("logo.bmp", "Logo [1]", 2), Item("logo2.bmp", "Logo {1}", 3)}),
                                     W(kDriver), W(zip), false, false));
    EXPECT_EQ(Members(zip), (Names{"Logo {1}.tq3", "~Logo {1}.tq3"}));
    // An archive counts as written only when it was, and the user is told when it was not.
    EXPECT_TRUE(Boxes().empty());
    // The folder "no" does not exist, so the archive cannot be created; the work folder must still
    // be removed.
    EXPECT_FALSE(WriteTransferPackage(Settings({Item("logo.bmp", "Logo", 2)}), W(kDriver), W(dir_ / "no/such.tqz"),
                                      false, false));
    EXPECT_EQ(Boxes(), Names{Text(IDP_PACKAGE_WRITE_FAILED)});
    EXPECT_EQ(TemporaryFolders(), 0u);
}

TEST_F(TransferPackage, OneUnconvertibleItemOfTenWritesNothing)
{
    std::vector<TransferItem> items;
    for (int i = 1; i <= 10; ++i) {
        const std::string file = "p" + std::to_string(i) + ".bmp";
        // Only the seventh picture is broken: six good items come before it and three after, so a
        // package written item by item would leave a partial file.
        vx::test::WriteAll(lib_ + "/" + file, i == 7 ? std::string("BM broken") : Picture());
        items.push_back(Item(file, "P" + std::to_string(i), WORD(i)));
    }
    const std::string qpk = dir_ / "out.qpk";
    // An older package under the same name must survive the failed run byte for byte.
    vx::test::WriteAll(qpk, "old");
    vx::ScriptMessageBoxes({IDOK});
    EXPECT_FALSE(WriteTransferPackage(Settings(items), W(kDriver), W(qpk), false, true));
    EXPECT_EQ(vx::test::ReadAll(qpk), "old");
    const std::string zip = dir_ / "out.tqz";
    EXPECT_FALSE(WriteTransferPackage(Settings(items), W(kDriver), W(zip), false, false));
    EXPECT_FALSE(fs::exists(zip));
    // One box for each run: the packaging stops at P7 and does not go on to report more.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0], Text(vx::xfer::kIdsNotFound) + "\n<P7>");
    EXPECT_EQ(TemporaryFolders(), 0u);
}

TEST_F(TransferPackage, APrinterPackageJoinsTheItemsAndLeavesTheLibraryAsItWas)
{
    ASSERT_TRUE(ServeEditor());
    const auto before = LibraryFiles();
    const std::string qpk = dir_ / "out.qpk";
    // Only the selection when the focus is in the list: the database item is not packaged.
    TransferSource source = Settings({Item("shelf.lbx", "Shelf", 1), Item("items.csv", "Items", 0, false),
                                      Item("shelf.tdx", "Shelf two", 2), Item("logo.bmp", "Logo", 3)});
    EXPECT_TRUE(WriteTransferPackage(source, W(kDriver), W(qpk), true, true));
    const std::string bytes = vx::test::ReadAll(qpk);
    const size_t data = bytes.find("\x1BiFI\x1BiFD");
    ASSERT_NE(data, std::string::npos);
    // The transfer data must begin near the start of the package, with only a short lead before
    // it.
    EXPECT_LT(data, 256u);
    EXPECT_EQ(std::uint8_t(bytes[data + 8]), 0x90);
    // The three transfer files one after the other: three headers of this model.
    size_t headers = 0;
    // Looks for the first four header bytes at every position, moving on by one byte after a
    // match. The shelf label, the template and the logo give one header each; the unselected
    // database adds none.
    for (size_t at = bytes.find(std::string("\x90\x40\x35\x31", 4)); at != std::string::npos;
         at = bytes.find(std::string("\x90\x40\x35\x31", 4), at + 1))
        ++headers;
    EXPECT_EQ(headers, 3u);
    // The editor gets the driver passed to the function as its printer.
    EXPECT_EQ(editor_.Log()[1], "OpenDocument " + lib_ + "/shelf.lbx /D" + kDriver + " 0");
    EXPECT_EQ(LibraryFiles(), before);
    EXPECT_EQ(TemporaryFolders(), 0u);
}

TEST_F(TransferPackage, AnItemOnNoKeyIsRefusedWithItsTitle)
{
    const std::string zip = dir_ / "out.tqz";
    vx::ScriptMessageBoxes({IDOK});
    // Here a missing key refuses the whole package, whereas command 10100 skips such an item and
    // sends the rest.
    EXPECT_FALSE(WriteTransferPackage(Settings({Item("logo.bmp", "Logo", 0)}), W(kDriver), W(zip), true, false));
    EXPECT_EQ(Boxes(), Names{Text(vx::xfer::kIdsNoKeyNumber) + "\n<Logo>"});
    EXPECT_FALSE(fs::exists(zip));
}

TEST_F(TransferPackage, TheSaveCommandOffersTheArchiveOfASettingsFolder)
{
    vx::ScriptCommonDialogs({{IDOK, {W(dir_ / "saved.tqz")}}});
    TransferSource source = Settings({Item("logo.bmp", "Logo", 2), Item("items.csv", "Items", 0, false)});
    // The focus in the list makes the command take the selection only, so items.csv, which is not
    // selected, stays out of the archive.
    source.focusInList = true;
    RunSavePackageCommand(source);
    const auto calls = vx::CommonDialogRecord();
    vx::ScriptCommonDialogs({}, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(U(calls[0].kind), "save");
    // rfind with position 0 matches only at the start, so this asks that the zip filter comes
    // first in the list.
    EXPECT_EQ(U(calls[0].filter).rfind(Text(kIdsPackageFilterTqz) + "|", 0), 0u);
    // Both flags must be set; the mask leaves other flags open.
    EXPECT_EQ(calls[0].flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    EXPECT_EQ(Members(dir_ / "saved.tqz"), Names{"Logo.tq3"});

    // A backup folder offers no archive, and nothing selected asks nothing.
    vx::ScriptCommonDialogs({});
    TransferSource backup = source;
    backup.kind = 8;
    RunSavePackageCommand(backup);
    TransferSource none = Settings({Item("logo.bmp", "Logo", 2, false)});
    RunSavePackageCommand(none);
    EXPECT_TRUE(vx::CommonDialogRecord().empty());
    vx::ScriptCommonDialogs({}, false);
}

} // namespace
