// The font defaults panel: choosing fonts per script, copying, the profile, the import-font
// sheet and the font status.
#include "font_test_env.h"
#include "vx/standins/fontpage.h"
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

class FontPanelTest : public FontEnvTest {
protected:
    static CVxFontInfo Font(const char16_t* face, BYTE charSet, int size)
    {
        CVxFontInfo f;
        vx::SetFaceName(f.m_logFont, face);
        f.m_logFont.lfCharSet = charSet;
        f.SetPoint(size, size);
        return f;
    }
    static bool IsInstalled(const CVxFontInfo& f)
    {
        for (const CVxFontInfo& e : vx::InstalledFontList())
            if (e.GetFaceName() == f.GetFaceName())
                return true;
        return false;
    }
    static int ProfileInt(const char16_t* section, const char16_t* key)
    {
        return int(vx::CurrentProfile().GetProfileIntW(section, key, -12345));
    }

};

TEST_F(FontPanelTest, ChoosingAMultiByteFaceMakesItCurrentAndSharesTheAttributes)
{
    vx::MultiByteFontSetting() = TRUE;
    CFontPanel& p = *m_panel;
    p.m_singleByte = Font(u"Liberation Sans", 238, 100);
    CVxFontInfo jp = Font(u"IPAGothic", 128, 200);
    jp.m_effect = VX_SHADOW;
    jp.m_underline = 2;
    jp.m_textColor = RGB(255, 0, 0);
    jp.m_flags = VX_FONT_BOLD;
    p.SetFontInfo(jp);
    EXPECT_EQ(p.m_singleByteCurrent, 0);
    EXPECT_TRUE(p.m_multiByte.IsEqual(jp));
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

TEST_F(FontPanelTest, CopyFromAPlainPanelTakesOnlyTheColours)
{
    CFontPanel& p = *m_panel;
    p.m_singleByte = Font(u"Liberation Sans", 238, 100);
    CVxPanel plain;
    plain.m_logPen.lopnColor = RGB(1, 2, 3);
    plain.m_logBrush.lbColor = RGB(4, 5, 6);
    plain.m_backColor = RGB(7, 8, 9);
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
    EXPECT_EQ(p.m_autoMode + p.m_autoFont + p.m_autoStyle + p.m_autoSize, 4);
    EXPECT_EQ(p.m_minimumPoint, 50);
    EXPECT_FALSE(p.m_styleList.empty());

    // Only "Font" is written; the multi-byte and import sections are not.
    p.m_singleByte.SetPoint(180, 0);
    p.SaveDefaults();
    EXPECT_EQ(ProfileInt(u"Font", u"Point"), 180);
    EXPECT_EQ(ProfileInt(u"Font", u"Bold"), 400);
    EXPECT_EQ(ProfileInt(u"Font\\SingleByte", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\MultiByte", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"Point"), -12345);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"AutoMode"), -12345);
}

TEST_F(FontPanelTest, EmptyProfileOnAMultiByteSystem)
{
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
    EXPECT_EQ(ProfileInt(u"Font", u"IsSBFont"), 0);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"MinimumPoint"), 50);
    EXPECT_EQ(ProfileInt(u"Font\\Import", u"Effect"), -12345); // the import font has no effects
    EXPECT_EQ(ProfileInt(u"Font", u"Point"), -12345);
}

TEST_F(FontPanelTest, ProfileValuesAreTakenAsStored)
{
    const auto& prof = vx::CurrentProfile();
    prof.WriteProfileInt(u"Font", u"Effect", 12);
    prof.WriteProfileInt(u"Font", u"Underline", -1);
    prof.WriteProfileInt(u"Font", u"Strikeout", -1);
    prof.WriteProfileInt(u"Font", u"Point", 20000);
    prof.WriteProfileInt(u"Font", u"Bold", 700);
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
    EXPECT_EQ(p.RefreshFonts(), 0);
    EXPECT_TRUE(IsInstalled(p.m_singleByte));
    EXPECT_EQ(p.m_singleByte.m_size, 100);
    EXPECT_FALSE(p.m_styleList.empty());
}

TEST_F(FontPanelTest, TheAnsiCodePageDecidesTheMultiByteMode)
{
    const std::vector<BYTE> sets = vx::MultiByteCharSets();
    for (auto [cp, on] : {std::pair<UINT, BOOL>{932, TRUE}, {949, TRUE}, {1250, FALSE}, {1252, FALSE}}) {
        ASSERT_TRUE(vx::SetAnsiCodePage(cp));
        vx::MultiByteCharSets().clear();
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

// A resource library of one string, laid out as the resource compiler writes it.
std::shared_ptr<vx::ResourceLibrary> OneString(unsigned id, std::u16string_view text)
{
    std::vector<BYTE> b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0};
    auto put16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    const unsigned bytes = unsigned(text.size() * 2);
    for (unsigned v : {1u, id & 0xFFFF, id >> 16, bytes & 0xFFFF, bytes >> 16})
        put16(v);
    for (char16_t c : text)
        put16(c);
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

// What the import-font sheet showed when it opened.
struct ImportSheetSeen {
    CString caption;
    int pages = 0;
    BOOL importMode = FALSE;
    CVxFontInfo font;
    CString faceName, baseFaceName;
    int autoFont = -1, autoStyle = -1, autoSize = -1;
};

TEST_F(FontPanelTest, ImportFontSheetWritesTheChoiceBackUnlessCancelled)
{
    auto strings = OneString(3312, u"Import font");
    ASSERT_TRUE(strings);
    vx::SetResourceLibrary(strings);
    struct Case {
        bool ok;
        INT_PTR result;
    };
    for (const Case& c : {Case{false, IDCANCEL}, Case{true, IDOK}}) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        CFontPanel& p = *m_panel;
        const CVxFontInfo import = Font(u"IPAGothic", 128, 200);
        p.m_importFont = import;
        p.m_autoFont = 1;
        p.m_autoStyle = 0;
        p.m_autoSize = 1;
        p.m_singleByte = Font(u"Liberation Sans", 238, 100);
        CVxFontInfo chosen = Font(u"Liberation Serif", 238, 90);
        chosen.m_textColor = RGB(0, 0, 255);
        std::optional<ImportSheetSeen> seen;
        QTimer::singleShot(0, [&] {
            auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_TRUE(sheet);
            ImportSheetSeen s;
            sheet->GetWindowText(s.caption);
            s.pages = sheet->GetPageCount();
            if (auto* page = DYNAMIC_DOWNCAST(CFontDlg, sheet->GetPage(0))) {
                s.importMode = page->m_importMode;
                s.font = page->m_font;
                s.faceName = page->m_faceName;
                s.baseFaceName = page->m_baseFaceName;
                page->GetAutoFlags(s.autoFont, s.autoStyle, s.autoSize);
                // The user picks a face and leaves the style alone, the size not.
                page->m_font = chosen;
                page->m_autoFont = 0;
                page->m_autoStyle = 1;
                page->m_autoSize = 0;
            }
            seen = s;
            sheet->SendMessage(WM_COMMAND, c.ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(p.EditImportFont(), c.result);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->caption, CString(u"Import font"));
        EXPECT_EQ(seen->pages, 1);
        EXPECT_TRUE(seen->importMode);
        EXPECT_TRUE(seen->font.IsEqual(import));
        EXPECT_EQ(seen->faceName, CString(u"IPAGothic"));
        EXPECT_EQ(seen->baseFaceName, CString(u"IPAGothic"));
        EXPECT_EQ(seen->autoFont, 1);
        EXPECT_EQ(seen->autoStyle, 0);
        EXPECT_EQ(seen->autoSize, 1);

        EXPECT_TRUE(p.m_importFont.IsEqual(c.ok ? chosen : import));
        EXPECT_EQ(p.m_autoFont, c.ok ? 0 : 1);
        EXPECT_EQ(p.m_autoStyle, c.ok ? 1 : 0);
        EXPECT_EQ(p.m_autoSize, c.ok ? 0 : 1);
        // Only the import font is the sheet's.
        EXPECT_EQ(p.m_singleByte.GetFaceName(), CString(u"Liberation Sans"));
        EXPECT_EQ(p.m_singleByte.m_size, 100);
    }
    vx::SetResourceLibrary(nullptr);
}

TEST_F(FontPanelTest, StatusSummarisesAFont)
{
    CVxFontInfo f = Font(u"Liberation Sans", 0, 135);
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
    ASSERT_FALSE(vx::InstalledFontList().empty());
    {
        CFontPanel second;
    }
    EXPECT_FALSE(vx::InstalledFontList().empty());
    m_panel.reset();
    EXPECT_TRUE(vx::InstalledFontList().empty());
}

} // namespace
