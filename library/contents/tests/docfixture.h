// What the document's tests share: a library in a temporary base folder with its contents
// folder beside it, the transfer manager's printers, the converter and the application given
// as tables, and data objects built as a drop delivers them.
#pragma once

#include "fixture.h"

#include "vx/base/fsutil.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryfolders.h"
#include "vx/ui/clipboard.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace vx::test {

// Stands in for the document's surroundings, so that its tests need neither a printer nor a user's
// library. Tables answer the printer, converter and application interfaces from plain members that
// a test can change before or between calls. SetUp hands their addresses to the document's links
// and stores the folder settings, after which Open makes a document that finds its library through
// them. Names and Field then read records back through the document's own content control, closing
// the recordset when done.
class PrinterTable : public vx::contents::ITransferPrinters {
public:
    bool initialized = true;
    std::vector<vx::contents::TransferPrinterEntry> printers;
    CString chosenName;
    WORD chosenId = 0;
    int chosenIndex = -1;
    bool IsInitialized() override { return initialized; }
    std::vector<vx::contents::TransferPrinterEntry> GetInfoPrinters() override { return printers; }
    std::vector<vx::contents::TransferPrinterEntry> GetTransferPrinters() override { return printers; }
    // The first printer of the list counts as the current one; an empty list gives an empty name
    // and, below, the id 0.
    CString GetCurrentDriverName() override { return printers.empty() ? CString() : printers[0].driverName; }
    WORD GetCurrentPrinterId() override { return printers.empty() ? 0 : printers[0].printerId; }
    bool IsSupportedPrinter(const CString&) override { return true; }
    int GetPrinterFileList() override { return 0; }
    void SetChosenPrinter(const CString& name, WORD id, int index) override
    {
        // Kept as given, for the getters below and for a test to look at.
        chosenName = name;
        chosenId = id;
        chosenIndex = index;
    }
    CString GetChosenPrinterName() override { return chosenName; }
    WORD GetChosenPrinterId() override { return chosenId; }
    int GetChosenPrinterIndex() override { return chosenIndex; }
};

// A converter of one model: templates and databases keyed, a title limit, files suitable by
// extension unless listed as unsuitable.
class LibraryConverterTable : public vx::contents::ILibraryConverter {
public:
    // Answers about kinds, limits and key counts are passed on to this table, so a test changes
    // them here.
    ConverterTable base;
    std::vector<CString> unsuitable;
    // The id of the last printer the converter was prepared for; -1 shows that it was not asked.
    int initializedFor = -1;
    int CheckTransferFile(const CString& path) override { return base.CheckTransferFile(path); }
    bool CnvGetKeyInfo(int kind) override { return base.CnvGetKeyInfo(kind); }
    int CnvGetLimit(int value) override { return base.CnvGetLimit(value); }
    int CnvGetKeyCount(int kind) override { return base.CnvGetKeyCount(kind); }
    bool CnvInitializeForPrinter(int id) override
    {
        initializedFor = id;
        return true;
    }
    bool CnvSupportsOption(int) override { return false; }
    // Zero to every question, so key numbers count over a whole folder unless a derived table says
    // otherwise.
    int QueryInfo(int, int, int) override { return 0; }
    CString CnvGetKeyName(int, int number) override
    {
        CString s;
        s.Format(u"%d", number);
        return s;
    }
    bool CheckTemplateFile(int, const CString& path) override
    {
        // The whole path must match an entry, not just the file name.
        for (const auto& u : unsuitable)
            if (u == path)
                return false;
        return true;
    }
};

class AppTable : public vx::contents::ILibraryApp {
public:
    int mode = 3;
    bool embedded = false;
    int GetViewMode() override { return mode; }
    bool IsEmbedded() override { return embedded; }
};

class DocTest : public ContentsTest {
protected:
    void SetUp() override
    {
        ContentsTest::SetUp();
        // Default folders below the test's own folder, never the user's.
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        printers.printers = {{u"VX-500 queue", u"Vellix VX-500", 0x5130}, {u"VX-700 queue", u"Vellix VX-700", 0x5131}};
        // The links keep addresses of the fixture's members, so TearDown clears them before the
        // members go.
        vx::contents::SetShelverLinks({nullptr, &converter2, &printers, &app});
        base = Wide(dir.path()) + u"/base";
        contents = Wide(dir.path()) + u"/contents";
        // OpenLibrary takes no path, so both folders must be stored before a test calls Open.
        ASSERT_TRUE(vx::data::WriteLibraryBaseFolderValue(base.View()));
        vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", contents);
    }
    void TearDown() override
    {
        // The document is destroyed while the links are still set, since its closing may use them.
        doc.reset();
        vx::contents::SetShelverLinks({});
        unsetenv("XDG_DATA_HOME");
        ContentsTest::TearDown();
    }
    vx::contents::CShelverDoc& Open()
    {
        doc = std::make_unique<vx::contents::CShelverDoc>();
        doc->OpenLibrary();
        return *doc;
    }
    void Reopen()
    {
        // Closed and destroyed first: the assignment in Open constructs the new document before it
        // releases an old one, and two would then share the library.
        doc->CloseLibrary();
        doc.reset();
        Open();
    }
    // A file with the bytes under the temporary folder.
    CString File(const std::string& name, const std::string& bytes = "data")
    {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return Wide(path);
    }
    // A file list as a drop delivers it.
    static void AddFileList(COleDataSource& source, const std::vector<CString>& files)
    {
        // Each name ends with a zero and the list with one more: "a" and "b" give five units, thus
        // 10 bytes after the header.
        std::u16string names;
        for (const auto& f : files)
            names += std::u16string(f.View()) + u'\0';
        names += u'\0';
        std::vector<BYTE> block(sizeof(DROPFILES) + names.size() * 2);
        // The first field is the offset of the names, right behind the header; the last one says
        // that they are wide characters.
        DROPFILES df{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
        std::memcpy(block.data(), &df, sizeof df);
        std::memcpy(block.data() + sizeof df, names.data(), names.size() * 2);
        source.CacheData(CF_HDROP, block.data(), block.size());
    }
    // The folder's record names in order.
    std::vector<std::u16string> Names(const CString& folder)
    {
        // Stays empty both for a folder without records and for one that cannot be opened.
        std::vector<std::u16string> out;
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(folder, false)) {
            c.MoveFirst();
            while (!c.IsEOF()) {
                out.emplace_back(c.GetFieldText(vx::data::kContentsVFileName).View());
                c.MoveNext();
            }
        }
        c.CloseRecordset();
        return out;
    }
    // A field of the named record of the folder.
    vx::data::Variant Field(const CString& folder, const CString& name, int column)
    {
        // An empty Variant comes back when the folder or the record is not found.
        vx::data::Variant v;
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(folder, false) && c.FindByVFileName(name))
            c.GetFieldValue(column, v);
        c.CloseRecordset();
        return v;
    }

    CString base;
    CString contents;
    PrinterTable printers;
    LibraryConverterTable converter2;
    AppTable app;
    // Declared after the tables, so that it is destroyed before them even if TearDown did not
    // reset it.
    std::unique_ptr<vx::contents::CShelverDoc> doc;
};

} // namespace vx::test
