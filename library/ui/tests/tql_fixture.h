// What the package, backup, message file and property page tests share: private settings, the
// library's resource library, a library document in a temporary base folder, the transfer
// printers, the converter and the application given as tables.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/data/libraryfolders.h"
#include "vx/data/libraryschema.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tql {

// Goes through c_str(), so text with an embedded NUL is cut there; U takes the view and keeps the
// full length.
inline CString W(const std::string& utf8) { return CString(vx::FromUtf8(utf8).c_str()); }
inline std::string U(const CString& s) { return vx::ToUtf8(s.View()); }

inline std::string ReadBytes(const std::string& path)
{
    // A file that can't be opened gives an empty string, the same result as an empty file, so
    // check existence separately where it matters.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes can be read back on
    // return. An existing file is replaced; a missing parent folder is not created.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A printer list without a spooler: both getters return the same vector and its first entry counts
// as the current printer. A choice is only recorded, not checked against the list.
class Printers : public vx::contents::ITransferPrinters {
public:
    std::vector<vx::contents::TransferPrinterEntry> printers;
    CString chosenName;
    WORD chosenId = 0;
    // Stays -1 until SetChosenPrinter is called.
    int chosenIndex = -1;
    bool IsInitialized() override { return true; }
    std::vector<vx::contents::TransferPrinterEntry> GetInfoPrinters() override { return printers; }
    std::vector<vx::contents::TransferPrinterEntry> GetTransferPrinters() override { return printers; }
    CString GetCurrentDriverName() override { return printers.empty() ? CString() : printers[0].driverName; }
    WORD GetCurrentPrinterId() override { return printers.empty() ? 0 : printers[0].printerId; }
    bool IsSupportedPrinter(const CString&) override { return true; }
    int GetPrinterFileList() override { return 0; }
    void SetChosenPrinter(const CString& name, WORD id, int index) override
    {
        chosenName = name;
        chosenId = id;
        chosenIndex = index;
    }
    CString GetChosenPrinterName() override { return chosenName; }
    WORD GetChosenPrinterId() override { return chosenId; }
    int GetChosenPrinterIndex() override { return chosenIndex; }
    // The transfer engine's listing, when a test binds it.
    std::function<std::vector<vx::contents::TransferFileItem>(const CString&)> list;
    std::vector<vx::contents::TransferFileItem> ListWholeTransferFiles(const CString& folder) override
    {
        // Calling an empty std::function throws, so without a bound listing the folder simply has
        // no transfer files.
        return list ? list(folder) : std::vector<vx::contents::TransferFileItem>{};
    }
};

// A converter of one model with the answers a test sets.
class Converter : public vx::contents::ILibraryConverter {
public:
    int messages = 9;
    // Indexed by the value asked for: CnvGetLimit(1) gives 40, while 3 or a negative value gives
    // 0.
    int limits[3] = {32, 40, 10};
    bool dbcs = false;
    int keyCount = 9;
    // The id last passed to CnvInitializeForPrinter; -1 means it was not called.
    int initializedFor = -1;
    int CheckTransferFile(const CString& path) override
    {
        // Takes what follows the last dot, so "x/Label.LBX" becomes "lbx" and yields 0x100. With
        // no dot ReverseFind returns -1 and the whole path is compared.
        CString e = path.Mid(path.ReverseFind(u'.') + 1);
        e.MakeLower();
        if (e == u"tdx" || e == u"lbx" || e == u"lbl")
            return 0x100;
        if (e == u"csv")
            return 0x200;
        if (e == u"bmp")
            return 0x800;
        if (e == u"msq")
            return 0x900;
        return 0;
    }
    // Takes the codes CheckTransferFile returns; bmp, msq and unknown files have no key
    // information here.
    bool CnvGetKeyInfo(int kind) override { return kind == 0x100 || kind == 0x200; }
    int CnvGetLimit(int value) override { return value >= 0 && value <= 2 ? limits[value] : 0; }
    int CnvGetKeyCount(int) override { return keyCount; }
    bool CnvInitializeForPrinter(int id) override
    {
        initializedFor = id;
        return true;
    }
    bool CnvSupportsOption(int) override { return dbcs; }
    int QueryInfo(int type, int, int) override { return type == 2 ? messages : 0; }
    CString CnvGetKeyName(int, int number) override
    {
        CString s;
        s.Format(u"%d", number);
        return s;
    }
    bool CheckTemplateFile(int, const CString&) override { return true; }
};

class App : public vx::contents::ILibraryApp {
public:
    int GetViewMode() override { return 3; }
    bool IsEmbedded() override { return false; }
};

// Each test gets its own folder, settings and fakes, but no open document: call Open() before
// Records(), which dereferences doc.
class LibraryTest : public ::testing::Test {
protected:
    static std::shared_ptr<vx::ResourceLibrary> ArchiveLibrary()
    {
        // Loaded on the first call and kept for the whole process. A failed load is kept too, so
        // later tests then stop at the assertion in SetUp.
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(ArchiveLibrary()) << "libVxArchiveRes.so";
        vx::SetResourceLibrary(ArchiveLibrary());
        // The key and profile name come before UseLibrary, which writes its folders into the
        // current profile.
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        printers.printers = {{u"VX-500 queue", u"Vellix VX-500", 0x5130}};
        // The links hold pointers to this fixture's members, so TearDown has to clear them before
        // the fixture is destroyed.
        vx::contents::SetShelverLinks({nullptr, &converter, &printers, &app});
        ResetBoxes();
        UseLibrary("one");
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp or a test that never opened a library, when doc
        // is null. The document goes first, while the links are still set.
        if (doc)
            doc->CloseLibrary();
        doc.reset();
        vx::contents::SetShelverLinks({});
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptCommonDialogs({}, false);
        unsetenv("XDG_DATA_HOME");
    }
    // Points the settings at the library <name> below the test's folder.
    void UseLibrary(const std::string& name)
    {
        // For "one" this gives <dir>/one/base and <dir>/one/contents. Only settings change; a
        // document already open is left alone, so call Open() afterwards.
        base = W(dir.path() + "/" + name + "/base");
        contents = W(dir.path() + "/" + name + "/contents");
        ASSERT_TRUE(vx::data::WriteLibraryBaseFolderValue(base.View()));
        vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", contents);
    }
    vx::contents::CShelverDoc& Open()
    {
        // make_unique builds the new document before the old one is destroyed, hence the explicit
        // close. The returned reference lasts until the next Open() or TearDown.
        if (doc)
            doc->CloseLibrary();
        doc = std::make_unique<vx::contents::CShelverDoc>();
        doc->OpenLibrary();
        return *doc;
    }
    // A file with the bytes under the test's folder.
    CString File(const std::string& name, const std::string& bytes = "data")
    {
        const std::string path = dir.path() + "/" + name;
        WriteBytes(path, bytes);
        return W(path);
    }
    // The folder's records: name and file path.
    std::vector<std::pair<std::string, std::string>> Records(const CString& folder)
    {
        std::vector<std::pair<std::string, std::string>> out;
        auto& c = doc->GetContentCtl();
        // This is the document's own content control, so the call replaces its recordset and
        // closes it at the end. A folder that fails to open and one without records both give an
        // empty list.
        if (c.OpenFolder(folder, false) && c.GetRecordCount() > 0) {
            c.MoveFirst();
            while (!c.IsEOF()) {
                out.emplace_back(U(c.GetFieldText(vx::data::kContentsVFileName)),
                                 U(c.GetFieldText(vx::data::kContentsFilePath)));
                c.MoveNext();
            }
        }
        c.CloseRecordset();
        return out;
    }
    // Forgets the boxes shown so far; the next ones are recorded again.
    static void ResetBoxes()
    {
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({}, true);
    }
    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto& call : vx::MessageBoxRecord())
            texts.push_back(U(call.text));
        return texts;
    }
    // Reads from the resource library set in SetUp, so tests can compare boxes by id instead of by
    // wording.
    static std::string Text(UINT id) { return U(vx::LoadStringOrEmpty(id)); }
    // A button's click and an edit's typed text, told to the dialog as the controls tell it.
    static void Click(CWnd* d, int id)
    {
        CWnd* b = d->GetDlgItem(id);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(b) << id;
        d->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    static void Type(CWnd* d, int id, const std::string& text)
    {
        CWnd* e = d->GetDlgItem(id);
        ASSERT_TRUE(e) << id;
        e->SetWindowText(W(text));
        // The low word is the id and the high word the notification: id 1001 (0x3E9) with
        // EN_CHANGE (0x300) gives 0x030003E9. SendMessage returns after the handler has run, so
        // results can be checked at once.
        d->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_CHANGE)), reinterpret_cast<LPARAM>(e->m_hWnd));
    }
    // The files of a folder on disk, by name.
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code a missing folder yields an empty list instead of an exception.
        // Subfolders are listed as well.
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first and so destroyed last, after the document and the fakes.
    vx::test::TempDir dir;
    CString base;
    CString contents;
    Printers printers;
    Converter converter;
    App app;
    std::unique_ptr<vx::contents::CShelverDoc> doc;
};

} // namespace tql
