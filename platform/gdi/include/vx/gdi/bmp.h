// BMP files and other picture files: reading into a DIB from a file or memory (BMP through
// our own checked reader, PNG, JPEG, GIF and TIFF through Qt's image plugins) and saving BMP,
// PNG and JPEG with the picture's resolution.
#pragma once

#include "vx/gdi/dib.h"

#include <QtCore/QString>

#include <vector>

namespace vx {

enum class ImageFormat { Bmp, Png, Jpeg };

// A BMP file, or any picture Qt can read; BMP goes through Dib::ReadBmpFile. From memory, a
// picture whose decoded rows would take more than maxBytes is refused, before it is decoded
// when its header tells its size.
bool LoadImageFile(const QString& path, Dib& out);
bool LoadImageMemory(const void* data, std::size_t size, Dib& out, std::uint64_t maxBytes = kAnyDibBytes);

// quality 0-100 for JPEG, -1 for the default. BMP is written by Dib::ToBmpFile, through a
// temporary file renamed over the target.
bool SaveImageFile(const Dib& dib, const QString& path, ImageFormat format, int quality = -1);
std::vector<BYTE> EncodeImage(const Dib& dib, ImageFormat format, int quality = -1);

} // namespace vx
