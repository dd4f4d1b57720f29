// The font page offscreen: what it shows for a font, how its choices are read back (sizes, the
// parts its owner switched off, the style lists), the import mode's automatic entries, the
// style position kept across faces, the sample, and the font object's exchange through it.
#include "font_test_env.h"
#include "fontpage_env.h"
#include "vx/base/exceptions.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/fontpage.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class FontPageTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::InstallTextLayer();
        m_autoText = vx::LoadStringOrEmpty(11700);
        ASSERT_FALSE(m_autoText.IsEmpty());
    }
    void TearDown() override
    {
        // The shared panels the pages made go with the test's profile.
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }

    // Shows the page alone in a sheet, runs the actions on it and ends the sheet.
    INT_PTR Show(CFontDlg& page, const std::function<void(CFontDlg&)>& actions, bool ok = true)
    {
        return ShowInSheet(u"Font", page, actions, ok);
    }

    static std::vector<CString> Items(CWnd* page, int id)
    {
        std::vector<CString> out;
        CComboBox* box = PageCombo(page, id);
        for (int i = 0; box && i < box->GetCount(); ++i) {
            CString s;
            box->GetLBText(i, s);
            out.push_back(s);
        }
        return out;
    }
    static std::vector<CString> StyleNames(const char16_t* face)
    {
        std::vector<CVxFontInfo> list;
        EnumFontStyles(face, list, 1);
        std::vector<CString> out;
        for (const CVxFontInfo& f : list)
            out.push_back(CString(f.m_styleName));
        return out;
    }

    CString m_autoText;
};

// The size text as the page writes it back: a decimal number in points, with 0.1 point as the
// floor and the description's own clamp at 1 point; the automatic entry stands for 24 points.
TEST_F(FontPageTest, SizeTextsWrittenBack)
{
    struct Case {
        const char16_t* text;
        int size;
    } cases[] = {
        {u"10.5", 105}, {u"0", 10}, {u"", 10}, {u"12", 120}, {u"abc", 10}, {u"-5", 10}, {u"99999", 9999},
        {u"(Automatikus)", 240},
    };
    CFontDlg page;
    page.m_autoText = m_autoText;
    page.SetFontInfo(Font(u"Liberation Sans", 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(CString(c.text)).GetString());
        page.m_sizeText = c.text;
        CVxFontInfo f = Font(u"Liberation Serif", 300);
        page.ApplyToFontInfoFirstList(f);
        EXPECT_EQ(f.m_size, c.size);
        EXPECT_EQ(f.GetFaceName(), CString(u"Liberation Sans"));
    }
    // With the size part switched off the description keeps its size.
    page.m_sizeEnabled = FALSE;
    page.m_sizeText = u"50";
    CVxFontInfo f = Font(u"Liberation Serif", 300);
    page.ApplyToFontInfoFirstList(f);
    EXPECT_EQ(f.m_size, 300);
}

// SetFontInfo fills the list of the font's kind; writing back from an empty list is refused.
TEST_F(FontPageTest, FillingChoosesTheListByTheFontsKind)
{
    CFontDlg page;
    CVxFontInfo jp = Font(u"IPAGothic", 200);
    ASSERT_EQ(jp.m_logFont.lfCharSet, 128);
    jp.m_effect = VX_SHADOW;
    jp.m_underline = 2;
    jp.m_textColor = RGB(0, 0, 255);
    page.SetFontInfo(jp);
    EXPECT_FALSE(page.m_singleByteChoice);
    EXPECT_EQ(page.m_multiByteFaceText, CString(u"IPAGothic"));
    EXPECT_TRUE(page.m_firstStyleList.empty());
    EXPECT_FALSE(page.m_secondStyleList.empty());
    EXPECT_EQ(page.m_sizeText, CString(u"20"));
    EXPECT_EQ(page.m_effect, VX_SHADOW);
    EXPECT_EQ(page.m_underline, 2);
    EXPECT_EQ(page.m_textColor, RGB(0, 0, 255));

    CVxFontInfo out = Font(u"Liberation Mono");
    EXPECT_THROW(page.ApplyToFontInfoFirstList(out), CInvalidArgException);
    EXPECT_EQ(out.GetFaceName(), CString(u"Liberation Mono"));
    page.ApplyToFontInfo(out, FALSE);
    EXPECT_EQ(out.GetFaceName(), CString(u"IPAGothic"));
    EXPECT_EQ(out.m_size, 200);
    EXPECT_EQ(out.m_effect, VX_SHADOW);
    EXPECT_EQ(out.m_textColor, RGB(0, 0, 255));
    // By script: the second list only while multi-byte text keeps a font of its own.
    vx::MultiByteFontSetting() = TRUE;
    CVxFontInfo byScript = Font(u"Liberation Mono");
    page.ApplyToFontInfoByScript(byScript);
    EXPECT_EQ(byScript.GetFaceName(), CString(u"IPAGothic"));
    vx::MultiByteFontSetting() = FALSE;
    EXPECT_THROW(page.ApplyToFontInfoByScript(byScript), CInvalidArgException);

    EXPECT_EQ(CFontDlg::SampleText(128), CString(u"\uFF21\uFF41\u3042\u3041\u30A2\u30A1\u4E9C\u5B87"));
    EXPECT_EQ(CFontDlg::SampleText(238), CString(u"AaBbYyZz"));
}

// A Shift-JIS face opens selected in the face box with its styles; the effect, underline,
// strikeout and size boxes hold their lists.
TEST_F(FontPageTest, ShiftJisFaceOpensWithItsStyles)
{
    CFontDlg page;
    CVxFontInfo jp = Font(u"IPAGothic", 105);
    jp.m_effect = VX_OUTLINE;
    jp.m_strikeout = 1;
    page.SetFaceName(jp);
    page.SetBaseFaceName(Font(u"Liberation Sans"));
    page.SetFontInfo(jp);
    Show(page, [&](CFontDlg& p) {
        EXPECT_EQ(SelectedText(&p, IDC_FONT_FACE), CString(u"IPAGothic"));
        EXPECT_EQ(Items(&p, IDC_FONT_STYLE), StyleNames(u"IPAGothic"));
        EXPECT_EQ(SelectedText(&p, IDC_FONT_STYLE), CString(jp.m_styleName));
        EXPECT_FALSE(p.GetDlgItem(IDC_FONT_MBFACE)->IsWindowVisible());
        // 10.5 points is not in the list: shown as free text.
        EXPECT_EQ(PageCombo(&p, IDC_FONT_SIZE)->GetCurSel(), -1);
        EXPECT_EQ(ShownText(&p, IDC_FONT_SIZE), CString(u"10.5"));
        const std::vector<CString> sizes = Items(&p, IDC_FONT_SIZE);
        ASSERT_EQ(sizes.size(), 31u);
        EXPECT_EQ(sizes.front(), CString(u"5"));
        EXPECT_EQ(sizes.back(), CString(u"144"));
        CComboBox* effect = PageCombo(&p, IDC_FONT_EFFECT);
        ASSERT_EQ(effect->GetCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(int(effect->GetItemData(i)), i);
        EXPECT_EQ(SelectedText(&p, IDC_FONT_EFFECT), CString(u"Körvonal"));
        EXPECT_EQ(PageCombo(&p, IDC_FONT_UNDERLINE)->GetCount(), 3);
        EXPECT_EQ(PageCombo(&p, IDC_FONT_STRIKEOUT)->GetCurSel(), 1);
    });
    // Nothing changed: OK finds the same font.
    EXPECT_FALSE(page.m_changed);
}

// Parts switched off by the owner are disabled on the page and not written back.
TEST_F(FontPageTest, PartsSwitchedOffAreDisabledAndKept)
{
    CFontDlg page;
    page.m_strikeoutEnabled = FALSE;
    page.m_sizeEnabled = FALSE;
    CVxFontInfo f = Font(u"Liberation Sans", 120);
    f.m_strikeout = 2;
    page.SetBaseFaceName(f);
    page.SetFontInfo(f);
    bool strikeoutOn = true, sizeOn = true;
    int strikeoutSel = -1;
    Show(page, [&](CFontDlg& p) {
        strikeoutOn = p.GetDlgItem(IDC_FONT_STRIKEOUT)->IsWindowEnabled();
        sizeOn = p.GetDlgItem(IDC_FONT_SIZE)->IsWindowEnabled();
        strikeoutSel = PageCombo(&p, IDC_FONT_STRIKEOUT)->GetCurSel();
        ChooseText(&p, IDC_FONT_UNDERLINE, p.m_underlineBox.ItemLabel(2));
    });
    EXPECT_FALSE(strikeoutOn);
    EXPECT_FALSE(sizeOn);
    EXPECT_EQ(strikeoutSel, 0);
    CVxFontInfo out = Font(u"Liberation Serif", 300);
    out.m_strikeout = 1;
    page.ApplyToFontInfoFirstList(out);
    EXPECT_EQ(out.m_strikeout, 1);
    EXPECT_EQ(out.m_size, 300);
    EXPECT_EQ(out.m_underline, 2);
    EXPECT_TRUE(page.m_changed);
}

// Typing a size into the box reaches the font with OK; a face typed that is not installed
// leaves the styles as they were.
TEST_F(FontPageTest, TypedSizeAndUnknownFace)
{
    CFontDlg page;
    const CVxFontInfo f = Font(u"Liberation Sans", 100);
    page.SetBaseFaceName(f);
    page.SetFontInfo(f);
    std::vector<CString> before, after;
    Show(page, [&](CFontDlg& p) {
        before = Items(&p, IDC_FONT_STYLE);
        TypeText(&p, IDC_FONT_FACE, u"No Such Face");
        after = Items(&p, IDC_FONT_STYLE);
        TypeText(&p, IDC_FONT_SIZE, u"10.5");
    });
    EXPECT_EQ(after, before);
    CVxFontInfo out = f;
    page.ApplyToFontInfoFirstList(out);
    EXPECT_EQ(out.m_size, 105);
    EXPECT_EQ(out.GetFaceName(), CString(u"Liberation Sans"));
    EXPECT_TRUE(page.m_changed);
}

// A new face keeps the style position when its list reaches it, else takes its last style.
TEST_F(FontPageTest, StylePositionKeptAcrossFaces)
{
    const std::vector<CString> many = StyleNames(u"DejaVu Sans");
    const std::vector<CString> few = StyleNames(u"Liberation Sans");
    ASSERT_GT(many.size(), few.size());
    ASSERT_GE(few.size(), 2u);
    struct Case {
        int from;
        int expected;
    } cases[] = {{1, 1}, {int(many.size()) - 1, int(few.size()) - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        CFontDlg page;
        const CVxFontInfo f = Font(u"DejaVu Sans", 100);
        page.SetBaseFaceName(f);
        page.SetFontInfo(f);
        int selected = -2;
        std::vector<CString> styles;
        Show(page, [&](CFontDlg& p) {
            ASSERT_EQ(Items(&p, IDC_FONT_STYLE), many);
            PageCombo(&p, IDC_FONT_STYLE)->SetCurSel(c.from);
            ChooseText(&p, IDC_FONT_FACE, u"Liberation Sans");
            styles = Items(&p, IDC_FONT_STYLE);
            selected = PageCombo(&p, IDC_FONT_STYLE)->GetCurSel();
        });
        EXPECT_EQ(styles, few);
        EXPECT_EQ(selected, c.expected);
        // The new face's list is the one written back.
        CVxFontInfo out;
        page.ApplyToFontInfoFirstList(out);
        EXPECT_EQ(out.GetFaceName(), CString(u"Liberation Sans"));
        EXPECT_EQ(CString(out.m_styleName), few[size_t(c.expected)]);
    }
}

// The style box names the standard styles in Hungarian, whether the font has them (its own
// names are English) or the program makes them up; a font's other styles keep their names.
TEST_F(FontPageTest, StyleBoxNamesTheStandardStylesInHungarian)
{
    const std::vector<CString> standard = {u"Normál", u"Dőlt", u"Félkövér", u"Félkövér dőlt"};
    for (const char16_t* face : {u"Liberation Sans", u"IPAGothic"}) {
        SCOPED_TRACE(CString(face).GetLength());
        CFontDlg page;
        const CVxFontInfo f = Font(face, 100);
        page.SetBaseFaceName(f);
        page.SetFontInfo(f);
        std::vector<CString> shown;
        Show(page, [&](CFontDlg& p) { shown = Items(&p, IDC_FONT_STYLE); });
        EXPECT_EQ(shown, standard);
    }
    // DejaVu Sans names its upright style "Book" and its slanted ones "Oblique"; "Condensed ..."
    // and "ExtraLight" are its own.
    const std::vector<CString> dejavu = StyleNames(u"DejaVu Sans");
    for (const CString& name : {CString(u"Normál"), CString(u"Dőlt"), CString(u"Félkövér"), CString(u"Félkövér dőlt")})
        EXPECT_NE(std::find(dejavu.begin(), dejavu.end(), name), dejavu.end()) << name.GetLength();
    for (const CString& name : dejavu)
        for (const char16_t* english : {u"Book", u"Oblique", u"Bold", u"Regular", u"Italic"})
            EXPECT_NE(CString(name), CString(english));
}

// The import sheet's page with every automatic flag set shows the automatic entry in the face,
// style and size boxes and reads 1, 1, 1 back; a real size turns the size flag off.
TEST_F(FontPageTest, ImportModeAutomaticEntries)
{
    CFontPanel& panel = *m_panel;
    panel.m_autoFont = panel.m_autoStyle = panel.m_autoSize = 1;
    for (bool pickSize : {false, true}) {
        SCOPED_TRACE(pickSize);
        CFontDlg page;
        page.m_pFontPanel = &panel;
        page.m_importMode = TRUE;
        const CVxFontInfo f = Font(u"Liberation Sans", 100);
        page.SetFaceName(f);
        page.SetBaseFaceName(f);
        page.SetFontInfo(f);
        CString face, style, size;
        BOOL effectOn = TRUE, colorOn = TRUE;
        Show(page, [&](CFontDlg& p) {
            face = SelectedText(&p, IDC_FONT_FACE);
            style = SelectedText(&p, IDC_FONT_STYLE);
            size = SelectedText(&p, IDC_FONT_SIZE);
            effectOn = p.GetDlgItem(IDC_FONT_EFFECT)->IsWindowEnabled();
            colorOn = p.GetDlgItem(IDC_FONT_COLOR)->IsWindowEnabled();
            if (pickSize)
                ChooseText(&p, IDC_FONT_SIZE, u"14");
        });
        EXPECT_EQ(face, m_autoText);
        EXPECT_EQ(style, m_autoText);
        EXPECT_EQ(size, m_autoText);
        EXPECT_FALSE(effectOn);
        EXPECT_FALSE(colorOn);
        int autoFont = -1, autoStyle = -1, autoSize = -1;
        page.GetAutoFlags(autoFont, autoStyle, autoSize);
        EXPECT_EQ(autoFont, 1);
        EXPECT_EQ(autoStyle, 1);
        EXPECT_EQ(autoSize, pickSize ? 0 : 1);
        CVxFontInfo out;
        page.GetFontInfo(out);
        EXPECT_EQ(out.m_size, pickSize ? 140 : 240);
    }
    // Outside import mode no entry is automatic.
    CFontDlg plain;
    int a = -1, b = -1, c = -1;
    plain.GetAutoFlags(a, b, c);
    EXPECT_EQ(a + b + c, 0);
}

// The sample: white, or with REVERSAL filled with the text colour first; text in the middle.
TEST_F(FontPageTest, SampleFillsWithTheTextColourForReversal)
{
    for (int effect : {VX_NOEFFECT, VX_REVERSAL}) {
        SCOPED_TRACE(effect);
        CFontDlg page;
        CVxFontInfo f = Font(u"Liberation Sans", 200);
        f.m_effect = effect;
        f.m_textColor = RGB(200, 0, 0);
        page.SetBaseFaceName(f);
        page.SetFontInfo(f);
        QImage image(200, 80, QImage::Format_RGB32);
        image.fill(Qt::green);
        {
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&image, 96, 96));
            page.DrawSample(&dc, RECT{10, 10, 190, 70});
            dc.DeleteDC();
        }
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::green));
        const QColor corner(image.pixel(12, 12));
        EXPECT_EQ(corner, effect == VX_REVERSAL ? QColor(200, 0, 0) : QColor(Qt::white));
        int red = 0;
        for (int y = 10; y < 70; ++y)
            for (int x = 10; x < 190; ++x)
                red += QColor(image.pixel(x, y)) == QColor(200, 0, 0) ? 1 : 0;
        // The text itself is red on white, or drawn over the red fill.
        if (effect == VX_NOEFFECT)
            EXPECT_GT(red, 50);
        else
            EXPECT_LT(red, 180 * 60);
    }
}

// The font object's exchange through the page: a text's font goes in, the size chosen on the
// page comes back into the font and the single-byte font.
TEST_F(FontPageTest, FontObjectExchangesThroughThePage)
{
    CTextObj text(RECT{0, 0, 2000, 500});
    text.m_font = Font(u"Liberation Serif", 120);
    text.m_fontSingleByte = text.m_font;
    text.m_fontMultiByte = Font(u"IPAGothic", 120);
    CFontDlg page;
    EXPECT_EQ(text.ExchangeFontPage(page, FALSE), TRUE);
    EXPECT_EQ(page.m_baseFaceText, CString(u"Liberation Serif"));
    EXPECT_EQ(page.m_multiByteFaceText, CString(u"IPAGothic"));
    EXPECT_EQ(Show(page, [&](CFontDlg& p) {
                  ChooseText(&p, IDC_FONT_SIZE, u"18");
                  ChooseText(&p, IDC_FONT_FACE, u"Liberation Sans");
              }),
              IDOK);
    EXPECT_TRUE(page.m_changed);
    text.ExchangeFontPage(page, TRUE);
    EXPECT_EQ(text.m_font.GetFaceName(), CString(u"Liberation Sans"));
    EXPECT_EQ(text.m_font.m_size, 180);
    EXPECT_EQ(text.m_fontSingleByte.m_size, 180);
}

} // namespace
