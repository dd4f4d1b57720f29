// Barcodes built and drawn through the object: the build status, sizes and anchor, the dots
// at print resolution, the bar heights beside the readable text, the invalid state, and
// printed symbols that outside readers decode to their data.
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/docprint.h"
#include "vx/document/render.h"
#include "vx/merge/dbmerge.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const std::string kZbar = "zbarimg --raw -q -Supca.enable -Scodabar.enable";

std::unique_ptr<CBcdObj> Make(int protocol, const std::string& data, RECT r = RECT{40, 40, 400, 400})
{
    auto b = std::make_unique<CBcdObj>(r);
    b->m_protocol = protocol;
    b->m_settings = BarcodeSettings{};
    b->m_settings.protocol = protocol;
    b->SetData(data);
    b->BuildSymbol();
    return b;
}

// The object drawn at `dpi` as a print does (720 model units to the inch), or in model units
// (one a pixel) when not printing.
QImage Render(CBcdObj& b, int dpi, bool printing, UINT flags = 0)
{
    vx::InstallTextLayer();
    const RECT& r = b.m_rect;
    const int scale = printing ? dpi : 720;
    QImage image((r.right + 40) * scale / 720, (r.bottom + 40) * scale / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    EXPECT_TRUE(dc.AttachImage(&image, dpi, dpi));
    dc.SetPrinting(printing);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(scale, scale);
    b.Draw(&dc, flags);
    dc.DeleteDC();
    return image;
}

bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

long InkCount(const QImage& image, int x0, int y0, int x1, int y1)
{
    long n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            n += Ink(image, x, y);
    return n;
}

// Lengths of the dark runs along one row.
std::multiset<int> DarkRuns(const QImage& image, int y)
{
    std::multiset<int> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool dark = x < image.width() && Ink(image, x, y);
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            runs.insert(x - start);
            start = -1;
        }
    }
    return runs;
}

class TempFolder {
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/vx-bcd-XXXXXX";
        if (mkdtemp(tmpl))
            path_ = tmpl;
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string Decode(const TempFolder& folder, const QImage& image, const std::string& reader)
{
    static int serial = 0;
    const std::string file = folder.Path() + "/symbol" + std::to_string(++serial) + ".png";
    if (folder.Path().empty() || !image.save(QString::fromStdString(file), "PNG"))
        return "<not saved>";
    return vx::test::CommandResult(reader + " '" + file + "' 2>/dev/null");
}

} // namespace

TEST(BcdGeometry, ModuleSizesAndLengths)
{
    EXPECT_EQ(vx::bcd::ResolutionClass(360), 3);
    EXPECT_EQ(vx::bcd::ResolutionClass(300), 2);
    EXPECT_EQ(vx::bcd::ResolutionClass(720), vx::bcd::kModelClass);
    EXPECT_EQ(vx::bcd::ResolutionClass(1485), vx::bcd::kModelClass);
    EXPECT_EQ(vx::bcd::ResolutionClass(1484), 15);
    // A narrow module is (size class + 2) x factor dots.
    struct Case {
        int dpi, code, narrow;
    };
    for (const Case& c : {Case{360, 0, 3}, Case{360, 1, 4}, Case{360, 2, 6}, Case{360, 3, 8},
                          Case{720, 0, 6}, Case{720, 1, 8}, Case{720, 2, 12}, Case{720, 3, 16},
                          Case{300, 2, 4}, Case{203, 1, 2}, Case{600, 3, 12}}) {
        const auto m = vx::bcd::GetModuleSize(vx::bcd::ResolutionClass(c.dpi), c.code);
        EXPECT_EQ((m.sizeClass + 2) * m.factor, c.narrow) << c.dpi << " " << c.code;
    }
    // Code 39 of 100, 150 and 200 units at classes 0, 1, 2 with the margin.
    EXPECT_EQ(vx::bcd::LinearSymbolLength(0, 100, 4, 4.0, true), 768);
    EXPECT_EQ(vx::bcd::LinearSymbolLength(0, 150, 4, 4.0, true), 968);
    EXPECT_EQ(vx::bcd::LinearSymbolLength(0, 200, 4, 4.0, true), 1168);
    EXPECT_EQ(vx::bcd::LinearSymbolLength(0, 150, 2, 4.0, true), 668);
    EXPECT_EQ(vx::bcd::LinearSymbolLength(0, 100, 4, 4.0, false), 408);
    EXPECT_EQ(vx::bcd::LinearSymbolLength(9, 10, 4, 2.0, false), 84);
    EXPECT_TRUE(vx::bcd::HasWideQuietZone(4, false, true, false));
    EXPECT_FALSE(vx::bcd::HasWideQuietZone(4, false, true, true));
    EXPECT_FALSE(vx::bcd::HasWideQuietZone(0, false, true, false));
}

TEST(BcdBuild, StatusOfTheBuild)
{
    struct Case {
        int protocol;
        std::string data;
        int lengths, autoLengths, errCorrect;
        int status;
    };
    const Case cases[] = {
        {0, "", 48, 1, 0, BCD_STATUS_EMPTY},
        {4, "!!", 48, 1, 0, BCD_STATUS_EMPTY},           // nothing left to encode
        {4, "12AB", 48, 1, 0, BCD_STATUS_FAILED},        // too short for EAN-13 once filtered
        {4, "4901234567894", 12, 0, 0, 4},               // the typed check digit agrees
        {4, "4901234567891", 12, 0, 0, BCD_STATUS_CHECK_DIGIT},
        {4, "490123456789 ", 12, 0, 0, 4},               // a blank is not compared
        {4, "4901234567891", 12, 0, 1, 4},               // nor anything with errCorrect
        {4, "49012345", 12, 0, 0, BCD_STATUS_FAILED},    // short without zero fill
        {0, "VX-1234", 48, 1, 0, 0},
        {6, "123", 48, 1, 0, BCD_STATUS_FAILED},         // no start/stop letters
        {783, "Vellix", 48, 1, 0, 783},
        {784, "Vellix", 48, 1, 0, 784},
    };
    for (const Case& c : cases) {
        auto b = std::make_unique<CBcdObj>(RECT{0, 0, 100, 200});
        b->m_protocol = c.protocol;
        b->m_settings.lengths = c.lengths;
        b->m_settings.autoLengths = c.autoLengths;
        b->m_settings.errCorrect = c.errCorrect;
        b->SetData(c.data);
        b->BuildSymbol();
        EXPECT_EQ(b->GetStatus(), c.status) << c.protocol << " '" << c.data << "'";
    }
}

TEST(BcdBuild, LengthsAndPadding)
{
    // Codabar with start/stop code B takes its letters from the setting.
    auto codabar = Make(6, "A123B");
    codabar->m_settings.startstopCode = 2;
    codabar->BuildSymbol();
    EXPECT_EQ(codabar->GetStatus(), 6);
    auto plain = Make(6, "B123B");
    EXPECT_EQ(codabar->GetModuleWidths(), plain->GetModuleWidths());
    // Zero fill to the fixed length: Code 39 "123" as "00000123".
    auto filled = Make(0, "123");
    filled->m_settings.autoLengths = 0;
    filled->m_settings.lengths = 8;
    filled->m_settings.zeroFill = 1;
    filled->BuildSymbol();
    EXPECT_EQ(filled->GetStatus(), 0);
    EXPECT_EQ(filled->GetModuleWidths(), Make(0, "00000123")->GetModuleWidths());
    // GS1-128 parentheses are not encoded by default.
    EXPECT_EQ(Make(8, "(01)04901234567894")->GetModuleWidths(), Make(8, "0104901234567894")->GetModuleWidths());
    auto kept = Make(8, "(01)04901234567894");
    kept->m_settings.removeParentheses = 0;
    kept->BuildSymbol();
    EXPECT_NE(kept->GetModuleWidths(), Make(8, "0104901234567894")->GetModuleWidths());
}

TEST(BcdBuild, SizeFollowsTheSymbolAndKeepsTheAnchor)
{
    auto b = Make(0, "AB", RECT{100, 100, 200, 110});
    EXPECT_EQ(b->m_rect.bottom - b->m_rect.top, 128); // a new barcode stands at least 128 high
    b->m_rect.bottom = b->m_rect.top + 10;
    b->BuildSymbol();
    const auto w = b->GetModuleWidths();
    // 1.2 point is size class 1 at 4 tenths a unit, with the wide quiet zone.
    EXPECT_EQ(b->m_rect.right - b->m_rect.left, int(w[1]) * 4 + 368);
    EXPECT_EQ(b->m_rect.bottom - b->m_rect.top, 72); // too low a symbol
    // Anchored at its bottom-right corner, longer data grows to the left.
    b->m_anchor = 8;
    const RECT before = b->m_rect;
    b->SetData("ABCDEF");
    b->BuildSymbol();
    EXPECT_EQ(b->m_rect.right, before.right);
    EXPECT_EQ(b->m_rect.bottom, before.bottom);
    EXPECT_LT(b->m_rect.left, before.left);
    // Turned by 90 degrees the length runs down.
    auto up = Make(0, "AB", RECT{100, 100, 172, 200});
    up->m_angle = 90;
    up->BuildSymbol();
    EXPECT_EQ(up->m_rect.bottom - up->m_rect.top, int(w[1]) * 4 + 368);
    // A QR symbol of 21 modules at cell size 4 is (21 + 4) x 16 square.
    auto qr = Make(783, "1");
    EXPECT_EQ(qr->GetCellsWidth(), 21);
    EXPECT_EQ(qr->m_rect.right - qr->m_rect.left, 400);
    EXPECT_EQ(qr->m_rect.bottom - qr->m_rect.top, 400);
}

TEST(BcdDraw, Code39NarrowBarsAt360Dpi)
{
    auto b = Make(0, "VX1234", RECT{40, 40, 400, 400});
    b->m_settings.barWidth = 1;
    b->m_settings.humanReadable = 0;
    b->BuildSymbol();
    const QImage image = Render(*b, 360, true);
    const std::multiset<int> runs = DarkRuns(image, (b->m_rect.top + b->m_rect.bottom) / 2 * 360 / 720);
    ASSERT_FALSE(runs.empty());
    // Narrow bars of 4 dots, wide ones of 3 narrow (ratio 1:3).
    EXPECT_EQ(*runs.begin(), 4);
    for (int run : runs)
        EXPECT_TRUE(run == 4 || run == 12) << run;
    // On screen the same barcode takes 8 units a narrow bar.
    const QImage screen = Render(*b, 720, false);
    EXPECT_EQ(*DarkRuns(screen, (b->m_rect.top + b->m_rect.bottom) / 2).begin(), 8);
}

TEST(BcdDraw, Ean13BarHeightsBesideTheText)
{
    struct Case {
        int height;
        int bars, guards; // heights of the columns of data and guard bars
        bool text;
    };
    for (const Case& c : {Case{180, 128, 172, false}, Case{200, 108, 152, true}}) {
        auto b = Make(4, "490123456789", RECT{0, 0, 100, c.height});
        ASSERT_EQ(b->GetStatus(), 4);
        ASSERT_EQ(b->m_rect.bottom - b->m_rect.top, c.height);
        const QImage image = Render(*b, 720, false);
        std::map<int, int> heights; // column height -> columns
        for (int x = 0; x < image.width(); ++x) {
            int top = -1, bottom = -1;
            for (int y = 0; y < c.height - int(22 * 4); ++y)
                if (Ink(image, x, y)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            if (top < 0)
                continue;
            EXPECT_EQ(top, 4) << x;
            while (bottom + 1 < image.height() && Ink(image, x, bottom + 1))
                ++bottom;
            ++heights[bottom - top + 1];
        }
        ASSERT_EQ(heights.size(), 2u) << c.height;
        EXPECT_EQ(heights.begin()->first, c.bars);
        EXPECT_EQ(heights.rbegin()->first, c.guards);
        // The digits stand in the band below the bars only when there is room for them.
        const long band = InkCount(image, 0, 4 + c.bars, 184, c.height); // the left quiet zone
        EXPECT_EQ(band > 0, c.text) << c.height;
    }
}

TEST(BcdDraw, ItfBearerBarsFrameTheSymbolAboveTheText)
{
    for (const bool bearer : {true, false}) {
        auto b = Make(1, "12345678", RECT{0, 0, 100, 300});
        b->m_settings.bearerBar = bearer;
        const QImage image = Render(*b, 720, false);
        const int length = b->m_rect.right;
        // The frame's top side runs the whole length; its bottom side sits on the text band.
        EXPECT_EQ(InkCount(image, 0, 2, length, 3), bearer ? length : 0) << bearer;
        EXPECT_EQ(InkCount(image, 0, 300 - 84 - 2, length, 300 - 84 - 1), bearer ? length : 0) << bearer;
        EXPECT_EQ(InkCount(image, 2, 100, 3, 101), bearer ? 1 : 0) << bearer;
    }
}

TEST(BcdDraw, InvalidStateHatchOnScreenBlankOnPaper)
{
    struct Case {
        bool printing;
        int errCorrect;
        bool ink;
    };
    for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{true, 1, true}}) {
        auto b = Make(4, "12AB", RECT{40, 40, 400, 200});
        b->m_settings.errCorrect = c.errCorrect;
        ASSERT_EQ(b->GetStatus(), BCD_STATUS_FAILED);
        const QImage image = Render(*b, 300, c.printing);
        EXPECT_EQ(InkCount(image, 0, 0, image.width(), image.height()) > 0, c.ink)
            << c.printing << c.errCorrect;
    }
    // The wrong check digit has its own message; both are drawn over the hatch.
    auto wrong = Make(4, "4901234567891", RECT{40, 40, 700, 300});
    wrong->m_settings.autoLengths = 0;
    wrong->m_settings.lengths = 12;
    wrong->BuildSymbol();
    ASSERT_EQ(wrong->GetStatus(), BCD_STATUS_CHECK_DIGIT);
    EXPECT_GT(InkCount(Render(*wrong, 720, false), 40, 40, 700, 300), 1000);
}

TEST(BcdDraw, BoundBarcodeShowsItsFieldCaptionInDesign)
{
    CDBMergeField field(u"Article", 0);
    auto b = Make(4, "12AB", RECT{40, 40, 700, 300});
    b->m_mergeField = &field;
    b->m_fieldCaption = u"Article";
    b->BuildSymbol();
    ASSERT_EQ(b->GetStatus(), BCD_STATUS_EMPTY); // no value taken yet
    // Only the caption in design, even for a barcode that cannot be drawn; the hatch once the
    // field values are shown.
    const long caption = InkCount(Render(*b, 720, false), 40, 40, 700, 300);
    const long hatch = InkCount(Render(*b, 720, false, VX_DRAW_FIELD_VALUES), 40, 40, 700, 300);
    EXPECT_GT(caption, 100);
    EXPECT_LT(caption * 3, hatch);
    b->m_mergeField = nullptr;
}

TEST(BcdDraw, PrintedSymbolsDecode)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    struct Case {
        int protocol;
        const char* data;
        int dpi;
        const char* reader;
        const char* decoded;
    };
    const std::string pdf417 = VxTestPath("PDF417_READER");
    const Case cases[] = {
        {4, "490123456789", 300, kZbar.c_str(), "4901234567894"},
        {2, "01234567890", 360, kZbar.c_str(), "012345678905"},
        {0, "VX-1234", 300, kZbar.c_str(), "VX-1234"},
        {7, "Label 0001", 360, kZbar.c_str(), "Label 0001"},
        {1, "12345678", 300, kZbar.c_str(), "12345678"},
        {6, "A123456B", 300, kZbar.c_str(), "A123456B"},
        {783, "https://example.invalid/vellix", 300, kZbar.c_str(), "https://example.invalid/vellix"},
        {784, "Vellix 0001", 300, "dmtxread", "Vellix 0001"},
        {782, "Vellix PDF417 0001", 300, pdf417.c_str(), "Vellix PDF417 0001"},
    };
    for (const Case& c : cases) {
        auto b = Make(c.protocol, c.data, RECT{40, 40, 400, 400});
        ASSERT_EQ(b->GetStatus(), c.protocol) << c.data;
        EXPECT_EQ(Decode(folder, Render(*b, c.dpi, true), c.reader), c.decoded) << c.protocol;
    }
    // Turned barcodes read as well.
    for (int angle : {90, 180, 270}) {
        auto b = Make(7, "Turn 42", RECT{40, 40, 400, 400});
        b->m_angle = angle;
        b->BuildSymbol();
        EXPECT_EQ(Decode(folder, Render(*b, 300, true), kZbar), "Turn 42") << angle;
    }
}

// A Code 39 whose symbol is 100, 150 and 200 units at size classes 0, 1 and 2 (the widths are
// set as a build with such data would leave them).
class BcdSizing : public ::testing::Test {
protected:
    static std::unique_ptr<CBcdObj> Code39()
    {
        auto b = Make(0, "AB");
        b->SetModuleWidthsForTest({100, 150, 200});
        return b;
    }
};

TEST_F(BcdSizing, DragTakesTheLargestWidthThatFits)
{
    struct Case {
        int length, code, result;
    };
    // Without fine printing (no page): 0.8 point below 968, 1.2 point to 1167, then 1.6.
    for (const Case& c : {Case{500, 1, 768}, Case{967, 1, 768}, Case{968, 2, 968}, Case{1167, 2, 968},
                          Case{1168, 3, 1168}, Case{3000, 3, 1168}}) {
        auto b = Code39();
        const SIZE s = b->ComputeDragSize(c.length, 200, 8);
        EXPECT_EQ(b->m_settings.barWidth, c.code) << c.length;
        EXPECT_EQ(s.cx, c.result) << c.length;
        EXPECT_EQ(s.cy, 200);
    }
    // A bar extent of 72 or less becomes 72; turned, the length is the height.
    auto low = Code39();
    EXPECT_EQ(low->ComputeDragSize(1000, 50, 8).cy, 72);
    low->m_angle = 90;
    const SIZE up = low->ComputeDragSize(50, 1000, 8);
    EXPECT_EQ(up.cx, 72);
    EXPECT_EQ(up.cy, 968);
}

TEST_F(BcdSizing, FitTakesTheNearestWidth)
{
    for (const auto& [length, code] : {std::pair{800, 1}, std::pair{1000, 2}, std::pair{1067, 2},
                                       std::pair{1068, 3}, std::pair{1100, 3}}) {
        auto b = Code39();
        b->ComputeFitSize(length, 200);
        EXPECT_EQ(b->m_settings.barWidth, code) << length;
    }
}

TEST_F(BcdSizing, QrAndDataMatrixCellSizes)
{
    // QR of 25 modules (X = Y = 29) and Data Matrix of 24 (X = Y = 28).
    auto qr = Make(783, "https://example.invalid/v");
    ASSERT_EQ(qr->GetCellsWidth(), 25);
    auto dm = Make(784, std::string(70, '7'));
    dm->m_dataMatrix.cellSize = 4;
    ASSERT_EQ(dm->GetCellsWidth(), 24);
    // A corner drag to 500 by 350: QR takes the smaller choice, Data Matrix the larger.
    EXPECT_EQ(qr->ComputeDragSize(500, 350, 8).cx, 348);
    EXPECT_EQ(qr->m_qr.cellSize, 3);
    EXPECT_EQ(dm->ComputeDragSize(500, 350, 8).cx, 448);
    EXPECT_EQ(dm->m_dataMatrix.cellSize, 4);
    // The middle-right handle moves the width only.
    EXPECT_EQ(qr->ComputeDragSize(600, 10, 5).cx, 580);
    EXPECT_EQ(qr->m_qr.cellSize, 5);
    // Fit: 350 square gives cell size 3 (348); one step of mode 5 goes on to 4 (464).
    qr->m_qr.cellSize = 4;
    const SIZE fit = qr->ComputeFitSize(350, 350);
    EXPECT_EQ(qr->m_qr.cellSize, 3);
    EXPECT_EQ(fit.cx, 348);
    qr->m_qr.cellSize = 4;
    qr->FitToRect(RECT{0, 0, 350, 350}, 5, 0);
    EXPECT_EQ(qr->m_qr.cellSize, 4);
    EXPECT_EQ(qr->m_rect.right - qr->m_rect.left, 464);
}

TEST_F(BcdSizing, RectsWithoutASymbolOnlyMove)
{
    auto invalid = Make(4, "12AB", RECT{10, 10, 300, 200});
    ASSERT_EQ(invalid->GetStatus(), BCD_STATUS_FAILED);
    invalid->SetRect(RECT{100, 100, 900, 900});
    EXPECT_EQ(invalid->m_rect, (RECT{100, 100, 390, 290}));
    // POSTNET keeps its size under a handle.
    auto postnet = Make(9, "12345", RECT{0, 0, 100, 100});
    ASSERT_EQ(postnet->GetStatus(), 9);
    const RECT before = postnet->m_rect;
    postnet->MoveHandleTo(8, CPoint(2000, 2000), 0);
    EXPECT_EQ(postnet->m_rect, before);
    EXPECT_EQ(before.bottom - before.top, 100);
    // A Code 39 dragged by its right handle takes the allowed length against its left side.
    auto b = Code39();
    b->m_rect = RECT{100, 100, 100 + 968, 300};
    b->MoveHandleTo(5, CPoint(100 + 1200, 250), 0);
    EXPECT_EQ(b->m_rect, (RECT{100, 100, 100 + 1168, 300}));
    b->MoveHandleTo(4, CPoint(100 + 1168 - 900, 250), 0);
    EXPECT_EQ(b->m_rect, (RECT{100 + 1168 - 768, 100, 100 + 1168, 300}));
}

TEST(BcdState, OwnAnswers)
{
    auto b = Make(0, "A1", RECT{0, 0, 400, 200});
    EXPECT_EQ(b->QueryState(VxQuery::HasNumbering), 0);
    ASSERT_TRUE(b->AddNumberArea(1, 2));
    EXPECT_EQ(b->QueryState(VxQuery::HasNumbering), 1);
    EXPECT_EQ(b->QueryState(VxQuery::FieldTypes), 0x40AFF);
    b->m_lock |= 1;
    EXPECT_EQ(b->QueryState(VxQuery::FieldTypes), 0);
    EXPECT_EQ(b->QueryState(VxQuery::StyleKind), 0xC5);
    EXPECT_EQ(b->QueryState(VxQuery::AnchorEditable), 1);
    EXPECT_EQ(b->QueryState(VxQuery::CanBeLinkParent), 1);
    EXPECT_EQ(b->QueryState(VxQuery::WorthStoringOld), 1);
    // The older form holds a QR code's record, none for RSS or MaxiCode.
    auto qr = Make(783, "Q", RECT{0, 0, 400, 400});
    EXPECT_EQ(qr->QueryState(VxQuery::WorthStoringOld), 1);
    EXPECT_EQ(qr->QueryState(VxQuery::WorthStoring), 1);
    for (const int protocol : {18, 787}) {
        auto unheld = Make(protocol, "1", RECT{0, 0, 400, 400});
        EXPECT_EQ(unheld->QueryState(VxQuery::WorthStoringOld), 0) << protocol;
        EXPECT_EQ(unheld->QueryState(VxQuery::WorthStoring), 1) << protocol;
    }
    // The print asks the document which barcodes use the narrowest bars.
    struct Narrow {
        int protocol, barWidth, moduleWidth;
        bool narrowest;
    };
    for (const Narrow& n : {Narrow{0, 0, 0, true}, Narrow{0, 1, 0, false}, Narrow{4, 0, 0, true},
                            Narrow{9, 0, 0, false}, Narrow{783, 0, 0, false}, Narrow{784, 0, 0, false},
                            Narrow{782, 2, 6, true}, Narrow{782, 0, 8, false}}) {
        CBcdObj code;
        code.m_protocol = n.protocol;
        code.m_settings.barWidth = n.barWidth;
        code.m_pdf417.moduleWidth = n.moduleWidth;
        EXPECT_EQ(vx::UsesMinimumBarWidth(&code), n.narrowest) << n.protocol;
    }
    // The laser bar code is not made here: its numbering is not offered.
    auto laser = Make(10, "1", RECT{0, 0, 400, 200});
    ASSERT_TRUE(laser->AddNumberArea(0, 1));
    EXPECT_EQ(laser->QueryState(VxQuery::HasNumbering), 0);
}

TEST(BcdBuild, MicroQrIsAQrOfTheMicroModel)
{
    auto b = std::make_unique<CBcdObj>(RECT{0, 0, 100, 100});
    b->m_protocol = TDX_QR;
    b->m_qr.model = BCD_QR_MODEL_MICRO;
    b->m_qr.eccLevel = 0; // M1 holds only error level L
    b->SetData("12345");
    b->BuildSymbol();
    ASSERT_EQ(b->GetStatus(), TDX_QR);
    EXPECT_EQ(b->GetCellsWidth(), 11); // M1
    b->m_qr.model = 1;
    b->BuildSymbol();
    EXPECT_EQ(b->GetCellsWidth(), 21);
}
