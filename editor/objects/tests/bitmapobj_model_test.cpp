// The picture object's model: defaults from the panel, picture kinds, state answers, copies,
// and the effect commands.
#include "bitmapobj_env.h"

#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/bitmappanel.h"
#include "vx/document/frameservices.h"
#include "vx/ui/cmdui.h"

#include <cstring>
#include <memory>

namespace {

using bmptest::PictureTest;

// An update item that remembers its answers.
class RecordingCmdUI : public CCmdUI {
public:
    // The id is set before any update pass, because DoUpdate uses it to find the handler for the
    // command.
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on = TRUE) override { enabled = on != 0; }
    void SetCheck(int check = 1) override { checked = check; }
    // Starts as true, so a false answer can only come from an Enable call made during the update.
    bool enabled = true;
    // Stays -1 until SetCheck is called, which keeps "never checked" apart from an explicit 0.
    int checked = -1;
};

// Runs one update pass for the command against the object and returns the state that pass left
// behind. The item has no menu or button, so the overrides just store what they are told.
bool Enabled(CBitmapObj& o, UINT id)
{
    RecordingCmdUI ui(id);
    // As in MFC, TRUE asks for the item to be disabled when the target has no handler for the id.
    ui.DoUpdate(&o, TRUE);
    return ui.enabled;
}

TEST_F(PictureTest, NewPictureTakesThePanelDefaults)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    EXPECT_EQ(picture.m_trimming, 0);
    EXPECT_EQ(picture.m_trimShape, VX_TRIMSHAPE_RECTANGLE);
    EXPECT_EQ(picture.m_transparentColor, 0xFFFFFFu);
    // 36211 is the neutral effect: with it and both levels at 50, EnsureEffectImage makes no copy.
    EXPECT_EQ(picture.m_effect, 36211);
    EXPECT_EQ(picture.m_brightness, 50);
    EXPECT_EQ(picture.m_contrast, 50);
    EXPECT_EQ(picture.m_photoIndex, 4);
    EXPECT_EQ(picture.m_logPen.lopnStyle, 5u);
    EXPECT_EQ(picture.m_firstMerge, 1);
    // From an empty profile: binary, mesh, 128, 100, red 30, green 59, blue 11.
    const MonoOptions& m = picture.m_mono;
    EXPECT_EQ(m.operationKind, MONO_BINARY);
    EXPECT_EQ(m.reverse, 0);
    EXPECT_EQ(m.ditherKind, 1);
    EXPECT_EQ(m.threshold, 128);
    EXPECT_EQ(m.gamma, 100);
    EXPECT_EQ(m.ditherEdge, 0);
    EXPECT_EQ(m.weightRed, 30);
    EXPECT_EQ(m.weightGreen, 59);
    EXPECT_EQ(m.weightBlue, 11);
    EXPECT_EQ(m.proportionReversed, 0);
}

// A picture copies the panel's values when it is constructed. Later profile changes therefore need
// the panel to be loaded again, and they leave existing pictures as they are.
TEST_F(PictureTest, ProfileChangesReachOnlyPicturesMadeAfterTheyAreLoaded)
{
    SetProfileInt(u"Objects\\Bitmap", u"ClipingFlag", 1);
    SetProfileInt(u"Objects\\Bitmap", u"ClipingShape", 7);
    SetProfileInt(u"Objects\\Bitmap", u"TransparentColor", 0x00FF00);
    SetProfileInt(u"Objects\\Bitmap", u"MonoRatioRed", 40);
    // The panel's effect defaults are not taken by new pictures.
    SetProfileInt(u"Objects\\Bitmap", u"Effect", 36214);
    CBitmapObj before;
    EXPECT_EQ(before.m_trimming, 1);
    EXPECT_EQ(before.m_trimShape, 7);
    EXPECT_EQ(before.m_transparentColor, 0x00FF00u);
    EXPECT_EQ(before.m_mono.weightRed, 40);
    EXPECT_EQ(before.m_effect, 36211);
    SetProfileInt(u"Objects\\Bitmap", u"MonoRatioRed", 20);
    // Drops the loaded panel so that the next picture's constructor reads the profile again and
    // finds 20 instead of 40.
    vx::DeletePanels();
    CBitmapObj after;
    EXPECT_EQ(after.m_mono.weightRed, 20);
    EXPECT_EQ(before.m_mono.weightRed, 40);
}

TEST_F(PictureTest, PanelRecordCutsItsWordsToSixteenBits)
{
    CBitmapPanel panel;
    panel.m_trimming = 1;
    panel.m_trimShape = 6;
    panel.m_transparentColor = 0x123456;
    panel.m_effect = 36216;
    panel.m_brightness = 0x10005; // beyond a WORD
    panel.m_monoThreshold = 200;
    panel.m_ratioBlue = 77;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        panel.Serialize(ar);
        // Close flushes the archive's buffer into the memory file, and the length checked below
        // relies on that.
        ar.Close();
    }
    // Two words, a 32-bit colour and twelve more words: 2 + 2 + 4 + 24 = 32 bytes. A new field
    // changes this length and with it the stored record.
    EXPECT_EQ(file.GetLength(), 2u + 2u + 4u + 12u * 2u);
    // Storing left the position at the end of the file, so loading has to start with a rewind.
    file.SeekToBegin();
    CBitmapPanel back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.m_trimShape, 6);
    // The colour needs more than 16 bits and survives whole because it has the record's one 32-bit
    // field.
    EXPECT_EQ(back.m_transparentColor, 0x123456u);
    // 36216 is above 32767, so the word must be read back as unsigned; sign extension would give
    // -29320.
    EXPECT_EQ(back.m_effect, 36216);
    // Only the low word is stored: 0x10005 AND 0xFFFF is 5.
    EXPECT_EQ(back.m_brightness, 5);
    EXPECT_EQ(back.m_monoThreshold, 200);
    EXPECT_EQ(back.m_ratioBlue, 77);
}

TEST_F(PictureTest, KindsAndSizesComeFromTheBytes)
{
    // Three pixels of 3 bytes are 9 bytes, padded to 12 in a row. Two rows after the 54 header
    // bytes make 78.
    const std::vector<BYTE> bmp = bmptest::Solid(3, 2, RGB(1, 2, 3));
    const std::vector<BYTE> wmf = bmptest::Placeable();
    const std::vector<BYTE> emf = bmptest::Enhanced();
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        int kind;
        std::size_t size;
    } cases[] = {
        {"bitmap", bmp, 0, 54 + 2 * 12},
        // The placeable header and twice the metafile's size in words.
        {"placeable", wmf, 1, 22 + 2 * 19},
        {"enhanced", emf, 3, 108},
        {"none", {'G', 'I', 'F', '8'}, -1, 0},
        {"empty", {}, -1, 0},
        {"one byte", {'B'}, -1, 0},
        // A header that claims more rows than the bytes hold has no size.
        {"cut bitmap", std::vector<BYTE>(bmp.begin(), bmp.end() - 1), 0, 0},
    };
    for (const Case& c : cases) {
        // The kind depends on the leading bytes only, while the size also needs the data to be
        // complete. That is why the bitmap short of one byte still has kind 0 but size 0.
        EXPECT_EQ(CBitmapObj::GetImageDataType(c.bytes.data(), c.bytes.size()), c.kind) << c.name;
        EXPECT_EQ(CBitmapObj::GetImageDataSize(c.bytes.data(), c.bytes.size()), c.size) << c.name;
    }
}

TEST_F(PictureTest, StateAnswers)
{
    // One short side is enough: the frame is 4 wide but 100 high.
    CBitmapObj empty(RECT{0, 0, 4, 100});
    EXPECT_EQ(empty.QueryState(VxQuery::EmptyRect), 1); // narrower than 5 units
    // The limit is strict, so exactly 5 by 5 no longer counts as empty.
    empty.m_rect = RECT{0, 0, 5, 5};
    EXPECT_EQ(empty.QueryState(VxQuery::EmptyRect), 0);
    EXPECT_EQ(empty.QueryState(VxQuery::PlaceholderKind), 2);
    EXPECT_EQ(empty.QueryState(VxQuery::ChangeImage), 2);
    EXPECT_EQ(empty.QueryState(VxQuery::PictureColour, 1), 0);
    EXPECT_EQ(empty.QueryState(VxQuery::FieldTypes), 1024);
    EXPECT_EQ(empty.QueryState(VxQuery::PastePicture), 1);
    EXPECT_EQ(empty.QueryState(VxQuery::Mirrorable), 1);
    // The tdx kind: (argument >> 9) AND 2.
    EXPECT_EQ(empty.QueryState(VxQuery::TdxKind, 0x400), 2);
    // 0x200 shifted right by 9 is 1, and 1 AND 2 is 0; 0x400 gives 2 and passes the mask.
    EXPECT_EQ(empty.QueryState(VxQuery::TdxKind, 0x200), 0);

    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(4, 4, RGB(9, 9, 9));
    EXPECT_EQ(picture.QueryState(VxQuery::PlaceholderKind), 0);
    EXPECT_EQ(picture.QueryState(VxQuery::PictureColour, 0), 1);
    EXPECT_EQ(picture.QueryState(VxQuery::PictureColour, 1), 1);
    picture.m_effect = 36217;
    EXPECT_EQ(picture.QueryState(VxQuery::PictureColour, 1), 2);
    picture.m_image = bmptest::OneBit(8, 2);
    // The one-bit depth decides here: effect 36217 is still set from above, yet the answer is 0
    // and not 2.
    EXPECT_EQ(picture.QueryState(VxQuery::PictureColour, 1), 0);
    picture.m_image = bmptest::Placeable();
    // A metafile answers 1 whatever the effect, which is still 36217.
    EXPECT_EQ(picture.QueryState(VxQuery::PictureColour, 1), 1);
}

// The last argument is either a file name or the value 1. A name is compared with the picture's
// source name: 2 for the same file name, 0 for a different one, and 1 when the picture has no
// source name.
TEST_F(PictureTest, SourceNameQueryComparesTheLastComponentWithoutCase)
{
    CBitmapObj picture;
    // Without picture and binding state 23 is 2, so the query is open.
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 0, const_cast<char16_t*>(u"x.png")), 1); // no source name
    picture.m_originalName = u"/home/u/Pictures/Logo.PNG";
    // Both slash and backslash end a folder, so this compares logo.png with Logo.PNG, and case
    // does not count.
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 0, const_cast<char16_t*>(u"C:\\other\\logo.png")), 2);
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 0, const_cast<char16_t*>(u"/tmp/logo2.png")), 0);
    // The value 1 is a mark, not an address, and must not be read as a string. With it the second
    // argument is taken as a clipboard format: text is refused, a DIB or 0 is accepted.
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 0, reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 1 /* CF_TEXT */, reinterpret_cast<void*>(1)), 0);
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, VX_CF_DIB, reinterpret_cast<void*>(1)), 1);
    // With a picture state 23 answers 0 and so does 27.
    picture.m_image = bmptest::Solid(2, 2, 0);
    EXPECT_EQ(picture.QueryState(VxQuery::AcceptsPaste, 0, reinterpret_cast<void*>(1)), 0);
}

TEST_F(PictureTest, NaturalSizeRectangleAtTheImageResolution)
{
    // 1: the sheet's printer resolution, 360 without a printer.
    SetProfileInt(u"Layout Settings", u"ImageSize", 1);
    // The frame supplies only the top-left corner of the answer; its 50 x 50 size plays no part.
    CBitmapObj picture(RECT{100, 200, 150, 250});
    picture.m_image = bmptest::Solid(36, 72, 0);
    RECT r{};
    ASSERT_EQ(picture.QueryState(VxQuery::DrawRect, 0, &r), 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 200);
    // 36 pixels at 360 per inch are a tenth of an inch, which is 72 of the 720 units in an inch.
    // The 72 rows give 144 in the same way.
    EXPECT_EQ(r.right, 100 + 72);
    EXPECT_EQ(r.bottom, 200 + 144);
    // With trimming, the crop at that size from the frame's corner; the object is unchanged.
    picture.m_trimming = 1;
    // Half of the picture in each direction, so the answer halves too: 18 pixels become 36 units
    // and 36 become 72.
    picture.m_trimRect = RECT{0, 0, 18, 36};
    ASSERT_EQ(picture.QueryState(VxQuery::DrawRect, 0, &r), 1);
    EXPECT_EQ(r.right, 100 + 36);
    EXPECT_EQ(r.bottom, 200 + 72);
    EXPECT_EQ(picture.m_rect.right, 150);
    picture.m_image.clear();
    EXPECT_EQ(picture.QueryState(VxQuery::DrawRect, 0, &r), 0);
}

TEST_F(PictureTest, CloneCopiesThePictureAndStaysApart)
{
    CBitmapObj picture(RECT{0, 0, 100, 50});
    picture.m_image = bmptest::Solid(4, 2, RGB(200, 0, 0));
    picture.m_sourceBytes = {1, 2, 3};
    picture.m_effect = 36214;
    picture.m_trimRect = RECT{1, 0, 3, 2};
    picture.m_mono.gamma = 150;
    picture.m_originalName = u"a.bmp";
    // Clone hands over a new object that the caller owns. The pointer c below only borrows it.
    std::unique_ptr<CVxObj> copy(picture.Clone());
    auto* c = dynamic_cast<CBitmapObj*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_image, picture.m_image);
    EXPECT_EQ(c->m_sourceBytes, picture.m_sourceBytes);
    EXPECT_EQ(c->m_effect, 36214);
    EXPECT_EQ(c->m_trimRect.right, 3);
    EXPECT_EQ(c->m_mono.gamma, 150);
    EXPECT_EQ(c->m_originalName, CString(u"a.bmp"));
    EXPECT_TRUE(EqualRect(&c->m_rect, &picture.m_rect));
    // Byte 60 lies behind the 54 header bytes, in the pixels. Flipping its bits is certain to
    // change it, so shared storage would show up in the original as well.
    c->m_image[60] ^= 0xFF;
    c->m_sourceBytes[0] = 9;
    EXPECT_NE(c->m_image, picture.m_image);
    EXPECT_EQ(picture.m_sourceBytes[0], 1);
}

// The source's type decides what is copied. From a plain object the call still succeeds but leaves
// the picture settings alone; from another picture the effect, transparency, merge and mono
// settings come along.
TEST_F(PictureTest, StyleCopyTakesPictureSettingsOnlyFromPictures)
{
    CBitmapObj target;
    CVxObj plain(RECT{0, 0, 10, 10});
    plain.m_logPen.lopnColor = RGB(1, 2, 3);
    target.m_effect = 36215;
    EXPECT_TRUE(target.CopyStyleFrom(&plain, UINT(-1)));
    EXPECT_EQ(target.m_effect, 36215);
    CBitmapObj source;
    source.m_effect = 36213;
    source.m_transparent = 1;
    source.m_firstMerge = 0;
    source.m_mono.reverse = 1;
    // Stands for a cached copy made with the old settings. Taking over new settings has to empty
    // it, or drawing could go on using the old effect.
    target.m_effectImage = {1};
    EXPECT_TRUE(target.CopyStyleFrom(&source, UINT(-1)));
    EXPECT_EQ(target.m_effect, 36213);
    EXPECT_EQ(target.m_transparent, 1);
    EXPECT_EQ(target.m_firstMerge, 0);
    EXPECT_EQ(target.m_mono.reverse, 1);
    EXPECT_TRUE(target.m_effectImage.empty());
}

// HasStyle returns those of the requested bits that the object supports. A metafile loses 32 and
// 128 from the set.
TEST_F(PictureTest, StyleBitsLeaveRotationOutForMetafiles)
{
    CBitmapObj picture;
    EXPECT_EQ(picture.HasStyle(0xFFFFFFFF), 2u | 8u | 32u | 128u | 8192u);
    picture.m_image = bmptest::Placeable();
    EXPECT_EQ(picture.HasStyle(0xFFFFFFFF), 2u | 8u | 8192u);
    EXPECT_EQ(picture.HasStyle(1 | 16 | 64 | 4096), 0u);
}

// OnEffect only records the settings and empties the cached copy. EnsureEffectImage builds it
// again from m_image when it is next needed, so the stored picture never takes on the effect.
TEST_F(PictureTest, EffectsAreCachedAndRebuiltAfterACommand)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(2, 2, RGB(255, 255, 255));
    picture.EnsureEffectImage();
    EXPECT_TRUE(picture.m_effectImage.empty()); // neutral settings need no copy
    EXPECT_TRUE(picture.OnEffect(36214));
    EXPECT_TRUE(picture.m_effectImage.empty());
    picture.EnsureEffectImage();
    ASSERT_FALSE(picture.m_effectImage.empty());
    // Sepia of white: blue 145, green 200, red 240; the stored picture is untouched.
    EXPECT_EQ(bmptest::PixelOf(picture.m_effectImage, 1, 1), RGB(240, 200, 145));
    EXPECT_EQ(bmptest::PixelOf(picture.m_image, 1, 1), RGB(255, 255, 255));
    // The watermark command sets brightness 95 and contrast 10: a byte 0 becomes 191.
    picture.m_image = bmptest::Solid(2, 2, RGB(0, 0, 0));
    // The sepia copy is still cached when the picture is replaced above. The command drops it,
    // which lets the next EnsureEffectImage start from the black pixels.
    EXPECT_TRUE(picture.OnEffect(36216));
    EXPECT_EQ(picture.m_brightness, 95);
    EXPECT_EQ(picture.m_contrast, 10);
    picture.EnsureEffectImage();
    EXPECT_EQ(bmptest::PixelOf(picture.m_effectImage, 0, 0), RGB(191, 191, 191));
    // Monochrome converts with the picture's own settings into one bit.
    picture.m_image = bmptest::Solid(8, 2, RGB(255, 255, 255));
    EXPECT_TRUE(picture.OnEffect(36212));
    picture.EnsureEffectImage();
    // Guards the read of byte 28 below, the low byte of the two-byte bit count in a BMP file (14
    // bytes of file header, then offset 14).
    ASSERT_GE(picture.m_effectImage.size(), 30u);
    EXPECT_EQ(picture.m_effectImage[28], 1);
}

// A step is 5 and the result is held within 0 to 100: 3 goes down to 0, 98 goes up to 100, and 100
// goes down to 95. At a limit, the command that leads further that way is disabled.
TEST_F(PictureTest, BrightnessStepsAndTheirEnabling)
{
    CBitmapObj picture(RECT{0, 0, 100, 100});
    picture.m_image = bmptest::Solid(2, 2, RGB(10, 20, 30));
    picture.m_brightness = 3;
    EXPECT_TRUE(picture.OnAdjust(36201));
    EXPECT_EQ(picture.m_brightness, 0);
    EXPECT_FALSE(Enabled(picture, 36201));
    EXPECT_TRUE(Enabled(picture, 36200));
    picture.m_contrast = 98;
    EXPECT_TRUE(picture.OnAdjust(36202));
    EXPECT_EQ(picture.m_contrast, 100);
    EXPECT_FALSE(Enabled(picture, 36202));
    picture.m_transparent = 1;
    EXPECT_TRUE(picture.OnAdjust(36203));
    EXPECT_EQ(picture.m_contrast, 95);
    // Adjusting a level also turns transparency off, as a side effect of the command.
    EXPECT_EQ(picture.m_transparent, 0);
    // Monochrome and photo correction take no brightness or contrast.
    picture.m_effect = 36212;
    // Brightness is still 0, where this command was enabled before, so the effect alone disables
    // it now.
    EXPECT_FALSE(Enabled(picture, 36200));
    // The effect items carry the check of the current effect.
    RecordingCmdUI item(36212);
    item.DoUpdate(&picture, TRUE);
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.checked, 1);
    // Without picture the commands go on to the next target.
    CBitmapObj empty;
    EXPECT_FALSE(empty.OnAdjust(36200));
    EXPECT_FALSE(empty.OnEffect(36213));
    EXPECT_FALSE(Enabled(empty, 36213));
}

// On a one-bit picture a refused effect changes nothing: neither the effect nor the two levels.
TEST_F(PictureTest, OneBitPicturesTakeOnlyNoneAndInvert)
{
    struct Case {
        UINT id;
        int effect;
    } cases[] = {{36213, 36211}, {36214, 36211}, {36216, 36211}, {36215, 36215}, {36211, 36211}};
    for (const Case& c : cases) {
        // A new picture for each case, so the effect starts at 36211 and nothing carries over from
        // the case before.
        CBitmapObj picture(RECT{0, 0, 100, 100});
        picture.m_image = bmptest::OneBit(8, 2);
        picture.m_brightness = 60;
        // A refused effect still counts as handled, so the command does not travel on to another
        // target.
        EXPECT_TRUE(picture.OnEffect(c.id)) << c.id;
        // For 36211 the effect is the same before and after; only the brightness going from 60 to
        // 50 shows that the command was applied.
        EXPECT_EQ(picture.m_effect, c.effect) << c.id;
        // Only the two that apply set brightness and contrast back to 50.
        EXPECT_EQ(picture.m_brightness, c.effect == int(c.id) ? 50 : 60) << c.id;
    }
}

} // namespace
