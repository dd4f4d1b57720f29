// The font defaults panel: choosing fonts per script, copying, the profile, the import-font
// sheet and the font status.
#include "font_test_env.h"
#include "fontpage_env.h"
#include "vx/textobj/fontpanel.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exercises the panel that holds a program's default fonts: one for single-byte text, one for
// multi-byte text, one for complex scripts and one for import. The cases work on the fixture's
// panel, m_panel, and change its state through process-wide settings (the multi-byte mode, the
// right-to-left flag, the ANSI code page, the current profile), so a setting has to be in place
// before the panel call that reads it. Fonts go in through SetFontInfo, a copy, LoadDefaults or
// the import sheet, and are checked in the panel's fields or in the profile keys that SaveDefaults
// writes. Sizes are in tenths of a point.
class FontPanelTest : public FontEnvTest {
protected:
    // Builds the description from the given values without looking for the face among the
    // installed ones, so a case can also name a face that does not exist. The size is in tenths of
    // a point: 100 means 10 points.
    static CVxFontInfo Font(const char16_t* face, BYTE charSet, int size)
    {
        CVxFontInfo f;
        vx::SetFaceName(f.m_logFont, face);
        f.m_logFont.lfCharSet = charSet;
        f.SetPoint(size, size);
        return f;
    }
    // Compares face names only; character set, style and size play no part in the match.
    static bool IsInstalled(const CVxFontInfo& f)
    {
        for (const CVxFontInfo& e : vx::InstalledFontList())
            if (e.GetFaceName() == f.GetFaceName())
                return true;
        return false;
    }
    // Returns -12345 when the key is absent, a value no case stores, so a comparison with -12345
    // proves that a key was not written.
    static int ProfileInt(const char16_t* section, const char16_t* key)
    {
        return int(vx::CurrentProfile().GetProfileIntW(section, key, -12345));
    }

};

TEST_F(FontPanelTest, ChoosingAMultiByteFaceMakesItCurrentAndSharesTheAttributes)
{
    // The mode has to be on before SetFontInfo; with it off, an Asian face would go into the
    // single-byte font, as the next case shows.
    vx::MultiByteFontSetting() = TRUE;
    CFontPanel& p = *m_panel;
    p.m_singleByte = Font(u"Liberation Sans", 238, 100);
    CVxFontInfo jp = Font(u"IPAGothic", 128, 200);
    jp.m_effect = VX_SHADOW;
    jp.m_underline = 2;
    jp.m_textColor = RGB(255, 0, 0);
    jp.m_flags = VX_FONT_BOLD;
    p.SetFontInfo(jp);
    // 0 means the multi-byte font is the current one, 1 the single-byte font. GetFontInfo follows
    // this choice.
    EXPECT_EQ(p.m_singleByteCurrent, 0);
    EXPECT_TRUE(p.m_multiByte.IsEqual(jp));
    // The other script's font keeps its own face but takes over size, effect, underline, colour
    // and flags. Here Liberation Sans goes from size 100 to 200, and its lfHeight follows as -200.
    EXPECT_EQ(p.m_singleByte.GetFaceName(), CString(u"Liberation Sans"));
    EXPECT_EQ(p.m_singleByte.m_size, 200);
    EXPECT_EQ(p.m_singleByte.m_logFont.lfHeight, -200);
    EXPECT_EQ(p.m_singleByte.m_effect, VX_SHADOW);
    EXPECT_EQ(p.m_singleByte.m_underline, 2);
    EXPECT_EQ(p.m_singleByte.m_textColor, RGB(255, 0, 0));
    EXPECT_EQ(p.m_singleByte.m_flags, VX_FONT_BOLD);
    EXPECT_EQ(p.m_textColor, RGB(255, 0, 0));
    EXPECT_FALSE(p.m_styleList.empty());

    CVxFontInfo current;
    p.GetFontInfo(current);
    EXPECT_EQ(current.GetFaceName(), CString(u"IPAGothic"));
    EXPECT_EQ(current.m_textColor, RGB(255, 0, 0));

    // A Western face then: the single-byte font is current, the multi-byte one follows it.
    CVxFontInfo west = Font(u"Liberation Serif", 238, 90);
    p.SetFontInfo(west);
    EXPECT_EQ(p.m_singleByteCurrent, 1);
    EXPECT_EQ(p.m_multiByte.GetFaceName(), CString(u"IPAGothic"));
    EXPECT_EQ(p.m_multiByte.m_size, 90);
    p.GetFontInfo(current);
    EXPECT_EQ(current.GetFaceName(), CString(u"Liberation Serif"));
}

TEST_F(FontPanelTest, SingleByteSystemKeepsOneFontAndComplexFacesGoTwice)
{
    CFontPanel& p = *m_panel;
    // Without the multi-byte mode even an Asian face is the single-byte font.
    p.SetFontInfo(Font(u"IPAGothic", 128, 150));
    EXPECT_EQ(p.m_singleByteCurrent, 1);
    EXPECT_EQ(p.m_singleByte.GetFaceName(), CString(u"IPAGothic"));

    // With the right-to-left flag on, a Hebrew font is stored whole in both the single-byte and
    // the complex font, and the default font then reports its face.
    vx::RightToLeftScriptFlag() = TRUE;
    const CVxFontInfo hebrew = Font(u"DejaVu Sans", VX_HEBREW_CHARSET, 120);
    p.SetFontInfo(hebrew);
    EXPECT_TRUE(p.m_singleByte.IsEqual(hebrew));
    EXPECT_TRUE(p.m_complex.IsEqual(hebrew));

    CVxFontInfo def;
    p.GetDefaultFont(def);
    EXPECT_EQ(def.GetFaceName(), CString(u"DejaVu Sans"));
    EXPECT_EQ(p.GetPoint(), 120);
}

// CopyFrom with a plain CVxPanel takes over the pen, brush and background colours and leaves the
// raster mode and pen style alone. AssignFonts takes the fonts, the text colour, the current-font
// choice and the style list from another font panel.
TEST_F(FontPanelTest, CopyFromAPlainPanelTakesOnlyTheColours)
{
    CFontPanel& p = *m_panel;
    p.m_singleByte = Font(u"Liberation Sans", 238, 100);
    CVxPanel plain;
    plain.m_logPen.lopnColor = RGB(1, 2, 3);
    plain.m_logBrush.lbColor = RGB(4, 5, 6);
    plain.m_backColor = RGB(7, 8, 9);
    // The raster mode and pen style get values the font panel does not have, so an unwanted copy
    // would show up in the EXPECT_NE checks.
    plain.m_ropMode = 7;
    plain.m_logPen.lopnStyle = 3;
    p.CopyFrom(&plain);
    EXPECT_EQ(p.m_logPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(p.m_logBrush.lbColor, RGB(4, 5, 6));
    EXPECT_EQ(p.m_backColor, RGB(7, 8, 9));
    EXPECT_NE(p.m_ropMode, 7);
    EXPECT_NE(p.m_logPen.lopnStyle, 3u);
    EXPECT_EQ(p.GetColor(3), RGB(7, 8, 9));

    CFontPanel other;
    other.m_singleByte = Font(u"Liberation Mono", 238, 300);
    other.m_textColor = RGB(9, 9, 9);
    other.m_singleByteCurrent = 0;
    // Set to differ from the 1 in the target panel; with equal values the check below could not
    // tell whether the flag was copied.
    other.m_autoFont = 0;
    other.m_styleList.resize(2);
    p.AssignFonts(&other);
    EXPECT_EQ(p.m_singleByte.GetFaceName(), CString(u"Liberation Mono"));
    EXPECT_EQ(p.m_singleByteCurrent, 0);
    EXPECT_EQ(p.GetColor(0), RGB(9, 9, 9));
    EXPECT_EQ(p.m_autoFont, 1); // the import settings are not copied
    EXPECT_EQ(p.m_styleList.size(), 2u);
}

TEST_F(FontPanelTest, EmptyProfileOnASingleByteSystem)
{
    CFontPanel& p = *m_panel;
    p.LoadDefaults();
    EXPECT_EQ(p.m_singleByte.m_size, 240);
    EXPECT_EQ(p.m_singleByte.m_logFont.lfWeight, 400);
    EXPECT_FALSE(p.m_singleByte.IsItalic());
    EXPECT_EQ(p.m_singleByte.m_effect, VX_NOEFFECT);
    EXPECT_EQ(p.m_singleByte.m_textColor, 0u);
    EXPECT_TRUE(IsInstalled(p.m_singleByte)) << "Arial resolved";
    EXPECT_EQ(p.m_singleByteCurrent, 1);
    // The sum is a short way to check that the four automatic settings all start at 1.
    EXPECT_EQ(p.m_autoMode + p.m_autoFont + p.m_autoStyle + p.m_autoSize, 4);
    EXPECT_EQ(p.m_minimumPoint, 50);
    EXPECT_FALSE(p.m_styleList.empty());

    // Only "Font" is written; the multi-byte and import sections are not.
    p.m_singleByte.SetPoint(180, 0);
    p.SaveDefaults();
    EXPECT_EQ(ProfileInt(u"Font", u"Point"), 180);
    // The Bold key holds the font weight, 400 for normal, and not a yes/no flag.
    EXPECT_EQ(ProfileInt(u"Font", u"Bold"), 400);
    EXPECT_EQ(ProfileInt(u"Font\\SingleByte", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\MultiByte", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"AutoMode"), -12345);
}

TEST_F(FontPanelTest, EmptyProfileOnAMultiByteSystem)
{
    // 932 is the Japanese code page. Both it and the mode are set before LoadDefaults, which picks
    // the defaults by them.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    vx::MultiByteFontSetting() = TRUE;
    CFontPanel& p = *m_panel;
    p.LoadDefaults();
    EXPECT_TRUE(vx::MultiByteFontSetting()) << "a multi-byte face is installed";
    EXPECT_EQ(p.m_singleByteCurrent, 0);
    for (const CVxFontInfo* f : {&p.m_singleByte, &p.m_multiByte}) {
        EXPECT_EQ(f->m_size, 240);
        EXPECT_EQ(f->m_logFont.lfWeight, 400);
        EXPECT_FALSE(f->IsItalic());
        EXPECT_EQ(f->m_effect, VX_NOEFFECT);
        EXPECT_EQ(f->m_textColor, 0u);
    }
    // The multi-byte default face is Western: the first installed multi-byte face replaces it.
    EXPECT_NE(p.m_multiByte.GetMultiByteKind(), 0);
    EXPECT_EQ(p.m_minimumPoint, 50);

    p.SaveDefaults();
    EXPECT_EQ(ProfileInt(u"Font\\SingleByte", u"Point"), 240);
    EXPECT_EQ(ProfileInt(u"Font\\MultiByte", u"CharSet"), p.m_multiByte.m_logFont.lfCharSet);
    // In this mode the Font section still records which font is current, while the fonts
    // themselves go to the SingleByte and MultiByte subsections. That is why Font has no Point key
    // below.
    EXPECT_EQ(ProfileInt(u"Font", u"IsSBFont"), 0);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"MinimumPoint"), 50);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"Effect"), -12345); // the import font has no effects
    EXPECT_EQ(ProfileInt(u"Font", u"Point"), -12345);
}

// An effect number outside the effect box's 0 to 7 is kept, but other values are adjusted on
// loading: an underline or strikeout of -1 becomes 0, and a size of 20000 is limited to 9999.
TEST_F(FontPanelTest, ProfileValuesAreTakenAsStored)
{
    const auto& prof = vx::CurrentProfile();
    prof.WriteProfileInt(u"Font", u"Effect", 12);
    prof.WriteProfileInt(u"Font", u"Underline", -1);
    prof.WriteProfileInt(u"Font", u"Strikeout", -1);
    prof.WriteProfileInt(u"Font", u"Point", 20000);
    prof.WriteProfileInt(u"Font", u"Bold", 700);
    // The colour is stored as the plain integer of its COLORREF, hence the cast.
    prof.WriteProfileInt(u"Font", u"TextColor", int(RGB(0, 0, 200)));
    prof.WriteProfileStringW(u"Font", u"FontName", u"No Such Face At All");
    CFontPanel& p = *m_panel;
    p.LoadDefaults();
    EXPECT_EQ(p.m_singleByte.m_effect, 12);
    EXPECT_EQ(p.m_singleByte.m_underline, 0);
    EXPECT_EQ(p.m_singleByte.m_strikeout, 0);
    EXPECT_EQ(p.m_singleByte.m_size, 9999);
    EXPECT_TRUE(p.m_singleByte.IsBold());
    EXPECT_EQ(p.m_singleByte.m_textColor, RGB(0, 0, 200));
    EXPECT_TRUE(IsInstalled(p.m_singleByte)) << "a face no longer installed is replaced";
}

TEST_F(FontPanelTest, RefreshMakesThePanelFacesInstalledOnes)
{
    CFontPanel& p = *m_panel;
    p.m_singleByte = Font(u"Removed Face", 238, 100);
    // Only the missing face is replaced; the size of 100 stays, and the style list is filled for
    // the panel.
    EXPECT_EQ(p.RefreshFonts(), 0);
    EXPECT_TRUE(IsInstalled(p.m_singleByte));
    EXPECT_EQ(p.m_singleByte.m_size, 100);
    EXPECT_FALSE(p.m_styleList.empty());
}

TEST_F(FontPanelTest, TheAnsiCodePageDecidesTheMultiByteMode)
{
    // The character set list is shared by the whole process, so it is saved here and put back at
    // the end of the case.
    const std::vector<BYTE> sets = vx::MultiByteCharSets();
    for (auto [cp, on] : {std::pair<UINT, BOOL>{932, TRUE}, {949, TRUE}, {1250, FALSE}, {1252, FALSE}}) {
        ASSERT_TRUE(vx::SetAnsiCodePage(cp));
        // An empty list makes the next panel constructed decide the mode again. Without the clear,
        // later code pages in the loop would keep the earlier decision.
        vx::MultiByteCharSets().clear();
        // Starting from the opposite value proves that the constructor set the mode. For 932 it
        // goes from FALSE to TRUE, for 1250 from TRUE to FALSE.
        vx::MultiByteFontSetting() = !on;
        CFontPanel p;
        EXPECT_EQ(vx::MultiByteFontSetting(), on) << cp;
        EXPECT_EQ(vx::MultiByteCharSets(), (std::vector<BYTE>{128, 129, 134, 136}));
        // Decided once: a later panel leaves the mode alone.
        vx::MultiByteFontSetting() = !on;
        CFontPanel q;
        EXPECT_EQ(vx::MultiByteFontSetting(), !on) << cp;
    }
    vx::MultiByteCharSets() = sets;
}

TEST_F(FontPanelTest, ComplexScriptModeKeepsASectionOfItsOwn)
{
    // The flag comes before LoadDefaults and SaveDefaults, so that both include the complex font's
    // section.
    vx::RightToLeftScriptFlag() = TRUE;
    const auto& prof = vx::CurrentProfile();
    prof.WriteProfileStringW(u"Font\\ComplexFont", u"FontName", u"DejaVu Sans");
    prof.WriteProfileInt(u"Font\\ComplexFont", u"CharSet", VX_HEBREW_CHARSET);
    CFontPanel& p = *m_panel;
    p.LoadDefaults();
    EXPECT_EQ(p.m_complex.GetFaceName(), CString(u"DejaVu Sans"));
    p.m_complex.SetPoint(333, 0);
    p.SaveDefaults();
    EXPECT_EQ(ProfileInt(u"Font\\ComplexFont", u"Point"), 333);
}

// The import-font sheet holds the font page alone in its import mode; the face, style and size
// boxes show the automatic entry where the panel leaves them automatic, and what the user picks
// comes back only with OK.
TEST_F(FontPanelTest, ImportFontSheetWritesTheChoiceBackUnlessCancelled)
{
    ASSERT_NO_FATAL_FAILURE(UseUiPack());
    const CString autoText = vx::LoadStringOrEmpty(11700);
    ASSERT_FALSE(autoText.IsEmpty());
    struct Case {
        bool ok;
        INT_PTR result;
    };
    // Both rounds use the same panel, so the import font and its flags are set afresh at the start
    // of each.
    for (const Case& c : {Case{false, IDCANCEL}, Case{true, IDOK}}) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        CFontPanel& p = *m_panel;
        const CVxFontInfo import = Font(u"Liberation Sans", 238, 200);
        p.m_importFont = import;
        p.m_autoFont = 1;
        p.m_autoStyle = 0;
        p.m_autoSize = 1;
        p.m_singleByte = Font(u"Liberation Mono", 238, 100);
        bool ran = false;
        CString caption, face, size, style;
        int pages = 0, autoFont = -1, autoStyle = -1, autoSize = -1;
        BOOL importMode = FALSE, underlineOn = TRUE;
        // EditImportFont does not return until the sheet closes, so the user's actions are queued
        // first and run from the sheet's own event loop. The locals captured by reference are
        // still alive then.
        QTimer::singleShot(0, [&] {
            CPropertySheet* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            // A failed ASSERT in the lambda leaves only the lambda; this flag lets the case itself
            // stop when no sheet was found.
            ran = true;
            sheet->GetWindowText(caption);
            pages = sheet->GetPageCount();
            auto* page = DYNAMIC_DOWNCAST(CFontDlg, sheet->GetPage(0));
            if (page && page->m_hWnd) {
                importMode = page->m_importMode;
                face = ShownText(page, IDC_FONT_FACE);
                size = ShownText(page, IDC_FONT_SIZE);
                style = ShownText(page, IDC_FONT_STYLE);
                underlineOn = page->GetDlgItem(IDC_FONT_UNDERLINE)->IsWindowEnabled();
                // GetAutoFlags answers from the page's members, so the boxes are read into them
                // first.
                page->UpdateData(TRUE);
                page->GetAutoFlags(autoFont, autoStyle, autoSize);
                // The user picks a face and a size and leaves the style automatic.
                ChooseText(page, IDC_FONT_FACE, u"Liberation Serif");
                ChooseText(page, IDC_FONT_STYLE, autoText);
                ChooseText(page, IDC_FONT_SIZE, u"9");
            }
            // Ends the sheet in either round; without it EditImportFont would not return.
            sheet->SendMessage(WM_COMMAND, c.ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(p.EditImportFont(), c.result);
        ASSERT_TRUE(ran);
        EXPECT_EQ(caption, vx::LoadStringOrEmpty(3312));
        EXPECT_EQ(pages, 1);
        EXPECT_TRUE(importMode);
        EXPECT_EQ(face, autoText);
        EXPECT_EQ(size, autoText);
        EXPECT_NE(style, autoText);
        EXPECT_FALSE(underlineOn);
        EXPECT_EQ(autoFont, 1);
        EXPECT_EQ(autoStyle, 0);
        EXPECT_EQ(autoSize, 1);

        if (c.ok) {
            EXPECT_EQ(p.m_importFont.GetFaceName(), CString(u"Liberation Serif"));
            EXPECT_EQ(p.m_importFont.m_size, 90);
        } else {
            EXPECT_TRUE(p.m_importFont.IsEqual(import));
        }
        // The choices reverse all three flags: with OK 1, 0, 1 becomes 0, 1, 0, because a real
        // face and size were picked and the style was set to automatic. Cancel leaves 1, 0, 1.
        EXPECT_EQ(p.m_autoFont, c.ok ? 0 : 1);
        EXPECT_EQ(p.m_autoStyle, c.ok ? 1 : 0);
        EXPECT_EQ(p.m_autoSize, c.ok ? 0 : 1);
        // Only the import font is the sheet's.
        EXPECT_EQ(p.m_singleByte.GetFaceName(), CString(u"Liberation Mono"));
        EXPECT_EQ(p.m_singleByte.m_size, 100);
    }
}

TEST_F(FontPanelTest, StatusSummarisesAFont)
{
    CVxFontInfo f = Font(u"Liberation Sans", 0, 135);
    // Any non-zero lfItalic counts as italic, and a weight of 600 already counts as bold. Together
    // they give style 3, where a fresh status has 0.
    f.m_logFont.lfItalic = 255;
    f.m_logFont.lfWeight = 600;
    f.m_effect = VX_OUTLINE;
    f.m_underline = 1;
    f.m_strikeout = 2;
    CFontStatus st;
    EXPECT_EQ(st.m_style, 0);
    st.SetFromFontInfo(f);
    EXPECT_EQ(st.m_face, CString(u"Liberation Sans"));
    EXPECT_EQ(st.m_style, 3);
    EXPECT_EQ(st.m_size, 135);
    EXPECT_EQ(st.m_effect, VX_OUTLINE);
    EXPECT_EQ(st.m_underline, 1);
    EXPECT_EQ(st.m_strikeout, 2);
}

TEST_F(FontPanelTest, TheLastPanelReleasesTheInstalledList)
{
    // The program's own panel, made by a case before, would outlive the fixture's.
    vx::DeletePanels();
    ASSERT_FALSE(vx::InstalledFontList().empty());
    {
        // The inner panel is destroyed while m_panel still exists, so the shared list must
        // survive. It is emptied only when m_panel, the last one, goes.
        CFontPanel second;
    }
    EXPECT_FALSE(vx::InstalledFontList().empty());
    m_panel.reset();
    EXPECT_TRUE(vx::InstalledFontList().empty());
}

} // namespace
