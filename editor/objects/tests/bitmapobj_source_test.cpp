// How pictures reach a picture object: files, the clipboard, bitmaps of other code, the
// return-address picture; and the picture it offers to the clipboard.
#include "bitmapobj_env.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/dibhelp.h"
#include "vx/gdi/bmp.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/imgimport.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/res.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QtGui/QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using bmptest::PictureTest;

CString PathOf(const std::string& native)
{
    return CString(vx::FromUtf8(native).c_str());
}

// Equal arguments give equal bytes, so a test can write the file and later compare with the same
// vector. The fill covers the whole bit buffer, row padding included, which makes the picture one
// even grey.
std::vector<BYTE> Encoded(int w, int h, vx::ImageFormat format)
{
    vx::Dib dib;
    dib.Create(w, h, 24);
    std::fill(dib.Bits().begin(), dib.Bits().end(), BYTE(90));
    return vx::EncodeImage(dib, format, 90);
}

// The DIB part (no file header) of a BMP image.
std::vector<BYTE> DibOf(const std::vector<BYTE>& bmp)
{
    // A BITMAPFILEHEADER has 14 bytes; what is left starts with the info header, as the
    // clipboard's DIB format wants it. The input must have at least 14 bytes, or the first
    // iterator would lie past the end.
    return std::vector<BYTE>(bmp.begin() + 14, bmp.end());
}

TEST_F(PictureTest, FilesKeepTheirJpegBytesAndSizeTheFrame)
{
    SetProfileInt(u"Layout Settings", u"ImageSize", 1); // 360 dots an inch without a printer
    const std::vector<BYTE> jpeg = Encoded(36, 18, vx::ImageFormat::Jpeg);
    const std::vector<BYTE> png = Encoded(36, 18, vx::ImageFormat::Png);
    bmptest::WriteFile(dir / "a.jpg", jpeg);
    bmptest::WriteFile(dir / "a.png", png);
    CBitmapObj fromJpeg(RECT{100, 100, 101, 101});
    ASSERT_TRUE(fromJpeg.LoadFromFile(PathOf(dir / "a.jpg"), FALSE, FALSE));
    EXPECT_EQ(fromJpeg.m_sourceBytes, jpeg);
    EXPECT_EQ(fromJpeg.m_originalName, PathOf(dir / "a.jpg"));
    // 36 pixels at 360 dots an inch are a tenth of an inch, and the frame counts 720 units to the
    // inch: 72 units wide, and 36 high for 18 pixels. The left top corner stays, so the far corner
    // is 100 + 72 = 172 and 100 + 36 = 136.
    const RECT sized{100, 100, 172, 136};
    EXPECT_TRUE(EqualRect(&fromJpeg.m_rect, &sized));
    EXPECT_TRUE(EqualRect(&fromJpeg.m_orgRect, &sized));
    CBitmapObj fromPng(RECT{0, 0, 1, 1});
    ASSERT_TRUE(fromPng.LoadFromFile(PathOf(dir / "a.png"), FALSE, FALSE));
    // Other kinds keep the picture as loaded.
    EXPECT_EQ(fromPng.m_sourceBytes, fromPng.m_image);
    EXPECT_EQ(fromPng.GetImageDataType(), VX_PICTURE_BITMAP);
    // A file that is no picture leaves the old picture in place.
    bmptest::WriteFile(dir / "b.png", {'n', 'o', 'p', 'e'});
    // A copy, not a reference: the failed load below is compared with the bytes as they were
    // before it.
    const std::vector<BYTE> before = fromPng.m_image;
    EXPECT_FALSE(fromPng.LoadFromFile(PathOf(dir / "b.png"), FALSE, FALSE));
    EXPECT_EQ(fromPng.m_image, before);
}

// The file names the picture progress windows showed while a filter of the application is in.
class ProgressWindowsShown : public QObject {
public:
    // A filter on the application object sees the events of all objects in its thread before they
    // are delivered, so a window that lives just inside a load call is found too. The destructor
    // takes the filter out again.
    ProgressWindowsShown() { qApp->installEventFilter(this); }
    ~ProgressWindowsShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* wnd = dynamic_cast<CImageExchangingProgress*>(CWnd::FromWidget(static_cast<QWidget*>(watched)));
            if (wnd) {
                CString file;
                // The text is read at the moment of the Show event, so the loader must have set
                // the file name before it shows the window.
                wnd->GetDlgItemText(vx::kImageProgressFile, file);
                files.push_back(file);
            }
        }
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }
    std::vector<CString> files;
};

TEST_F(PictureTest, LoadingAJpegShowsTheProgressWindowWhenAsked)
{
    static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(pack);
    vx::SetResourceLibrary(pack);
    bmptest::WriteFile(dir / "photo.jpg", Encoded(36, 18, vx::ImageFormat::Jpeg));
    bmptest::WriteFile(dir / "photo.png", Encoded(36, 18, vx::ImageFormat::Png));
    // In ReplaceImageFromFile the bit 2 of the flags decides: 0 and 1 show the window, 2 and 3 do
    // not. The PNG rows ask for progress in both ways and get no window, so the kind of file
    // counts as well.
    const struct {
        const char* file;
        int call; // 0: LoadFromFile with the progress flag; 1: ReplaceImageFromFile with flags
        UINT arg;
        bool shown;
    } cases[] = {
        {"photo.jpg", 0, TRUE, true},  {"photo.jpg", 0, FALSE, false}, {"photo.jpg", 1, 0, true},
        {"photo.jpg", 1, 1, true},     {"photo.jpg", 1, 2, false},     {"photo.jpg", 1, 3, false},
        {"photo.png", 0, TRUE, false}, {"photo.png", 1, 0, false},
    };
    for (const auto& c : cases) {
        CBitmapObj picture(RECT{0, 0, 100, 100});
        ProgressWindowsShown watch;
        const CString path = PathOf(dir / c.file);
        ASSERT_TRUE(c.call == 0 ? picture.LoadFromFile(path, FALSE, BOOL(c.arg)) : picture.ReplaceImageFromFile(path, c.arg))
            << c.file << " " << c.call << " " << c.arg;
        ASSERT_EQ(watch.files.size(), c.shown ? 1u : 0u) << c.file << " " << c.call << " " << c.arg;
        if (c.shown)
            EXPECT_EQ(watch.files[0], CString(vx::FromUtf8(c.file).c_str()));
    }
}

TEST_F(PictureTest, ReplacingKeepsTheEffectOnlyForColourBitmaps)
{
    bmptest::WriteFile(dir / "colour.bmp", bmptest::Solid(8, 8, RGB(1, 200, 3)));
    bmptest::WriteFile(dir / "mono.bmp", bmptest::OneBit(8, 8));
    // Flag 1 asks to keep the effect. With the colour bitmap 36214 stays; without the flag, or
    // with the mono bitmap in spite of it, the effect goes back to 36211 and the trimming switch
    // to 0.
    struct Case {
        const char* file;
        UINT flags;
        int effect;
    } cases[] = {{"colour.bmp", 1, 36214}, {"colour.bmp", 0, 36211}, {"mono.bmp", 1, 36211}};
    for (const Case& c : cases) {
        CBitmapObj picture(RECT{0, 0, 500, 500});
        picture.m_image = bmptest::Solid(4, 4, 0);
        picture.m_effect = 36214;
        picture.m_trimming = 1;
        ASSERT_TRUE(picture.ReplaceImageFromFile(PathOf(dir / c.file), c.flags)) << c.file;
        EXPECT_EQ(picture.m_effect, c.effect) << c.file << c.flags;
        EXPECT_EQ(picture.m_trimming, c.effect == 36214 ? 1 : 0) << c.file << c.flags;
        // The crop is fitted to the new picture in all three cases, also where trimming stays on:
        // its right edge is the 8 pixels of the file, not the 4 of the old picture.
        EXPECT_EQ(picture.m_trimRect.right, 8) << c.file;
    }
}

TEST_F(PictureTest, ReplacingATurnedPictureTurnsTheNewOne)
{
    bmptest::WriteFile(dir / "wide.bmp", bmptest::Solid(40, 10, RGB(9, 9, 9)));
    CBitmapObj picture(RECT{0, 0, 400, 100});
    picture.m_image = bmptest::Solid(40, 10, 0);
    picture.m_trimRect = RECT{0, 0, 40, 10};
    ASSERT_TRUE(picture.SetAngle(90));
    // The file holds 40 x 10 pixels and the object stands at 90 degrees, so the stored picture
    // must come out as 10 x 40: the turn is applied to the pixels, and m_angle keeps its value.
    ASSERT_TRUE(picture.ReplaceImageFromFile(PathOf(dir / "wide.bmp"), 2));
    EXPECT_EQ(picture.m_angle, 90);
    EXPECT_EQ(bmptest::SizeOf(picture.m_image).cx, 10);
    EXPECT_EQ(bmptest::SizeOf(picture.m_image).cy, 40);
}

TEST_F(PictureTest, BitmapsOfOtherCodeAreTakenWithTheirFrame)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(10, 10, 1, 32, nullptr));
    CBitmapObj picture;
    const RECT frame{70, 80, 170, 180};
    ASSERT_TRUE(picture.SetFromBitmap(&bitmap, frame, 1));
    // SetFromBitmap takes the GDI bitmap over: the caller's CBitmap is left without a handle. The
    // last argument, 1, makes the picture count as monochrome although the source has 32 bits a
    // pixel.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_TRUE(picture.IsMonochromeBitmap());
    EXPECT_TRUE(EqualRect(&picture.m_rect, &frame));
    EXPECT_TRUE(EqualRect(&picture.m_orgRect, &frame));
    const RECT natural{0, 0, 10, 10};
    EXPECT_TRUE(EqualRect(&picture.m_trimRect, &natural));
    EXPECT_EQ(picture.m_trimming, 0);
    CBitmap none;
    EXPECT_FALSE(picture.SetFromBitmap(&none, frame, 0));
}

TEST_F(PictureTest, PasteTakesTheFormatsInTheirOrder)
{
    COleDataSource source;
    const std::vector<BYTE> dib = DibOf(bmptest::Solid(5, 3, RGB(10, 20, 30)));
    source.CacheData(VX_CF_DIB, dib.data(), dib.size());
    // A metafile picture: MM_ANISOTROPIC, 2000 x 1000, then the metafile bits.
    std::vector<BYTE> mfp(16, 0);
    const std::int32_t head[4] = {8, 2000, 1000, 0};
    std::memcpy(mfp.data(), head, 16);
    const std::vector<BYTE> wmf = bmptest::Placeable();
    // The first 22 bytes are the placeable header, which this clipboard format does not carry; the
    // mapping mode and extents in front take its place.
    mfp.insert(mfp.end(), wmf.begin() + 22, wmf.end());
    source.CacheData(VX_CF_METAFILEPICT, mfp.data(), mfp.size());
    COleDataObject data;
    data.Attach(&source);
    CBitmapObj picture(RECT{0, 0, 10, 10});
    // With format 0 the object picks by its own ranking: the metafile picture wins though the DIB
    // was cached first. A format that is asked for is returned if the source has it, else 0.
    // Without a data object the answer is the enhanced metafile.
    EXPECT_EQ(picture.GetPasteFormat(&data, 0), VX_CF_METAFILEPICT);
    EXPECT_EQ(picture.GetPasteFormat(&data, VX_CF_DIB), VX_CF_DIB);
    EXPECT_EQ(picture.GetPasteFormat(&data, VX_CF_ENHMETAFILE), 0u);
    EXPECT_EQ(picture.GetPasteFormat(nullptr, 0), VX_CF_ENHMETAFILE);
    // Format 0 leaves the choice to the object, so this takes the metafile picture. The bits came
    // without a placeable header, yet the stored picture is placeable: pasting puts a header in
    // front.
    ASSERT_TRUE(picture.PasteData(&data, 0, 0));
    // 3 inches by 1.5 inches.
    EXPECT_EQ(picture.GetImageDataType(), VX_PICTURE_PLACEABLE);
    EXPECT_EQ(picture.GetNaturalSize().cx, 2160);
    EXPECT_EQ(picture.GetNaturalSize().cy, 1080);
    // Style 5 is PS_NULL, so the pen of the pasted picture draws no line.
    EXPECT_EQ(picture.m_logPen.lopnStyle, 5u);
    ASSERT_TRUE(picture.PasteData(&data, VX_CF_DIB, 0));
    EXPECT_EQ(bmptest::PixelOf(picture.m_image, 4, 2), RGB(10, 20, 30));
    // Without a data object the picture is cleared.
    picture.m_originalName = u"x.bmp";
    EXPECT_TRUE(picture.PasteData(nullptr, 0, 0));
    EXPECT_TRUE(picture.m_image.empty());
    EXPECT_TRUE(picture.m_originalName.IsEmpty());
}

TEST_F(PictureTest, ThirtyTwoBitDibIsRefused)
{
    // The DIB is well formed, so it is the 32 bits a pixel that make the paste fail. Images of the
    // platform clipboard still get in, as the next test shows, because they are brought to 24 bits
    // before they are handed out as DIB.
    vx::Dib dib;
    ASSERT_TRUE(dib.Create(4, 4, 32));
    const std::vector<BYTE> packed = dib.ToPacked();
    COleDataSource source;
    source.CacheData(VX_CF_DIB, packed.data(), packed.size());
    COleDataObject data;
    data.Attach(&source);
    CBitmapObj picture(RECT{0, 0, 10, 10});
    EXPECT_FALSE(picture.PasteData(&data, VX_CF_DIB, 0));
    EXPECT_TRUE(picture.m_image.empty());
}

TEST_F(PictureTest, PlatformClipboardImageArrivesAsTwentyFourBitsOverWhite)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    // One opaque red pixel, the rest with alpha 0. Qt::transparent has black colour values, so
    // dropping the alpha without blending would give black instead of the white expected at 3, 1.
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    QMimeData mime;
    mime.setImageData(image);
    COleDataObject data;
    data.AttachMime(&mime);
    std::vector<BYTE> dib;
    ASSERT_TRUE(data.GetBytes(CF_DIB, dib));
    // A BITMAPINFOHEADER has 40 bytes; the check guards the read at offset 14, where its
    // biBitCount lies.
    ASSERT_GE(dib.size(), 40u);
    WORD bits = 0;
    std::memcpy(&bits, dib.data() + 14, 2);
    EXPECT_EQ(bits, 24);
    CBitmapObj picture(RECT{0, 0, 10, 10});
    ASSERT_TRUE(picture.PasteData(&data, VX_CF_DIB, 0));
    EXPECT_EQ(bmptest::PixelOf(picture.m_image, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bmptest::PixelOf(picture.m_image, 3, 1), RGB(255, 255, 255));
}

TEST_F(PictureTest, OfferedPictureCanBePastedBack)
{
    struct Case {
        const char* name;
        std::vector<BYTE> image;
        UINT format;
    } cases[] = {
        {"bitmap", bmptest::Solid(6, 2, RGB(3, 4, 5)), VX_CF_DIB},
        {"placeable", bmptest::Placeable(), VX_CF_METAFILEPICT},
        {"enhanced", bmptest::Enhanced(), VX_CF_ENHMETAFILE},
    };
    for (const Case& c : cases) {
        CBitmapObj picture(RECT{0, 0, 2160, 1080});
        picture.m_image = c.image;
        COleDataSource source;
        ASSERT_TRUE(picture.CacheClipboardData(&source, 0)) << c.name;
        ASSERT_EQ(source.Formats().size(), 1u) << c.name;
        EXPECT_EQ(source.Formats()[0].first, c.format) << c.name;
        COleDataObject data;
        data.Attach(&source);
        CBitmapObj back(RECT{0, 0, 10, 10});
        ASSERT_TRUE(back.PasteFromDataObject(&data, c.format)) << c.name;
        if (c.format == VX_CF_METAFILEPICT) {
            // The header is made again from the extents: the bits are the same.
            EXPECT_EQ(std::vector<BYTE>(back.m_image.begin() + 22, back.m_image.end()),
                      std::vector<BYTE>(c.image.begin() + 22, c.image.end()));
            EXPECT_EQ(back.GetNaturalSize().cx, 2160);
        } else {
            // Bitmaps come back byte for byte, with the 14-byte file header that a DIB on the
            // clipboard lacks and the paste has to rebuild.
            EXPECT_EQ(back.m_image, c.image) << c.name;
        }
    }
}

// An OLE-object field holding a bitmap: the field header, the OLE 1 object, its native data.
std::vector<BYTE> OleField(const std::vector<BYTE>& bmp)
{
    std::vector<BYTE> f;
    // Writes the low byte first on every machine: 0x0501 becomes 01 05 00 00.
    auto put32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            f.push_back(BYTE(v >> (8 * i)));
    };
    f = {0x15, 0x1C, 8, 0, 0, 0, 0, 0};
    put32(0x0501);
    put32(2);
    // Each name has its length in front, and the length counts the closing zero: PBrush gives 7
    // and seven bytes, an empty name gives 1 and a single zero byte.
    for (const char* name : {"PBrush", "", ""}) {
        put32(DWORD(std::strlen(name) + 1));
        f.insert(f.end(), name, name + std::strlen(name) + 1);
    }
    put32(DWORD(bmp.size()));
    f.insert(f.end(), bmp.begin(), bmp.end());
    return f;
}

TEST_F(PictureTest, FirstMergeRecordSizesTheFrameLaterOnesMapTheCrop)
{
    SetProfileInt(u"Layout Settings", u"ImageSize", 1);
    CBitmapObj picture(RECT{0, 0, 10, 10});
    ASSERT_EQ(picture.m_firstMerge, 1);
    // The two calls build equal fields, so the size of one fits the data of the other; both
    // temporaries live until TakeMergePicture has returned.
    ASSERT_TRUE(picture.TakeMergePicture(OleField(bmptest::Solid(36, 18, RGB(1, 1, 1))).data(),
                                         OleField(bmptest::Solid(36, 18, RGB(1, 1, 1))).size(), false));
    // While m_firstMerge is 1 the frame of 10 x 10 gives way to the size of the picture: 36 x 18
    // pixels at 360 dots an inch are 72 x 36 units. The flag then drops to 0, and the next record
    // leaves the frame alone.
    const RECT sized{0, 0, 72, 36};
    EXPECT_TRUE(EqualRect(&picture.m_rect, &sized));
    EXPECT_EQ(picture.m_firstMerge, 0);
    // Half the width and half the height of the 36 x 18 picture. In the 72 x 36 one that follows,
    // the same part is 36 x 18: the edges grow by new size over old size, here 2.
    picture.m_trimRect = RECT{0, 0, 18, 9};
    // The next record: twice the size; the frame stays, the crop covers the same part.
    const std::vector<BYTE> field = OleField(bmptest::Solid(72, 36, RGB(2, 2, 2)));
    ASSERT_TRUE(picture.TakeMergePicture(field.data(), field.size(), false));
    EXPECT_TRUE(EqualRect(&picture.m_rect, &sized));
    const RECT crop{0, 0, 36, 18};
    EXPECT_TRUE(EqualRect(&picture.m_trimRect, &crop));
    // A field that is no picture keeps the picture; a null value clears it.
    const std::vector<BYTE> text{'a', 'b', 'c', 'd', 'e'};
    EXPECT_FALSE(picture.TakeMergePicture(text.data(), text.size(), false));
    EXPECT_EQ(bmptest::SizeOf(picture.m_image).cx, 72);
    // The last argument marks a null value: it counts as success and empties the picture, while
    // the unreadable bytes above return false and keep it.
    EXPECT_TRUE(picture.TakeMergePicture(nullptr, 0, true));
    EXPECT_TRUE(picture.m_image.empty());
    // Without picture and without bytes the frame becomes an inch square.
    EXPECT_FALSE(picture.TakeMergePicture(nullptr, 0, false));
    // The call above reports failure, yet it has changed the frame: 720 units are one inch.
    EXPECT_EQ(picture.m_rect.right - picture.m_rect.left, 720);
    EXPECT_EQ(picture.m_rect.bottom - picture.m_rect.top, 720);
    EXPECT_TRUE(picture.m_image.empty());
}

TEST_F(PictureTest, ReturnAddressPictureFromTheSettings)
{
    bmptest::WriteFile(dir / "sender.bmp", bmptest::Solid(20, 10, RGB(0, 0, 255)));
    CBitmapObj picture(RECT{0, 0, 400, 400});
    picture.m_lock = 0;
    picture.m_objectName = u"[@INS_1]"; // the insertion field
    ASSERT_TRUE(picture.CanBeInsertionField(FALSE));
    vx::CurrentProfile().WriteProfileStringW(u"Settings\\ReturnAddress", u"ImgPath",
                                             vx::FromUtf8(dir / "sender.bmp").c_str());
    ASSERT_TRUE(picture.ApplyReturnAddress(TRUE));
    EXPECT_EQ(bmptest::SizeOf(picture.m_image).cx, 20);
    // Fitted back into the old frame, keeping its aspect.
    const LONG w = picture.m_rect.right - picture.m_rect.left, h = picture.m_rect.bottom - picture.m_rect.top;
    EXPECT_GE(picture.m_rect.left, 0);
    EXPECT_GE(picture.m_rect.top, 0);
    EXPECT_LE(picture.m_rect.right, 400);
    EXPECT_LE(picture.m_rect.bottom, 400);
    // 20 x 10 pixels have the aspect 2. In a frame of 400 x 400 the largest such picture is 400 x
    // 200; the margin of 0.05 leaves room for rounding to whole units.
    EXPECT_NEAR(double(w) / double(h), 2.0, 0.05) << w << " x " << h;
    // An empty path with the clear flag leaves no picture.
    vx::CurrentProfile().WriteProfileStringW(u"Settings\\ReturnAddress", u"ImgPath", u"");
    ASSERT_TRUE(picture.ApplyReturnAddress(TRUE));
    EXPECT_TRUE(picture.m_image.empty());
}

TEST_F(PictureTest, PicturesAreReadWithoutTemporaryFiles)
{
    const std::string tmp = dir / "tmp";
    std::filesystem::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    // A copy is taken because setenv may overwrite the memory getenv points into. Afterwards old
    // is just a sign that the variable was set, so that an unset one is unset again and not left
    // empty.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    bmptest::WriteFile(dir / "p.jpg", Encoded(8, 8, vx::ImageFormat::Jpeg));
    bmptest::WriteFile(dir / "p.png", Encoded(8, 8, vx::ImageFormat::Png));
    bmptest::WriteFile(dir / "p.wmf", bmptest::Placeable());
    for (const char* name : {"p.jpg", "p.png", "p.wmf"}) {
        CBitmapObj picture(RECT{0, 0, 10, 10});
        // EXPECT, not ASSERT: a failure must not leave the test here, or TMPDIR would stay changed
        // for the tests after it.
        EXPECT_TRUE(picture.LoadFromFile(PathOf(dir / name), FALSE, FALSE)) << name;
        QImage page(50, 50, QImage::Format_RGB32);
        CDC dc;
        dc.AttachImage(&page);
        picture.Draw(&dc, 0);
    }
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// Runs once the property sheet that opens next is modal: counts its pages and closes it.
void AnswerSheet(int* pages, UINT button)
{
    // The zero timer fires once an event loop runs, which is the modal loop of the sheet;
    // AnswerSheet must therefore be called before EditProperties, which blocks until the sheet is
    // closed. The lambda copies the pointer, so the int behind it has to outlive that call.
    QTimer::singleShot(0, [=] {
        auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet)
            return;
        *pages = sheet->GetPageCount();
        sheet->SendMessage(WM_COMMAND, button);
    });
}

TEST_F(PictureTest, PropertySheetWorksOnACopy)
{
    static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(pack);
    vx::SetResourceLibrary(pack);
    CVxDoc doc;
    auto* picture = new CBitmapObj(RECT{0, 0, 400, 200});
    picture->m_image = bmptest::Solid(40, 20, RGB(5, 5, 5));
    picture->m_document = &doc;
    doc.GetObjectList()->AddTail(picture);
    // The crop shows the left half; the frame is somewhere else for now.
    picture->m_trimming = 1;
    // The crop is 20 of 40 pixels wide and has the full height. Laid on the 400 x 200 of m_orgRect
    // it covers 200 x 200, the frame expected after OK. m_rect holds quite different numbers, so
    // Cancel can be seen to leave it and OK to set it.
    picture->m_trimRect = RECT{0, 0, 20, 20};
    picture->m_orgRect = RECT{0, 0, 400, 200};
    picture->m_rect = RECT{7, 7, 9, 9};
    int pages = 0;
    AnswerSheet(&pages, IDCANCEL);
    EXPECT_FALSE(picture->EditProperties());
    EXPECT_EQ(pages, 5); // image, line, colour, position and extras
    EXPECT_EQ(picture->m_rect.right, 9);
    AnswerSheet(&pages, IDOK);
    EXPECT_TRUE(picture->EditProperties());
    // After OK the frame is the visible part of the picture.
    const RECT visible{0, 0, 200, 200};
    EXPECT_TRUE(EqualRect(&picture->m_rect, &visible));
    // The crop changes the frame and cuts nothing from the bitmap: all 40 columns are kept.
    EXPECT_EQ(bmptest::SizeOf(picture->m_image).cx, 40);
    // Without picture only the position page opens (with the extras the sheet adds to it).
    auto* empty = new CBitmapObj(RECT{0, 0, 100, 100});
    empty->m_document = &doc;
    doc.GetObjectList()->AddTail(empty);
    // Reset, so that the 5 of the sheet before cannot be taken for a result of this one.
    pages = 0;
    AnswerSheet(&pages, IDOK);
    EXPECT_TRUE(empty->EditProperties());
    EXPECT_EQ(pages, 2);
    vx::SetResourceLibrary(nullptr);
}

} // namespace
