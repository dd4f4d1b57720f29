// tq3 transfer files: the header and the rules every body follows.
#include "lcx/tq3.h"

#include "lcx/profile.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <cstring>

namespace lcx {
namespace {

// Header numbers are stored low byte first for every model; the big-endian setting affects only
// Put16 and Put32.
void Store16(std::array<std::uint8_t, 128>& h, size_t at, std::uint32_t v)
{
    h[at] = std::uint8_t(v);
    h[at + 1] = std::uint8_t(v >> 8);
}

void Store32(std::array<std::uint8_t, 128>& h, size_t at, std::uint32_t v)
{
    Store16(h, at, v);
    Store16(h, at + 2, v >> 16);
}

// Clears the whole field first and copies at most field - 1 bytes, so a terminating zero remains:
// a 16-byte field holds 15 bytes of text. field must be at least 1.
void StoreText(std::array<std::uint8_t, 128>& h, size_t at, size_t field, const std::string& text)
{
    std::memset(h.data() + at, 0, field);
    std::memcpy(h.data() + at, text.data(), std::min(text.size(), field - 1));
}

} // namespace

// Sets only what depends on the model. Kind, length, checksum and names follow in WriteTq3Header,
// once the body exists.
Tq3File::Tq3File(const ModelInfo& model)
    : bigEndian_(model.bigEndianBody), headerLength_(model.headerLength)
{
    header_[0] = 0x90;
    header_[1] = std::uint8_t(headerLength_);
    header_[2] = std::uint8_t(model.headerPrinterId);
    header_[3] = std::uint8_t(model.headerPrinterId >> 8);
    header_[4] = model.headerByte4;
}

void Tq3File::Raw(const void* bytes, size_t n)
{
    if (n == 0)
        return;
    if (pos_ == data_.size()) {  // the usual case: appending
        data_.append(static_cast<const char*>(bytes), n);
        pos_ += n;
        return;
    }
    // After a Seek past the end the gap is filled with zeros. Otherwise the write may straddle the
    // end: with 10 bytes of data, position 8 and n = 4, two bytes are overwritten, two appended,
    // and the position becomes 12.
    if (pos_ > data_.size())
        data_.resize(pos_, '\0');
    const size_t overlap = std::min(n, data_.size() - pos_);
    std::memcpy(data_.data() + pos_, bytes, overlap);
    data_.append(static_cast<const char*>(bytes) + overlap, n - overlap);
    pos_ += n;
}

// The write position does not move, and the pointer holds only until the data grows again.
char* Tq3File::Room(size_t at, size_t n)
{
    if (data_.size() < at + n)
        data_.resize(at + n, '\0');
    return data_.data() + at;
}

// Rewinds and leaves the position just behind the header. It serves twice: to reserve the space
// before the body, and to store the finished header in WriteTq3Header.
void Tq3File::WriteHeaderPlaceholder()
{
    pos_ = 0;
    Raw(header_.data(), headerLength_);
}

void Tq3File::Put8(std::uint8_t v) { Raw(&v, 1); }

void Tq3File::Put16(std::uint16_t v)
{
    const std::uint8_t b[2] = {std::uint8_t(bigEndian_ ? v >> 8 : v), std::uint8_t(bigEndian_ ? v : v >> 8)};
    Raw(b, 2);
}

void Tq3File::Put32(std::uint32_t v)
{
    // The halves must follow the byte order too: 0x12345678 becomes 12 34 56 78 in big-endian
    // files and 78 56 34 12 in the others.
    if (bigEndian_) {
        Put16(std::uint16_t(v >> 16));
        Put16(std::uint16_t(v));
    } else {
        Put16(std::uint16_t(v));
        Put16(std::uint16_t(v >> 16));
    }
}

void Tq3File::PutBytes(std::string_view bytes) { Raw(bytes.data(), bytes.size()); }

// Works on the end of the data, wherever the position was, and leaves the position there.
void Tq3File::PadEven()
{
    if (data_.size() % 2)
        data_.push_back('\0');
    pos_ = data_.size();
}

std::string_view FileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string CutBytes(std::string_view text, size_t maxBytes, unsigned ansiPage)
{
    size_t n = 0;
    while (n < text.size()) {
        // A two-byte character is kept whole or dropped: of two such characters a limit of 3 keeps
        // only the first. A lead byte at the very end counts as one byte.
        const size_t step = vx::IsLeadByte(ansiPage, std::uint8_t(text[n])) && n + 1 < text.size() ? 2 : 1;
        if (n + step > maxBytes)
            break;
        n += step;
    }
    return std::string(text.substr(0, n));
}

std::string TitleOf(std::string_view path, unsigned ansiPage)
{
    std::string_view name = FileNamePart(path);
    // Cuts at the first dot, not the last, so "a.b.tdx" gives "a".
    name = name.substr(0, name.find('.'));
    // The native name is UTF-8; the header holds ANSI text.
    const std::string ansi = vx::WideToMultiByte(ansiPage, vx::FromUtf8(name));
    return CutBytes(ansi, 14, ansiPage);
}

// Call this after the body is complete, since length and checksum are taken from the data. On
// failure it returns 0 with lastError set, and the header bytes already in the file stay as they
// were.
int WriteTq3Header(Library& lib, Tq3File& file, std::uint32_t kind, const std::string& source,
                   bool withDatabaseName)
{
    auto& h = file.Header();
    Store16(h, 6, kind);
    const size_t headerLength = file.HeaderLength();
    if (file.Length() <= headerLength) {
        lib.lastError = kErrMemory;
        return 0;
    }
    const size_t n = file.Length() - headerLength;
    Store32(h, 16, std::uint32_t(n));
    std::uint32_t sum = 0;
    const std::string& data = file.Data();
    size_t i = headerLength;
    // Eight bytes at a time in 16-bit lanes, folded before a lane can overflow; the same sum.
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    while (i + 8 <= data.size()) {
        std::uint64_t lanes = 0;
        // Each step adds at most 255 + 255 = 510 to a lane, so 128 steps reach at most 65280 and
        // still fit 16 bits.
        for (int k = 0; k < 128 && i + 8 <= data.size(); ++k, i += 8) {
            std::uint64_t w;
            std::memcpy(&w, data.data() + i, 8);
            lanes += (w & kLowBytes) + ((w >> 8) & kLowBytes);
        }
        for (int lane = 0; lane < 4; ++lane)
            sum += std::uint32_t((lanes >> (16 * lane)) & 0xFFFF);
    }
    for (; i < data.size(); ++i)
        sum += std::uint8_t(data[i]);
    Store16(h, 14, sum & 0xFFFF);

    if (!source.empty()) {
        if (withDatabaseName) {
            const std::string db = ReadProfileText(lib, source, "Template", "DatabaseFile", 260);
            if (!db.empty())
                StoreText(h, 48, 16, CutBytes(db.substr(0, db.find('.')), 15, lib.AnsiCodePage()));
        }
        FILETIME written{};
        if (!vx::GetLastWriteTime(std::string_view(source), written)) {
            lib.lastError = kErrHeaderFile;
            return 0;
        }
        Store32(h, 20, written.dwLowDateTime);
        Store32(h, 24, written.dwHighDateTime);
        StoreText(h, 32, 16, TitleOf(source, lib.AnsiCodePage()));
    }
    // Storing the header moves the position, so the caller's position is put back afterwards.
    const size_t end = file.Pos();
    file.WriteHeaderPlaceholder();
    file.Seek(end);
    return 1;
}

bool CommitFile(const std::string& path, std::string_view bytes)
{
    if (!vx::MayReplaceFile(path))
        return false;
    vx::AtomicFile out;
    // Commit is reached only when both Open and Write have succeeded.
    return out.Open(path) && out.Write(bytes) && out.Commit();
}

} // namespace lcx
