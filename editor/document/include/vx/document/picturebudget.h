// The decoded-size budget of the pictures of one label as it is read, and the reading of a
// stored picture against it.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

// Decoded picture rows one label may take as it is read. Real labels hold a few megabytes of
// pictures; a file of a few hundred bytes that declares huge ones costs no more than this.
constexpr std::uint64_t kDocumentPictureBudget = 512ull * 1024 * 1024;

// The readers of a label open one around the reading: while it lives, the pictures decoded on
// this thread share its budget. A scope opened inside another is part of the outer one (its
// budget is not used). Outside any scope each picture may take the default budget alone.
class PictureBudgetScope {
public:
    explicit PictureBudgetScope(std::uint64_t budget = kDocumentPictureBudget);
    ~PictureBudgetScope();
    PictureBudgetScope(const PictureBudgetScope&) = delete;
    PictureBudgetScope& operator=(const PictureBudgetScope&) = delete;

private:
    bool m_owner = false;
};

// What a decoded picture of this size costs: 32 bits a pixel, as drawing expands every picture
// to that whatever its stored depth.
constexpr std::uint64_t PictureCost(int width, int height)
{
    return std::uint64_t(width < 0 ? -std::int64_t(width) : width) *
           std::uint64_t(height < 0 ? -std::int64_t(height) : height) * 4;
}

// What the pictures being read may still take.
std::uint64_t PictureBytesLeft();
// Takes bytes from the budget; false, and nothing taken, when fewer are left.
bool ChargePictureBytes(std::uint64_t bytes);

// A stored BMP image or packed DIB as a BMP image with a 40-byte header, its cost taken from the
// budget; empty when it does not hold or costs more than what is left (rows beyond what is left
// are refused before they are made).
std::vector<BYTE> ReadStoredPicture(const BYTE* data, std::size_t size);

} // namespace vx
