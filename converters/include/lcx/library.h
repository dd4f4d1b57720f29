// The process-wide state of one converter library and the operations every conversion shares.
#pragma once

#include "lcx/charcodes.h"
#include "lcx/model.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lcx {

// Last error codes.
enum : int {
    kErrNone = 0,
    kErrCsvOpen = 1,
    kErrBitmap = 2,
    kErrHeaderFile = 3,
    kErrMemory = 4,
    kErrUnexpected = 6,
    kErrTooManyObjects = 8,
    kErrPrinterId = 11,
    kErrCannotPrint = 14,
    kErrBarcodeLength = 17,
};

constexpr int kPaperEntrySize = 126;
using PaperEntry = std::array<std::uint8_t, kPaperEntrySize>;

struct PaperValues {
    int index = 0;
    int printWidth = 0;
    int imageOffset = 0;
    int printableLength = 0;
    int margin = 35;
};

struct FontFace {
    std::uint8_t family = 0;  // pitch-and-family masked with 0xF0
    char face[32] = {};       // ANSI, NUL-terminated
};

class Library {
public:
    explicit Library(const ModelInfo& model);

    const ModelInfo& Model() const { return *model_; }

    int Initialize(const char* modelCode);
    int QueryInfo(int type, int value);
    int GetKeyInfo(unsigned index, unsigned kind, char* name, unsigned* count) const;

    // The host's settings.
    bool SetAnsiCodePage(unsigned codePage);
    unsigned AnsiCodePage() const { return ansiPage_; }
    void SetModelDataFolder(std::string folder) { dataFolder_ = std::move(folder); }
    void SetDefaultModelDataFolder(std::string folder) { defaultDataFolder_ = std::move(folder); }
    // The setting, else $VX_MODEL_DATA_DIR, else the default; ends with '/'.
    std::string ModelDataFolder() const;

    // Reads one model data file into the paper table; false when it cannot be opened.
    bool LoadModelData(const std::string& path);
    PaperValues PaperLookup(int paperId) const;
    const std::vector<PaperEntry>& PaperTable() const { return paper_; }
    const std::vector<FontFace>& Fonts() const { return fonts_; }
    // Replaces the installed-face table until the next Initialize (tests).
    void SetFonts(std::vector<FontFace> fonts) { fonts_ = std::move(fonts); }

    // "PrinterID" of a source against the build's code(s), ignoring letter case.
    bool IsModelCode(std::string_view text) const;

    TextState Text() const;
    void SetTextMode(int mode) { textMode_ = mode; }
    int TextMode() const { return textMode_; }
    unsigned RecordedCodePage() const { return codePage_; }
    int LanguageValue() const { return languageValue_; }

    int lastError = 0;
    int overflow = 0;

private:
    void ResetPaperTable();
    void EnumerateFonts();

    const ModelInfo* model_;
    std::string modelCodeText_;
    int textMode_ = 0;
    unsigned codePage_ = 0;
    unsigned ansiPage_ = 1250;
    int languageValue_ = 0;
    std::vector<FontFace> fonts_;
    std::vector<PaperEntry> paper_;
    std::string dataFolder_;
    std::string defaultDataFolder_;
};

// Little-endian fields of a paper entry.
inline int EntryWord(const PaperEntry& e, int offset) { return e[offset] | e[offset + 1] << 8; }

} // namespace lcx
