// The document's key numbers of transfer files and the records of a printer's backup.
#include "docfixture.h"

#include <filesystem>

namespace {

using vx::contents::FolderNode;

// Checks SetTransferAttribute and AddBackupFiles against a real library in a temporary folder. The
// tests file records with chosen numbers, call the document, and read the stored fields back
// through the fixture. The message boxes are recorded instead of shown, so that a refusal is seen
// by its text and an accepted number by the absence of a box. Two tests replace the fixture's
// converter or printers with tables of their own.
constexpr const char16_t* kConfig = u"~ConfigFolder_Vellix VX-500";
constexpr const char16_t* kBackup = u"~BackupFolder_Vellix VX-500";

// A converter that counts key numbers per data kind.
class PerKindConverter : public vx::test::LibraryConverterTable {
public:
    // A nonzero answer to question 5 makes SetTransferAttribute compare kinds; the fixture's own
    // table answers 0, which makes numbers unique over the whole folder.
    int QueryInfo(int type, int, int) override { return type == 5 ? 1 : 0; }
};

// The transfer engine's list of whole transfer files of a folder.
class BackupPrinters : public vx::test::PrinterTable {
public:
    std::vector<vx::contents::TransferFileItem> files;
    // The folder is ignored: the test fills the list itself.
    std::vector<vx::contents::TransferFileItem> ListWholeTransferFiles(const CString&) override { return files; }
};

class BackupRecordsTest : public vx::test::DocTest {
protected:
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const auto& b : vx::MessageBoxRecord())
            out.push_back(vx::ToUtf8(b.text.View()));
        return out;
    }
    void ResetBoxes()
    {
        // Starts a fresh record, so that boxes from earlier calls do not enter the counts checked
        // next.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({}, true);
    }
    int Number(const CString& folder, const CString& name)
    {
        return int(Field(folder, name, vx::data::kContentsTransAtr).AsInt64());
    }
};

TEST_F(BackupRecordsTest, ATakenNumberIsRefusedUntilItsFileIsGone)
{
    Open();
    const CString a = File("a.lbx"), b = File("b.lbx");
    ASSERT_TRUE(doc->AddFile(a, kConfig, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, 3));
    ASSERT_TRUE(doc->AddFile(b, kConfig, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, 5));
    ResetBoxes();
    EXPECT_FALSE(doc->SetTransferAttribute(3, u"b.lbx", kConfig, 0x100));
    ASSERT_EQ(Boxes().size(), 1u);
    // The taken key's text is string 1050, a space and the key name, which the converter table
    // gives as the plain number.
    EXPECT_NE(Boxes()[0].find(vx::ToUtf8(vx::LoadStringOrEmpty(1050).View()) + " 3"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(Number(kConfig, u"b.lbx"), 5);
    EXPECT_EQ(Number(kConfig, u"a.lbx"), 3);
    // Number 0 is always accepted, without a message.
    ResetBoxes();
    // Zero skips the search for a holder.
    EXPECT_TRUE(doc->SetTransferAttribute(0, u"b.lbx", kConfig, 0x100));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Number(kConfig, u"b.lbx"), 0);
    // A record whose file is gone holds no number.
    std::filesystem::remove(vx::NativePath(a.View()));
    EXPECT_TRUE(doc->SetTransferAttribute(3, u"b.lbx", kConfig, 0x100));
    EXPECT_EQ(Number(kConfig, u"b.lbx"), 3);
    // Bad input.
    EXPECT_FALSE(doc->SetTransferAttribute(1, u"", kConfig, 0x100));
    EXPECT_FALSE(doc->SetTransferAttribute(1, u"b.lbx", u"", 0x100));
    // Number 1 is free here, so the refusal comes from the name, which has no record in the
    // folder.
    EXPECT_FALSE(doc->SetTransferAttribute(1, u"no such.lbx", kConfig, 0x100));
}

TEST_F(BackupRecordsTest, NumbersPerKindMayRepeatAcrossKinds)
{
    PerKindConverter perKind;
    vx::contents::SetShelverLinks({nullptr, &perKind, &printers, &app});
    Open();
    const CString label = File("t.lbx"), data = File("d.csv");
    ASSERT_TRUE(doc->AddFile(label, kConfig, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, 3));
    ASSERT_TRUE(doc->AddFile(data, kConfig, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, 0));
    ResetBoxes();
    // Number 3 belongs to t.lbx, whose kind is not 0x200, so d.csv may have it too.
    EXPECT_TRUE(doc->SetTransferAttribute(3, u"d.csv", kConfig, 0x200));
    EXPECT_EQ(Number(kConfig, u"d.csv"), 3);
    EXPECT_TRUE(Boxes().empty());
    // The same kind is still refused.
    const CString other = File("u.lbx");
    ASSERT_TRUE(doc->AddFile(other, kConfig, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, 0));
    EXPECT_FALSE(doc->SetTransferAttribute(3, u"u.lbx", kConfig, 0x100));
    // The links point to the local converter, so the document must go before the converter leaves
    // scope; TearDown would be too late.
    doc.reset();
}

TEST_F(BackupRecordsTest, BackedUpFilesKeepThePrintersNumbersAndTitles)
{
    BackupPrinters backup;
    // The replacement offers the same printers as the fixture, so only the list of files differs.
    backup.printers = printers.printers;
    vx::contents::SetShelverLinks({nullptr, &converter2, &backup, &app});
    Open();
    const std::string folder = dir.path() + "/received";
    std::filesystem::create_directories(folder);
    for (const auto& [name, key, title] : {std::tuple{"one.tq3", 1, "PRICE"}, std::tuple{"two.tq3", 4, "STOCK"}}) {
        // One byte is enough as content, as the number and title are taken from the item's header.
        std::ofstream(folder + "/" + name, std::ios::binary) << "x";
        vx::contents::TransferFileItem item;
        item.fileName = Wide(name);
        item.header[0] = 0x90;
        item.header[1] = 128;
        // Byte 12 is the low byte of the key and offset 32 the start of the title, the places
        // AddBackupFiles reads.
        item.header[12] = BYTE(key);
        std::memcpy(item.header.data() + 32, title, std::strlen(title));
        backup.files.push_back(item);
    }
    EXPECT_EQ(doc->AddBackupFiles(Wide(folder), kBackup), 1);
    EXPECT_EQ(Number(kBackup, u"one.tq3"), 1);
    EXPECT_EQ(Number(kBackup, u"two.tq3"), 4);
    EXPECT_EQ(Field(kBackup, u"one.tq3", vx::data::kContentsTitle).AsString(), u"PRICE");
    EXPECT_EQ(Field(kBackup, u"two.tq3", vx::data::kContentsTitle).AsString(), u"STOCK");
    // The document goes while the local printer table that the links point to still exists.
    doc.reset();
}

} // namespace
