// The address dialog and its binding of the postal-code library: the shipped library has no
// dictionary, so the dialog works without one; the search's block and messages are checked
// against a stand-in search call.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdaddr.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpanel.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <dlfcn.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace vx::postal;
using sheettest::CountOf;
using sheettest::ResetBoxes;

// The stand-in library's search: answers the status it is given and keeps the block it saw.
int g_status = 0;
int g_calls = 0;
// A copy taken during the call, because the dialog changes its own block once the search returns
// and the request could no longer be checked there.
CAddressDlg::Block g_seen{};

// Matches the library's search entry, which gets nothing but the block, so the answer has to go
// back through it too. The status takes two bytes, low byte first: 7 is stored as 7, 0.
void FakeSearch(unsigned char* block)
{
    ++g_calls;
    std::memcpy(g_seen.data(), block, g_seen.size());
    block[kSearchStatus] = static_cast<unsigned char>(g_status & 0xFF);
    block[kSearchStatus + 1] = static_cast<unsigned char>(g_status >> 8);
}

// Only its address is used, as a non-null module. It did not come from dlopen, so the tests set
// libraryModule back to null before the dialog is destroyed.
int g_fakeModule = 0;

// A dialog whose dictionary is the stand-in's.
void OpenFake(CAddressDlg& dlg)
{
    dlg.libraryModule = &g_fakeModule;
    dlg.zipSearch = FakeSearch;
    dlg.block = std::make_unique<CAddressDlg::Block>();
    dlg.block->fill(0);
}

// Message boxes are cleared on both sides of a test, so counts do not leak into the next one.
// g_status is not reset here; a test that reaches the fake search sets it first.
class BcdAddrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheettest::SetUpSheetRun();
        ResetBoxes();
        g_calls = 0;
    }
    void TearDown() override { ResetBoxes(); }
};

TEST_F(BcdAddrTest, ShippedLibraryOpensNoDictionary)
{
    // RTLD_NOW resolves the library's symbols at load time, so an unresolved function fails here
    // and not in the middle of a call.
    void* module = dlopen((std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libZipvault32.so").c_str(), RTLD_NOW);
    ASSERT_TRUE(module);
    {
        // The dialog holds function pointers into the library, so it lives in an inner scope that
        // ends before dlclose.
        CAddressDlg dlg;
        dlg.OpenDictionary(nullptr);
        EXPECT_FALSE(dlg.IsLibraryLoaded());
        dlg.OpenDictionary(module);
        // Loaded and open are separate states: the module and its three entry points are present,
        // yet no dictionary is open, and that second state is what makes Search return 0.
        EXPECT_TRUE(dlg.IsLibraryLoaded());
        EXPECT_TRUE(dlg.zipOpen && dlg.zipClose && dlg.zipSearch);
        EXPECT_FALSE(dlg.IsDictionaryOpen());
        // A search without the dictionary says so, when asked to.
        EXPECT_EQ(dlg.Search("1234567", false), 0);
        EXPECT_EQ(CountOf(15858), 0);
        EXPECT_EQ(dlg.Search("1234567", true), 0);
        EXPECT_EQ(CountOf(15858), 1);
        dlg.CloseDictionary();
        EXPECT_FALSE(dlg.IsLibraryLoaded());
    }
    dlclose(module);
}

// Three or five digits are a code of kind 1, seven digits a code of kind 2, with or without the
// hyphen, which is passed on. The other keys here are addresses, also of kind 2, so the kind alone
// does not tell a code from an address; the two length bytes do, one of them being 0.
TEST_F(BcdAddrTest, SearchFillsTheKeyByItsKind)
{
    const std::string longAddress(100, 'x');
    struct Case {
        const char* what;
        std::string key;
        int keyKind;
        std::string code;
        std::string address;
    } cases[] = {
        {"seven digits", "1234567", 2, "1234567", ""},
        {"seven digits with a hyphen", "123-4567", 2, "123-4567", ""},
        {"five digits", "12345", 1, "12345", ""},
        {"three digits", "123", 1, "123", ""},
        {"an address", "\x93\x8c\x8b\x9e\x93\x73", 2, "", "\x93\x8c\x8b\x9e\x93\x73"},
        {"six digits are an address", "123456", 2, "", "123456"},
        {"an address of 99 bytes", std::string(99, 'a'), 2, "", std::string(99, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAddressDlg dlg;
        OpenFake(dlg);
        // What an earlier search left is cleared.
        std::memset(dlg.block->data() + kCode, '9', kCodeMax);
        std::memset(dlg.block->data() + kAddress, 'z', kAddressMax + 1);
        g_status = kFound;
        EXPECT_EQ(dlg.Search(c.key, true), 1);
        EXPECT_EQ(g_seen[263], 1);
        EXPECT_EQ(g_seen[264], 1);
        EXPECT_EQ(g_seen[265], 1);
        EXPECT_EQ(g_seen[kKeyKind], c.keyKind);
        EXPECT_EQ(g_seen[kCodeLength], c.code.size());
        // Reading stops at the first zero byte, which may lie beyond the field, so the text is cut
        // to kCodeMax.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_seen.data() + kCode)).substr(0, kCodeMax), c.code);
        EXPECT_EQ(g_seen[kAddressLength], c.address.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_seen.data() + kAddress)), c.address);
        // Found: the request option says so.
        EXPECT_EQ((*dlg.block)[kSearchedOption], 2);
        dlg.block.reset();
        dlg.libraryModule = nullptr;
    }
    // An address key the block cannot hold is not searched.
    CAddressDlg dlg;
    OpenFake(dlg);
    g_calls = 0;
    // 99 bytes passed in the table above and 100 do not: the key is turned down before the library
    // is called, which the count, reset just before, proves.
    EXPECT_EQ(dlg.Search(longAddress, false), 0);
    EXPECT_EQ(g_calls, 0);
    dlg.block.reset();
    dlg.libraryModule = nullptr;
}

TEST_F(BcdAddrTest, SearchFailuresGiveTheirMessages)
{
    struct Case {
        const char* what;
        std::string key;
        int status;
        UINT message;
    } cases[] = {
        {"code not found", "1234567", kNotFound, 15859},
        {"address not found", "abc", kNotFound, 15859},
        {"dictionary failure", "1234567", kDictionaryFailure, 15860},
        {"other failure", "1234567", 7, 15861},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each failure runs silently and then with messages. The record is emptied every time and
        // its total size checked as well, so a second, unexpected box would be noticed.
        for (const bool show : {false, true}) {
            ResetBoxes();
            CAddressDlg dlg;
            OpenFake(dlg);
            g_status = c.status;
            EXPECT_EQ(dlg.Search(c.key, show), 0);
            EXPECT_EQ(CountOf(c.message), show ? 1 : 0);
            EXPECT_EQ(vx::MessageBoxRecord().size(), show ? 1u : 0u);
            // The option stays at 1 after a failure; only a found key turns it into 2.
            EXPECT_EQ((*dlg.block)[kSearchedOption], 1);
            dlg.block.reset();
            dlg.libraryModule = nullptr;
        }
    }
}

TEST_F(BcdAddrTest, LookUpWithoutDictionaryWritesNothing)
{
    for (const std::string text : {"123-4567 5-3", "12345678", "\x93\x8c\x8b\x9e\x93\x73 1-2-3"}) {
        SCOPED_TRACE(text);
        CAddressDlg dlg;
        std::string changed = text;
        // LookUp takes the text by reference and could rewrite it, so it works on a copy that is
        // compared with the original afterwards.
        EXPECT_EQ(dlg.LookUp(changed), 0);
        EXPECT_EQ(changed, text);
        EXPECT_FALSE(dlg.IsLibraryLoaded());
        EXPECT_TRUE(vx::MessageBoxRecord().empty());
    }
}

TEST_F(BcdAddrTest, DialogRunsWithoutDictionaryAndKeepsTheCodesChoice)
{
    // A profile of the test's own.
    const auto dir = std::filesystem::path(testing::TempDir()) / ("bcdaddr" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // Registry access now goes to a folder named after the process id, so parallel runs do not
    // share it and the first dialog finds no saved choice, which gives the default of 1.
    vx::SetRegistryRoots((dir / "hkcu").string(), (dir / "hklm").string());
    auto& profile = vx::CurrentProfile();
    profile.SetRegistryKey(u"Vellix Test");
    profile.SetProfileName(u"Address");
    EXPECT_EQ(CAddressDlg().showCodes, 1);
    CAddressDlg dlg;
    EXPECT_EQ(dlg.showCodes, 1);
    bool ran = false;
    // The timer fires once DoModal runs its event loop, when the controls exist. The flag proves
    // that the checks inside took place.
    QTimer::singleShot(0, [&] {
        ran = true;
        for (const int id : {15390, 15391, 15392, 15393}) {
            auto* list = DYNAMIC_DOWNCAST(CListBox, dlg.GetDlgItem(id));
            ASSERT_TRUE(list) << id;
            EXPECT_EQ(list->GetCount(), 0) << id;
        }
        CWnd* ok = dlg.GetDlgItem(IDOK);
        ASSERT_TRUE(ok);
        // With the lists empty there is nothing to accept, so OK stays disabled.
        EXPECT_FALSE(ok->IsWindowEnabled());
        auto* box = DYNAMIC_DOWNCAST(CButton, dlg.GetDlgItem(15394));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->GetCheck(), BST_CHECKED);
        sheettest::Click(&dlg, 15394);
        dlg.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dlg.showCodes, 0);
    // A new dialog reads 0 from the profile: the check box choice is saved even though the dialog
    // was cancelled.
    EXPECT_EQ(CAddressDlg().showCodes, 0);
    // The key and the roots are process-wide, so they are put back before the folder behind them
    // is deleted.
    profile.SetRegistryKey(u"");
    vx::ResetRegistryRoots();
    std::filesystem::remove_all(dir);
}

class BcdAddrPageTest : public sheettest::SheetTest {
protected:
    BcdAddrPageTest() : SheetTest(RECT{720, 720, 2880, 1440}) {}
};

TEST_F(BcdAddrPageTest, PostalPageOffersNoSearchWithoutDictionary)
{
    // Without a loaded library, a missing search button would prove nothing about the dictionary.
    ASSERT_TRUE(GetBcdPanel()->postalLibrary);
    obj->m_protocol = BCD_POSTAL;
    obj->SetData("1234567");
    // Each flag starts at the opposite of what is expected, so the test fails if the callback or
    // the address dialog never comes into play.
    bool loaded = false, open = true, searchShown = true;
    sheettest::EditWithSheet(obj, [&](CBcdSheet* sheet) {
        sheet->SetActivePage(0);
        CBcdInputDlg* page = sheet->inputPage;
        if (page->addressDialog) {
            loaded = page->addressDialog->IsLibraryLoaded();
            open = page->addressDialog->IsDictionaryOpen();
        }
        CWnd* search = page->GetDlgItem(15157);
        searchShown = search && search->IsWindowVisible();
        // The click of a hidden button changes nothing.
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(15157, BN_CLICKED)), 0);
        CString text;
        page->dataEdit.GetWindowText(text);
        EXPECT_EQ(std::u16string(text.View()), u"1234567");
        sheettest::EndSheet(sheet, false);
    });
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(open);
    EXPECT_FALSE(searchShown);
}

} // namespace
