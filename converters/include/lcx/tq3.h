// A tq3 transfer file being written: built in memory with its header copy, given its final
// header, and only then put in place, so that a failed conversion leaves nothing behind.
#pragma once

#include "lcx/library.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lcx {

class Tq3File {
public:
    explicit Tq3File(const ModelInfo& model);

    size_t HeaderLength() const { return headerLength_; }
    // Writes the header copy at offset 0 as it stands.
    void WriteHeaderPlaceholder();

    // The build's byte order (as Put16 and Put32 write).
    bool BigEndian() const { return bigEndian_; }
    // Body values, in the build's byte order.
    void Put8(std::uint8_t v);
    void Put16(std::uint16_t v);
    void Put32(std::uint32_t v);
    void PutBytes(std::string_view bytes);
    void Seek(size_t pos) { pos_ = pos; }
    size_t Pos() const { return pos_; }
    size_t Length() const { return data_.size(); }
    void AppendZeros(size_t n) { data_.append(n, '\0'); }
    // n bytes at offset at, to be written in place; the file grows (with zeros) to hold them.
    char* Room(size_t at, size_t n);
    // The file cut to its first n bytes.
    void Truncate(size_t n) { data_.resize(std::min(n, data_.size())); }
    // One zero byte at the end when the length is odd.
    void PadEven();

    std::array<std::uint8_t, 128>& Header() { return header_; }
    const std::string& Data() const { return data_; }

private:
    void Raw(const void* bytes, size_t n);

    bool bigEndian_;
    size_t headerLength_;
    std::array<std::uint8_t, 128> header_{};
    std::string data_;
    size_t pos_ = 0;
};

// Computes the header from the finished body and the source and writes it at offset 0.
// withDatabaseName: the template's "DatabaseFile" goes to offset 48 (builds that fill it).
// 0, with the last error set (3 or 4), when it cannot; the header then stays the placeholder.
int WriteTq3Header(Library& lib, Tq3File& file, std::uint32_t kind, const std::string& source,
                   bool withDatabaseName);

// What follows the last separator ('/' or '\') of a path.
std::string_view FileNamePart(std::string_view path);
// The header's title: the file name cut before its first '.', at most 14 bytes in the page.
std::string TitleOf(std::string_view path, unsigned ansiPage);
// text cut to at most maxBytes, never inside a double-byte character of the page.
std::string CutBytes(std::string_view text, size_t maxBytes, unsigned ansiPage);

// Puts the bytes at path through a temporary file beside it; false when it cannot or when
// path may not be replaced.
bool CommitFile(const std::string& path, std::string_view bytes);

} // namespace lcx
