// Command 10100 against the real converter and the fake printer behind the private spooler.
#include "transfer_fixture.h"

#include "vx/ui/commdlg.h"

namespace {

using namespace vx::sendtest;
using Names = std::vector<std::string>;

// The packages of a connection, each after ESC i F I ESC i F D with the model's transfer header
// (mark 0x90, length 64 for this model) at once.
int PackagesIn(const std::string& bytes)
{
    int n = 0;
    for (size_t at = bytes.find("\x1BiFI\x1BiFD"); at != std::string::npos; at = bytes.find("\x1BiFI\x1BiFD", at + 1))
        n += at + 10 < bytes.size() && std::uint8_t(bytes[at + 8]) == 0x90 && std::uint8_t(bytes[at + 9]) == 0x40;
    return n;
}

// The three classes only give shared fixtures their own suite names. The tests differ in what they
// can ask of the printer: raw connections on the network one, a store of received files on the
// local one.
class TransferCommandNetwork : public NetworkPeersTest {};
class TransferCommandLocal : public LocalPeersTest {};
class TransferCommand : public TransferTest {};

TEST_F(TransferCommandNetwork, ALabelItsDatabaseAndAPictureGoAsThreePackages)
{
    // A label (.lbx) is exported by the editor, so the fake one must be up before the command
    // runs. Library templates (.tdx) and pictures need no editor.
    ASSERT_TRUE(ServeEditor());
    CaptureSends();
    const auto before = LibraryFiles();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("shelf.lbx", "Shelf", 1), Item("items.csv", "Items", 0, false),
                                 Item("logo.bmp", "Logo", 2)}));
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(vx::xfer::kIdsTransferDone)}));
    // The database goes ahead of the label that uses it. It carries its file's name, "items", and
    // not the title "Items", because it goes along with the label and not as an item of its own.
    EXPECT_EQ(sent_, (Names{"items.qpk", "Shelf.qpk", "Logo.qpk"}));
    EXPECT_EQ(animation_, kAnimationSettings);
    // The label went out for the printer of the folder.
    const auto log = editor_.Log();
    // An assertion and not an expectation, since log[1] is read next.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "OpenDocument " + lib_ + "/shelf.lbx /DVxNet 0");

    // The streams are counted only once three files have arrived; counting earlier could miss a
    // package still on its way.
    ASSERT_TRUE(WaitForFiles(3));
    int packages = 0;
    // Summed over the connections, so the total does not depend on how the packages are spread
    // among them.
    for (const auto& c : printer_.Connections())
        packages += PackagesIn(c);
    EXPECT_EQ(packages, 3);
    // The printer lists them over SNMP.
    agent_.ServeFrom(printer_);
    std::vector<vx::xfer::CTrFileHeader> listed;
    EXPECT_EQ(vx::xfer::GetPrinterFileList(listed), 3);
    // Template, database and picture, each on its key; the database on none.
    std::multiset<std::pair<int, int>> kinds;
    // The word read at 6 is the kind and the one at 12 the key number. A multiset ignores the
    // order of the listing but still notices a file listed twice.
    for (const auto& h : listed)
        kinds.insert({vx::xfer::HeaderWord(h.Bytes(), 6), vx::xfer::HeaderWord(h.Bytes(), 12)});
    EXPECT_EQ(kinds, (std::multiset<std::pair<int, int>>{{0x100, 1}, {0x200, 0}, {0x800, 2}}));

    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(WorkFiles().empty()) << WorkFiles().front();
    EXPECT_EQ(LibraryFiles(), before);
}

TEST_F(TransferCommandLocal, ALibraryTemplateItsDatabaseAndAPictureGoAsTq3FilesAndTheTemplateStaysAsItWas)
{
    CaptureSends();
    const auto before = LibraryFiles();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("shelf.tdx", "Shelf [1]", 1), Item("items.csv", "Items", 0, false),
                                 Item("logo.bmp", "Logo", 2)}));
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(vx::xfer::kIdsTransferDone)}));
    // Square brackets in a title stay as they are here; only the archive turns them into braces.
    EXPECT_EQ(sent_, (Names{"items.tq3", "Shelf [1].tq3", "Logo.tq3"}));
    const auto files = printer_->store->All();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& f : files)
        EXPECT_EQ(std::uint8_t(f.header[0]), 0x90);
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_EQ(LibraryFiles(), before);
}

TEST_F(TransferCommandLocal, ALabelListedAfterItsDatabaseSendsTheDatabaseTwice)
{
    ASSERT_TRUE(ServeEditor());
    CaptureSends();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("items.csv", "Items", 3), Item("shelf.lbx", "Shelf", 1)}));
    // The first is the list item under its title, on key 3; the second is the same file again
    // under its file name, taken along by the label.
    EXPECT_EQ(sent_, (Names{"Items.tq3", "items.tq3", "Shelf.tq3"}));
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(TransferCommandLocal, TwoItemsOfOneNameAndABackupFolder)
{
    CaptureSends();
    vx::test::WriteAll(lib_ + "/logo2.bmp", Picture());
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("logo.bmp", "Logo", 2), Item("logo2.bmp", "Logo", 3)}));
    // The second item would have taken the first one's file name, so it gets a tilde in front.
    EXPECT_EQ(sent_, (Names{"Logo.tq3", "~Logo.tq3"}));
    EXPECT_TRUE(WorkFiles().empty());

    // A backup folder sends its transfer files only.
    const std::string tq3 = vx::test::ReadAll(lib_ + "/logo.bmp");
    // Makes a real transfer file in the library, on the same key number as its item below.
    ASSERT_TRUE(vx::xfer::ConvertByExtension(W(lib_ + "/logo.bmp"), W(lib_ + "/saved.tq3"), 4));
    TransferSource backup = Settings({Item("saved.tq3", "Saved", 4), Item("items.csv", "Items", 5)});
    backup.kind = 8;
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(backup);
    // items.csv is passed over because it is not a transfer file, although it has a key.
    EXPECT_EQ(sent_, (Names{"Saved.tq3"}));
    EXPECT_EQ(animation_, kAnimationBackup);
    // Only the last box is compared, as the record was not emptied after the first command.
    EXPECT_EQ(Boxes().back(), Text(vx::xfer::kIdsTransferDone));
}

TEST_F(TransferCommandLocal, AnItemNameNeverLeadsOutOfTheWorkFolder)
{
    CaptureSends();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("logo.bmp", "../../Logo", 2), Item("shelf.tdx", "..", 1)}));
    // Each slash becomes an underscore, so "../../Logo" gives ".._.._Logo", and a name that is
    // only ".." is replaced by "_".
    EXPECT_EQ(sent_, (Names{".._.._Logo.tq3", "_.tq3"}));
    EXPECT_EQ(Boxes().back(), Text(vx::xfer::kIdsTransferDone));
    // Two folders above the work folder is where the unchanged name "../../Logo" would have put
    // the picture's copy.
    EXPECT_FALSE(fs::exists(fs::path(WorkFolder()).parent_path().parent_path() / "Logo.bmp"));
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(TransferCommandLocal, AnEditorWithoutAutomationSendsNothingAndLeavesNoWorkFile)
{
    ASSERT_TRUE(ServeEditor(true));
    CaptureSends();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Settings({Item("logo.bmp", "Logo", 2), Item("shelf.lbx", "Shelf", 1)}));
    // The picture comes first in the list and could be converted, yet it is not sent either: this
    // failure ends the whole command, without the closing box.
    EXPECT_EQ(Boxes(), Names{Text(kIdpTransferConfirm)});
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(printer_->store->All().empty());
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(TransferCommandLocal, ItemsThatCannotBeSentAreSkippedAndTheRestGoes)
{
    ASSERT_TRUE(ServeEditor());
    CaptureSends();
    // The editor answers but its export fails, which costs only this one item, unlike an editor
    // without automation.
    editor_.exportOk = false;
    vx::test::WriteAll(lib_ + "/broken.bmp", "BM not a picture");
    vx::ScriptMessageBoxes({IDOK, IDOK, IDOK, IDOK, IDOK});
    RunTransferCommand(Settings({Item("shelf.lbx", "Shelf", 1), Item("broken.bmp", "Broken", 2),
                                 Item("logo.bmp", "Logo", 0), Item("items.csv", "Items", 3)}));
    // One box for the confirmation, one for each of the three failing items in list order, and the
    // closing one: 1 + 3 + 1 = 5.
    const Names boxes = Boxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[1], Text(vx::xfer::kIdsNotFound) + "\n<Shelf>");
    // A picture must sit on a key.
    EXPECT_EQ(boxes[3], Text(vx::xfer::kIdsNoKeyNumber) + "\n<Logo>");
    EXPECT_EQ(boxes[4], Text(vx::xfer::kIdsTransferDone));
    EXPECT_EQ(sent_, Names{"Items.tq3"});
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(TransferCommandLocal, EditableTitlesTakeTheItemNameCutTo15Bytes)
{
    CaptureSends();
    TransferSource source = Settings({Item("logo.bmp", "Twenty characters!!!", 2)});
    source.editableTq3 = true;
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(source);
    const auto files = printer_->store->All();
    ASSERT_EQ(files.size(), 1u);
    // The title field starts at byte 32 of the header. The 20 characters are cut to the 15 of
    // "Twenty characte" and a zero byte follows; the explicit length 16 keeps that zero in the
    // expected string.
    EXPECT_EQ(std::string(files[0].header.data() + 32, 16), std::string("Twenty characte\0", 16));
}

TEST_F(TransferCommand, WithoutAUsablePrinterASettingsFolderIsSavedAsAPackage)
{
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    RunTransferCommand(Settings({Item("logo.bmp", "Logo", 2)}));
    const auto calls = vx::CommonDialogRecord();
    // The script is ended before the assertions, because a failing ASSERT leaves the test at once
    // and would leave the script on for the next one. The record is copied first.
    vx::ScriptCommonDialogs({}, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(U(calls[0].kind), "save");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TransferCommand, ACancelledConfirmationOrAFolderOfNoPrinterEndsTheCommand)
{
    TransferSource none = Settings({Item("logo.bmp", "Logo", 2)});
    none.kind = 0;
    vx::ScriptMessageBoxes({IDCANCEL});
    RunTransferCommand(none);
    EXPECT_EQ(Boxes(), Names{Text(kIdpTransferConfirm)});

    // Empties the record, so that the next comparison sees the boxes of the second run only.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(none);
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(kIdpNotPrinterFolder)}));

    // A backup folder whose model no usable printer has.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDOK, IDOK});
    TransferSource other = Settings({Item("logo.bmp", "Logo", 2)});
    other.kind = 8;
    other.driverName = u"No Such Driver";
    RunTransferCommand(other);
    // Unlike a settings folder, a backup folder does not fall back to saving a package; the user
    // is told instead.
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(vx::xfer::kIdsNoAnswer)}));
}

} // namespace
