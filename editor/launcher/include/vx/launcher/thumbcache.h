// The template thumbnail cache: renderings of template files kept per path with the key they
// were made for (file time, cell size, view mode, unit, printer), written at exit to
// "VxTemplate.tmp" in the per-user data folder and read back once at the next start.
//
// File (archive layout of platform/object, little-endian): depth (int32), caption count
// (int32), per caption path and value (archive strings), bitmap count (int32), per bitmap path
// (archive string), size (int32) and a complete BMP file image of that size.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CArchive;
class QImage;

namespace vx::launcher {

// The validity key of a rendering: "%s_%d_%d_%d_%d_%s" of the file's last-write time in UTC
// ("%Y%m%d%H%M%S"), the cell width and height, the view mode, the unit (0 or 1) and the
// printer ID (four upper-case hexadecimal digits).
struct ThumbKey {
    CString fileTime;
    int width = 0;
    int height = 0;
    int viewMode = 0;
    int unit = 0;
    CString printerId;
    CString Format() const;
};
// The file's last-write time as the key writes it; empty when the file has none.
CString ThumbFileTime(const CString& path);

// A BMP file image of the picture: 24 bits per pixel, bottom-up rows padded to 4 bytes.
std::string CreateBmpFileImage(const QImage& image);
// The picture of a BMP file image of exactly size bytes ("BM", the stored size equal to it, the
// bits' offset and every row inside it); a null image for anything else.
QImage ReadBmpFileImage(std::string_view bytes);
// The rows of a BMP's stored height (a negative one is top-down), taken wide: the lowest
// 32-bit value has no positive counterpart.
std::uint64_t BmpRowCount(LONG storedHeight);

class TemplateCache {
public:
    TemplateCache();
    ~TemplateCache();
    TemplateCache(TemplateCache&&) noexcept;
    TemplateCache& operator=(TemplateCache&&) noexcept;

    // A hit: the caption and picture stored for the path under the same key.
    bool Find(const CString& path, const ThumbKey& key, CString& caption, QImage& image) const;
    // Stores (or replaces) the rendering of the path.
    void Store(const CString& path, const ThumbKey& key, const CString& caption, const QImage& image);
    void Clear();
    size_t CaptionCount() const { return m_captions.size(); }
    size_t BitmapCount() const { return m_bitmaps.size(); }

    // The file body; depth is the screen's (planes times bits per pixel). Loading stops at a
    // different depth, and at a count or size the file cannot hold; a damaged image is skipped.
    void Serialize(CArchive& ar, int depth);
    // Reads the file once (the loaded flag is set either way); errors are ignored.
    void Load(const CString& path, int depth);
    // Writes the file, then empties the cache; errors are ignored.
    void Save(const CString& path, int depth);
    bool IsLoaded() const { return m_loaded; }
    void ResetLoaded() { m_loaded = false; }

    std::map<std::u16string, std::u16string> m_captions;
    std::map<std::u16string, std::unique_ptr<QImage>> m_bitmaps;

private:
    bool m_loaded = false;
};

// The process-wide cache and the screen depth it is kept for.
TemplateCache& AppTemplateCache();
int ScreenColorDepth();
void LoadTemplateCache(const CString& path);
void SaveTemplateCache(const CString& path);
// The display changed: the renderings no longer match the screen.
void ClearTemplateCache();
// Clears the cache whenever a screen is added, removed or made primary, or changes its size
// or resolution (the window system's display change); once per application object.
void WatchDisplayChanges();
// "VxTemplate.tmp" in the per-user data folder.
CString TemplateCachePath();

} // namespace vx::launcher
