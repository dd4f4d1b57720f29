// The monochrome dialog: weights that keep their sum at 100 in the proportion of the drag's
// start, threshold and gamma in slider steps, the defaults stored byte for byte, the enabling
// by method and the preview modes.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/gdi/dib.h"
#include "vx/objects/monodlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

#include <QtGui/QImage>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Pos;
using dlgtest::Text;

// Supplies the tests with one BMP file held in memory. A test builds a dialog over the bytes of
// m_bmp, puts a Record into m_settings before the dialog opens, and then works the controls from a
// callback while the modal loop is running.
class MonoDialog : public mttest::ObjectsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the application, the private profile and
        // the resources that the dialogs rely on.
        mttest::ObjectsTest::SetUp();
        // A 300 x 200 picture: a left half of dark grey, a right half of light grey.
        QImage image(300, 200, QImage::Format_RGB32);
        // Both halves are neutral greys, so weights that add up to 100 give the same grey whatever
        // their split. 40 and 220 lie well on either side of the usual threshold of 128.
        image.fill(qRgb(40, 40, 40));
        for (int y = 0; y < 200; ++y)
            for (int x = 150; x < 300; ++x)
                image.setPixel(x, y, qRgb(220, 220, 220));
        m_bmp = vx::Dib::FromImage(image, 24).ToBmpFile();
    }

    // Runs the dialog; body acts on the open dialog, which then gets the close command.
    int Run(CMonoChromeDlg& dlg, const std::function<void(CMonoChromeDlg&)>& body, UINT close = IDCANCEL)
    {
        // Cancel is the default ending because most tests only look at the open dialog. A test
        // that reads m_settings afterwards has to pass IDOK.
        return dlgtest::RunModal(dlg, body, close);
    }

    static void Move(CMonoChromeDlg& dlg, int id, int pos) { dlgtest::MoveSlider(dlg, id, pos); }
    static void Choose(CMonoChromeDlg& dlg, int id)
    {
        // The mark is set across the whole group 20192 to 20195 first, so that just one radio is
        // on when Click acts on the dialog.
        dlg.CheckRadioButton(20192, 20195, id);
        Click(dlg, id);
    }

    // Takes plain ints so that the case tables stay simple, and narrows them here: the threshold
    // to 16 bits and the weights to 8, so a weight of 256 would arrive as 0.
    static MonoOptions Record(int method, int pattern, int threshold, int gamma, int darker, int r, int g, int b)
    {
        MonoOptions o;
        o.operationKind = method;
        // A marker that the dialog is expected to overwrite: after an exchange or OK the field
        // reads 0.
        o.reverse = 7;
        o.ditherKind = pattern;
        o.threshold = std::uint16_t(threshold);
        o.gamma = gamma;
        o.ditherEdge = darker;
        o.weightRed = std::uint8_t(r);
        o.weightGreen = std::uint8_t(g);
        o.weightBlue = std::uint8_t(b);
        // This value and the pattern in reserved are markers that must come through the dialog
        // unchanged; they are the last five bytes of the record expected after OK.
        o.proportionReversed = 0x5A;
        o.reserved = 0xA1B2C3D4u;
        return o;
    }

    std::vector<BYTE> m_bmp;
};

// The weights that are not dragged share what is left of 100. Red at 50 leaves 50 for green and
// blue at 59:11, and 50 * 59 / 70 is about 42, so blue gets 8. If both others are 0 there is no
// proportion to keep and they share equally, as in 100 to 60, which gives 20 and 20.
TEST_F(MonoDialog, WeightSlidersShareTheRestInTheProportionOfTheDragStart)
{
    struct Step {
        int slider, pos;
        int red, green, blue;
    };
    struct Case {
        const char* name;
        int r, g, b;
        // The steps run in one open dialog. Two moves of the same slider count as one drag: blue
        // at 40 leaves 60 for the starting 30:59, giving 20 and 40, whereas the 3:7 left by the
        // move to 90 would give 18 and 42.
        std::vector<Step> steps;
    } cases[] = {
        {"red 30 to 50", 30, 59, 11, {{20207, 50, 50, 42, 8}}},
        {"green to 100, then red to 20", 30, 59, 11, {{20210, 100, 0, 100, 0}, {20207, 20, 20, 80, 0}}},
        {"red from 100 to 60", 100, 0, 0, {{20207, 60, 60, 20, 20}}},
        // One drag keeps the proportion of its start, not of the last move.
        {"one drag of blue", 30, 59, 11, {{20213, 90, 3, 7, 90}, {20213, 40, 20, 40, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that no drag start is carried over from the case before.
        CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
        dlg.m_settings = Record(0, 0, 128, 100, 0, c.r, c.g, c.b);
        Run(dlg, [&](CMonoChromeDlg& d) {
            for (const Step& s : c.steps) {
                Move(d, s.slider, s.pos);
                EXPECT_EQ(Pos(d, 20207), s.red);
                EXPECT_EQ(Pos(d, 20210), s.green);
                EXPECT_EQ(Pos(d, 20213), s.blue);
                EXPECT_EQ(Text(d, 20206), std::to_string(s.red) + "%");
                EXPECT_EQ(Text(d, 20209), std::to_string(s.green) + "%");
                EXPECT_EQ(Text(d, 20212), std::to_string(s.blue) + "%");
            }
        });
    }
}

TEST_F(MonoDialog, DefaultsAndOkStoreTheRecordByteForByte)
{
    CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
    // Differs from the defaults in the method, threshold, gamma and weights, so the checks after
    // the click can't pass merely because nothing happened.
    dlg.m_settings = Record(1, 2, 200, 440, 1, 20, 20, 60);
    const int result = Run(
        dlg,
        [&](CMonoChromeDlg& open) {
            Click(open, 20190);
            EXPECT_TRUE(open.IsDlgButtonChecked(20195));
            EXPECT_TRUE(open.IsDlgButtonChecked(20198));
            EXPECT_FALSE(open.IsDlgButtonChecked(20200));
            // Sliders count steps, not values: 25 steps of 5 are the threshold 125, and 5 steps of
            // 20 are the gamma 100.
            EXPECT_EQ(Pos(open, 20215), 25);
            EXPECT_EQ(Pos(open, 20219), 5);
            EXPECT_EQ(Text(open, 20206), "30%");
        },
        IDOK);
    ASSERT_EQ(result, IDOK);
    // Little-endian and without padding: method 3, reverse 0, pattern 1, the 16-bit threshold 0x7D
    // = 125, gamma 0x64 = 100, edge 0, then the weights in the order blue 11, green 59, red 30,
    // and last the two markers from Record.
    const BYTE expected[30] = {0x03, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x7D, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0,
                               0x0B, 0x3B, 0x1E, 0x5A, 0xD4, 0xC3, 0xB2, 0xA1};
    BYTE stored[30];
    // Copies the raw struct, so the test depends on MonoOptions being packed to 30 bytes; a
    // padding byte or a reordered field would shift the comparison.
    std::memcpy(stored, &dlg.m_settings, 30);
    EXPECT_EQ(std::vector<BYTE>(stored, stored + 30), std::vector<BYTE>(expected, expected + 30));
}

// Values are rounded down to whole steps, 5 for the threshold and 20 for gamma: 131 becomes 26 * 5
// = 130 and 39 becomes 1 * 20 = 20. The top values 255 and 800 are whole steps themselves and
// survive.
TEST_F(MonoDialog, ThresholdAndGammaComeBackInWholeSliderSteps)
{
    struct Case {
        int threshold, gamma;
        int storedThreshold, storedGamma;
    } cases[] = {{128, 100, 125, 100}, {255, 800, 255, 800}, {4, 39, 0, 20}, {131, 150, 130, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // No picture and no window are needed here, because ExchangeSettings is called directly on
        // a dialog that is not opened.
        CMonoChromeDlg dlg(nullptr, nullptr, 0);
        MonoOptions record = Record(3, 1, c.threshold, c.gamma, 0, 30, 59, 11);
        // A second argument of 1 loads the record into the dialog; 0 below writes the dialog's
        // values out to the record.
        dlg.ExchangeSettings(record, 1);
        MonoOptions out = Record(0, 0, 0, 0, 0, 0, 0, 0);
        dlg.ExchangeSettings(out, 0);
        EXPECT_EQ(out.threshold, c.storedThreshold);
        EXPECT_EQ(out.gamma, c.storedGamma);
        EXPECT_EQ(out.reverse, 0);
        EXPECT_EQ(out.weightBlue, 11);
        EXPECT_EQ(out.proportionReversed, 0x5A); // not the dialog's
    }
    // Through the dialog: 128 is shown as step 25 and saved as 125.
    CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
    dlg.m_settings = Record(3, 1, 128, 100, 0, 30, 59, 11);
    // Has to be arranged before DoModal, which does not return until the dialog is closed.
    dlgtest::OkWhenOpen<CMonoChromeDlg>([](CMonoChromeDlg&) {});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_settings.threshold, 125);
}

TEST_F(MonoDialog, TheMethodEnablesItsOwnOptions)
{
    CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
    dlg.m_settings = Record(3, 1, 128, 100, 0, 30, 59, 11);
    Run(dlg, [&](CMonoChromeDlg& d) {
        // The flags say which group of controls must be enabled: smoothing covers 20196 to 20200,
        // binary covers 20214 to 20217. Two of the methods enable neither.
        struct Case {
            int radio;
            bool smoothing, binary;
        } cases[] = {{20193, false, false}, {20192, true, false}, {20195, false, true}, {20194, false, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.radio);
            Choose(d, c.radio);
            EXPECT_EQ(d.m_method, c.radio - 20192);
            for (int id : {20196, 20197, 20198, 20199, 20200})
                EXPECT_EQ(Enabled(d, id), c.smoothing) << id;
            for (int id : {20214, 20215, 20216, 20217})
                EXPECT_EQ(Enabled(d, id), c.binary) << id;
            // The gamma slider stays enabled whichever method is chosen.
            EXPECT_TRUE(Enabled(d, 20219));
        }
    });
}

TEST_F(MonoDialog, DoubleClicksInThePreviewCycleItsModes)
{
    CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
    dlg.m_settings = Record(3, 1, 128, 100, 0, 30, 59, 11);
    Run(dlg, [&](CMonoChromeDlg& d) {
        const RECT r = d.m_previewRect;
        // An empty preview area would make the click position below meaningless, so the callback
        // stops here in that case.
        ASSERT_GT(r.right - r.left, 0);
        EXPECT_EQ(Text(d, 20202), "Közép");
        vx::Dib result;
        ASSERT_EQ(result.ReadBmpFile(d.m_previewResult.data(), d.m_previewResult.size()), vx::DibError::None);
        EXPECT_EQ(result.BitCount(), 1);
        EXPECT_EQ(result.Width(), r.right - r.left);
        const LPARAM inside = MAKELPARAM(r.left + 2, r.top + 2);
        // The order of the cycle from the starting mode, so the third double-click is back at the
        // mode whose index is 1.
        const char* names[] = {"Mind", "Bal felső", "Közép"};
        for (const char* name : names) {
            d.SendMessage(WM_LBUTTONDBLCLK, 0, inside);
            EXPECT_EQ(Text(d, 20202), name);
        }
        EXPECT_EQ(d.m_previewMode, 1);
        // Outside the preview nothing changes.
        d.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(r.left - 3, r.top));
        EXPECT_EQ(d.m_previewMode, 1);
    });
}

TEST_F(MonoDialog, ThePreviewFollowsTheThreshold)
{
    // Picture darker than the area: in mode 2 it is centred at its own size over white.
    CMonoChromeDlg dlg(nullptr, m_bmp.data(), m_bmp.size());
    dlg.m_settings = Record(3, 1, 128, 100, 0, 30, 59, 11);
    Run(dlg, [&](CMonoChromeDlg& d) {
        // Reads m_previewResult anew on each call, so it measures the picture as it stands after
        // the latest slider move. The share is relative to the area and does not depend on the
        // preview's size.
        auto blackShare = [&] {
            vx::Dib result;
            EXPECT_EQ(result.ReadBmpFile(d.m_previewResult.data(), d.m_previewResult.size()), vx::DibError::None);
            const QImage img = result.ToImage();
            int black = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    black += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            return double(black) / (img.width() * img.height());
        };
        const double middle = blackShare();
        // Step 0 is threshold 0 and step 51 is 255. The starting 128 separates the greys 40 and
        // 220, so lowering it must lose black pixels and raising it must gain some.
        Move(d, 20215, 0);
        EXPECT_LT(blackShare(), middle);
        Move(d, 20215, 51);
        EXPECT_GT(blackShare(), middle);
    });
}

} // namespace
