/*
 * Feeds generated pictures to the image import code and checks what comes back byte by byte, from
 * type detection and decoding through to progress reports and error messages. The builders at the
 * top make the inputs in memory, and tests that need a file write those bytes to a temporary
 * directory and hand the path to an import job. Results return as owned byte arrays whose BMP
 * header fields and pixels are read at fixed offsets. The resource library and the scripted
 * message boxes are shared by the whole process, so tests that set them put them back at their
 * end.
 */
#include "vx/objects/imgimport.h"

#include "vx/objects/emfdraw.h"
#include "objprofile.h"
#include "vx/ui/commctl.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Reads four bytes low byte first, so the result does not depend on the host's byte order. The top
// byte is made unsigned before its shift, because a value of 0x80 or more shifted by 24 would not
// fit a signed int. The caller must make sure that at + 3 lies inside the buffer.
unsigned Get32(const BYTE* b, std::size_t at)
{
    return unsigned(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24);
}
// Appends v low byte first, the order Get32 reads back: 88 becomes 88, 0, 0, 0.
void Add32(Bytes& b, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// Saves through an in-memory buffer. A failed save is reported here but does not stop the calling
// test, which then gets whatever bytes were written, possibly none.
Bytes Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return Bytes(bytes.begin(), bytes.end());
}

// Six pixels make an 18-byte row at 24 bits, so even this small picture needs two bytes of row
// padding. The two odd pixels sit in opposite corners, which shows up a decode that is upside down
// or mirrored. Qt stores whole dots per metre: 96 dpi becomes 3780 and 72 dpi becomes 2835.
QImage Picture(int dpi = 96)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent corner
    image.setPixel(5, 3, qRgba(255, 0, 0, 255));
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

// A resource library holding string 602.
std::shared_ptr<vx::ResourceLibrary> Strings()
{
    Bytes b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0};
    const std::u16string text = u"Cannot open";
    // Five 16-bit values precede the text. The fourth is its length in bytes, not characters: the
    // 11 characters of the text give 22.
    const unsigned head[5] = {1, 602, 0, unsigned(text.size() * 2), 0};
    for (unsigned v : head)
        b.push_back(BYTE(v)), b.push_back(BYTE(v >> 8));
    for (char16_t c : text)
        b.push_back(BYTE(c)), b.push_back(BYTE(c >> 8));
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

// Widens char by char without decoding anything, so it is right for plain ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An enhanced metafile of a 100 x 100 frame with one black rectangle over its middle.
Bytes Emf()
{
    // The header takes 88 bytes and the three records after it 12, 24 and 20, which makes 144 in
    // all. Other tests damage this metafile at offsets counted from these sizes, so a change here
    // has to be followed there.
    Bytes b;
    Add32(b, 1);
    Add32(b, 88);
    for (unsigned v : {0u, 0u, 99u, 99u})  // bounds
        Add32(b, v);
    for (unsigned v : {0u, 0u, 2646u, 2646u})  // frame, 0.01 mm
        Add32(b, v);
    Add32(b, 0x464D4520);
    Add32(b, 0x10000);
    Add32(b, 0);  // size, below
    Add32(b, 4);  // records
    b.push_back(1), b.push_back(0), b.push_back(0), b.push_back(0);
    Add32(b, 0), Add32(b, 0), Add32(b, 0);
    Add32(b, 1000), Add32(b, 1000);  // device pixels
    // 1000 pixels over 264 mm make the 26.46 mm frame about 100 pixels wide, which agrees with the
    // bounds of 0 to 99.
    Add32(b, 264), Add32(b, 264);    // device millimetres
    // Select the stock black brush, draw the rectangle, end.
    Add32(b, 37), Add32(b, 12), Add32(b, 0x80000004);
    Add32(b, 43), Add32(b, 24);
    for (unsigned v : {25u, 25u, 75u, 75u})
        Add32(b, v);
    Add32(b, 14), Add32(b, 20), Add32(b, 0), Add32(b, 16), Add32(b, 20);
    // The total is known only once the last record is in, so it is patched over the zero left at
    // offset 48. The value written is 144.
    const unsigned n = unsigned(b.size());
    std::memcpy(b.data() + 48, &n, 4);
    return b;
}

// Detection gets bytes and a length but no file name, so the content alone has to decide the type
// and the extension.
TEST(ImageImport, TypesComeFromTheBytes)
{
    vx::EnsureTestApplication();
    const struct {
        const char* format;
        int type;
        const char16_t* ext;
    } cases[] = {{"png", 9, u"png"}, {"jpeg", 4, u"jpg"}, {"bmp", 0, u"bmp"}, {"tiff", 1, u"tif"}};
    for (const auto& c : cases) {
        const Bytes bytes = Encode(Picture(), c.format);
        // Encode has already reported the failure, and there is nothing left to detect.
        if (bytes.empty())
            continue;
        CString ext;
        EXPECT_EQ(DetectImageTypeInMemory(bytes.data(), bytes.size(), &ext), c.type) << c.format;
        EXPECT_EQ(std::u16string(ext.GetString()), c.ext) << c.format;
    }
    // A signature without a picture behind it.
    const Bytes fake = {'B', 'M', 0, 0, 1, 2, 3};
    // Starts out non-empty so that the check below proves the extension is cleared when detection
    // fails, not merely left alone.
    CString ext = u"x";
    EXPECT_EQ(DetectImageTypeInMemory(fake.data(), fake.size(), &ext), -1);
    EXPECT_TRUE(ext.IsEmpty());
    const Bytes emf = Emf();
    EXPECT_EQ(DetectImageTypeInMemory(emf.data(), emf.size()), 7);
    // Four bytes short, the data is 140 bytes long while its header still says 144, so it no
    // longer counts as a metafile.
    EXPECT_EQ(DetectImageTypeInMemory(emf.data(), emf.size() - 4), -1);
    // Types 1 and 10 have different spellings of the extension, tif and tiff. The number after 10
    // has none and gives an empty string, not a null pointer.
    EXPECT_EQ(std::u16string(ImageTypeExtension(10)), u"tiff");
    EXPECT_EQ(std::u16string(ImageTypeExtension(11)), u"");
}

TEST(ImageImport, RasterFilesBecomeBitmapsOverWhite)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    // A PNG named .jpg is read as what it is.
    const Bytes png = Encode(Picture(), "png");
    const std::string path = dir / "picture.jpg";
    vx::test::WriteAll(path, std::string(png.begin(), png.end()));
    EXPECT_EQ(GetImageFileType(Wide(path).c_str()), 9);
    CImageImportJob job(Wide(path).c_str(), true);
    std::size_t n = 0;
    // Load hands over an array that the caller must release with delete[], hence the array form of
    // unique_ptr.
    std::unique_ptr<BYTE[]> bmp(job.Load(true, &n));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(job.m_type, 9);
    // The BMP file header holds the file's own length at offset 2, and it has to agree with the
    // length Load reports. The later offsets are bits per pixel at 28, width at 18 and height at
    // 22.
    EXPECT_EQ(Get32(bmp.get(), 2), n);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(Get32(bmp.get(), 18), 6u);
    EXPECT_EQ(Get32(bmp.get(), 22), 4u);
    // Six pixels of three bytes are 18, rounded up to the next multiple of four.
    const std::size_t stride = 20;
    const BYTE* top = bmp.get() + 54 + 3 * stride;  // top row is stored last
    EXPECT_EQ(Bytes(top, top + 6), (Bytes{255, 255, 255, 255, 0, 0}));  // white corner, then blue
    // The red pixel is the sixth of the bottom row, so it starts at 5 * 3 = 15. Pixels are stored
    // blue, green, red, which puts the 255 last.
    const BYTE* bottom = bmp.get() + 54;
    EXPECT_EQ(Bytes(bottom + 15, bottom + 18), (Bytes{0, 0, 255}));
}

// A BMP keeps its horizontal and vertical resolution at offsets 38 and 42 in pixels per metre. 72
// dpi divided by 0.0254 is 2834.6, so 2835 is expected whichever format carried the value.
TEST(ImageImport, ResolutionInPixelsPerMetre)
{
    vx::EnsureTestApplication();
    for (const char* format : {"jpeg", "png", "tiff"}) {
        const Bytes bytes = Encode(Picture(72), format);
        std::size_t n = 0;
        std::unique_ptr<BYTE[]> bmp(DecodeRasterToBmp(bytes.data(), bytes.size(), &n));
        ASSERT_TRUE(bmp) << format;
        EXPECT_EQ(Get32(bmp.get(), 38), 2835u) << format;
        EXPECT_EQ(Get32(bmp.get(), 42), 2835u) << format;
    }
}

// The decoded picture is written straight into the BMP file image: the bytes are those of the
// picture drawn over white and stored as a 24-bit DIB, for opaque, transparent, grey and
// palette decodes and an odd width (row padding).
TEST(ImageImport, DecodedBmpBytesAsOverWhite)
{
    vx::EnsureTestApplication();
    // Seven pixels take 21 bytes and are padded to 24, so wrong or uncleared padding shows in the
    // whole-file comparison below.
    QImage photo(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 36, y * 50, (x * y * 13) & 255));
    QImage grey = photo.convertToFormat(QImage::Format_Grayscale8);
    const QImage palette = photo.convertToFormat(QImage::Format_Indexed8);
    QImage clear = Picture(150);
    // A half-transparent pixel has to be blended, not just replaced: red 200 at alpha 128 over
    // white comes out near 227.
    clear.setPixel(1, 1, qRgba(200, 10, 10, 128));
    const struct {
        QImage image;
        const char* format;
    } cases[] = {{photo, "jpeg"}, {grey, "jpeg"}, {clear, "png"}, {palette, "png"}, {photo, "bmp"}, {clear, "tiff"}};
    for (const auto& c : cases) {
        const Bytes bytes = Encode(c.image, c.format);
        QImage decoded;
        // The expected picture is decoded from the same encoded bytes, not taken from the source
        // image, because JPEG is lossy and the source would not match.
        ASSERT_TRUE(decoded.loadFromData(bytes.data(), int(bytes.size()), c.format)) << c.format;
        QImage flat(decoded.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, so the drawing is
        // finished before flat is read.
        QPainter(&flat).drawImage(0, 0, decoded);
        vx::Dib dib = vx::Dib::FromImage(flat, 24);
        // The resolution goes through whole dots per inch first: 3780 per metre gives 96.01,
        // rounded to 96, and 96 * 10000 / 254 gives 3780 again. Without the first rounding, a
        // value that is not a whole dpi could differ from the decoder's result.
        const LONG x = LONG(std::lround(std::round(decoded.dotsPerMeterX() * 0.0254) * 10000.0 / 254.0));
        const LONG y = LONG(std::lround(std::round(decoded.dotsPerMeterY() * 0.0254) * 10000.0 / 254.0));
        dib.SetResolution(x, y);
        std::size_t n = 0;
        std::unique_ptr<BYTE[]> bmp(DecodeRasterToBmp(bytes.data(), bytes.size(), &n));
        ASSERT_TRUE(bmp) << c.format;
        EXPECT_EQ(Bytes(bmp.get(), bmp.get() + n), dib.ToBmpFile()) << c.format;
    }
}

TEST(ImageImport, MetafilesKeepTheirBytes)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    Bytes emf = Emf();
    const Bytes original = emf;
    // With the seven extra zeros the file is 151 bytes long, but the load must return the 144 that
    // the header states.
    emf.resize(emf.size() + 7, 0);  // bytes after the end record are not part of it
    const std::string path = dir / "a.emf";
    vx::test::WriteAll(path, std::string(emf.begin(), emf.end()));
    CImageImportJob job(Wide(path).c_str(), false);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> got(job.Load(false, &n));
    ASSERT_TRUE(got);
    EXPECT_EQ(Bytes(got.get(), got.get() + n), original);
    EXPECT_EQ(job.m_type, 7);

    // A placeable metafile: the file's bytes as they are.
    Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 0xA0, 5, 0, 0, 0, 0};
    // The checksum is the exclusive or of the ten 16-bit words before it, each read low byte
    // first. It is stored as the eleventh word, so it has to be worked out before the body is
    // appended.
    unsigned short sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<unsigned short>(wmf[std::size_t(2 * i)] | wmf[std::size_t(2 * i + 1)] << 8);
    wmf.push_back(BYTE(sum)), wmf.push_back(BYTE(sum >> 8));
    const Bytes body = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    wmf.insert(wmf.end(), body.begin(), body.end());
    const std::string wpath = dir / "b.wmf";
    vx::test::WriteAll(wpath, std::string(wmf.begin(), wmf.end()));
    CImageImportJob wjob(Wide(wpath).c_str(), false);
    // The array is compared together with n, so a header that was stripped or rebuilt during the
    // load would show.
    std::unique_ptr<BYTE[]> w(wjob.Load(false, &n));
    ASSERT_TRUE(w);
    EXPECT_EQ(Bytes(w.get(), w.get() + n), wmf);
}

TEST(ImageImport, MessagesOnlyForInteractiveJobs)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    // A file that is missing loads nothing and says nothing.
    vx::SetResourceLibrary(Strings());
    // The missing file must not use up either of these answers; the record is checked for that
    // before ShowError is called directly.
    vx::ScriptMessageBoxes({IDOK, IDOK});
    const std::string missing = dir / "none.png";
    CImageImportJob job(Wide(missing).c_str(), true);
    EXPECT_EQ(job.Load(true), nullptr);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());

    // The same call is made on a quiet and on a loud job, so the interactive flag given to the
    // constructor is the one difference that can decide whether a box appears.
    CImageImportJob quiet(Wide(missing).c_str(), false);
    quiet.ShowError(IDS_VX_IMAGE_CANNOT_OPEN);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    CImageImportJob loud(Wide(missing).c_str(), true);
    loud.ShowError(IDS_VX_IMAGE_CANNOT_OPEN);
    const auto rec = vx::MessageBoxRecord();
    // Stops the test here if no box was recorded, because the next lines index the first entry.
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(std::u16string(rec[0].text.GetString()), u"Cannot open");
    // The icon value covers two bits, so comparing the masked value with the whole constant
    // rejects icons that share just one of them.
    EXPECT_EQ(rec[0].type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    vx::ScriptMessageBoxes({}, false);
    vx::SetResourceLibrary(nullptr);
}

// A receiver that keeps the percentages in the order they arrive, so a test can look at them after
// the load.
class RecordingProgress : public CImageExchangingProgress {
public:
    void SetProgress(int percent) override { seen.push_back(percent); }
    std::vector<int> seen;
};

TEST(ImageImport, ProgressOnlyWhileAJpegIsDecoded)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    for (const char* format : {"jpeg", "png"}) {
        const Bytes bytes = Encode(Picture(), format);
        const std::string path = dir / (std::string("p.") + format);
        vx::test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
        RecordingProgress progress;
        CImageImportJob job(Wide(path).c_str(), true);
        // The job holds a plain pointer. The receiver is declared before the job and therefore
        // outlives it.
        job.m_progress = &progress;
        std::unique_ptr<BYTE[]> bmp(job.Load(true));
        ASSERT_TRUE(bmp) << format;
        // The JPEG must report at least one step and the PNG none at all.
        EXPECT_EQ(progress.seen.empty(), std::string(format) == "png") << format;
    }
}

// What the progress window showed at each step of a load.
struct WindowAtStep {
    // The defaults of -1 lie outside the bar's range of 0 to 100, so a bar that was not found
    // cannot pass for one standing at its start.
    bool open = false, visible = false;
    std::u16string what, file;
    int pos = -1, lower = -1, upper = -1;
};

// Looks at the job's own window from inside the progress call, since the window is gone once Load
// returns. It reads the controls first and records the percentage last, adding one entry to each
// list per call, so steps[i] and seen[i] belong together.
class WindowWatch : public CImageExchangingProgress {
public:
    explicit WindowWatch(const CImageImportJob& job) : m_job(job) {}
    void SetProgress(int percent) override
    {
        WindowAtStep s;
        const CImageExchangingProgress& wnd = m_job.m_progressWnd;
        s.open = wnd.GetSafeHwnd() != nullptr;
        if (s.open) {
            s.visible = wnd.IsWindowVisible();
            CString text;
            wnd.GetDlgItemText(vx::kImageProgressWhat, text);
            s.what = text.GetString();
            wnd.GetDlgItemText(vx::kImageProgressFile, text);
            s.file = text.GetString();
            // A control that is missing or of another class gives null here, and the step keeps
            // its -1 values.
            if (auto* bar = dynamic_cast<CProgressCtrl*>(wnd.GetDlgItem(vx::kImageProgressBar))) {
                s.pos = bar->GetPos();
                bar->GetRange(s.lower, s.upper);
            }
        }
        steps.push_back(s);
        seen.push_back(percent);
    }
    const CImageImportJob& m_job;
    std::vector<WindowAtStep> steps;
    std::vector<int> seen;
};

TEST(ImageImport, ProgressWindowWhileAnInteractiveJpegIsDecoded)
{
    vx::EnsureTestApplication();
    objtest::UseTestProfileAndResources();
    vx::test::TempDir dir;
    const Bytes bytes = Encode(Picture(), "jpeg");
    const std::string path = dir / "holiday photo.jpeg";
    vx::test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
    const std::u16string decoding = vx::LoadStringOrEmpty(vx::kImageProgressString).GetString();
    // Pins the text itself, because a string that failed to load would be empty and an equally
    // empty window label would then match it.
    EXPECT_EQ(decoding, u"Adatok kitömörítése.");

    // Both runs must report the same steps to the receiver; the flag decides only whether a window
    // is open meanwhile.
    for (bool interactive : {true, false}) {
        CImageImportJob job(Wide(path).c_str(), interactive);
        WindowWatch watch(job);
        job.m_progress = &watch;
        std::unique_ptr<BYTE[]> bmp(job.Load(interactive));
        ASSERT_TRUE(bmp) << interactive;
        // The start and the end of the decoding, and the window gone afterwards.
        EXPECT_EQ(watch.seen, (std::vector<int>{0, 100})) << interactive;
        EXPECT_EQ(job.m_progressWnd.GetSafeHwnd(), nullptr) << interactive;
        // Needed before the loop, which indexes both steps.
        ASSERT_EQ(watch.steps.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const WindowAtStep& s = watch.steps[i];
            EXPECT_EQ(s.open, interactive) << i;
            if (!interactive)
                continue;
            EXPECT_TRUE(s.visible) << i;
            EXPECT_EQ(s.what, decoding) << i;
            EXPECT_EQ(s.file, u"holiday photo.jpeg") << i;
            // The window's bar has to be moved before the receiver is told, otherwise the watch
            // would still see the previous position.
            EXPECT_EQ(s.pos, watch.seen[i]) << i;
            EXPECT_EQ(s.lower, 0) << i;
            EXPECT_EQ(s.upper, 100) << i;
        }
    }
    vx::SetResourceLibrary(nullptr);
}

TEST(ImageImport, ProgressWindowTemplate)
{
    vx::EnsureTestApplication();
    objtest::UseTestProfileAndResources();
    CImageExchangingProgress wnd;
    ASSERT_TRUE(wnd.Create(vx::kImageProgressTemplate, nullptr));
    const vx::DialogTemplate* t = wnd.GetTemplate();
    ASSERT_TRUE(t);
    // A tool window without a caption holding the bar and the two texts, nothing else.
    EXPECT_NE(t->style & WS_CAPTION, DWORD(WS_CAPTION));
    EXPECT_TRUE(t->caption.IsEmpty());
    EXPECT_EQ(t->exStyle & WS_EX_TOOLWINDOW, DWORD(WS_EX_TOOLWINDOW));
    std::vector<int> ids;
    for (const vx::DialogControl& c : t->controls)
        ids.push_back(c.id);
    // Sorting makes the order of the controls in the template irrelevant. The expected list below
    // is in ascending id order and must stay so if ids change.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{vx::kImageProgressBar, vx::kImageProgressWhat, vx::kImageProgressFile}));
    EXPECT_TRUE(dynamic_cast<CProgressCtrl*>(wnd.GetDlgItem(vx::kImageProgressBar)));
    // Hidden, the bar still follows the receiver's calls.
    wnd.SetProgress(42);
    EXPECT_EQ(dynamic_cast<CProgressCtrl*>(wnd.GetDlgItem(vx::kImageProgressBar))->GetPos(), 42);
    EXPECT_EQ(wnd.m_percent, 42);
    wnd.DestroyWindow();

    // Opened over a window, it stands in that window's middle.
    CWnd owner;
    // The owner is 600 by 400 with its middle at 400, 320.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{100, 120, 700, 520}, nullptr, 0));
    CImageExchangingProgress over(&owner);
    ASSERT_TRUE(over.Create(vx::kImageProgressTemplate, &owner));
    RECT outer{}, own{};
    owner.GetWindowRect(&outer);
    over.GetWindowRect(&own);
    EXPECT_LT(own.right - own.left, outer.right - outer.left);
    // Halving whole pixel coordinates can lose one pixel when a side is odd, hence the tolerance
    // of 1.
    EXPECT_NEAR((own.left + own.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((own.top + own.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
    over.DestroyWindow();
    owner.DestroyWindow();
    vx::SetResourceLibrary(nullptr);
}

TEST(ImageImport, PastedBitmaps)
{
    vx::EnsureTestApplication();
    // Builds a BMP file of 2 by 1 pixels with one padded row: 4 bytes at 16 bits, 8 bytes at 24 or
    // 32. With compression 3, twelve bytes of colour masks stand between the header and the
    // pixels, which moves the pixel offset from 54 to 66.
    auto make = [](int bits, DWORD compression) {
        const std::size_t stride = std::size_t((2 * bits + 31) / 32 * 4);
        const std::size_t masks = compression == 3 ? 12 : 0;
        Bytes b(54 + masks + stride, 0);
        b[0] = 'B', b[1] = 'M';
        const unsigned size = unsigned(b.size()), off = unsigned(54 + masks);
        std::memcpy(b.data() + 2, &size, 4);
        std::memcpy(b.data() + 10, &off, 4);
        b[14] = 40, b[18] = 2, b[22] = 1, b[26] = 1, b[28] = BYTE(bits), b[30] = BYTE(compression);
        if (masks) {
            const unsigned m[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(b.data() + 54, m, 12);
        }
        // 0xFFFF is white both with the 5-6-5 masks and with the default 5-5-5 layout, so one
        // expected result serves both 16-bit cases.
        b[off] = 0xFF, b[off + 1] = 0xFF;  // a white first pixel
        return b;
    };
    // NormalizeDib is given a new[] array that is not freed here, so it has to take the array over
    // whether it returns a bitmap or null. What it returns is released by the unique_ptr.
    auto normalize = [](const Bytes& in, std::size_t* n) {
        BYTE* p = new BYTE[in.size()];
        std::memcpy(p, in.data(), in.size());
        return std::unique_ptr<BYTE[]>(NormalizeDib(p, in.size(), n));
    };
    std::size_t n = 0;
    // 32-bit bitmaps are turned down with and without masks.
    EXPECT_EQ(normalize(make(32, 0), &n), nullptr);
    EXPECT_EQ(normalize(make(32, 3), &n), nullptr);
    for (DWORD compression : {0u, 3u}) {
        auto out = normalize(make(16, compression), &n);
        ASSERT_TRUE(out) << compression;
        EXPECT_EQ(out[28], 24);
        // Pixels start at 54 even when the input had masks, so the masks must be gone from the
        // output. A full five-bit channel has to become 255; a plain shift of 31 by three would
        // give 248.
        EXPECT_EQ(Bytes(out.get() + 54, out.get() + 57), (Bytes{255, 255, 255}));
    }
    auto same = normalize(make(24, 0), &n);
    ASSERT_TRUE(same);
    EXPECT_EQ(same[28], 24);
}

TEST(EnhancedMetafiles, DrawnThroughTheirRecords)
{
    vx::EnsureTestApplication();
    const Bytes emf = Emf();
    // The check returns the metafile's length when it is sound and 0 when it is not.
    EXPECT_EQ(vx::CheckEnhancedMetafile(emf.data(), emf.size()), emf.size());
    QImage image;
    ASSERT_TRUE(vx::RenderEnhancedMetafile(emf.data(), emf.size(), 100, 100, &image));
    EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);

    // Records that run past the end, a missing end record, a size that lies.
    Bytes cut = emf;
    // Takes off exactly the 20-byte end record, while the header still states 144 bytes.
    cut.resize(cut.size() - 20);
    EXPECT_EQ(vx::CheckEnhancedMetafile(cut.data(), cut.size()), 0u);
    Bytes noEnd = emf;
    // The last record starts 20 bytes before the end. Changing its type from 14 to 43 keeps the
    // sizes right but leaves no end record.
    noEnd[emf.size() - 20] = 43;
    EXPECT_EQ(vx::CheckEnhancedMetafile(noEnd.data(), noEnd.size()), 0u);
    Bytes lying = emf;
    // The first record after the header starts at 88 and has its length at 92. 12 becomes 240,
    // more than the 144 bytes there are.
    lying[88 + 4] = 0xF0;
    EXPECT_EQ(vx::CheckEnhancedMetafile(lying.data(), lying.size()), 0u);
    QImage untouched;
    EXPECT_FALSE(vx::RenderEnhancedMetafile(cut.data(), cut.size(), 10, 10, &untouched));
    EXPECT_TRUE(untouched.isNull());

    // Into a DC: scaled into the rectangle; nothing drawn for a broken one.
    QImage page(60, 40, QImage::Format_RGB32);
    page.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&page));
    // The 40 by 40 target starts at x = 20, so the black part, a quarter to three quarters of the
    // frame, covers x 30 to 50 and y 10 to 30. Of the three points checked, 40 is inside it, 10 is
    // outside the target, and 23 is in the target but beside the black.
    EXPECT_TRUE(vx::DrawEnhancedMetafile(&dc, RECT{20, 0, 60, 40}, emf.data(), emf.size()));
    EXPECT_EQ(page.pixel(40, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(page.pixel(10, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(page.pixel(23, 20) & 0xFFFFFF, 0xFFFFFFu);
    QImage blank(60, 40, QImage::Format_RGB32);
    blank.fill(Qt::white);
    CDC other;
    ASSERT_TRUE(other.AttachImage(&blank));
    // The rectangle's record comes before the damaged one, so a white middle shows that the
    // records are checked before the first is drawn.
    EXPECT_FALSE(vx::DrawEnhancedMetafile(&other, RECT{0, 0, 60, 40}, noEnd.data(), noEnd.size()));
    EXPECT_EQ(blank.pixel(30, 20) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
