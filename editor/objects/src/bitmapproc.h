// The picture processing the picture object calls, in the form it keeps its buffers (whole BMP
// file images in vectors). One place hands them to the processing library.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/fsutil.h"
#include "vx/base/types.h"
#include "vx/objects/monoconv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::pic {

using Bytes = std::vector<BYTE>;

// Whole buffers only: the length the BMP's own header holds, 0 for one that does not.
std::size_t BmpLength(const Bytes& bmp);
bool IsOneBit(const Bytes& bmp);
// Bytes of the colour table at offset 54.
std::size_t ColorTableBytes(const Bytes& bmp);

// A one-bit image by the settings (null: the converter's defaults); a one-bit source is copied;
// empty on failure.
Bytes ToOneBit(const Bytes& bmp, const MonoOptions* options);
// The colour effect with brightness and contrast, in place.
void ApplyColorEffect(Bytes& bmp, int effect, int brightness, int contrast);
// Photo correction of the region (pixels) with the preset; empty on failure.
Bytes PhotoCorrection(const Bytes& bmp, const RECT& region, int preset);

// A picture file's bytes as the object holds them: a BMP image (rasters decoded over white),
// or a metafile's own bytes; empty when it is no picture. Decoded rows are charged to the
// picture budget of the label being read.
Bytes ImportBytes(const BYTE* data, std::size_t size);
// No picture file is read past this size.
constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(256) << 20;
// Whether the path names a regular file of at most that size, asked of stat alone.
vx::FileCheck CheckPictureFile(LPCTSTR path);
// With progress, a JPEG shows the progress window while it is decoded (and the metafile
// readers may speak). Empty at once for a path that fails the check above.
Bytes ImportFile(LPCTSTR path, bool progress = false);
// A pasted DIB made plain (RLE, bit fields), 16 bits made 24; a 32-bit picture refused.
Bytes NormalizeClipboard(Bytes bmp);
// The picture type of bytes (0 BMP ... 10, -1) and its extension ("bmp" ...; empty for -1).
int DetectType(const BYTE* data, std::size_t size);
CString TypeExtension(int type);

} // namespace vx::pic
