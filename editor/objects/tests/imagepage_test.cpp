// The picture kinds' shared defaults panel: the common keys of "Objects" and nothing of its
// own, so that it writes nothing back.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/document/pictobj.h"

namespace {

class ImagePanel : public mttest::ObjectsTest {};

TEST_F(ImagePanel, ReadsTheCommonKeysAndWritesNothing)
{
    const auto& p = vx::CurrentProfile();
    // The values are stored before GetPanel is called, so that the panel finds them when it reads
    // the profile.
    p.WriteProfileInt(u"Objects", u"PenWidth", 17);
    p.WriteProfileInt(u"Objects", u"ROPMode", 7);
    CImageObj picture(RECT{0, 0, 10, 10});
    CVxPanel* panel = picture.GetPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsKindOf(RUNTIME_CLASS(CImagePanel)));
    EXPECT_EQ(panel->m_logPen.lopnWidth.x, 17);
    EXPECT_EQ(panel->m_ropMode, 7);
    // The same panel serves every picture.
    CImageObj other(RECT{0, 0, 10, 10});
    EXPECT_EQ(other.GetPanel(), panel);

    // The panel now differs from the profile, so a SaveDefaults that wrote anything would replace
    // the stored 17 with 3.
    panel->m_logPen.lopnWidth.x = 3;
    panel->SaveDefaults();
    EXPECT_EQ(p.GetProfileIntW(u"Objects", u"PenWidth", 0), 17u);

    // Copying takes another panel's common settings, never its own.
    CVxPanel source;
    // 9 differs from both earlier widths, 17 and 3, so it can only have come from this source.
    source.m_logPen.lopnWidth.x = 9;
    panel->CopyFrom(&source);
    EXPECT_EQ(panel->m_logPen.lopnWidth.x, 9);
    // Copying a panel onto itself has to leave its values as they are.
    panel->CopyFrom(panel);
    EXPECT_EQ(panel->m_logPen.lopnWidth.x, 9);
}

} // namespace

#include "vx/base/pathnames.h"
#include "vx/gdi/dib.h"
#include "vx/objects/clipartindex.h"
#include "vx/objects/imagepage.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>

#include <functional>

namespace {

using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Pos;
using dlgtest::Select;
using dlgtest::Text;

// Fixture for the picture property page. Each test builds a picture, lets the page edit it inside
// a running sheet, and checks the page's m_copy, the controls or the picture itself.
class ImagePage : public mttest::ObjectsTest {
protected:
    // Returns a complete BMP file of 40 x 20 pixels. Only 1 asks for a monochrome one; any other
    // value gives 24 bits. The check in here is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    static std::vector<BYTE> Picture(int bits)
    {
        if (bits == 1) {
            vx::Dib dib;
            EXPECT_TRUE(dib.Create(40, 20, 1));
            return dib.ToBmpFile();
        }
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(qRgb(200, 120, 40));
        return vx::Dib::FromImage(image, 24).ToBmpFile();
    }
    // The controls exist only while the sheet is open, so all checks on them belong in the body.
    static void Run(CImagePropertyDlg& page, const std::function<void(CImagePropertyDlg&)>& body)
    {
        dlgtest::RunInSheet(u"Kép", page, body);
    }
};

TEST_F(ImagePage, EffectsSetTheirBrightnessAndContrastAndTheDetailsButton)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Picture(24);
    // Transparency starts switched on, so that the loop can show that choosing an effect clears
    // it.
    picture.m_transparent = 1;
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    Run(page, [&](CImagePropertyDlg& p) {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(20130));
        ASSERT_EQ(list->GetCount(), 7);
        // The list order is not the numeric order: 36213 stands before 36212. The effect therefore
        // has to be taken from the item data and cannot be computed from the row.
        const int order[] = {36211, 36213, 36212, 36215, 36214, 36216, 36217};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(int(list->GetItemData(i)), order[i]);
        // The first case sets 95 and 10, so the next one proves that other effects go back to 50
        // and 50. Where the details button is enabled, for 36212 and 36217, the brightness slider
        // is disabled, and the other way round.
        struct Case {
            int index, effect, brightness, contrast;
            bool details;
        } cases[] = {{5, 36216, 95, 10, false}, {4, 36214, 50, 50, false}, {2, 36212, 50, 50, true},
                     {6, 36217, 50, 50, true}, {0, 36211, 50, 50, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.effect);
            Select(p, 20130, c.index);
            EXPECT_EQ(p.m_copy.m_effect, c.effect);
            EXPECT_EQ(p.m_copy.m_brightness, c.brightness);
            EXPECT_EQ(p.m_copy.m_contrast, c.contrast);
            // Slider position and percent text are checked separately from the stored value, since
            // the page has to update all three.
            EXPECT_EQ(Pos(p, 20134), c.brightness);
            EXPECT_EQ(Text(p, 20136), std::to_string(c.brightness) + "%");
            EXPECT_EQ(Text(p, 20141), std::to_string(c.contrast) + "%");
            EXPECT_EQ(Enabled(p, 20131), c.details);
            EXPECT_EQ(Enabled(p, 20134), !c.details);
            EXPECT_EQ(p.m_copy.m_transparent, 0);
            EXPECT_FALSE(p.IsDlgButtonChecked(20126));
        }
    });
    EXPECT_EQ(picture.m_effect, 36211); // the page works on its copy
}

TEST_F(ImagePage, SlidersStoreBothValuesAndDropTransparency)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Picture(24);
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    Run(page, [&](CImagePropertyDlg& p) {
        // CheckDlgButton only sets the state and notifies nobody, so Click follows to make the
        // page act on it.
        p.CheckDlgButton(20126, 1);
        Click(p, 20126);
        EXPECT_EQ(p.m_copy.m_transparent, 1);
        EXPECT_TRUE(Enabled(p, 20128));
        auto* contrast = DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(20139));
        contrast->SetPos(70);
        // SetPos is silent as well, so the scroll message is sent by hand. TB_THUMBTRACK is what
        // arrives during a drag, so the value has to be stored before the slider is released.
        p.SendMessage(WM_HSCROLL, WPARAM(MAKELONG(TB_THUMBTRACK, 70)), reinterpret_cast<LPARAM>(contrast->m_hWnd));
        EXPECT_EQ(p.m_copy.m_contrast, 70);
        EXPECT_EQ(p.m_copy.m_brightness, 50);
        EXPECT_EQ(Text(p, 20141), "70%");
        // Moving either slider ends transparency, and the control that depends on it is disabled
        // at the same time.
        EXPECT_EQ(p.m_copy.m_transparent, 0);
        EXPECT_FALSE(Enabled(p, 20128));
    });
}

TEST_F(ImagePage, AOneBitPictureOffersNoneAndInvertOnly)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Picture(1);
    // The shorter list below depends on the picture being recognised as one-bit, so this is made
    // sure of first.
    ASSERT_TRUE(picture.IsMonochromeBitmap());
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    Run(page, [&](CImagePropertyDlg& p) {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(20130));
        ASSERT_EQ(list->GetCount(), 2);
        // The same effect number stands at row 1 here but at row 3 in the full list, another
        // reason to go by the item data.
        EXPECT_EQ(int(list->GetItemData(1)), 36215);
        Select(p, 20130, 1);
        EXPECT_EQ(p.m_copy.m_effect, 36215);
        EXPECT_FALSE(Enabled(p, 20134));
        EXPECT_FALSE(Enabled(p, 20139));
    });
}

TEST_F(ImagePage, CropAndResetWorkOnTheCopy)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Picture(24);
    // All values start away from their defaults, so that each thing the reset changes can be seen.
    picture.m_trimming = 1;
    picture.m_trimShape = 6;
    picture.m_effect = 36216;
    picture.m_brightness = 95;
    picture.m_contrast = 10;
    // The clip-art folder taken away: no adding to it.
    WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", u"");
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    Run(page, [&](CImagePropertyDlg& p) {
        auto* shapes = DYNAMIC_DOWNCAST(CComboBox, p.GetDlgItem(20123));
        ASSERT_EQ(shapes->GetCount(), 8);
        EXPECT_EQ(shapes->GetCurSel(), 6);
        EXPECT_TRUE(Enabled(p, 20123));
        Select(p, 20123, 2);
        EXPECT_EQ(p.m_copy.m_trimShape, 2);
        // Unchecking the crop also takes the rectangle.
        p.CheckDlgButton(20121, 0);
        Click(p, 20121);
        EXPECT_EQ(p.m_copy.m_trimming, 0);
        EXPECT_EQ(p.m_copy.m_trimShape, 0);
        EXPECT_FALSE(Enabled(p, 20123));
        EXPECT_FALSE(Enabled(p, 20124));
        // The crop is switched on again with shape 4, so the reset button has a crop to remove as
        // well as the effect and both slider values.
        p.CheckDlgButton(20121, 1);
        Click(p, 20121);
        Select(p, 20123, 4);
        Click(p, 20145);
        EXPECT_EQ(p.m_copy.m_trimming, 0);
        EXPECT_EQ(p.m_copy.m_trimShape, 0);
        EXPECT_EQ(p.m_copy.m_effect, 36211);
        EXPECT_EQ(p.m_copy.m_brightness, 50);
        EXPECT_EQ(p.m_copy.m_contrast, 50);
        EXPECT_EQ(Text(p, 20136), "50%");
        EXPECT_TRUE(Enabled(p, 20134));
        EXPECT_FALSE(p.GetDlgItem(20146)->IsWindowVisible());
    });
    // The object still has its old shape after all the edits, because only the page's copy was
    // changed.
    EXPECT_EQ(picture.m_trimShape, 6);
}

TEST_F(ImagePage, LongFileNamesAreShortenedToTheirStartAndExtension)
{
    // A name of up to 18 characters, extension included, is shown whole. A longer one keeps its
    // first 14 characters, then three dots and the extension without its own dot. The folder is
    // removed for both kinds of slash, and a name without an extension simply ends in the dots.
    struct Case {
        const char16_t* source;
        const char* shown;
    } cases[] = {
        {u"/pictures/abcdefghijklmn.jpg", "abcdefghijklmn.jpg"},        // 18 characters
        {u"/pictures/abcdefghijklmno.jpg", "abcdefghijklmn...jpg"},     // 19
        {u"C:\\pictures\\abcdefghijklmnopqrstu.tiff", "abcdefghijklmn...tiff"},
        {u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmn..."},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mttest::Narrow(CImagePropertyDlg::ShortFileName(c.source)), c.shown);
}

} // namespace
