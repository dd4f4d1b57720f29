// The template thumbnail cache: its file in the archive layout, what a damaged or foreign file
// gives, the BMP images it holds, and when a rendering may be taken again.
#include "fixture.h"

#include "vx/launcher/thumbcache.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include "vx/testing/bounded.h"
#include "vx/testing/testapp.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>

#include <filesystem>
#include <functional>

using namespace vx::launcher;
using launchertest::W;

namespace {

// The loop takes the bytes as unsigned char; a signed byte above 0x7F would give a negative index
// into the digits.
std::string Hex(std::string_view b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Gives the bytes a cache writes. The archive buffers its output, so it is closed before the
// length is taken, and the file is rewound because writing left it at its end.
std::string Stored(TemplateCache& cache, int depth)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        cache.Serialize(ar, depth);
        ar.Close();
    }
    std::string bytes(size_t(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

// Reads a cache from bytes that may be damaged. The cache is declared outside the try block, so
// entries read before an exception are still returned. The bytes are taken by value because the
// memory file needs a writable buffer, which must outlive the archive.
TemplateCache Loaded(std::string bytes, int depth)
{
    TemplateCache cache;
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load);
        cache.Serialize(ar, depth);
    } catch (const CException&) {
    }
    return cache;
}

// One corner pixel differs from the rest, so a picture that comes back flipped or mirrored does
// not compare equal.
QImage Picture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    return image;
}

ThumbKey Key()
{
    ThumbKey k;
    k.fileTime = u"20261216044451";
    k.width = 120;
    k.height = 80;
    k.viewMode = 1;
    k.unit = 0;
    k.printerId = u"4C34";
    return k;
}

// Overwrites four bytes with the low byte first, as the archive and BMP headers store numbers. The
// string must already reach to at + 4.
void Put32(std::string& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

TEST(TemplateCacheFile, ACaptionEntryIsWrittenInTheArchiveLayout)
{
    TemplateCache cache;
    cache.m_captions[u"C:\\a.lbx"] = u"k,x";
    const std::string bytes = Stored(cache, 32);
    // In order: the depth 32 (20 hex), one caption, then the path and its value, then no pictures.
    // Each string starts with FF FE FF and its length in characters, 8 for the path, followed by
    // two bytes per character.
    EXPECT_EQ(Hex(bytes),
              "20 00 00 00 01 00 00 00 "
              "FF FE FF 08 43 00 3A 00 5C 00 61 00 2E 00 6C 00 62 00 78 00 "
              "FF FE FF 03 6B 00 2C 00 78 00 "
              "00 00 00 00");
}

TEST(TemplateCacheFile, ARoundTripKeepsCaptionsAndPictures)
{
    TemplateCache cache;
    const QImage picture = Picture(7, 5, qRgb(200, 100, 50));
    cache.Store(u"/t/a.lbx", Key(), u"62 mm x 29 mm", picture);
    cache.Store(u"/t/b.lbx", Key(), u"Roll, 62 mm", Picture(3, 3, qRgb(0, 0, 255)));
    const std::string bytes = Stored(cache, 24);
    TemplateCache back = Loaded(bytes, 24);
    EXPECT_EQ(back.m_captions, cache.m_captions);
    ASSERT_EQ(back.BitmapCount(), 2u);
    CString caption;
    QImage image;
    ASSERT_TRUE(back.Find(u"/t/a.lbx", Key(), caption, image));
    EXPECT_EQ(caption, CString(u"62 mm x 29 mm"));
    // Images compare equal only in the same format, so the loaded one is converted to that of the
    // original first.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), picture);
    // A caption holding a comma is cut at it: the key ends at the first comma.
    ASSERT_TRUE(back.Find(u"/t/b.lbx", Key(), caption, image));
    EXPECT_EQ(caption, CString(u"Roll, 62 mm"));
}

TEST(TemplateCacheFile, AFileOfAnotherDepthOrDamagedIsNotTaken)
{
    TemplateCache cache;
    cache.Store(u"/t/a.lbx", Key(), u"c", Picture(4, 4, qRgb(9, 9, 9)));
    cache.Store(u"/t/b.lbx", Key(), u"d", Picture(4, 4, qRgb(8, 8, 8)));
    const std::string bytes = Stored(cache, 32);
    // The file names its depth first, and a different one from that asked for yields an empty
    // cache.
    EXPECT_EQ(Loaded(bytes, 24).CaptionCount(), 0u);
    // Cut anywhere: what was read before the cut stays, nothing past it is read.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        TemplateCache part = Loaded(bytes.substr(0, cut), 32);
        EXPECT_LE(part.BitmapCount(), 2u);
        EXPECT_LE(part.CaptionCount(), 2u);
    }
    // Counts and sizes that the file cannot hold stop the reading before anything is made.
    std::string lying = bytes;
    // Offset 4, right after the depth, holds the number of captions.
    Put32(lying, 4, 0x7FFFFFFF);
    EXPECT_EQ(Loaded(lying, 32).CaptionCount(), 0u);
    TemplateCache onlyCaptions;
    // The caption is set directly, since Store would add a picture too. Without pictures, the
    // picture count is the last four bytes of the file, which the next lines overwrite.
    onlyCaptions.m_captions[u"p"] = u"v";
    std::string big = Stored(onlyCaptions, 32);
    Put32(big, big.size() - 4, 0x40000000);
    EXPECT_EQ(Loaded(big, 32).BitmapCount(), 0u);
}

TEST(TemplateCacheFile, ADamagedImageIsSkippedAndTheNextOneRead)
{
    TemplateCache cache;
    cache.Store(u"/t/a.lbx", Key(), u"c", Picture(4, 4, qRgb(9, 9, 9)));
    cache.Store(u"/t/b.lbx", Key(), u"d", Picture(4, 4, qRgb(8, 8, 8)));
    std::string bytes = Stored(cache, 32);
    // The first image's bit offset points past its end.
    const size_t bm = bytes.find("BM");
    ASSERT_NE(bm, std::string::npos);
    Put32(bytes, bm + 10, 0x10000);
    TemplateCache back = Loaded(bytes, 32);
    // The size stored before each image lets the reader step over the bad one and go on with the
    // next.
    EXPECT_EQ(back.BitmapCount(), 1u);
    EXPECT_EQ(back.m_bitmaps.count(u"/t/b.lbx"), 1u);
}

TEST(TemplateCacheFile, BmpImagesAreCheckedAgainstTheirOwnSize)
{
    const std::string bmp = CreateBmpFileImage(Picture(3, 2, qRgb(10, 20, 30)));
    // 54 bytes of headers, rows of 3 x 3 bytes padded to 12.
    ASSERT_EQ(bmp.size(), 54u + 24u);
    // 4E is 78, the whole size, and 36 is 54, where the pixels start.
    EXPECT_EQ(Hex(bmp.substr(0, 14)), "42 4D 4E 00 00 00 00 00 00 00 36 00 00 00");
    EXPECT_FALSE(ReadBmpFileImage(bmp).isNull());
    EXPECT_EQ(ReadBmpFileImage(bmp).pixel(0, 0), qRgb(1, 2, 3));
    // Each case spoils one header field. A file size of 77 is one short of 78, pixels starting at
    // 40 would lie inside the headers, and from 70 only 8 of the 24 bytes needed are left. A
    // height of 50 would need 600 bytes.
    const struct {
        size_t at;
        DWORD value;
    } damage[] = {{2, 77},  {10, 40}, {10, 70}, {18, 0}, {18, 100000}, {22, 50}, {22, 0x80000000},
                  {28, 8}, {30, 1},  {14, 100}};
    for (const auto& d : damage) {
        std::string bad = bmp;
        // The bit depth is a two-byte field, so just its low byte is changed.
        if (d.at == 28)
            bad[28] = char(d.value);
        else
            Put32(bad, d.at, d.value);
        EXPECT_TRUE(ReadBmpFileImage(bad).isNull()) << d.at << " " << d.value;
    }
    // 60 bytes hold the complete headers but only 6 of the 24 pixel bytes.
    EXPECT_TRUE(ReadBmpFileImage(bmp.substr(0, 60)).isNull());
}

// A stored height of the lowest 32-bit value once overflowed when negated.
TEST(TemplateCacheFile, BmpHeightsOfEitherSignGiveTheirRows)
{
    // A negative BMP height means rows stored from the top down, so the count is its magnitude.
    // For the lowest value that is 2147483648, which a signed 32-bit number cannot hold; hence the
    // 64-bit result.
    const struct {
        LONG stored;
        std::uint64_t rows;
    } cases[] = {{0, 0}, {2, 2}, {-2, 2}, {INT32_MAX, 2147483647u}, {INT32_MIN, 2147483648u}};
    for (const auto& c : cases)
        EXPECT_EQ(BmpRowCount(c.stored), c.rows) << c.stored;
}

// A cache file of 1-bit pictures of the largest side grows 32 times when decoded: the pictures
// past the decoding budget are not taken (they are rendered again when shown), so a 40 MB file
// cannot take gigabytes.
TEST(TemplateCacheFile, DecodedPicturesStayWithinTheirBudget)
{
    constexpr int kSide = 4096, kPictures = 20;
    // At one bit per pixel a row takes 512 bytes and a picture 2 MB. The pixels start at 62, after
    // 54 bytes of headers and two palette entries of 4 bytes.
    const size_t row = kSide / 8, bits = row * kSide;
    std::string bmp(62 + bits, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, DWORD(bmp.size()));
    Put32(bmp, 10, 62);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, kSide);
    Put32(bmp, 22, kSide);
    bmp[26] = 1;
    bmp[28] = 1;
    Put32(bmp, 58, 0x00FFFFFF); // the second palette entry: white
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Writes by hand what Serialize would: depth 32, no captions, the picture count, then a
        // name, a size and the bytes for each picture. A change of the cache's layout has to be
        // followed here.
        ar << 32 << 0 << kPictures;
        for (int i = 0; i < kPictures; ++i) {
            const std::u16string name = u"/t/" + std::u16string(1, char16_t(u'a' + i)) + u".lbx";
            ar << CStringW(name.c_str()) << int(bmp.size());
            ar.Write(bmp.data(), UINT(bmp.size()));
        }
        ar.Close();
    }
    std::string bytes(size_t(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    bmp.clear();
    const auto run = vx::test::RunBounded(
        [&] { return std::to_string(Loaded(std::move(bytes), 32).BitmapCount()); }, 60, 4096);
    ASSERT_TRUE(run.exited) << run.Describe();
    // A decoded picture takes 4096 x 4096 x 4 bytes, or 64 MB. Two make 128 MB and the third is no
    // longer taken; all twenty would need 1280 MB, well over the 600 allowed for the peak.
    EXPECT_EQ(run.result, "2") << run.Describe();
    EXPECT_LT(run.peakMb, 600) << run.Describe();
    EXPECT_LT(run.seconds, 30) << run.Describe();
}

TEST(TemplateCacheKey, ARenderingIsTakenOnlyForTheSameKey)
{
    TemplateCache cache;
    cache.Store(u"/t/a.lbx", Key(), u"cap", Picture(2, 2, qRgb(1, 1, 1)));
    CString caption;
    QImage image;
    EXPECT_TRUE(cache.Find(u"/t/a.lbx", Key(), caption, image));
    // The key fields are joined by underscores in a fixed order, and the caption follows after a
    // comma.
    EXPECT_EQ(cache.m_captions[u"/t/a.lbx"], u"20261216044451_120_80_1_0_4C34,cap");
    // Changes one field in a copy of the key, so a hit would mean that Find ignores that field.
    auto changed = [&](auto change) {
        ThumbKey k = Key();
        change(k);
        return cache.Find(u"/t/a.lbx", k, caption, image);
    };
    EXPECT_FALSE(changed([](ThumbKey& k) { k.fileTime = u"20261216044452"; }));
    EXPECT_FALSE(changed([](ThumbKey& k) { k.printerId = u"5430"; }));
    EXPECT_FALSE(changed([](ThumbKey& k) { k.unit = 1; }));
    EXPECT_FALSE(changed([](ThumbKey& k) { k.width = 121; }));
    EXPECT_FALSE(changed([](ThumbKey& k) { k.height = 81; }));
    EXPECT_FALSE(changed([](ThumbKey& k) { k.viewMode = 0; }));
    // Another spelling of the path is another entry.
    EXPECT_FALSE(cache.Find(u"/t/A.lbx", Key(), caption, image));
    // A new rendering replaces both entries.
    ThumbKey newer = Key();
    newer.fileTime = u"20270101000000";
    cache.Store(u"/t/a.lbx", newer, u"new", Picture(2, 2, qRgb(5, 5, 5)));
    // The count stays at 1, so the new picture took the place of the old one under the same path.
    EXPECT_EQ(cache.BitmapCount(), 1u);
    EXPECT_FALSE(cache.Find(u"/t/a.lbx", Key(), caption, image));
    ASSERT_TRUE(cache.Find(u"/t/a.lbx", newer, caption, image));
    EXPECT_EQ(caption, CString(u"new"));
}

class TemplateCacheOnDisk : public launchertest::LauncherTest {};

TEST_F(TemplateCacheOnDisk, TouchingTheFileMissesTheCacheAfterARestart)
{
    const std::string label = Path("t.lbx");
    vx::test::WriteAll(label, "x");
    const CString path = W(label);
    ThumbKey key = Key();
    key.fileTime = ThumbFileTime(path);
    // The file time is text of 14 characters, the same form as in Key().
    ASSERT_EQ(key.fileTime.GetLength(), 14);
    TemplateCache cache;
    cache.Store(path, key, u"c", Picture(2, 2, qRgb(1, 1, 1)));
    const CString file = W(Path("VxTemplate.tmp"));
    cache.Save(file, 32);
    // Saving empties the cache in memory. The hit further down can therefore come only from the
    // file.
    EXPECT_EQ(cache.CaptionCount(), 0u);
    TemplateCache next;
    next.Load(file, 32);
    EXPECT_TRUE(next.IsLoaded());
    CString caption;
    QImage image;
    EXPECT_TRUE(next.Find(path, key, caption, image));
    // Loaded once per process.
    next.Clear();
    next.Load(file, 32);
    EXPECT_EQ(next.CaptionCount(), 0u);
    // A whole hour is added because the time text is short, and a tiny change might not show in
    // it.
    std::filesystem::last_write_time(label, std::filesystem::last_write_time(label) + std::chrono::hours(1));
    ThumbKey touched = key;
    touched.fileTime = ThumbFileTime(path);
    TemplateCache third;
    third.Load(file, 32);
    EXPECT_NE(touched.fileTime, key.fileTime);
    EXPECT_FALSE(third.Find(path, touched, caption, image));
    // A missing file loads nothing and is no error.
    TemplateCache none;
    none.Load(W(Path("missing.tmp")), 32);
    // The cache counts as loaded even so, which keeps the missing file from being tried again.
    EXPECT_TRUE(none.IsLoaded());
    EXPECT_EQ(none.CaptionCount(), 0u);
}

} // namespace

TEST(TemplateCacheDisplay, EveryKindOfDisplayChangeEmptiesTheCache)
{
    // The application must exist before the watching starts, as the screens and their signals
    // belong to it.
    vx::EnsureTestApplication();
    WatchDisplayChanges();
    // Start-up may watch again; it changes nothing.
    WatchDisplayChanges();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The signals are sent by hand with the present values, so the cache must be emptied by the
    // signal itself and not by comparing old and new settings.
    const std::function<void()> changes[] = {
        [&] { Q_EMIT screen->geometryChanged(screen->geometry()); },
        [&] { Q_EMIT screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch()); },
        [&] { Q_EMIT qGuiApp->primaryScreenChanged(screen); },
    };
    CString caption;
    QImage image;
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // The cache is shared by the whole process and the pass before emptied it, so each pass
        // stores its entry again. Finding it first proves that the later miss comes from the
        // signal.
        AppTemplateCache().Store(u"/t/a.lbx", Key(), u"cap", Picture(2, 2, qRgb(1, 1, 1)));
        ASSERT_TRUE(AppTemplateCache().Find(u"/t/a.lbx", Key(), caption, image));
        changes[i]();
        EXPECT_FALSE(AppTemplateCache().Find(u"/t/a.lbx", Key(), caption, image));
        EXPECT_EQ(AppTemplateCache().BitmapCount(), 0u);
    }
}
