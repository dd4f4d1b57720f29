// The bitmaps and metafiles the shared controls read from disk, bad files included.
#include "vx/frame/dib.h"
#include "vx/frame/skin.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Goes through QString because the paths are UTF-8 and CString holds UTF-16. The QString has a
// name so that its buffer lives until the CString has been built from it.
CString Wide(const std::string& s)
{
    const QString q = QString::fromStdString(s);
    return CString(reinterpret_cast<const char16_t*>(q.utf16()));
}

// Returns the file's bytes so that damaged copies can be made from a valid bitmap. The check is an
// EXPECT because an ASSERT can't be used in a function that returns a value.
std::string BmpBytes(const QImage& image, const std::string& path)
{
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return vx::test::ReadAll(path);
}

TEST(ControlFiles, BitmapsWithTheirPalettes)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    QImage deep(5, 3, QImage::Format_RGB32);
    deep.fill(QColor(10, 200, 30));
    const std::string deepPath = dir / "deep.bmp";
    const std::string deepBytes = BmpBytes(deep, deepPath);
    CDib dib;
    ASSERT_TRUE(dib.LoadFromFile(Wide(deepPath)));
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    EXPECT_GE(dib.BitCount(), 24);
    // A bitmap of this depth has no colour table of its own, so a halftone palette stands in; the
    // indexed one below brings its own colours.
    EXPECT_TRUE(dib.HalftonePalette());
    // The far corner is read because rows in a BMP are padded to 4 bytes: five pixels of 3 bytes
    // take 15 and are stored as 16. A wrong row length or order would show most clearly away from
    // the first pixel.
    EXPECT_EQ(dib.ToImage().pixelColor(4, 2), QColor(10, 200, 30));
    EXPECT_EQ(dib.ToImage(10, 6).size(), QSize(10, 6));
    EXPECT_EQ(std::u16string(dib.Path().GetString()), std::u16string(Wide(deepPath).GetString()));

    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(1);
    const std::string indexedPath = dir / "indexed.bmp";
    BmpBytes(indexed, indexedPath);
    CDib small;
    ASSERT_TRUE(small.LoadFromFile(Wide(indexedPath)));
    EXPECT_FALSE(small.HalftonePalette());
    // At least two, since the file may hold a longer table than the two colours that were set.
    ASSERT_GE(small.PaletteEntries().size(), 2u);
    EXPECT_EQ(small.PaletteEntries()[0], RGB(255, 0, 0));
    EXPECT_EQ(small.PaletteEntries()[1], RGB(0, 0, 255));

    // Bad files: nothing loads, nothing crashes.
    std::string tall = deepBytes;
    const int32_t height = 100000;
    std::memcpy(tall.data() + 22, &height, 4); // the header's height passes the file's end
    std::string notBm = deepBytes;
    notBm[0] = 'X';
    const struct {
        const char* name;
        // The cut file keeps 40 bytes, which is the 14-byte file header and only 26 bytes of the
        // information header.
        std::string bytes;
    } bad[] = {{"tall.bmp", tall}, {"cut.bmp", deepBytes.substr(0, 40)}, {"notbm.bmp", notBm}, {"empty.bmp", ""}};
    for (const auto& b : bad) {
        const std::string path = dir / b.name;
        vx::test::WriteAll(path, b.bytes);
        CDib d;
        EXPECT_FALSE(d.LoadFromFile(Wide(path))) << b.name;
        EXPECT_TRUE(d.IsNull()) << b.name;
        EXPECT_TRUE(d.ToImage().isNull()) << b.name;
    }
    CDib missing;
    EXPECT_FALSE(missing.LoadFromFile(Wide(dir / "none.bmp")));
    // The same failure by the resource path: an ID that has no bitmap. A skin that failed to load
    // keeps an empty outline and refuses to be applied.
    EXPECT_FALSE(missing.LoadFromResource(65000));
    CDialogSkin skin;
    EXPECT_FALSE(skin.Load(65000));
    EXPECT_TRUE(skin.Outline().isEmpty());
    EXPECT_FALSE(skin.Apply(nullptr));
}

TEST(ControlFiles, MetafileDataNeedsAHeaderRecord)
{
    vx::test::TempDir dir;
    // Builds the smallest header by hand: the record type 1 at offset 0 and the frame rectangle at
    // offset 24. The other bytes stay zero.
    std::string emf(88, '\0');
    const uint32_t type = 1, frame[4] = {0, 0, 2100, 2970};
    std::memcpy(emf.data(), &type, 4);
    std::memcpy(emf.data() + 24, frame, 16);
    std::string other = emf;
    other[0] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        bool copied;
    } cases[] = {{"good.emf", emf, true}, {"other.emf", other, false}, {"empty.emf", "", false}};
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        vx::test::WriteAll(path, c.bytes);
        MetafileFileData data;
        // Loading only reads the file, so it succeeds for the wrong record type and even for an
        // empty file. The content is judged by Copy.
        ASSERT_TRUE(data.Load(Wide(path))) << c.name;
        // Starts at a value that is neither result, so the check for 0 proves that Copy wrote it.
        UINT message = 99;
        const std::string copy = data.Copy(&message);
        EXPECT_EQ(message, 0u) << c.name;
        EXPECT_EQ(copy.empty(), !c.copied) << c.name;
        if (c.copied)
            EXPECT_EQ(copy, c.bytes);
        // Once the buffer is freed the object has nothing more to copy, good header or not.
        data.FreeConvBuffer();
        EXPECT_TRUE(data.Copy().empty());
    }
    RECT r{};
    ASSERT_TRUE(MetafileFileData::Frame(emf, r));
    EXPECT_EQ(r.right, 2100);
    EXPECT_EQ(r.bottom, 2970);
    // The frame's four numbers end at byte 40, so 30 bytes cut it in the middle.
    EXPECT_FALSE(MetafileFileData::Frame(emf.substr(0, 30), r));
    MetafileFileData missing;
    EXPECT_FALSE(missing.Load(Wide(dir / "none.emf")));
    UINT message = 0;
    EXPECT_TRUE(missing.Copy(&message).empty());
    // Only a file that couldn't be read gives a message number; wrong content gives an empty copy
    // and 0.
    EXPECT_EQ(message, 602u);
}

} // namespace
