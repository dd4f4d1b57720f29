// The address dialog of the postal customer barcode and its binding of the postal-code
// library: the dictionary is opened through the library's 549-byte parameter block, searched
// by postal code or address, and closed again.
#pragma once
#include "vx/document/vxdlg.h"

#include <array>
#include <memory>
#include <string>

namespace vx::postal {

// The parameter block the library's three calls share: packed, little-endian, texts in the
// Japanese code page.
constexpr std::size_t kBlockSize = 549;
constexpr std::size_t kPathLength = 0;
constexpr std::size_t kPath = 1;
constexpr std::size_t kPathMax = 127;
constexpr std::size_t kOpenStatus = 129;
constexpr std::size_t kRequestOptions = 263; // three bytes, then the key kind
constexpr std::size_t kSearchedOption = 264; // 2 after a search that found something
constexpr std::size_t kKeyKind = 266;
constexpr std::size_t kCodeLength = 267;
constexpr std::size_t kCode = 268;
constexpr std::size_t kCodeMax = 10;
constexpr std::size_t kAddressLength = 278;
constexpr std::size_t kAddress = 279;
constexpr std::size_t kAddressMax = 99;
constexpr std::size_t kSearchStatus = 379;
constexpr std::size_t kLevels = 381;

// Search answers.
constexpr int kFound = 0;
constexpr int kNotFound = 102;
constexpr int kDictionaryFailure = 103;

// The dictionary's file beside the library in the program folder.
std::string PostalDictionaryPath();

} // namespace vx::postal

class CAddressDlg : public CDialogHelp {
public:
    using Block = std::array<unsigned char, vx::postal::kBlockSize>;
    using Call = void (*)(unsigned char*);

    // showCodes from the profile.
    CAddressDlg();
    // Closes the dictionary; the library itself belongs to whoever loaded it.
    ~CAddressDlg() override;

    // Binds the library's calls and opens its dictionary; a failed open leaves no block (the
    // dictionary is not open). Without a module nothing happens.
    void OpenDictionary(void* module);
    void CloseDictionary();
    bool IsLibraryLoaded() const { return libraryModule != nullptr; }
    bool IsDictionaryOpen() const { return block != nullptr; }
    // Searches the dictionary by a postal code (seven, five or three digits) or an address;
    // message 15858 without the library or dictionary, 15859 for nothing found, 15860 and
    // 15861 for the dictionary's failures, each shown only when asked. 1 when found.
    int Search(const std::string& key, bool showMessages);
    // The address of a postal code or the postal code of an address in place of the text;
    // loads the library for the lookup and frees it after. 0, the text unchanged, when the
    // library, its dictionary or a result is missing, or the dialog was cancelled.
    int LookUp(std::string& text);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString address;
    CString postalCode;
    int showCodes = 1;
    void* libraryModule = nullptr;
    int listsDirty = 1;
    std::unique_ptr<Block> block;
    Call zipOpen = nullptr;
    Call zipClose = nullptr;
    Call zipSearch = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OnShowCodes();
    void OnDestroy();
    void Fail(unsigned message, bool show) const;
};
