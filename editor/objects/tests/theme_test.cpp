// Background themes over a fixture set: names in metric units, the sheet's theme, placement
// and drawing; and our theme library with its sample frames.
#include "vx/document/layoutsheet.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/theme.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <memory>

namespace {

class Themes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A sheet without a printer would ask.
        vx::ScriptMessageBoxes({});
        paper = std::make_unique<CLayoutSheet>();
        vx::BackgroundThemeSet(0) = {
            {11, u"  Tape 2.4\" wide  ", 0, {}},
            {12, u"Ribbon 1-1/4\"", VX_THEME_MEDIA_THEME, {77}},
            {13, u"Sign 4\" x 0.94\"", 0x1003, {78}},
            {14, u"", 0, {}},
        };
    }
    void TearDown() override
    {
        vx::BackgroundThemeSet(0).clear();
        vx::BackgroundThemeSet(1).clear();
        paper.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    const CLayoutSheet& Sheet() const { return *paper; }
    std::unique_ptr<CLayoutSheet> paper; // no printer: set 0
};

std::vector<BYTE> Picture(int w, int h, COLORREF fill, COLORREF key)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    for (int x = 0; x < w; ++x)
        image.setPixel(x, h / 2, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
    return vx::Dib::FromImage(image, 24).ToBmpFile();
}

} // namespace

TEST_F(Themes, NamesInMillimetres)
{
    CBkgrTheme themes(Sheet());
    struct Case {
        int id;
        const char16_t* inches;
        const char16_t* metric;
    } cases[] = {
        {11, u"Tape 2.4\" wide", u"Tape 62 mm wide"},
        {12, u"Ribbon 1-1/4\"", u"Ribbon 3 cm"},
        // Row order: 0.94" goes before 4", which would otherwise eat its end.
        {13, u"Sign 4\" x 0.94\"", u"Sign 102 mm x 24 mm"},
        {14, u"", u""},
        {99, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(themes.GetThemeName(c.id, FALSE), CString(c.inches));
        EXPECT_EQ(themes.GetThemeName(c.id, TRUE), CString(c.metric));
    }
    // Every row of the table, alone.
    const char16_t* expected[9] = {u"62 mm", u"3 cm", u"29 mm", u"23 mm", u"12 mm",
                                   u"5 cm",  u"24 mm", u"102 mm", u"5 cm"};
    for (int i = 0; i < 9; ++i) {
        vx::BackgroundThemeSet(0) = {{20, ThemeSizeNames[i].inch, 0, {}}};
        EXPECT_EQ(themes.GetThemeName(20, TRUE), CString(expected[i])) << i;
    }
}

TEST_F(Themes, TheSetListsAndFindsItsThemes)
{
    CBkgrTheme themes(Sheet());
    EXPECT_EQ(themes.GetSetIndex(), 0);
    EXPECT_EQ(themes.GetCount(), 4);
    EXPECT_EQ(themes.GetThemeID(0), 0);
    EXPECT_EQ(themes.GetThemeID(1), 11);
    EXPECT_EQ(themes.GetThemeID(4), 14);
    EXPECT_EQ(themes.GetThemeID(5), 0);
    EXPECT_TRUE(themes.HasTheme(13));
    EXPECT_FALSE(themes.HasTheme(99));
    // The medium's theme only when it may serve as one.
    EXPECT_EQ(themes.GetSheetTheme(77, 5), 12);
    EXPECT_EQ(themes.GetSheetTheme(78, 5), 5);
    EXPECT_EQ(themes.GetSheetTheme(79, 5), 5);
    DWORD kind = 0, notWithLabel = 0, media = 0;
    GetBkgrThemeFlags(13, &kind, &notWithLabel, &media);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(notWithLabel, 0x1000u);
    EXPECT_EQ(media, 0u);
}

TEST_F(Themes, PlacementFollowsTheAlignmentFlags)
{
    struct Case {
        DWORD flags;
        CPoint offset;
    } cases[] = {
        {0, {0, 0}},
        {VX_THEME_CENTRE_X | VX_THEME_CENTRE_Y, {50, 100}},
        {VX_THEME_RIGHT | VX_THEME_BOTTOM, {100, 200}},
    };
    CBkgrTheme themes(Sheet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        VxBkgrThemeEntry e{30, u"T", c.flags, {}};
        e.drawRect = {-20, -10, 500, 400};
        e.insideRect = {0, 0, 300, 300};
        e.hasRects = true;
        vx::BackgroundThemeSet(0) = {e};
        EXPECT_EQ(themes.GetThemeOffset(30, RECT{0, 0, 200, 100}), c.offset);
        EXPECT_EQ(themes.GetThemeSize(30), CSize(520, 410));
    }
    // A sheet larger than the inside: raised to the picture's corner.
    VxBkgrThemeEntry big{31, u"B", VX_THEME_CENTRE_X | VX_THEME_CENTRE_Y, {}};
    big.drawRect = {-20, -10, 500, 400};
    big.insideRect = {0, 0, 100, 300};
    big.hasRects = true;
    vx::BackgroundThemeSet(0) = {big};
    EXPECT_EQ(themes.GetThemeOffset(31, RECT{0, 0, 200, 100}), CPoint(-20, 100));
    // Without rectangles: nothing to place.
    vx::BackgroundThemeSet(0) = {{32, u"N", VX_THEME_RIGHT, {}}};
    EXPECT_EQ(themes.GetThemeOffset(32, RECT{0, 0, 200, 100}), CPoint(0, 0));
    EXPECT_EQ(themes.GetThemeSize(32), CSize(0, 0));
}

TEST_F(Themes, DrawingKeysOutTheTransparentColour)
{
    const COLORREF key = RGB(255, 0, 255), fill = RGB(0, 0, 200);
    VxBkgrThemeEntry e{40, u"Pic", 0, {}};
    e.drawRect = {10, 10, 50, 50};
    e.insideRect = {10, 10, 50, 50};
    e.hasRects = true;
    e.picture = Picture(20, 20, fill, key);
    vx::BackgroundThemeSet(0) = {e};
    CBkgrTheme themes(Sheet());

    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    themes.DrawTheme(&dc, 40, nullptr, RECT{0, 0, 60, 60}, key);
    EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    // The keyed row (stretched to two rows) leaves the page white.
    EXPECT_EQ(image.pixel(20, 30) & 0xFFFFFF, 0xFFFFFFu);

    // A clip box wholly on the sheet draws nothing.
    QImage clean(60, 60, QImage::Format_RGB32);
    clean.fill(Qt::white);
    CDC dc2;
    ASSERT_TRUE(dc2.AttachImage(&clean));
    const RECT onSheet{0, 0, 60, 60};
    themes.DrawTheme(&dc2, 40, &onSheet, RECT{5, 5, 40, 40}, key);
    EXPECT_EQ(clean.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    // A damaged picture draws nothing either.
    vx::BackgroundThemeSet(0)[0].picture.resize(30);
    themes.DrawTheme(&dc2, 40, nullptr, RECT{0, 0, 60, 60}, key);
    EXPECT_EQ(clean.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
}

// Our theme library as the editor loads it from the program folder: its sample frames.
TEST(ThemeLibrary, OurLibraryAnswersWithItsSampleFrames)
{
    ASSERT_TRUE(vx::BackgroundThemeSet(0).empty());
    // A sheet without a printer would ask.
    vx::ScriptMessageBoxes({});
    const auto sheet = std::make_unique<CLayoutSheet>();
    vx::ScriptMessageBoxes({}, false);
    CBkgrTheme themes(*sheet);
    ASSERT_EQ(themes.GetSetIndex(), 0);
    ASSERT_EQ(themes.GetCount(), 2);
    EXPECT_EQ(themes.GetThemeID(0), 0);
    EXPECT_EQ(themes.GetThemeID(1), 1);
    EXPECT_EQ(themes.GetThemeID(2), 2);
    EXPECT_EQ(themes.GetThemeID(3), 0);
    EXPECT_TRUE(themes.HasTheme(2));
    // The older tape series' frame is not in this set.
    EXPECT_FALSE(themes.HasTheme(11));
    EXPECT_EQ(themes.GetThemeName(1, FALSE), CString(u"Vonalas keret (minta)"));
    EXPECT_EQ(themes.GetThemeName(2, FALSE), CString(u"Pontozott keret 2\" (minta)"));
    EXPECT_EQ(themes.GetThemeName(2, TRUE), CString(u"Pontozott keret 5 cm (minta)"));
    // The medium's own theme only where the library has one with the medium flag.
    EXPECT_EQ(themes.GetSheetTheme(259, 4), 1);
    EXPECT_EQ(themes.GetSheetTheme(77, 4), 4);
    DWORD kind = 0, notWithLabel = 0, media = 0;
    GetBkgrThemeFlags(1, &kind, &notWithLabel, &media);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(notWithLabel, 0u);
    EXPECT_EQ(media, VX_THEME_MEDIA_THEME);
    // A 2 by 1 inch inside with a band of a fifth of an inch around it.
    EXPECT_EQ(themes.GetThemeSize(1), CSize(1728, 1008));
    RECT inside{};
    ASSERT_TRUE(GetBkgrThemeInsideRect(1, inside));
    EXPECT_EQ(CRect(inside), CRect(0, 0, 1440, 720));
    EXPECT_EQ(themes.GetThemeSize(99), CSize(0, 0));
    EXPECT_FALSE(GetBkgrThemeInsideRect(99, inside));

    // The picture: the frame's band drawn, its middle and its outside keyed out.
    const COLORREF key = RGB(10, 200, 10);
    QImage image(1728, 1008, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    dc.SetViewportOrg(144, 144);
    themes.DrawTheme(&dc, 1, nullptr, RECT{-144, -144, 1584, 864}, key);
    EXPECT_EQ(image.pixel(40, 500) & 0xFFFFFF, qRgb(30, 90, 200) & 0xFFFFFFu);
    EXPECT_EQ(image.pixel(864, 40) & 0xFFFFFF, qRgb(30, 90, 200) & 0xFFFFFFu);
    EXPECT_EQ(image.pixel(864, 504) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(130, 500) & 0xFFFFFF, 0xFFFFFFu);
}
