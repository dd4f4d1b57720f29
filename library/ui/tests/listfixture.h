// What the file list's tests share: a library document in a temporary base folder, the
// library's resource library as the program loads it, scripted message boxes, a converter of
// one model given as a table and the file list itself in a window of its own.
#pragma once

#include "vx/archive/shelverview.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryfolders.h"
#include "vx/data/libraryschema.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace vx::test {

// One model's converter: keys for templates, databases and messages named "1" .. count, a
// name limit, kinds by extension.
class ListConverter : public vx::contents::ILibraryConverter {
public:
    int limit = 15;
    int keyCount = 3;
    std::map<CString, int> kinds{{u".lbx", 0x100}, {u".tq3", 0x100}, {u".csv", 0x200}, {u".msq", 0x900}};
    int CheckTransferFile(const CString& path) override
    {
        auto it = kinds.find(GetFileExtensionWithDotLower(path));
        return it == kinds.end() ? 0 : it->second;
    }
    bool CnvGetKeyInfo(int kind) override { return kind == 0x100 || kind == 0x200 || kind == 0x900; }
    int CnvGetLimit(int) override { return limit; }
    int CnvGetKeyCount(int) override { return keyCount; }
    bool CnvInitializeForPrinter(int) override { return true; }
    bool CnvSupportsOption(int) override { return false; }
    int QueryInfo(int, int, int) override { return 0; }
    CString CnvGetKeyName(int, int number) override
    {
        CString s;
        s.Format(u"%d", number);
        return s;
    }
    bool CheckTemplateFile(int, const CString& path) override
    {
        return std::find(unsuitable.begin(), unsuitable.end(), path) == unsuitable.end();
    }
    std::vector<CString> unsuitable;
};

// Two printers of the family, none chosen in the printer combo.
class ListPrinters : public vx::contents::ITransferPrinters {
public:
    std::vector<vx::contents::TransferPrinterEntry> printers{{u"VX-500 queue", u"Vellix VX-500", 0x5130},
                                                            {u"VX-700 queue", u"Vellix VX-700", 0x5131}};
    bool IsInitialized() override { return true; }
    std::vector<vx::contents::TransferPrinterEntry> GetInfoPrinters() override { return printers; }
    std::vector<vx::contents::TransferPrinterEntry> GetTransferPrinters() override { return printers; }
    CString GetCurrentDriverName() override { return printers[0].driverName; }
    WORD GetCurrentPrinterId() override { return printers[0].printerId; }
    bool IsSupportedPrinter(const CString&) override { return true; }
    int GetPrinterFileList() override { return 0; }
    void SetChosenPrinter(const CString&, WORD, int) override {}
    CString GetChosenPrinterName() override { return CString(); }
    WORD GetChosenPrinterId() override { return chosenId; }
    WORD chosenId = 0;
    int GetChosenPrinterIndex() override { return -1; }
};

class ListTransferMode : public vx::contents::ILibraryApp {
public:
    int GetViewMode() override { return 3; }
    bool IsEmbedded() override { return false; }
};

class ListDocTest : public ::testing::Test {
protected:
    static std::shared_ptr<vx::ResourceLibrary> ArchiveLibrary()
    {
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(ArchiveLibrary()) << "libVxArchiveRes.so";
        vx::SetResourceLibrary(ArchiveLibrary());
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        vx::ScriptMessageBoxes({});
        // Each list starts with the default styles and widths, whatever the last one stored.
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", nullptr, nullptr);
        // Default folders below the test's own folder, never the user's.
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        vx::contents::SetShelverLinks({nullptr, &converter, &printers, &app});
        ASSERT_TRUE(vx::data::WriteLibraryBaseFolderValue(Wide(dir.path() + "/base").View()));
        vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", Wide(dir.path() + "/contents").GetString());
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        view = nullptr;
        if (doc)
            doc->CloseLibrary();
        doc.reset();
        vx::contents::SetShelverLinks({});
        unsetenv("XDG_DATA_HOME");
        vx::ScriptMessageBoxes({}, false);
        vx::SetAnsiCodePage(1250);
    }
    CString Wide(const std::string& s) const { return CString(vx::FromUtf8(s)); }
    vx::contents::CShelverDoc& Open()
    {
        doc = std::make_unique<vx::contents::CShelverDoc>();
        // The test's windows come and go; the document stays until the test ends.
        doc->m_bAutoDelete = FALSE;
        doc->OpenLibrary();
        return *doc;
    }
    // A file with the bytes under the temporary folder.
    CString File(const std::string& name, const std::string& bytes = "data")
    {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return Wide(path);
    }
    // The list in a window of its own, showing the folder, after the frame's first update.
    CShelverView& MakeView(vx::contents::FolderNode* folder)
    {
        if (!host.GetSafeHwnd())
            EXPECT_TRUE(host.CreateEx(0, nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
        view = new CShelverView;
        EXPECT_TRUE(view->Create(u"SysListView32", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 800, 600), &host, 0xE900));
        doc->AddView(view);
        view->SetSelectedFolderOverride(folder);
        view->OnInitialUpdate();
        return *view;
    }
    std::vector<CString> BoxTexts()
    {
        std::vector<CString> out;
        for (const auto& b : vx::MessageBoxRecord())
            out.push_back(b.text);
        return out;
    }
    void ResetBoxes(std::vector<int> answers = {})
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes(std::move(answers), true);
    }
    // The folder's record names in order.
    std::vector<std::u16string> RecordNames(const CString& folder)
    {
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

    TempDir dir;
    ListConverter converter;
    ListPrinters printers;
    ListTransferMode app;
    std::unique_ptr<vx::contents::CShelverDoc> doc;
    CWnd host;
    CShelverView* view = nullptr;
};

} // namespace vx::test
