// The text pages offscreen: the spacing fields, the mode list's order, the details dialog's
// switches and stored defaults, the turn buttons and their previews, and the reduced page of
// date/time objects.
#include "font_test_env.h"
#include "fontpage_env.h"
#include "vx/document/proppages.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/msgbox.h"
#include "vx/textobj/fontpage.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpages.h"
#include "vx/textobj/textpanel.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/dlg.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

namespace {

class TextPagesTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        m_normal = vx::LoadStringOrEmpty(14604);
        ASSERT_FALSE(m_normal.IsEmpty());
    }
    void TearDown() override
    {
        // The shared panels the pages made go with the test's profile.
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }

    // Shows the pages in a sheet, runs the actions on the first one and ends the sheet.
    template <class Page>
    INT_PTR Show(Page& page, const std::function<void(Page&)>& actions, bool ok = true, CPropertyPage* second = nullptr)
    {
        return ShowInSheet(u"Text", page, actions, ok, second);
    }

    // The class names of the sheet's pages in their order, blank-separated.
    static std::string PageClassNames(CPropertySheet& sheet)
    {
        std::string names;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            names += std::string(i ? " " : "") + sheet.GetPage(i)->GetRuntimeClass()->m_lpszClassName;
        return names;
    }

    static void Click(CWnd* page, int id)
    {
        CWnd* b = page->GetDlgItem(id);
        ASSERT_TRUE(b) << id;
        if (auto* button = DYNAMIC_DOWNCAST(CButton, b)) {
            const UINT style = button->GetButtonStyle() & 0xF;
            if (style == BS_AUTOCHECKBOX)
                button->SetCheck(button->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
            else if (style == BS_AUTORADIOBUTTON)
                button->SetCheck(BST_CHECKED);
        }
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    static void Type(CDialog* page, int id, const CString& text)
    {
        CWnd* e = page->GetDlgItem(id);
        ASSERT_TRUE(e) << id;
        e->SetWindowText(text);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_CHANGE)), reinterpret_cast<LPARAM>(e->m_hWnd));
    }
    static void ChooseIndex(CWnd* page, int id, int index)
    {
        CComboBox* box = PageCombo(page, id);
        ASSERT_TRUE(box) << id;
        box->SetCurSel(index);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), CBN_SELCHANGE)), reinterpret_cast<LPARAM>(box->m_hWnd));
    }
    static bool Enabled(CWnd* page, int id)
    {
        CWnd* w = page->GetDlgItem(id);
        return w && w->IsWindowEnabled();
    }
    static bool Checked(CDialog* page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }

    CString m_normal;
};

TEST(TextPageTables, ModeListOrderAndSpacingTexts)
{
    const int modes[] = {VX_FIXEDFRAME, VX_LONGTEXTFIXED, VX_LONGTEXT, VX_AUTOLEN, VX_FREE};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TextModeAtListPosition(i), modes[i]);
        EXPECT_EQ(TextListPositionOfMode(modes[i]), i);
    }
    EXPECT_EQ(TextModeAtListPosition(5), -1);
    EXPECT_EQ(TextModeAtListPosition(-1), -1);

    const CString normal = u"0 (normal)";
    EXPECT_EQ(FormatTextSpacing(0, normal), normal);
    EXPECT_EQ(FormatTextSpacing(-20, normal), CString(u"-20"));
    struct Case {
        const char16_t* text;
        int low, high, value;
    } cases[] = {
        {u"0 (normal)", -100, 300, 0}, {u"500", -100, 300, 300}, {u"-150", -100, 100, -100},
        {u"abc", -100, 300, 0},        {u"", -100, 100, 0},      {u"42", -100, 100, 42},
        {u"120", -100, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTextSpacing(c.text, normal, c.low, c.high), c.value) << CStringA(CString(c.text)).GetString();
}

// Typing 0 shows the normal text at once; out-of-range spacings are clamped at OK.
TEST_F(TextPagesTest, SpacingFieldsNormaliseAndClamp)
{
    CTextDlg page;
    page.m_charSpace = 20;
    page.m_lineSpace = 0;
    CString shownChar, shownLine, afterZero;
    Show<CTextDlg>(page, [&](CTextDlg& p) {
        p.GetDlgItemText(IDC_TEXT_CHARSPACE, shownChar);
        p.GetDlgItemText(IDC_TEXT_LINESPACE, shownLine);
        Type(&p, IDC_TEXT_CHARSPACE, u"0");
        p.GetDlgItemText(IDC_TEXT_CHARSPACE, afterZero);
        Type(&p, IDC_TEXT_CHARSPACE, u"500");
        Type(&p, IDC_TEXT_LINESPACE, u"-150");
    });
    EXPECT_EQ(shownChar, CString(u"20"));
    EXPECT_EQ(shownLine, vx::LoadStringOrEmpty(14603));
    EXPECT_EQ(afterZero, m_normal);
    EXPECT_EQ(page.m_charSpace, 300);
    EXPECT_EQ(page.m_lineSpace, -100);
    EXPECT_TRUE(page.m_modified);
}

// The mode list shows the five modes in its own order; choosing one takes its stored switches.
TEST_F(TextPagesTest, ModeListPositionsAndStoredSwitches)
{
    CTextPanel* panel = GetTextPanel();
    int saved[5][5];
    std::copy(&panel->m_modeDefaults[0][0], &panel->m_modeDefaults[0][0] + 25, &saved[0][0]);
    const int stored[5] = {1, 1, 0, 0, 1};
    std::copy(stored, stored + 5, panel->m_modeDefaults[VX_LONGTEXTFIXED]);
    CTextDlg page;
    page.m_control = VX_FREE;
    int shown = -1, picture = -1;
    Show<CTextDlg>(page, [&](CTextDlg& p) {
        shown = PageCombo(&p, IDC_TEXT_MODE)->GetCurSel();
        EXPECT_EQ(SelectedText(&p, IDC_TEXT_MODE), vx::LoadStringOrEmpty(14623));
        ChooseIndex(&p, IDC_TEXT_MODE, 1);
        picture = p.m_layoutPicture;
    });
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(page.m_control, VX_LONGTEXTFIXED);
    EXPECT_EQ(picture, VX_LONGTEXTFIXED);
    EXPECT_EQ(page.m_shrink, 1);
    EXPECT_EQ(page.m_autoLF, 1);
    EXPECT_EQ(page.m_aspectNormal, 0);
    EXPECT_EQ(page.m_avoidImage, 0);
    EXPECT_EQ(page.m_clipFrame, 1);
    std::copy(&saved[0][0], &saved[0][0] + 25, &panel->m_modeDefaults[0][0]);
}

// Turning right three times from 0 gives 270 (picture 3, 7 in vertical writing); the position
// page shows the same turn, and the alignment lists follow the writing direction.
TEST_F(TextPagesTest, TurnButtonsAndOrientationPreview)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        CTextDlg page;
        CPosDlg position;
        page.m_pPositionPage = &position;
        page.m_horizontalAlignment = 1;
        int picture = -1, angleIndex = -1;
        CString across;
        Show<CTextDlg>(page, [&](CTextDlg& p) {
            EXPECT_TRUE(Enabled(&p, IDC_TEXT_ROTRIGHT));
            if (vertical)
                Click(&p, IDC_TEXT_VERTICAL);
            for (int i = 0; i < 3; ++i)
                Click(&p, IDC_TEXT_ROTRIGHT);
            picture = p.m_orientationPicture;
            angleIndex = position.m_angleIndex;
            across = SelectedText(&p, IDC_TEXT_HALIGN);
        });
        EXPECT_EQ(page.m_angle, 270);
        EXPECT_EQ(picture, vertical ? 7 : 3);
        EXPECT_EQ(angleIndex, 3);
        EXPECT_EQ(page.m_vertical, vertical ? TRUE : FALSE);
        EXPECT_EQ(across, CString(vertical ? u"Középen" : u"Középre"));
        EXPECT_EQ(page.m_horizontalAlignment, 1);
    }
    // Left turns go the other way; without a position page the buttons are disabled.
    CTextDlg alone;
    alone.m_verticalLocked = TRUE;
    bool rotateOn = true, verticalOn = true;
    Show<CTextDlg>(alone, [&](CTextDlg& p) {
        rotateOn = Enabled(&p, IDC_TEXT_ROTLEFT) || Enabled(&p, IDC_TEXT_ROTRIGHT);
        verticalOn = Enabled(&p, IDC_TEXT_VERTICAL);
        Click(&p, IDC_TEXT_ROTLEFT);
    });
    EXPECT_FALSE(rotateOn);
    EXPECT_FALSE(verticalOn);
    EXPECT_EQ(alone.m_angle, 270);
}

// The cell of a strip (32 x 32 cells) a control's picture shows: the nearest one once the
// picture is brought back to the cell's size over white; -1 without a picture.
int ShownCell(CWnd* page, int id, UINT bitmap)
{
    CWnd* control = page->GetDlgItem(id);
    QPixmap shown;
    if (auto* label = control ? qobject_cast<QLabel*>(control->GetWidget()) : nullptr)
        shown = label->pixmap(Qt::ReturnByValue);
    else if (auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr)
        shown = button->icon().pixmap(button->iconSize());
    CBitmap strip;
    if (shown.isNull() || !vx::LoadBitmapResource(strip, bitmap))
        return -1;
    const QImage all = strip.ToImage().convertToFormat(QImage::Format_RGB32);
    const int cell = all.height();
    QImage picture(cell, cell, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.drawImage(QRect(0, 0, cell, cell), shown.toImage());
    }
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i * cell < all.width(); ++i) {
        long long d = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const QRgb a = picture.pixel(x, y), b = all.pixel(i * cell + x, y);
                d += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

TEST_F(TextPagesTest, PreviewsAndButtonsShowTheirPictures)
{
    CTextDlg page;
    CPosDlg position;
    page.m_pPositionPage = &position;
    page.m_control = 2;
    std::vector<int> orientation, layout;
    bool buttonIcons = false;
    Show<CTextDlg>(page, [&](CTextDlg& p) {
        orientation.push_back(ShownCell(&p, IDC_TEXT_ORIENTPIC, 14005));
        layout.push_back(ShownCell(&p, IDC_TEXT_LAYOUTPIC, 14006));
        Click(&p, IDC_TEXT_ROTRIGHT);
        orientation.push_back(ShownCell(&p, IDC_TEXT_ORIENTPIC, 14005));
        Click(&p, IDC_TEXT_VERTICAL);
        orientation.push_back(ShownCell(&p, IDC_TEXT_ORIENTPIC, 14005));
        ChooseIndex(&p, IDC_TEXT_MODE, 0);
        layout.push_back(p.m_layoutPicture == ShownCell(&p, IDC_TEXT_LAYOUTPIC, 14006) ? 1 : 0);
        buttonIcons = true;
        for (int id : {IDC_TEXT_ROTLEFT, IDC_TEXT_ROTRIGHT, IDC_TEXT_VERTICAL}) {
            auto* button = qobject_cast<QAbstractButton*>(p.GetDlgItem(id)->GetWidget());
            // The picture alone: the name beside it would not fit the button.
            buttonIcons = buttonIcons && button && !button->icon().isNull() && button->text().isEmpty();
        }
    });
    // Turned right once: picture 1; vertical: 4 + 1.
    EXPECT_EQ(orientation, (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(layout, (std::vector<int>{2, 1}));
    EXPECT_TRUE(buttonIcons);
    // The reduced page shows the direction too.
    CSimpleTextDlg simple;
    simple.m_angle = 180;
    int shown = -1;
    Show<CSimpleTextDlg>(simple, [&](CSimpleTextDlg& p) { shown = ShownCell(&p, IDC_TEXT_ORIENTPIC, 14005); });
    EXPECT_EQ(shown, 2);
}

// The details dialog: clip and line break switch keep-aspect on; AUTOLEN disables the default
// buttons; reset gives the program's switches of the mode and stores them.
TEST_F(TextPagesTest, DetailsDialogSwitches)
{
    CTextPanel panel;
    auto run = [&](int mode, const std::function<void(CTextAdvancedDlg&)>& actions) {
        CTextAdvancedDlg dlg;
        dlg.m_pTextPanel = &panel;
        dlg.m_control = mode;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = DYNAMIC_DOWNCAST(CTextAdvancedDlg, CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_TRUE(d);
            ran = true;
            actions(*d);
            d->SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(ran);
        return std::make_tuple(dlg.m_control, dlg.m_shrink, dlg.m_autoLF, dlg.m_aspectNormal, dlg.m_avoidImage);
    };
    // Clip text in FIXEDFRAME.
    auto [m1, s1, l1, a1, i1] = run(VX_FIXEDFRAME, [&](CTextAdvancedDlg& d) {
        EXPECT_TRUE(Enabled(&d, IDC_TEXT_SHRINK));
        EXPECT_FALSE(Enabled(&d, IDC_TEXT_AVOID));
        Click(&d, IDC_TEXT_CLIP);
        EXPECT_TRUE(Checked(&d, IDC_TEXT_ASPECT));
    });
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(a1, 1);
    // Line break on.
    auto [m2, s2, l2, a2, i2] = run(VX_FIXEDFRAME, [&](CTextAdvancedDlg& d) {
        d.m_aspectNormal = 0;
        d.UpdateData(FALSE);
        Click(&d, IDC_TEXT_AUTOLF);
    });
    EXPECT_EQ(l2, 1);
    EXPECT_EQ(a2, 1);
    // AUTOLEN and LONGTEXTFIXED: no stored defaults.
    for (int mode : {VX_AUTOLEN, VX_LONGTEXTFIXED})
        run(mode, [&](CTextAdvancedDlg& d) {
            EXPECT_FALSE(Enabled(&d, IDC_TEXT_STOREDEF));
            EXPECT_FALSE(Enabled(&d, IDC_TEXT_RESETDEF));
            EXPECT_FALSE(Enabled(&d, IDC_TEXT_SHRINK));
        });
    // Reset in LONGTEXT.
    std::fill(panel.m_modeDefaults[VX_LONGTEXT], panel.m_modeDefaults[VX_LONGTEXT] + 5, 0);
    auto [m3, s3, l3, a3, i3] = run(VX_LONGTEXT, [&](CTextAdvancedDlg& d) {
        EXPECT_TRUE(Enabled(&d, IDC_TEXT_AVOID));
        Click(&d, IDC_TEXT_RESETDEF);
        EXPECT_TRUE(Checked(&d, IDC_TEXT_AUTOLF));
    });
    EXPECT_EQ(m3, VX_LONGTEXT);
    EXPECT_EQ(s3, 0);
    EXPECT_EQ(l3, 1);
    EXPECT_EQ(a3, 1);
    EXPECT_EQ(i3, 1);
    EXPECT_EQ(panel.m_modeDefaults[VX_LONGTEXT][0], 0);
    EXPECT_EQ(panel.m_modeDefaults[VX_LONGTEXT][1], 1);
    EXPECT_EQ(panel.m_modeDefaults[VX_LONGTEXT][2], 1);
    EXPECT_EQ(panel.m_modeDefaults[VX_LONGTEXT][3], 1);
    // Choosing a mode in the list takes its settings record from the panel.
    panel.m_modeDefaults[VX_FREE][2] = 1;
    auto [m4, s4, l4, a4, i4] = run(VX_FIXEDFRAME, [&](CTextAdvancedDlg& d) { ChooseIndex(&d, IDC_TEXT_MODE, 4); });
    EXPECT_EQ(m4, VX_FREE);
    EXPECT_EQ(a4, 1);
    // Store in FIXEDFRAME writes the five words.
    run(VX_FIXEDFRAME, [&](CTextAdvancedDlg& d) {
        d.CheckDlgButton(IDC_TEXT_SHRINK, BST_CHECKED);
        d.CheckDlgButton(IDC_TEXT_CLIP, BST_UNCHECKED);
        d.CheckDlgButton(IDC_TEXT_AUTOLF, BST_CHECKED);
        Click(&d, IDC_TEXT_STOREDEF);
    });
    EXPECT_EQ(panel.m_modeDefaults[VX_FIXEDFRAME][0], 1);
    EXPECT_EQ(panel.m_modeDefaults[VX_FIXEDFRAME][1], 1);
}

// The reduced page: the owner's switches disable its parts; the turn and spacing as on the text
// page.
TEST_F(TextPagesTest, SimplePageForDateTimeInsideAText)
{
    CSimpleTextDlg page;
    page.EnableFixedFrameSize(FALSE);
    page.EnableKeepAspect(FALSE);
    page.EnableDirectionButtons(FALSE);
    page.m_charSpace = 0;
    bool fixedOn = true, aspectOn = true, directionOn = true;
    CString shown;
    int alignments = 0;
    Show<CSimpleTextDlg>(page, [&](CSimpleTextDlg& p) {
        fixedOn = Enabled(&p, IDC_TEXT_FIXEDSIZE);
        aspectOn = Enabled(&p, IDC_TEXT_KEEPASPECT);
        directionOn = Enabled(&p, IDC_TEXT_ROTLEFT) || Enabled(&p, IDC_TEXT_ROTRIGHT) || Enabled(&p, IDC_TEXT_VERTICAL);
        p.GetDlgItemText(IDC_TEXT_CHARSPACE, shown);
        alignments = PageCombo(&p, IDC_TEXT_HALIGN)->GetCount();
        Type(&p, IDC_TEXT_CHARSPACE, u"-400");
    });
    EXPECT_FALSE(fixedOn);
    EXPECT_FALSE(aspectOn);
    EXPECT_FALSE(directionOn);
    EXPECT_EQ(shown, m_normal);
    EXPECT_EQ(alignments, 3);
    EXPECT_EQ(page.m_charSpace, -100);
    EXPECT_EQ(page.m_lineAlignment, 1);
    EXPECT_TRUE(page.m_fixedFrameSize);

    CSimpleTextDlg turned;
    CPosDlg position;
    turned.m_pPositionPage = &position;
    Show<CSimpleTextDlg>(turned, [&](CSimpleTextDlg& p) {
        Click(&p, IDC_TEXT_ROTRIGHT);
        Click(&p, IDC_TEXT_VERTICAL);
        EXPECT_EQ(p.m_orientationPicture, 5);
        EXPECT_EQ(SelectedText(&p, IDC_TEXT_HALIGN), CString(u"Fent"));
    });
    EXPECT_EQ(turned.m_angle, 90);
    EXPECT_TRUE(turned.m_vertical);
    EXPECT_TRUE(turned.m_modified);
}

// The text object's own sheet: command 900 shows its text page (and, outside a document, no
// font page); choosing LONGTEXTFIXED at list position 1 makes the object's control 4, and the
// spacings typed reach the object and its runs clamped. Cancel changes nothing.
TEST_F(TextPagesTest, TextObjectSheetTakesThePageBack)
{
    vx::SetTextSettingsDialog(nullptr);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CTextObj text(RECT{0, 0, 3000, 600});
        text.m_font = Font(u"Liberation Sans", 120);
        text.SetText(u"abc");
        text.m_control = VX_FREE;
        std::string pages;
        int shownMode = -1;
        QTimer::singleShot(0, [&] {
            CPropertySheet* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            pages = PageClassNames(*sheet);
            auto* page = DYNAMIC_DOWNCAST(CTextDlg, sheet->GetPage(0));
            if (page && page->m_hWnd) {
                shownMode = PageCombo(page, IDC_TEXT_MODE)->GetCurSel();
                ChooseIndex(page, IDC_TEXT_MODE, 1);
                Type(page, IDC_TEXT_CHARSPACE, u"500");
            }
            sheet->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        const UINT changed = text.EditTextSettings(900);
        EXPECT_EQ(pages.rfind("CTextDlg", 0), 0u) << pages;
        EXPECT_EQ(pages.find("CFontDlg"), std::string::npos) << pages;
        EXPECT_EQ(shownMode, 4);
        EXPECT_EQ(changed, ok ? VX_TEXT_PART_LAYOUT : 0u);
        EXPECT_EQ(text.m_control, ok ? VX_LONGTEXTFIXED : VX_FREE);
        EXPECT_EQ(text.m_charSpace, ok ? 300 : 0);
    }
}

// A text of a document shows both pages whatever the command; a size chosen on the font page
// comes back as the font part, the size the text is made with follows it, and the writing
// direction chosen turns the frame about its corner.
TEST_F(TextPagesTest, DocumentTextSheetHasBothPages)
{
    vx::SetTextSettingsDialog(nullptr);
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* text = new CTextObj(RECT{0, 0, 3000, 1000});
    text->m_font = Font(u"Liberation Sans", 120);
    text->m_fontSingleByte = text->m_font;
    doc.AddObject(text, FALSE, 0);
    text->SetText(u"abc");
    text->m_control = VX_FIXEDFRAME;
    text->m_shrink = FALSE;
    text->m_autoLF = FALSE;
    text->m_frameFollowsText = FALSE;
    text->SetRect(RECT{0, 0, 3000, 1000});
    std::string pages;
    QTimer::singleShot(0, [&] {
        CPropertySheet* sheet = RunningSheet();
        ASSERT_TRUE(sheet);
        pages = PageClassNames(*sheet);
        auto* page = DYNAMIC_DOWNCAST(CTextDlg, sheet->GetPage(0));
        if (page && page->m_hWnd)
            Click(page, IDC_TEXT_VERTICAL);
        sheet->SetActivePage(1);
        auto* font = DYNAMIC_DOWNCAST(CFontDlg, sheet->GetPage(1));
        if (font && font->m_hWnd)
            ChooseText(font, IDC_FONT_SIZE, u"24");
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
    const UINT changed = text->EditTextSettings(57696);
    EXPECT_EQ(pages.rfind("CTextDlg CFontDlg", 0), 0u) << pages;
    EXPECT_EQ(changed, VX_TEXT_PART_ALL);
    EXPECT_EQ(text->m_font.m_size, 240);
    EXPECT_EQ(text->m_orgPoint, 240);
    EXPECT_TRUE(text->m_vertical);
    EXPECT_EQ(CRect(text->m_rect), CRect(0, 0, 1000, 3000));
    vx::ScriptMessageBoxes({}, false);
}

} // namespace
