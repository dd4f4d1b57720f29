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
    // The whole picture stretched to w x h; a target dot prints when any source dot it covers
    // prints, so shrinking keeps black dots.
    MonoBitmap Stretched(int w, int h) const;
    // One side given (the other 0) and the other following the aspect ratio, rounded up; false
    // when both are 0.
    bool ScaleTo(int w, int h, MonoBitmap& out) const;
    // Fitted into the box w x h by the older code line's rules (128 x 24 is always exact).
    bool FitToBox(int w, int h, MonoBitmap& out) const;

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

// The coding of an image line of the older code line: a coded form longer than the line is
// replaced by the count byte and the raw bytes.
void CodeOlderImageLine(const std::uint8_t* line, size_t length, std::string& out);
// A template line of a build whose template lines are `full` bytes long: a shorter line gets a
// run of zeros that fills it up, and a coded form longer than `full` bytes is replaced by the
// count byte, the raw bytes and zeros up to `full`.
void CodeTemplateLine(const std::uint8_t* line, size_t length, size_t full, std::string& out);
// The columns of a picture as lines (column i, stored rows 0 ... h - 1 from the first bit).
std::string CodedColumns(const MonoBitmap& picture, int w, int h);
// The image transfer bodies of the older code line: the sizes of the build (LcxVX730: one).
void WriteOlderImageBody(const Library& lib, const MonoBitmap& picture, Tq3File& file);

// The image transfer body of the main code line after the header placeholder.
void WriteImageTransferBody(const ModelInfo& model, const MonoBitmap& picture, Tq3File& file);

} // namespace lcx
