// The address dialog and the postal-code library's dictionary. No dictionary exists for the
// library on this platform: opening one fails, so the dialog's lists stay empty, a search
// reports the missing dictionary and a lookup writes nothing.
#include "vx/barcode/bcdaddr.h"

#include "vx/barcode/bcdpanel.h"
#include "vx/barcode/bcdpostal.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"

#include <dlfcn.h>

#include <cstring>

namespace vx::postal {

std::string PostalDictionaryPath() { return vx::ProgramFolder() + "/Zipvault.dic"; }

} // namespace vx::postal

namespace {

using namespace vx::postal;

constexpr const char16_t* kSection = u"Objects\\Barcode\\SearchAddress";
constexpr const char16_t* kShowCodes = u"PostDisp";
constexpr UINT kTemplate = 15106;
constexpr int kShowCodesBox = 15394;

constexpr unsigned kNoDatabase = 15858;
constexpr unsigned kNothingFound = 15859;
constexpr unsigned kDictionaryUnreadable = 15860;
constexpr unsigned kSearchFailed = 15861;

int Get16(const CAddressDlg::Block& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

} // namespace

BEGIN_MESSAGE_MAP(CAddressDlg, CDialogHelp)
    ON_BN_CLICKED(15394, OnShowCodes)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAddressDlg::CAddressDlg() : CDialogHelp(kTemplate, nullptr)
{
    showCodes = int(vx::CurrentProfile().GetProfileIntW(kSection, kShowCodes, 1));
}

CAddressDlg::~CAddressDlg() { CloseDictionary(); }

void CAddressDlg::OpenDictionary(void* module)
{
    if (!module)
        return;
    CloseDictionary();
    libraryModule = module;
    zipOpen = reinterpret_cast<Call>(dlsym(module, "ZipDB_Open"));
    zipClose = reinterpret_cast<Call>(dlsym(module, "ZipDB_Close"));
    zipSearch = reinterpret_cast<Call>(dlsym(module, "ZipDB_Search"));
    block.reset();
    const std::string path = PostalDictionaryPath();
    // The block holds a path of 127 bytes and its end: a longer one is not opened.
    if (!zipOpen || path.size() > kPathMax)
        return;
    block = std::make_unique<Block>();
    block->fill(0);
    (*block)[kPathLength] = static_cast<unsigned char>(path.size());
    std::memcpy(block->data() + kPath, path.data(), path.size());
    zipOpen(block->data());
    if (Get16(*block, kOpenStatus) != 0)
        block.reset();
}

void CAddressDlg::CloseDictionary()
{
    if (!libraryModule)
        return;
    libraryModule = nullptr;
    if (block && zipClose)
        zipClose(block->data());
    block.reset();
}

void CAddressDlg::Fail(unsigned message, bool show) const
{
    if (show)
        RtlAwareMessageBoxId(message, MB_ICONEXCLAMATION);
}

int CAddressDlg::Search(const std::string& key, bool showMessages)
{
    if (!libraryModule || !block || !zipSearch) {
        Fail(kNoDatabase, showMessages);
        return 0;
    }
    Block& b = *block;
    b[kRequestOptions] = 1;
    b[kRequestOptions + 1] = 1;
    b[kRequestOptions + 2] = 1;
    b[kKeyKind] = 2;
    b[kCodeLength] = 0;
    std::memset(b.data() + kCode, 0, kCodeMax);
    b[kAddressLength] = 0;
    std::memset(b.data() + kAddress, 0, kAddressMax + 1);
    const int kind = key.empty() ? 0 : ClassifyPostalCode(key);
    const bool byCode = kind != 0;
    if (byCode) {
        if (kind == 3)
            b[kKeyKind] = 1;
        b[kCodeLength] = static_cast<unsigned char>(key.size());
        std::memcpy(b.data() + kCode, key.data(), key.size());
    } else {
        // The address field holds 99 bytes and its end: a longer key is not searched.
        if (key.size() > kAddressMax) {
            Fail(kNothingFound, showMessages);
            return 0;
        }
        b[kAddressLength] = static_cast<unsigned char>(key.size());
        std::memcpy(b.data() + kAddress, key.data(), key.size());
    }
    zipSearch(b.data());
    switch (Get16(b, kSearchStatus)) {
    case kFound: b[kSearchedOption] = 2; return 1;
    case kNotFound: Fail(kNothingFound, showMessages); return 0;
    case kDictionaryFailure: Fail(kDictionaryUnreadable, showMessages); return 0;
    default: Fail(kSearchFailed, showMessages); return 0;
    }
}

int CAddressDlg::LookUp(std::string& text)
{
    CWaitCursor wait;
    // A leading run of digits and hyphens is a postal code, the rest of the text an address.
    std::size_t run = 0;
    while (run < text.size() && ((text[run] >= '0' && text[run] <= '9') || text[run] == '-'))
        ++run;
    std::string key;
    if (run > 0) {
        for (std::size_t i = 0; i < run; ++i)
            if (text[i] != '-')
                key += text[i];
        key.resize(std::min<std::size_t>(key.size(), 7));
    } else {
        key = text;
    }
    void* module = dlopen(PostalLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return 0;
    OpenDictionary(module);
    // A found entry's names and codes are in the dictionary's candidate lists. No dictionary
    // exists on this platform, so the search never finds one and nothing is written.
    if (IsDictionaryOpen())
        Search(key, false);
    CloseDictionary();
    dlclose(module);
    return 0;
}

BOOL CAddressDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // An address is chosen down to its first locality; with no dictionary there is none.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    listsDirty = 1;
    return TRUE;
}

void CAddressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Check(pDX, kShowCodesBox, showCodes);
    DDX_Text(pDX, 15395, postalCode);
    DDX_Text(pDX, 15396, address);
}

void CAddressDlg::OnShowCodes()
{
    if (auto* box = DYNAMIC_DOWNCAST(CButton, GetDlgItem(kShowCodesBox)))
        showCodes = box->GetCheck() == BST_CHECKED ? 1 : 0;
    listsDirty = 1;
}

void CAddressDlg::OnDestroy()
{
    vx::CurrentProfile().WriteProfileInt(kSection, kShowCodes, showCodes);
    CDialogHelp::OnDestroy();
}
