// Library state: initialisation, the host's questions, model data and the paper table.
#include "lcx/library.h"

#include "vx/base/codepage.h"
#include "vx/base/types.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace lcx {
namespace {

// Holds the state of one converter model and answers the host from it. Initialize lists the fonts,
// rebuilds the paper table and loads the model's data files over it; PaperLookup then searches
// that table. QueryInfo can change the text mode, language value and code page, and Text hands the
// current settings on. Font names are converted to the ANSI page while Initialize runs, so a
// SetAnsiCodePage call must come before it to affect them.
constexpr int kKeyedLimit = 99;
constexpr int kSlotCount = 64;
constexpr std::uint8_t kSignature[4] = {0x1B, 0x69, 0x55, 0x77};

// The slot is the index into paper_; the other values go to fixed byte offsets of the entry. Width
// gets a single byte, so it must stay below 256.
struct BuiltInRow {
    int slot, width, length, imageOffset, printWidth, printable, paperId;
};

// The rows of the built-in table that are documented for the model; the rest of the table
// comes from the model's own media data, which we do not have (see data/mvd).
constexpr BuiltInRow kWb28nRows[] = {
    {1, 29, 90, 408, 306, 991, 271}, {3, 62, 29, 12, 696, 271, 274}, {7, 58, 58, 51, 617, 617, 273},
    {20, 29, 0, 408, 306, 0, 258},   {21, 62, 0, 12, 696, 0, 259},
};

// Low byte first: 408 is 0x0198 and is stored as 0x98, 0x01. Bits above the low sixteen are
// dropped.
void PutWord(PaperEntry& e, int offset, int v)
{
    e[offset] = std::uint8_t(v);
    e[offset + 1] = std::uint8_t(v >> 8);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The equal lengths checked above keep b[i] in range.
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

void CopyName(char* out, std::string_view text)
{
    // The caller's buffer holds 260 characters; our names are far shorter.
    const size_t n = std::min<size_t>(text.size(), 259);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

// Only the model's address is kept, so the ModelInfo must outlive the library.
Library::Library(const ModelInfo& model) : model_(&model), textMode_(model.initialTextMode)
{
    ResetPaperTable();
}

// For a slot table this leaves exactly kSlotCount entries, which lets LoadModelData index by slot
// number. The other kinds start empty.
void Library::ResetPaperTable()
{
    paper_.clear();
    if (model_->paperTable != PaperTableKind::Slots)
        return;
    paper_.assign(kSlotCount, PaperEntry{});
    if (model_->name == "LcxWB28N") {
        for (const BuiltInRow& r : kWb28nRows) {
            PaperEntry& e = paper_[r.slot];
            e[1] = std::uint8_t(r.width);
            PutWord(e, 2, r.length);
            PutWord(e, 5, r.imageOffset);
            PutWord(e, 7, r.printWidth);
            PutWord(e, 9, r.printable);
            PutWord(e, 20, r.paperId);
        }
    }
}

bool Library::SetAnsiCodePage(unsigned codePage)
{
    // The library's own copy of the platform layer follows, so that the files it reads decode
    // in this page; the host process keeps its own setting.
    if (!vx::SetAnsiCodePage(codePage))
        return false;
    // Set only after the platform layer accepted the page, so a refused page leaves both settings
    // as they were.
    ansiPage_ = codePage;
    return true;
}

// The first non-empty choice wins: the folder set on the library, the environment variable, the
// default folder, then the current directory. A variable set to empty text counts as absent.
std::string Library::ModelDataFolder() const
{
    std::string folder = dataFolder_;
    if (folder.empty())
        if (const char* env = std::getenv("VX_MODEL_DATA_DIR"))
            folder = env;
    if (folder.empty())
        folder = defaultDataFolder_;
    // Also ensures that back() below has a character to read.
    if (folder.empty())
        folder = ".";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// A null model code is taken as empty text. The result is 1 even if no font or data file was
// found.
int Library::Initialize(const char* modelCode)
{
    modelCodeText_ = modelCode ? modelCode : "";
    textMode_ = model_->initialTextMode;
    if (model_->name == "LcxVX620") {
        languageValue_ = '0';
        codePage_ = 1252;
    } else if (model_->name == "LcxVX205") {
        languageValue_ = '0';
    }
    EnumerateFonts();
    ResetPaperTable();
    if (model_->paperTable == PaperTableKind::Keyed || model_->paperTable == PaperTableKind::Slots) {
        const std::string folder = ModelDataFolder();
        // Files load in table order, so a later file replaces entries of an earlier one that have
        // the same slot or paper id.
        for (std::string_view file : model_->dataFiles) {
            if (file.empty())
                continue;
            // Only a file that can't be opened falls back to the main folder; one that opens but
            // has bad contents still counts as found.
            if (model_->dataInSubfolder3 && LoadModelData(folder + "3/" + std::string(file)))
                continue;
            LoadModelData(folder + std::string(file));
        }
    }
    return 1;
}

// False means the file could not be opened. A short or unrecognised file returns true and leaves
// the table untouched.
bool Library::LoadModelData(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::uint8_t head[4];
    if (!in.read(reinterpret_cast<char*>(head), 4))
        return true;
    const bool marker = (head[0] == 0x4A && head[1] == 0x4A && head[2] == 0x4A && head[3] == 0x4A) ||
                        (head[0] == 0x45 && head[1] == 0x45 && head[2] == 0x45 && head[3] == 0x45);
    // The marker is optional; when present, the signature is expected in the next four bytes.
    if (marker && !in.read(reinterpret_cast<char*>(head), 4))
        return true;
    if (std::memcmp(head, kSignature, 4) != 0)
        return true;
    char countByte = 0;
    if (!in.get(countByte))
        return true;
    // The cast keeps counts above 127 positive where char is signed.
    const int count = std::uint8_t(countByte);
    const int entrySize = model_->paperEntrySize;
    const int recordSize = entrySize + 1;
    const bool slots = model_->paperTable == PaperTableKind::Slots;
    if (slots && (count < 1 || count > kSlotCount))
        return true;
    // Each record is a slot byte followed by the entry: three records of 126-byte entries take 381
    // bytes. Reading them all before the loop means a truncated file changes nothing.
    std::vector<std::uint8_t> records(size_t(count) * recordSize);
    if (!records.empty() && !in.read(reinterpret_cast<char*>(records.data()), std::streamsize(records.size())))
        return true;

    for (int r = 0; r < count; ++r) {
        const std::uint8_t* rec = records.data() + size_t(r) * recordSize;
        PaperEntry entry{};
        // The model's entry size must fit in PaperEntry; bytes past a shorter entry stay zero.
        std::memcpy(entry.data(), rec + 1, size_t(entrySize));
        if (slots) {
            if (rec[0] < kSlotCount)
                paper_[rec[0]] = entry;
            continue;
        }
        const int id = EntryWord(entry, 20);
        // Keyed tables ignore the leading byte and match on the paper id at offset 20. Replacing
        // in place keeps the entry's index.
        auto same = std::find_if(paper_.begin(), paper_.end(), [&](const PaperEntry& e) { return EntryWord(e, 20) == id; });
        if (same != paper_.end())
            *same = entry;
        else
            paper_.push_back(entry);
        if (int(paper_.size()) >= kKeyedLimit)
            break;
    }
    return true;
}

// The first entry with the id wins; without a match the default PaperValues comes back.
PaperValues Library::PaperLookup(int paperId) const
{
    PaperValues v;
    for (size_t i = 0; i < paper_.size(); ++i) {
        const PaperEntry& e = paper_[i];
        if (EntryWord(e, 20) != paperId)
            continue;
        v.index = int(i);
        v.printWidth = EntryWord(e, 7);
        v.imageOffset = EntryWord(e, 5);
        v.printableLength = EntryWord(e, 9);
        const int length = EntryWord(e, 2);
        // Half of what the printable length leaves of the full length, at 3000/254 dots per unit.
        // For paper 273, length 58 gives 685 dots; less 617 leaves 68, so the margin is 34. A zero
        // length has no margin to work out.
        if (length != 0)
            v.margin = std::max(0, (MulDiv(length, 3000, 254) - v.printableLength) / 2);
        return v;
    }
    return v;
}

bool Library::IsModelCode(std::string_view text) const
{
    if (!model_->checkCode)
        return true;
    // Empty codes are skipped, as otherwise an empty text would match an unused position.
    for (std::string_view code : model_->codes)
        if (!code.empty() && EqualNoCase(text, code))
            return true;
    return false;
}

TextState Library::Text() const
{
    TextState t;
    t.mode = textMode_;
    t.codePage = codePage_;
    t.ansiPage = ansiPage_;
    t.form = model_->printForm;
    return t;
}

// Type 6 is the one query that changes state; unknown types and out-of-range indexes give 0.
int Library::QueryInfo(int type, int value)
{
    const ModelInfo& m = *model_;
    switch (type) {
    case 1:
        return Supports(m, std::uint32_t(value)) ? 1 : 0;
    case 2:
        return m.messageSlots;
    case 3:
        return value >= 0 && value <= 2 ? m.textLimits[value] : 0;
    case 4:
        return value >= 0 && value <= 2 ? m.yesNo[value] : 0;
    case 5:
        return m.type5;
    case 6:
        switch (m.languageQuery) {
        case LanguageQuery::Main:
        case LanguageQuery::TextModeOnly:
            // The value is a character code, '1' or '2', not the number; anything else selects
            // mode 0.
            textMode_ = value == '1' ? 1 : value == '2' ? 2 : 0;
            if (m.languageQuery == LanguageQuery::Main)
                codePage_ = ansiPage_;
            return 1;
        case LanguageQuery::LanguageValue:
            languageValue_ = std::uint16_t(value);
            return 1;
        case LanguageQuery::LanguageAndCodePage:
            languageValue_ = std::uint16_t(value);
            codePage_ = ansiPage_;
            return 1;
        case LanguageQuery::None:
            return 0;
        }
        return 0;
    default:
        return 0;
    }
}

// The high byte of the low sixteen bits of kind selects the group. A null name asks just for the
// count and whether the kind is accepted.
int Library::GetKeyInfo(unsigned index, unsigned kind, char* name, unsigned* count) const
{
    const ModelInfo& m = *model_;
    const unsigned kind16 = kind & 0xFFFF;
    const unsigned high = kind16 >> 8;
    const bool basic = m.exports == ExportSet::Basic;
    unsigned n = m.keyCount;
    if (!basic && high == 9)
        n = 10;
    if (count)
        *count = n;
    if (!name)
        return basic || high != 9 ? 1 : 0;
    const bool named = kind16 == 0 || high == 1 || high == 8 || (basic && high == 7);
    if (!named || index > n) {
        CopyName(name, "-");
        return 0;
    }
    // Index 0 is accepted but has no key behind it, and handling it here keeps index - 1 below
    // from wrapping.
    if (index == 0) {
        CopyName(name, "-");
        return 1;
    }
    std::string text;
    switch (m.keyNames) {
    case KeyNames::Numbers:
        text = std::to_string(index);
        break;
    case KeyNames::PfFromOne:
        text = "PF" + std::to_string(index);
        break;
    case KeyNames::PfFromZero:
        text = "PF" + std::to_string(index - 1);
        break;
    case KeyNames::DataDigits: {
        // The word for data and a full-width digit, in the library's code page.
        std::u16string wide = u"\u30C7\u30FC\u30BF";
        // Index 1 gives the full-width zero and index 10 the nine, so this naming works for at
        // most ten keys.
        wide += char16_t(0xFF10 + (index - 1));
        text = vx::WideToMultiByte(ansiPage_, wide);
        break;
    }
    }
    CopyName(name, text);
    return 1;
}

} // namespace lcx
