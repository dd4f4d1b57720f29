/*
 * Builds small Windows metafiles in memory and checks that they are converted, drawn, refused when
 * damaged and loaded from disk. WmfBuilder collects records, and Finish puts a 22-byte placeable
 * header and an 18-byte metafile header in front of them. Fixture uses it for one picture that the
 * drawing, damage and loader tests share, and Draw plays a converted metafile into an image whose
 * pixels can be compared. The remaining tests follow errors into a recording sink or a scripted
 * message box.
 */
#include "vx/document/metafileload.h"

#include "docenv.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Builds a placeable metafile record by record.
class WmfBuilder {
public:
    // A record's size counts 16-bit words, including the two of the size itself and the one of the
    // function: two parameters give 3 + 2 = 5. Negative parameters keep their low 16 bits, so -1
    // is stored as 0xFFFF. Most records list their parameters in the reverse order of the drawing
    // call, which is why y comes before x in the fixture.
    void Rec(unsigned function, std::initializer_list<int> words)
    {
        Put32(unsigned(3 + words.size()));
        Put16(function);
        for (int w : words)
            Put16(unsigned(w));
    }
    // The first parameter takes two words, low word first, so the fixed part of the size is 5
    // instead of 3.
    void Rec32(unsigned function, unsigned first, std::initializer_list<int> words)
    {
        Put32(unsigned(5 + words.size()));
        Put16(function);
        Put16(first & 0xFFFF);
        Put16(first >> 16);
        for (int w : words)
            Put16(unsigned(w));
    }
    // The width is stored as a point, hence the extra 0 for its unused y. The colour is split into
    // two words: kBlue is 0xFF0000, stored as 0 and then 0xFF.
    void Pen(int style, int width, COLORREF c) { Rec(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)}); }
    void Brush(int style, COLORREF c) { Rec(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), 0}); }

    // The placeable header with bounds (0, 0, w, h), the metafile header and the records.
    std::vector<BYTE> Finish(int w, int h, int objects)
    {
        // A record with function 0 ends the metafile. It is appended to the builder's own records,
        // so Finish is meant to be called once for each builder.
        Rec(0, {});
        std::vector<BYTE> out;
        auto p16 = [&](unsigned v) {
            out.push_back(BYTE(v));
            out.push_back(BYTE(v >> 8));
        };
        PLACEABLEMETAHEADER ph;
        BuildPlaceableHeader(&ph, SHORT(w), SHORT(h));
        // The buffer is given its 22 bytes before the header is stored, because the store function
        // receives only a pointer and cannot make room.
        out.resize(22);
        vx::StorePlaceableHeader(ph, out.data());
        // The total is in words and covers the 9-word metafile header and the records, but not the
        // placeable header before them.
        const unsigned words = unsigned(9 + m_records.size() / 2);
        p16(1);
        p16(9);
        p16(0x300);
        p16(words & 0xFFFF);
        p16(words >> 16);
        p16(unsigned(objects));
        // The two words for the largest record and the parameter count are left at zero; the
        // fixture has to convert without them.
        p16(0);
        p16(0);
        p16(0);
        out.insert(out.end(), m_records.begin(), m_records.end());
        return out;
    }

private:
    // Bytes go out low first, as the metafile format stores its words.
    void Put16(unsigned v)
    {
        m_records.push_back(BYTE(v));
        m_records.push_back(BYTE(v >> 8));
    }
    void Put32(unsigned v)
    {
        Put16(v & 0xFFFF);
        Put16(v >> 16);
    }
    std::vector<BYTE> m_records;
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A red square without outline, a blue line across the bottom, a green pixel, and a window
// moved and restored inside a saved state.
std::vector<BYTE> Fixture()
{
    WmfBuilder b;
    b.Rec(0x020B, {0, 0});     // window origin
    b.Rec(0x020C, {100, 100}); // window extent (y, x)
    b.Brush(0, kRed);          // slot 0
    b.Pen(5, 0, 0);            // slot 1: no outline
    b.Rec(0x012D, {0});
    b.Rec(0x012D, {1});
    b.Rec(0x041B, {50, 50, 10, 10}); // rectangle bottom, right, top, left
    b.Pen(0, 0, kBlue);              // slot 2
    b.Rec(0x012D, {2});
    b.Rec(0x0214, {90, 0});   // move to (0, 90)
    b.Rec(0x0213, {90, 100}); // line to (100, 90)
    b.Rec(0x001E, {});        // save
    // Moves the window far away. If the restore below failed to bring it back, the pixel and the
    // triangle would land outside the picture.
    b.Rec(0x020B, {-1000, -1000});
    b.Rec(0x0127, {-1}); // restore: the window is back
    b.Rec32(0x041F, kGreen, {70, 70});
    b.Rec(0x01F0, {0}); // delete slot 0, then a new brush takes it
    b.Brush(0, kBlue);
    b.Rec(0x012D, {0});
    // The polygon record starts with its point count, followed by pairs with x before y: (60, 10),
    // (90, 10) and (90, 40). The blue pen from slot 2 is still selected for the outline.
    b.Rec(0x0324, {3, 60, 10, 90, 10, 90, 40}); // triangle
    return b.Finish(100, 100, 3);
}

// The white background makes untouched pixels recognisable. The device context is deleted before
// the image is returned, so that nothing is still drawing on it when a test reads pixels.
QImage Draw(const CVxMetafile& mf, int w, int h, const RECT& target)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&img);
    EXPECT_TRUE(mf.Play(&dc, target));
    dc.DeleteDC();
    return img;
}

// Drops the top byte, which an RGB32 image fills with 0xFF, so that the result compares with plain
// 0xRRGGBB values.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

class R11aMetafile : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
};

TEST_F(R11aMetafile, FixtureDrawsIntoTheTarget)
{
    const std::vector<BYTE> bytes = Fixture();
    std::unique_ptr<CVxMetafile> mf = PlaceableMetafileToEnhanced(bytes.data(), bytes.size());
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->UnitsPerInch(), 1000);
    const QImage img = Draw(*mf, 100, 100, RECT{0, 0, 100, 100});
    // The rectangle spans 10 to 50 and has no outline, so pixel 10 is the first one filled and
    // pixel 50 is already white.
    EXPECT_EQ(At(img, 30, 30), 0xFF0000u);
    EXPECT_EQ(At(img, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(img, 50, 30), 0xFFFFFFu); // right edge outside
    EXPECT_EQ(At(img, 9, 30), 0xFFFFFFu);
    EXPECT_EQ(At(img, 50, 90), 0x0000FFu);
    EXPECT_EQ(At(img, 50, 91), 0xFFFFFFu);
    EXPECT_EQ(At(img, 70, 70), 0x00FF00u);
    EXPECT_EQ(At(img, 80, 20), 0x0000FFu); // inside the triangle
    EXPECT_EQ(At(img, 62, 35), 0xFFFFFFu);

    // Twice the size, moved: the window is mapped onto the target rectangle.
    const QImage big = Draw(*mf, 260, 260, RECT{50, 50, 250, 250});
    // Window units are doubled and then shifted by 50. The point (30, 30) lands on 50 + 60, the
    // left edge at 10 on 50 + 20, so 50 + 19 is still white, and the line at y 90 on 50 + 180.
    EXPECT_EQ(At(big, 50 + 60, 50 + 60), 0xFF0000u);
    EXPECT_EQ(At(big, 50 + 19, 50 + 60), 0xFFFFFFu);
    EXPECT_EQ(At(big, 150, 50 + 180), 0x0000FFu);
    EXPECT_EQ(At(big, 20, 20), 0xFFFFFFu);
}

TEST_F(R11aMetafile, PlayingLeavesTheDcAsItWas)
{
    const std::vector<BYTE> bytes = Fixture();
    auto mf = PlaceableMetafileToEnhanced(bytes.data(), bytes.size());
    ASSERT_TRUE(mf);
    QImage img(20, 20, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&img);
    // The metafile selects its own pens and brush while it plays. Comparing pointers afterwards
    // shows that the objects selected before are back, not merely equal ones.
    CPen* pen = dc.GetCurrentPen();
    CBrush* brush = dc.GetCurrentBrush();
    dc.SetBkColor(RGB(1, 2, 3));
    mf->Play(&dc, RECT{0, 0, 20, 20});
    EXPECT_EQ(dc.GetCurrentPen(), pen);
    EXPECT_EQ(dc.GetCurrentBrush(), brush);
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3));
}

TEST_F(R11aMetafile, DamagedMetafilesAreRefused)
{
    const std::vector<BYTE> good = Fixture();
    // The offsets follow the layout: 22 bytes of placeable header, 18 of metafile header, first
    // record at 40. Byte 28 is the low byte of the total size, so adding one claims a word more
    // than the buffer has. Byte 42 starts the high half of the first record's size and turns 5
    // words into 0x100005. Cutting at 30 ends inside the metafile header.
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"no key", [](std::vector<BYTE>& b) { b[0] = 0; }},
        {"size beyond the buffer", [](std::vector<BYTE>& b) { b[28] = BYTE(b[28] + 1); }},
        {"cut short", [](std::vector<BYTE>& b) { b.resize(30); }},
        {"not a metafile type", [](std::vector<BYTE>& b) { b[22] = 7; }},
        {"record longer than the metafile", [](std::vector<BYTE>& b) { b[22 + 18 + 2] = 0x10; }},
        {"record of less than three words", [](std::vector<BYTE>& b) { b[22 + 18] = 2; }},
    };
    for (const Case& c : cases) {
        // Each damage works on a fresh copy, so a refusal can come only from that one change.
        std::vector<BYTE> b = good;
        c.damage(b);
        EXPECT_EQ(PlaceableMetafileToEnhanced(b.data(), b.size()), nullptr) << c.what;
    }
    EXPECT_EQ(PlaceableMetafileToEnhanced(nullptr, 0), nullptr);
}

TEST_F(R11aMetafile, RecordsWithTooFewParametersDrawNothing)
{
    WmfBuilder b;
    // A red brush is selected first, so anything drawn by the faulty records would show on the
    // white image. The record sizes themselves are consistent, so the conversion succeeds and the
    // bad contents are met only while playing.
    b.Brush(0, kRed);
    b.Rec(0x012D, {0});
    b.Rec(0x012D, {40});               // no such slot
    b.Rec(0x0324, {500, 1, 1, 9, 1});  // claims 500 points
    // Announces two polygons of 3 and 300 points, but only the two words of a single point follow.
    b.Rec(0x0538, {2, 3, 300, 0, 0});  // claims more points than the record holds
    b.Rec(0x041B, {5, 5});             // half a rectangle
    const std::vector<BYTE> bytes = b.Finish(10, 10, 1);
    auto mf = PlaceableMetafileToEnhanced(bytes.data(), bytes.size());
    ASSERT_TRUE(mf);
    const QImage img = Draw(*mf, 10, 10, RECT{0, 0, 10, 10});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(At(img, x, y), 0xFFFFFFu);
}

class RecordingJob : public CImageJobSink {
public:
    // Replaces the message box with a list, so a test can check which errors were reported and
    // that none were.
    void ShowError(UINT id) override { errors.push_back(id); }
    std::vector<UINT> errors;
};

std::u16string Path16(const std::string& p) { return QString::fromStdString(p).toStdU16String(); }
std::string_view View(const std::vector<BYTE>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

TEST_F(R11aMetafile, LoaderCopiesOnlyPlaceableFiles)
{
    vx::test::TempDir dir;
    const std::vector<BYTE> bytes = Fixture();
    // Leaves out the 22-byte placeable header, which makes a plain metafile with the same drawing.
    const std::vector<BYTE> plain(bytes.begin() + 22, bytes.end());
    vx::test::WriteAll(dir / "a.wmf", View(bytes));
    vx::test::WriteAll(dir / "b.wmf", View(plain));
    vx::test::WriteAll(dir / "c.wmf", "");

    RecordingJob job;
    CMetafileLoader loader(Path16(dir / "a.wmf").c_str(), &job);
    DWORD size = 0;
    // The copy is a separate array that the caller frees with delete[]. Detach gives away the
    // loader's own buffer in the same way, after which GetData returns null.
    BYTE* copy = loader.GetPlaceableCopy(&size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<BYTE>(copy, copy + size), bytes);
    EXPECT_NE(copy, loader.GetData());
    EXPECT_EQ(job.m_progress, 100);
    delete[] copy;
    BYTE* taken = loader.Detach();
    EXPECT_EQ(loader.GetData(), nullptr);
    delete[] taken;

    // A plain metafile and an empty file both open, so they give null without any error; only the
    // file that cannot be opened reports one further down.
    for (const char* name : {"b.wmf", "c.wmf"}) {
        CMetafileLoader l(Path16(dir / name).c_str(), &job);
        EXPECT_EQ(l.GetPlaceableCopy(), nullptr) << name;
    }
    EXPECT_TRUE(job.errors.empty());

    CMetafileLoader missing(Path16(dir / "none.wmf").c_str(), &job);
    EXPECT_EQ(missing.GetPlaceableCopy(), nullptr);
    EXPECT_EQ(job.errors, std::vector<UINT>{IDS_VX_IMAGE_CANNOT_OPEN});
}

// A resource library with string 602 and, when given, string 325.
std::shared_ptr<vx::ResourceLibrary> Library(const char16_t* s325)
{
    std::vector<BYTE> b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 0, 0, 0, 0};
    auto u16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    // Each entry carries its id as two words and the length of the text in bytes, twice its number
    // of characters, followed by the characters low byte first. Byte 8 of the header is raised by
    // one for each entry.
    auto add = [&](unsigned id, std::u16string_view text) {
        u16(1);
        u16(id & 0xFFFF);
        u16(id >> 16);
        u16(unsigned(text.size() * 2));
        u16(0);
        for (char16_t c : text)
            u16(c);
        ++b[8];
    };
    add(602, u"A fájl nem nyitható meg.");
    if (s325)
        add(325, s325);
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

TEST_F(R11aMetafile, JobErrorsGoThroughTheEditorsMessageBox)
{
    // Only the value "1" in string 325 adds the right-to-left flags. A missing string, an empty
    // one and "0" leave the plain exclamation type.
    struct Case {
        const char16_t* s325;
        UINT added;
    } cases[] = {{nullptr, 0}, {u"", 0}, {u"0", 0}, {u"1", MB_RTLREADING | MB_RIGHT}};
    for (const Case& c : cases) {
        vx::SetResourceLibrary(Library(c.s325));
        vx::ScriptMessageBoxes({IDOK});
        CImageJobSink job;
        ImageJobError(&job, IDS_VX_IMAGE_CANNOT_OPEN);
        // The record is copied out before the second ScriptMessageBoxes call changes the
        // scripting.
        const auto rec = vx::MessageBoxRecord();
        vx::ScriptMessageBoxes({}, false);
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(std::u16string(rec[0].text.GetString()), u"A fájl nem nyitható meg.");
        EXPECT_EQ(rec[0].type, MB_ICONEXCLAMATION | c.added);
    }
    // The loop replaced the resource library, which outlives this test, so the common preparation
    // is run once more at the end.
    doctest::Prepare();
}

} // namespace
