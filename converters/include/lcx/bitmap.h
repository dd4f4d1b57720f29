// Pictures as the printers take them: bitmap files reduced to one bit per pixel, the raster
// line coding, and the image transfer body.
#pragma once

#include "lcx/library.h"
#include "lcx/tq3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lcx {

// A one-bit picture in the layout of a bottom-up device-independent bitmap: stored row 0 is
// the bottom row, pixel 0 the most significant bit of a row's first byte.
class MonoBitmap {
public:
    // Windows bitmap files (uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel); false when the
    // file is not one or is damaged.
    bool Load(const std::string& path);
    bool LoadBytes(std::string_view bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BlackIndex() const { return black_; }
    // Whether the pixel at column x of stored row y prints; false outside the picture.
    bool Black(long long x, long long y) const;
    // The picture turned a quarter turn counter-clockwise.
    MonoBitmap RotateLeft() const;

private:
    bool Bit(int x, int y) const { return bits_[size_t(y) * stride_ + size_t(x) / 8] >> (7 - x % 8) & 1; }
    void SetBit(int x, int y, bool v);
    void Resize(int width, int height);

    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;
    int black_ = 0;
    std::vector<std::uint8_t> bits_;
};

// The run-length coding of raster lines: runs of 2 to 129 equal bytes, literals of 1 to 128.
void CodeLine(const std::uint8_t* line, size_t length, std::string& out);

// The image transfer body of the main code line after the header placeholder.
void WriteImageTransferBody(const ModelInfo& model, const MonoBitmap& picture, Tq3File& file);

} // namespace lcx
