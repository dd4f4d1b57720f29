// The arranged text's pages offscreen: the number fields of the settings page (units, bounds,
// steps, the range check at OK), category changes, the symmetric button, justify, the input
// page's OK rule, and the object's sheet taking both pages back.
#include "font_test_env.h"
#include "fontpage_env.h"
#include "vx/base/codepage.h"
#include "vx/document/frameservices.h"
#include "vx/gdi/dc.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arrangepages.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/text/textdraw.h"
#include "vx/ui/commctl.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <functional>
#include <memory>
#include <vector>

namespace {

class ArrangePagesTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::InstallTextLayer();
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::DeletePanels();
        vx::SetAnsiCodePage(1250);
        FontEnvTest::TearDown();
    }

    // Shows the page in a sheet, runs the actions and presses OK (then Cancel if the sheet
    // stayed open); whether OK closed it.
    template <class Page>
    bool Show(Page& page, const std::function<void(Page&, CPropertySheet&)>& actions)
    {
        bool closedByOk = false;
        QTimer::singleShot(0, [&] {
            CPropertySheet* sheet = RunningSheet();
            ASSERT_TRUE(sheet);
            if (page.m_hWnd)
                actions(page, *sheet);
            sheet->SendMessage(WM_COMMAND, IDOK);
            closedByOk = RunningSheet() != sheet;
            if (!closedByOk)
                sheet->SendMessage(WM_COMMAND, IDCANCEL);
        });
        CVxPropertySheet sheet(u"Arranged");
        sheet.AddPage(&page);
        sheet.DoModal();
        return closedByOk;
    }
    static void Click(CWnd* page, int id)
    {
        auto* b = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(id));
        ASSERT_TRUE(b) << id;
        if ((b->GetButtonStyle() & 0xF) == BS_AUTORADIOBUTTON) {
            // The radios of its group as a click leaves them.
            static const int groups[][2] = {{13170, 13175}, {13176, 13181}, {13182, 13185}, {13186, 13187}, {13198, 13200}};
            for (const auto& g : groups)
                if (id >= g[0] && id <= g[1])
                    for (int other = g[0]; other <= g[1]; ++other)
                        if (auto* o = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(other)))
                            o->SetCheck(other == id ? BST_CHECKED : BST_UNCHECKED);
        }
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    static void Type(CDialog* page, int id, const CString& text, bool leave)
    {
        CWnd* e = page->GetDlgItem(id);
        ASSERT_TRUE(e) << id;
        e->SetWindowText(text);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_CHANGE)), reinterpret_cast<LPARAM>(e->m_hWnd));
        if (leave)
            page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), EN_KILLFOCUS)), reinterpret_cast<LPARAM>(e->m_hWnd));
    }
    static void Step(CWnd* page, int spin, int delta)
    {
        NMUPDOWN ud{};
        ud.hdr.hwndFrom = page->GetDlgItem(spin)->m_hWnd;
        ud.hdr.idFrom = UINT_PTR(spin);
        ud.hdr.code = UDN_DELTAPOS;
        ud.iDelta = delta;
        page->SendMessage(WM_NOTIFY, WPARAM(spin), reinterpret_cast<LPARAM>(&ud));
    }
    static CString Text(CDialog* page, int id)
    {
        CString s;
        page->GetDlgItemText(id, s);
        return s;
    }
};

TEST(ArrangeFieldNumbers, LeadingNumberOnly)
{
    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {{u"100 %", 100}, {u"-20 %", -20}, {u"+7", 7}, {u"abc", 0}, {u"", 0}, {u"12x5", 12}, {u"359 \u00B0", 359}};
    for (const Case& c : cases)
        EXPECT_EQ(ArrangeFieldNumber(c.text), c.value) << CStringA(CString(c.text)).GetString();
}

// CIRCLE sets the range to 180..180 in degrees; LINE back sets 0 % to 100 %. Steps wrap on a
// circle and stop at the bounds elsewhere.
TEST_F(ArrangePagesTest, CategoryChangesTheRangeAndItsSteps)
{
    CArrangeSetupDlg page;
    page.m_rangeBegin = 20;
    page.m_rangeEnd = 80;
    Show<CArrangeSetupDlg>(page, [&](CArrangeSetupDlg& p, CPropertySheet&) {
        EXPECT_EQ(Text(&p, IDC_ARRANGE_BEGIN), CString(u"20 %"));
        EXPECT_EQ(Text(&p, IDC_ARRANGE_WIDTH), CString(u"100 %"));
        Click(&p, IDC_ARRANGE_CATEGORY + CArrangeObj::CIRCLE);
        EXPECT_EQ(p.m_category, CArrangeObj::CIRCLE);
        EXPECT_EQ(Text(&p, IDC_ARRANGE_BEGIN), CString(u"180 \u00B0"));
        EXPECT_EQ(Text(&p, IDC_ARRANGE_END), CString(u"180 \u00B0"));
        EXPECT_TRUE(p.GetDlgItem(IDC_ARRANGE_SYMMETRIC)->IsWindowEnabled());
        EXPECT_TRUE(p.GetDlgItem(IDC_ARRANGE_KEEPSHAPE)->IsWindowEnabled());
        Type(&p, IDC_ARRANGE_BEGIN, u"359", false);
        Step(&p, IDC_ARRANGE_BEGINSPIN, 1);
        EXPECT_EQ(Text(&p, IDC_ARRANGE_BEGIN), CString(u"0 \u00B0"));
        Step(&p, IDC_ARRANGE_BEGINSPIN, -1);
        EXPECT_EQ(Text(&p, IDC_ARRANGE_BEGIN), CString(u"359 \u00B0"));

        Click(&p, IDC_ARRANGE_CATEGORY + CArrangeObj::LINE);
        EXPECT_EQ(Text(&p, IDC_ARRANGE_BEGIN), CString(u"0 %"));
        EXPECT_EQ(Text(&p, IDC_ARRANGE_END), CString(u"100 %"));
        EXPECT_FALSE(p.GetDlgItem(IDC_ARRANGE_SYMMETRIC)->IsWindowEnabled());
        EXPECT_FALSE(p.GetDlgItem(IDC_ARRANGE_KEEPSHAPE)->IsWindowEnabled());
        Step(&p, IDC_ARRANGE_ENDSPIN, 1);
        EXPECT_EQ(Text(&p, IDC_ARRANGE_END), CString(u"100 %"));
        // A rectangle keeps its shape if asked.
        Click(&p, IDC_ARRANGE_CATEGORY + CArrangeObj::RECTANGLE);
        EXPECT_TRUE(p.GetDlgItem(IDC_ARRANGE_KEEPSHAPE)->IsWindowEnabled());
    });
    EXPECT_EQ(page.m_category, CArrangeObj::RECTANGLE);
    EXPECT_EQ(page.m_rangeBegin, 0);
    EXPECT_EQ(page.m_rangeEnd, 100);
}

// On a Thai system the circle's unit is a blank.
TEST_F(ArrangePagesTest, ThaiCircleUnitIsABlank)
{
    ASSERT_TRUE(vx::SetAnsiCodePage(874));
    CArrangeSetupDlg page;
    page.m_category = CArrangeObj::CIRCLE;
    page.m_rangeBegin = 30;
    CString shown;
    Show<CArrangeSetupDlg>(page, [&](CArrangeSetupDlg& p, CPropertySheet&) { shown = Text(&p, IDC_ARRANGE_BEGIN); });
    EXPECT_EQ(shown, CString(u"30  "));
}

// Symmetric on a circle from 30..150 gives 210..330, turns the direction and swaps the
// orientations 0 and 1.
TEST_F(ArrangePagesTest, SymmetricTurnsTheCircleHalfRound)
{
    for (int orient : {0, 1, 3}) {
        SCOPED_TRACE(orient);
        CArrangeSetupDlg page;
        page.m_category = CArrangeObj::CIRCLE;
        page.m_rangeBegin = 30;
        page.m_rangeEnd = 150;
        page.m_orient = orient;
        EXPECT_TRUE(Show<CArrangeSetupDlg>(page, [&](CArrangeSetupDlg& p, CPropertySheet&) { Click(&p, IDC_ARRANGE_SYMMETRIC); }));
        EXPECT_EQ(page.m_rangeBegin, 210);
        EXPECT_EQ(page.m_rangeEnd, 330);
        EXPECT_EQ(page.m_reverse, 1);
        EXPECT_EQ(page.m_orient, orient == 0 ? 1 : (orient == 1 ? 0 : orient));
    }
}

// JUSTIFY disables the gap; a width of 5 is refused when the page is left, 250 is shown as 200
// when the field loses the focus.
TEST_F(ArrangePagesTest, JustifyAndWidthBounds)
{
    CArrangeSetupDlg page;
    bool gapOn = true, gapBack = false;
    CString clamped;
    const bool closed = Show<CArrangeSetupDlg>(page, [&](CArrangeSetupDlg& p, CPropertySheet&) {
        Click(&p, IDC_ARRANGE_JUSTIFY);
        gapOn = p.GetDlgItem(IDC_ARRANGE_GAP)->IsWindowEnabled();
        Click(&p, IDC_ARRANGE_ALIGN);
        gapBack = p.GetDlgItem(IDC_ARRANGE_GAP)->IsWindowEnabled();
        Type(&p, IDC_ARRANGE_WIDTH, u"250", true);
        clamped = Text(&p, IDC_ARRANGE_WIDTH);
        Type(&p, IDC_ARRANGE_WIDTH, u"5", false);
    });
    EXPECT_FALSE(gapOn);
    EXPECT_TRUE(gapBack);
    EXPECT_EQ(clamped, CString(u"200 %"));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(vx::MessageBoxRecord().empty());
}

// The settings preview fills the used part of the category's schematic: half the line for
// 25 % to 75 %, the whole circle when start and end meet.
TEST_F(ArrangePagesTest, SettingsPreviewFillsTheUsedRange)
{
    auto blue = [](int category, int begin, int end) {
        CArrangeSetupDlg page;
        page.m_category = category;
        page.m_rangeBegin = begin;
        page.m_rangeEnd = end;
        QImage image(240, 140, QImage::Format_RGB32);
        image.fill(Qt::green);
        {
            CDC dc;
            EXPECT_TRUE(dc.AttachImage(&image));
            page.DrawPreview(&dc, RECT{0, 0, 240, 140});
            dc.DeleteDC();
        }
        EXPECT_EQ(page.m_previewCentre.x, 120);
        EXPECT_EQ(page.m_previewSize.cy, 140);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                n += c.blue() > 200 && c.red() < 170 && c.green() < 190 ? 1 : 0;
            }
        return n;
    };
    const int whole = blue(CArrangeObj::LINE, 0, 100);
    const int half = blue(CArrangeObj::LINE, 75, 25);
    ASSERT_GT(whole, 100);
    EXPECT_NEAR(double(half) / whole, 0.5, 0.1);
    EXPECT_EQ(blue(CArrangeObj::LINE, 40, 40), 0);
    const int ring = blue(CArrangeObj::CIRCLE, 180, 180);
    const int quarter = blue(CArrangeObj::CIRCLE, 0, 90);
    ASSERT_GT(ring, 100);
    EXPECT_NEAR(double(quarter) / ring, 0.25, 0.08);
}

// The input page: an empty text disables the sheet's OK; a bound object keeps OK with the text
// edit disabled.
TEST_F(ArrangePagesTest, EmptyTextDisablesOk)
{
    CDBMergeField field(u"Name", 0);
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        CArrangeObj obj(RECT{0, 0, 2000, 500});
        obj.SetText(u"abc");
        if (bound)
            obj.m_mergeField = &field;
        CArrangeInputDlg page;
        obj.ExchangePageText(page, FALSE);
        bool okBefore = false, okAfter = true, editOn = true;
        Show<CArrangeInputDlg>(page, [&](CArrangeInputDlg& p, CPropertySheet& sheet) {
            okBefore = sheet.GetDlgItem(IDOK)->IsWindowEnabled();
            editOn = p.GetDlgItem(IDC_ARRANGE_TEXT)->IsWindowEnabled();
            Type(&p, IDC_ARRANGE_TEXT, u"", false);
            okAfter = sheet.GetDlgItem(IDOK)->IsWindowEnabled();
            Type(&p, IDC_ARRANGE_TEXT, u"xyz", false);
        });
        EXPECT_TRUE(okBefore);
        EXPECT_EQ(okAfter, bound);
        EXPECT_EQ(editOn, !bound);
        obj.m_mergeField = nullptr;
    }
}

// The object's sheet: the text and the settings come back into the object, a new category
// gets its own guides, and the ranges of a line are stored in order.
TEST_F(ArrangePagesTest, ObjectSheetTakesBothPagesBack)
{
    CArrangeObj obj(RECT{0, 0, 3000, 800});
    CVxFontInfo f;
    f.SetFace(u"Liberation Sans", 0);
    f.SetPoint(200, 200);
    obj.SetFontSettings(f);
    obj.SetText(u"abc");
    obj.CreateGuidesAndFit();
    ASSERT_TRUE(obj.m_pGuide);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        CPropertySheet* sheet = RunningSheet();
        ASSERT_TRUE(sheet);
        auto* input = DYNAMIC_DOWNCAST(CArrangeInputDlg, sheet->GetPage(0));
        ASSERT_TRUE(input && input->m_hWnd);
        ran = true;
        Type(input, IDC_ARRANGE_TEXT, u"Hello", false);
        sheet->SetActivePage(1);
        auto* setup = DYNAMIC_DOWNCAST(CArrangeSetupDlg, sheet->GetPage(1));
        ASSERT_TRUE(setup && setup->m_hWnd);
        Click(setup, IDC_ARRANGE_CATEGORY + CArrangeObj::ARC);
        Type(setup, IDC_ARRANGE_BEGIN, u"80", true);
        Type(setup, IDC_ARRANGE_END, u"20", true);
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(obj.EditProperties());
    EXPECT_TRUE(ran);
    CString text;
    obj.GetText(text);
    EXPECT_EQ(text, CString(u"Hello"));
    EXPECT_EQ(obj.m_nCategory, CArrangeObj::ARC);
    EXPECT_EQ(obj.m_nRangeBegin, 20);
    EXPECT_EQ(obj.m_nRangeEnd, 80);
    EXPECT_TRUE(obj.m_pGuide);
    EXPECT_EQ(obj.m_font.m_underline, 0);
}

// The main window as the input page tells it of a switched reading order.
class ReadingOrderWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 1170)
            told.push_back(int(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> told;
};

// The input page's edit reads right to left, right-aligned, when the object's direction is
// right to left; switching the edit's order tells the main window (1 right to left, 0 left
// to right).
TEST_F(ArrangePagesTest, InputEditFollowsTheReadingDirection)
{
    constexpr DWORD bits = 0x00001000 /* WS_EX_RIGHT */ | WS_EX_RTLREADING;
    ReadingOrderWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    std::unique_ptr<CWinApp> own;
    if (!AfxGetApp())
        own = std::make_unique<CWinApp>(u"VxArrangePagesTest");
    CWinApp* app = AfxGetApp();
    ASSERT_TRUE(app);
    CWnd* oldMain = app->m_pMainWnd;
    app->m_pMainWnd = &main;
    for (BOOL rtl : {TRUE, FALSE}) {
        SCOPED_TRACE(rtl);
        CTextObj::DefaultRightToLeft() = rtl;
        CArrangeObj obj(RECT{0, 0, 2000, 500});
        obj.SetText(u"abc");
        CArrangeInputDlg page;
        obj.ExchangePageText(page, FALSE);
        DWORD styles = 0;
        Show<CArrangeInputDlg>(page, [&](CArrangeInputDlg& p, CPropertySheet&) {
            CWnd* edit = p.GetDlgItem(IDC_ARRANGE_TEXT);
            ASSERT_TRUE(edit);
            styles = edit->GetExStyle() & bits;
            p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(IDC_ARRANGE_TEXT), 0x0701)), reinterpret_cast<LPARAM>(edit->m_hWnd));
            p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(IDC_ARRANGE_TEXT), 0x0700)), reinterpret_cast<LPARAM>(edit->m_hWnd));
        });
        EXPECT_EQ(styles, rtl ? bits : 0u);
    }
    CTextObj::DefaultRightToLeft() = FALSE;
    app->m_pMainWnd = oldMain;
    main.DestroyWindow();
    EXPECT_EQ(main.told, (std::vector<int>{1, 0, 1, 0}));
}

// The picture strips of the text and arranged-text pages: cells of 16 (32 for the previews)
// side by side, as many as their controls use.
TEST_F(ArrangePagesTest, PictureStripsHoldTheirCells)
{
    struct Case {
        UINT id;
        int cell, count;
    };
    const Case cases[] = {{13000, 16, 6}, {13001, 16, 16}, {13005, 16, 2}, {14004, 16, 3}, {14005, 32, 8}, {14006, 32, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CImageList strip;
        ASSERT_TRUE(strip.Create(c.id, c.cell, 0, RGB(255, 255, 255)));
        EXPECT_EQ(strip.GetImageCount(), c.count);
        int cx = 0, cy = 0;
        ASSERT_TRUE(strip.GetIconSize(&cx, &cy));
        EXPECT_EQ(cx, c.cell);
        EXPECT_EQ(cy, c.cell);
        // Every cell has a drawing.
        for (int i = 0; i < c.count; ++i) {
            const QImage image = vx::ImageListImage(strip.GetSafeHandle(), i);
            ASSERT_FALSE(image.isNull()) << i;
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qAlpha(image.pixel(x, y)) > 0;
            EXPECT_GT(ink, 4) << i;
        }
    }
}

// The settings page shows the strips' pictures on its radios, the symmetric button and the
// two small pictures, each the cell its control stands for.
TEST_F(ArrangePagesTest, SettingsPageShowsItsIcons)
{
    CImageList categories, settings, small;
    ASSERT_TRUE(categories.Create(13000, 16, 0, RGB(255, 255, 255)));
    ASSERT_TRUE(settings.Create(13001, 16, 0, RGB(255, 255, 255)));
    ASSERT_TRUE(small.Create(13005, 16, 0, RGB(255, 255, 255)));
    struct Case {
        int id;
        const CImageList* strip;
        int image;
    };
    const Case cases[] = {{13170, &categories, 0}, {13175, &categories, 5}, {13176, &settings, 0}, {13185, &settings, 9},
                          {13200, &settings, 12},  {13187, &settings, 14},  {13201, &settings, 15}, {13202, &small, 0},
                          {13203, &small, 1}};
    CArrangeSetupDlg page;
    std::vector<QImage> shown;
    QStringList besideTheIcons;
    Show<CArrangeSetupDlg>(page, [&](CArrangeSetupDlg& p, CPropertySheet&) {
        for (const Case& c : cases) {
            QWidget* w = p.GetDlgItem(c.id) ? p.GetDlgItem(c.id)->GetWidget() : nullptr;
            QImage image;
            // A button shows its picture alone: its name beside it would be cut ("Törtv").
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                image = b->icon().pixmap(16, 16).toImage();
                if (!b->text().isEmpty())
                    besideTheIcons << b->text();
            }
            else if (auto* l = qobject_cast<QLabel*>(w))
                image = l->pixmap().toImage();
            shown.push_back(image);
        }
    });
    EXPECT_TRUE(besideTheIcons.isEmpty()) << besideTheIcons.join(u", ").toStdString();
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        ASSERT_FALSE(shown[i].isNull());
        const QImage want = vx::ImageListImage(cases[i].strip->GetSafeHandle(), cases[i].image).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown[i].convertToFormat(QImage::Format_ARGB32), want);
    }
}

} // namespace
