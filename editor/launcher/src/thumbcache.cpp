/*
 * Keeps rendered template thumbnails in memory by path and carries them from one run to the next
 * in a single file. Each path has a text, the key and caption joined by a comma, and a picture; a
 * hit needs both and an exact key. Loading takes effect once per cache object, and saving empties
 * it. Pictures travel as uncompressed BMP data whose counts, sizes and decoded memory are checked
 * while reading. Changes to the screens empty the shared cache, so later requests draw afresh.
 */
#include "vx/launcher/thumbcache.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/launcher/folders.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <QtGui/QImage>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace vx::launcher {

namespace {

// A cache file larger than this is not ours to read.
constexpr size_t kMaxCacheFileBytes = size_t(256) << 20;
// Thumbnail cells are small; a picture claiming more is damage.
constexpr LONG kMaxThumbSide = 4096;
// What the cache's pictures may take once decoded: a 1-bit picture grows 32 times, so the
// file's own cap does not bound the memory.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t(128) << 20;

// Each char goes through BYTE first, because a signed char above 0x7F would otherwise spread its
// sign into the higher bytes. The caller must make sure that four bytes exist at this position.
DWORD Get32(std::string_view b, size_t at)
{
    return DWORD(BYTE(b[at])) | DWORD(BYTE(b[at + 1])) << 8 | DWORD(BYTE(b[at + 2])) << 16 |
           DWORD(BYTE(b[at + 3])) << 24;
}
void Put16(std::string& b, unsigned v)
{
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
}
// Low half first, low byte first, as BMP fields require on whatever machine this runs: 54 becomes
// 36 00 00 00 in hex.
void Put32(std::string& b, DWORD v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

// File time T, a 120 by 90 cell, view mode 1, unit 0 and printer P give "T_120_90_1_0_P". Find
// cuts the stored text at its first comma, so a key can only match if it contains none.
CString ThumbKey::Format() const
{
    CString s;
    s.Format(u"%s_%d_%d_%d_%d_%s", fileTime.GetString(), width, height, viewMode, unit, printerId.GetString());
    return s;
}

// Gives the last write time as 14 digits in UTC, so a change of time zone does not alter the key.
// An empty result means the time could not be had, and Store then keeps nothing.
CString ThumbFileTime(const CString& path)
{
    FILETIME ft{};
    if (!vx::GetLastWriteTime(path.View(), ft))
        return CString();
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 100 ns ticks from 1601 to seconds from 1970.
    const long long seconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return CString();
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm) == 0)
        return CString();
    return CString(buf);
}

std::string CreateBmpFileImage(const QImage& source)
{
    if (source.isNull())
        return {};
    // RGB888 fixes the byte order as red, green, blue, whatever the source was; the loop below
    // writes them reversed, as BMP wants.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    // Rows are padded to a multiple of four bytes. A width of 5 needs 120 bits: (120 + 31) / 32 is
    // 4, so the row takes 16 bytes, 15 of pixels and one of padding.
    const size_t row = size_t((w * 24 + 31) / 32 * 4);
    const size_t bits = row * size_t(h);
    std::string b;
    b.reserve(54 + bits);
    b += "BM";
    Put32(b, DWORD(54 + bits));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, DWORD(w));
    Put32(b, DWORD(h));
    Put16(b, 1);
    Put16(b, 24);
    // Compression, image size, both resolutions and both colour counts may all be zero for an
    // uncompressed picture.
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    // A positive height in the header means the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        size_t written = 0;
        for (int x = 0; x < w; ++x, written += 3) {
            b.push_back(char(line[x * 3 + 2]));
            b.push_back(char(line[x * 3 + 1]));
            b.push_back(char(line[x * 3]));
        }
        b.append(row - written, '\0');
    }
    return b;
}

// The value is widened before it is negated, because -2147483648 has no positive counterpart in 32
// bits; here it becomes 2147483648 and fails the size limit.
std::uint64_t BmpRowCount(LONG storedHeight)
{
    const std::int64_t h = storedHeight;
    return std::uint64_t(h < 0 ? -h : h);
}

// Accepts uncompressed pictures of 24 bits or 1 bit and returns a null image for anything else.
// All sizes are compared with the data before a pixel is read.
QImage ReadBmpFileImage(std::string_view b)
{
    // With at least 54 bytes present, the fixed header fields below can be read without further
    // tests. The stored size must equal the real one, which rejects a picture that was cut short.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Get32(b, 2) != b.size())
        return QImage();
    const DWORD offset = Get32(b, 10), headerSize = Get32(b, 14);
    const LONG w = LONG(Get32(b, 18)), hRaw = LONG(Get32(b, 22));
    const unsigned planes = BYTE(b[26]) | BYTE(b[27]) << 8, depth = BYTE(b[28]) | BYTE(b[29]) << 8;
    const DWORD compression = Get32(b, 30);
    if (headerSize < 40 || headerSize > b.size() - 14 || planes != 1 || compression != 0 || (depth != 24 && depth != 1))
        return QImage();
    const bool topDown = hRaw < 0;
    const std::uint64_t rows = BmpRowCount(hRaw);
    // The side limit also keeps the row calculation small: 4096 pixels of 24 bits are 98304 bits,
    // far inside the integer range.
    if (w <= 0 || rows == 0 || w > kMaxThumbSide || rows > std::uint64_t(kMaxThumbSide))
        return QImage();
    const LONG h = LONG(rows);
    const size_t palette = depth == 1 ? 8 : 0;
    const size_t row = size_t((w * LONG(depth) + 31) / 32 * 4);
    // The order matters: offset is known not to exceed the size before it is subtracted from it,
    // so the difference cannot wrap around. The first test keeps the pixels from overlapping the
    // headers and the two palette entries.
    if (offset < 14 + headerSize + palette || offset > b.size() || row * size_t(h) > b.size() - offset)
        return QImage();
    QImage image(int(w), int(h), QImage::Format_RGB32);
    const size_t paletteAt = 14 + headerSize;
    for (LONG y = 0; y < h; ++y) {
        // In a bottom-up picture of 3 rows, output row 0 comes from stored row 2.
        const char* src = b.data() + offset + row * size_t(topDown ? y : h - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (LONG x = 0; x < w; ++x) {
            if (depth == 24) {
                dst[x] = qRgb(BYTE(src[x * 3 + 2]), BYTE(src[x * 3 + 1]), BYTE(src[x * 3]));
            } else {
                // The highest bit of a byte is its leftmost pixel: x = 10 reads byte 1 and shifts
                // by 5. The bit then picks one of the two palette entries.
                const int bit = (BYTE(src[x / 8]) >> (7 - x % 8)) & 1;
                const char* e = b.data() + paletteAt + bit * 4;
                dst[x] = qRgb(BYTE(e[2]), BYTE(e[1]), BYTE(e[0]));
            }
        }
    }
    return image;
}

TemplateCache::TemplateCache() = default;
TemplateCache::~TemplateCache() = default;
TemplateCache::TemplateCache(TemplateCache&&) noexcept = default;
TemplateCache& TemplateCache::operator=(TemplateCache&&) noexcept = default;

// caption and image are written only on a hit.
bool TemplateCache::Find(const CString& path, const ThumbKey& key, CString& caption, QImage& image) const
{
    const std::u16string p(path.View());
    const auto c = m_captions.find(p);
    const auto b = m_bitmaps.find(p);
    if (c == m_captions.end() || b == m_bitmaps.end())
        return false;
    // Only the first comma separates, so a caption may contain commas itself. A text without one
    // is taken as a key with an empty caption.
    const size_t comma = c->second.find(u',');
    const std::u16string k = c->second.substr(0, comma);
    if (k != std::u16string(key.Format().View()))
        return false;
    caption = comma == std::u16string::npos ? CString() : CString(c->second.substr(comma + 1));
    image = *b->second;
    return true;
}

// There is one entry per path, not per key: storing the same file at another size or for another
// printer replaces the earlier picture.
void TemplateCache::Store(const CString& path, const ThumbKey& key, const CString& caption, const QImage& image)
{
    if (key.fileTime.IsEmpty() || image.isNull())
        return;
    const std::u16string p(path.View());
    m_captions[p] = std::u16string(key.Format().View()) + u"," + std::u16string(caption.View());
    // The map's picture is a value: the one it replaces is freed with it.
    m_bitmaps[p] = std::make_unique<QImage>(image);
}

void TemplateCache::Clear()
{
    m_captions.clear();
    m_bitmaps.clear();
}

// The order in the file is the colour depth, the caption count and its pairs, then the picture
// count and, for each picture, path, byte count and BMP data. Both branches must keep to it. When
// loading stops early, the entries read so far remain.
void TemplateCache::Serialize(CArchive& ar, int depth)
{
    if (ar.IsStoring()) {
        ar << depth;
        ar << int(m_captions.size());
        for (const auto& [path, value] : m_captions)
            ar << CStringW(path) << CStringW(value);
        // Pictures are encoded before their count is written, because those that give no BMP data
        // are left out and the count must match what follows.
        std::vector<std::pair<std::u16string, std::string>> images;
        for (const auto& [path, image] : m_bitmaps) {
            std::string bmp = CreateBmpFileImage(*image);
            if (!bmp.empty())
                images.emplace_back(path, std::move(bmp));
        }
        ar << int(images.size());
        for (const auto& [path, bmp] : images) {
            ar << CStringW(path) << int(bmp.size());
            ar.Write(bmp.data(), UINT(bmp.size()));
        }
        return;
    }
    // Every entry takes at least one byte of the file, so no count may exceed its length.
    const ULONGLONG length = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    int stored = 0;
    ar >> stored;
    // A file made at another colour depth is ignored as a whole.
    if (stored != depth)
        return;
    int count = 0;
    ar >> count;
    if (count < 0 || ULONGLONG(count) > length)
        return;
    for (int i = 0; i < count; ++i) {
        CStringW path, value;
        ar >> path >> value;
        m_captions[std::u16string(path.View())] = std::u16string(value.View());
    }
    ar >> count;
    if (count < 0 || ULONGLONG(count) > length)
        return;
    std::uint64_t decoded = 0;
    for (int i = 0; i < count; ++i) {
        CStringW path;
        int size = 0;
        ar >> path >> size;
        // Checked before the buffer is allocated, so a damaged size cannot ask for more memory
        // than the file is long.
        if (size < 0 || ULONGLONG(size) > length)
            return;
        std::string bytes(size_t(size), '\0');
        if (size > 0 && ar.Read(bytes.data(), UINT(size)) != UINT(size))
            return;
        // Pictures past the budget are left to be rendered again when shown.
        if (bytes.size() >= 54) {
            // The cost is worked out from the header before decoding, at four bytes a pixel. A
            // 4096 by 4096 picture takes 64 MiB, so two just fit the budget and a third ends the
            // loading. A negative width turns into a huge unsigned value and is counted as 4096.
            const std::uint64_t w = std::min<DWORD>(Get32(bytes, 18), DWORD(kMaxThumbSide));
            const LONG hRaw = LONG(Get32(bytes, 22));
            const std::uint64_t h = std::min<std::uint64_t>(BmpRowCount(hRaw), kMaxThumbSide);
            decoded += w * h * 4;
            if (decoded > kMaxDecodedBytes)
                return;
        }
        QImage image = ReadBmpFileImage(bytes);
        // An unreadable picture is skipped and its caption stays alone; Find then reports a miss.
        if (!image.isNull())
            m_bitmaps[std::u16string(path.View())] = std::make_unique<QImage>(std::move(image));
    }
}

void TemplateCache::Load(const CString& path, int depth)
{
    if (m_loaded)
        return;
    // Set before the file is read, so a missing or damaged file is not tried again.
    m_loaded = true;
    std::string bytes;
    if (!vx::ReadWholeFile(path.View(), bytes, kMaxCacheFileBytes) || bytes.empty())
        return;
    // The memory file works on bytes directly, so the string must outlive both it and the archive.
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load, 4096);
        Serialize(ar, depth);
    } catch (const CException&) {
        // A cut or damaged file: what was read stays, the rest is rendered again.
    }
}

void TemplateCache::Save(const CString& path, int depth)
{
    try {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, 4096);
            Serialize(ar, depth);
            // The archive buffers its output, so it has to be closed before the length is taken
            // and the data read back.
            ar.Close();
        }
        const ULONGLONG size = file.GetLength();
        std::string bytes(size_t(size), '\0');
        file.SeekToBegin();
        file.Read(bytes.data(), UINT(size));
        vx::WriteFileAtomically(vx::NativePath(path.View()), bytes);
    } catch (const CException&) {
    }
    // The cache is emptied even when writing failed. m_loaded stays set, so a later Load on the
    // same object does nothing.
    Clear();
}

TemplateCache& AppTemplateCache()
{
    static TemplateCache cache;
    return cache;
}

int ScreenColorDepth()
{
    // Screens exist only under a QGuiApplication. Without one, or without a primary screen, 32 is
    // assumed, so loading and saving still agree on a depth.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->depth() : 32;
}

void LoadTemplateCache(const CString& path) { AppTemplateCache().Load(path, ScreenColorDepth()); }

void SaveTemplateCache(const CString& path) { AppTemplateCache().Save(path, ScreenColorDepth()); }

void ClearTemplateCache() { AppTemplateCache().Clear(); }

void WatchDisplayChanges()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The property on the application marks the connections as made, so repeated calls do not add
    // them twice.
    if (!app || app->property("vxWatchesDisplay").toBool())
        return;
    app->setProperty("vxWatchesDisplay", true);
    // With app as the context object, the connections end when the application object does.
    // Screens plugged in later need their own watch, which screenAdded gives them.
    auto watch = [app](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, app, [] { ClearTemplateCache(); });
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, app, [] { ClearTemplateCache(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen* screen) {
        watch(screen);
        ClearTemplateCache();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { ClearTemplateCache(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { ClearTemplateCache(); });
}

CString TemplateCachePath() { return GetAppDataFolder(u"VxTemplate.tmp", nullptr); }

} // namespace vx::launcher
