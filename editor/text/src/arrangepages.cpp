/*
 * Runs two property pages for text set along a shape: one takes the text and previews it with a
 * temporary CArrangeObj, the other takes the shape, range and spacing and draws a schematic. The
 * text page reads the settings and font pages through pointers set before the sheet opens, so its
 * preview shows choices not yet applied. On the settings page one table, FieldAt, ties each number
 * field to its member, spin, limits and unit, so exchange, clamping and stepping agree. Changing
 * to or from a circle must switch limits, unit and range values together.
 */
#include "vx/textobj/arrangepages.h"

#include "vx/base/codepage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/proppages.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/fontpage.h"
#include "vx/textobj/textobj.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/app.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include "pagepreview.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CArrangeInputDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CArrangeSetupDlg, CPropertyPageHelp)

namespace {

constexpr UINT kInputPage = 13100;
constexpr UINT kSetupPage = 13101;
// Must match the indexes FieldAt knows: 0 to 3 by case and 4 by its default.
constexpr int kFieldCount = 5;
constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kRangeColour = RGB(0x80, 0x93, 0xFF);

// The schematic of a category around a centre, about 130 pixels wide, as a path whose points
// run from 0 % to 100 % (a circle from 0 to 359 degrees, counter-clockwise from the right).
std::vector<POINT> SchematicPath(int category, POINT c)
{
    std::vector<POINT> path;
    switch (category) {
    case CArrangeObj::CIRCLE:
        // Both 0 and 360 are included, so the last point closes the circle. The sine is subtracted
        // because y grows downwards: 90 degrees lands at c.y - 45, the top.
        for (int a = 0; a <= 360; a += 3)
            path.push_back(POINT{c.x + int(std::lround(45 * std::cos(a * kPi / 180))),
                                 c.y - int(std::lround(45 * std::sin(a * kPi / 180)))});
        break;
    case CArrangeObj::RECTANGLE:
        // From the middle of the top edge round to it again: the top's two halves and the
        // other three edges.
        path = {{c.x, c.y - 30}, {c.x - 65, c.y - 30}, {c.x - 65, c.y + 30}, {c.x + 65, c.y + 30},
                {c.x + 65, c.y - 30}, {c.x, c.y - 30}};
        break;
    case CArrangeObj::POLYLINE:
        path = {{c.x - 65, c.y + 20}, {c.x, c.y - 20}, {c.x + 65, c.y + 20}};
        break;
    case CArrangeObj::ARC:
        // Counts down from 180 so that the path runs from left to right: it starts at c.x - 65,
        // c.y + 20 and peaks at c.x, c.y - 20.
        for (int a = 180; a >= 0; a -= 6)
            path.push_back(POINT{c.x + int(std::lround(65 * std::cos(a * kPi / 180))),
                                 c.y + 20 - int(std::lround(40 * std::sin(a * kPi / 180)))});
        break;
    case CArrangeObj::SINE:
        // The wave dips first: x = -32 gives c.y + 20, below the centre. Steps of 3 from -65 make
        // 64 the last x.
        for (int x = -65; x <= 65; x += 3)
            path.push_back(POINT{c.x + x, c.y - int(std::lround(20 * std::sin(x * kPi / 65)))});
        break;
    // The straight line also serves a category that matches no case.
    default:
        path = {{c.x - 65, c.y}, {c.x + 65, c.y}};
        break;
    }
    return path;
}

// The piece of a path between two fractions of its length (0..1).
std::vector<POINT> PathPiece(const std::vector<POINT>& path, double from, double to)
{
    // at[i] is the length of the path up to point i, so the last entry is the whole length. An
    // empty path leaves the single 0 and returns below.
    std::vector<double> at(1, 0.0);
    for (size_t i = 1; i < path.size(); ++i)
        at.push_back(at.back() + std::hypot(double(path[i].x - path[i - 1].x), double(path[i].y - path[i - 1].y)));
    const double total = at.back();
    std::vector<POINT> out;
    // A path without length, or a range that is empty or reversed, gives no points. Callers check
    // for at least two before drawing.
    if (total <= 0 || to <= from)
        return out;
    auto pointAt = [&](double d) {
        // The last segment takes whatever is left, so a distance that rounding pushes just past
        // the end still gets a point.
        for (size_t i = 1; i < path.size(); ++i)
            if (d <= at[i] || i + 1 == path.size()) {
                const double seg = at[i] - at[i - 1];
                // Two equal neighbouring points make a segment of length 0, which must not be
                // divided by.
                const double t = seg > 0 ? (d - at[i - 1]) / seg : 0;
                return POINT{path[i - 1].x + int(std::lround((path[i].x - path[i - 1].x) * t)),
                             path[i - 1].y + int(std::lround((path[i].y - path[i - 1].y) * t))};
            }
        return path.back();
    };
    // On the straight line of 130 pixels, 0.2 to 0.6 runs from c.x - 39 to c.x + 13.
    out.push_back(pointAt(from * total));
    // Only corners strictly inside the range are added, so the interpolated end points are not
    // doubled.
    for (size_t i = 1; i + 1 < path.size(); ++i)
        if (at[i] > from * total && at[i] < to * total)
            out.push_back(path[i]);
    out.push_back(pointAt(to * total));
    return out;
}

CString DegreeText()
{
    // A Thai system's fonts show no degree sign: a blank stands for it.
    if (vx::GetAnsiCodePage() == 874)
        return CString(u" ");
    return vx::LoadStringOrEmpty(13801);
}

// Reading-order notifications of an edit (EN_ALIGN_LTR_EC, EN_ALIGN_RTL_EC), the right-aligned
// extended style and the main window's reading-direction message.
constexpr UINT kAlignLtr = 0x0700;
constexpr UINT kAlignRtl = 0x0701;
constexpr DWORD kExRight = 0x00001000;
constexpr UINT kReadingDirectionMessage = 1170;
constexpr UINT kCategoryIcons = 13000;
constexpr UINT kSettingIcons = 13001;
constexpr UINT kSmallPictures = 13005;

// The icon sets of the settings page: the pictures of a strip of 16 x 16 cells on its buttons
// (beside their text) and static pictures, by control id and cell.
constexpr int kIconCell = 16;
struct IconUse {
    int id;
    int image;
};

// A strip that can't be loaded leaves the page without these icons; a missing control or cell
// skips only its own entry. The pixmaps are separate from the strip, which ends with this
// function.
void AttachIcons(CWnd* page, UINT bitmap, std::initializer_list<IconUse> uses)
{
    CImageList strip;
    // White is the mask colour, so white pixels of the strip become transparent.
    if (!strip.Create(bitmap, kIconCell, 0, RGB(255, 255, 255)))
        return;
    for (const IconUse& use : uses) {
        CWnd* control = page->GetDlgItem(use.id);
        QWidget* widget = control ? control->GetWidget() : nullptr;
        const QImage image = vx::ImageListImage(strip.GetSafeHandle(), use.image);
        if (!widget || image.isNull())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setIcon(QIcon(QPixmap::fromImage(image)));
            // Without this the button would use the icon size of the current style.
            button->setIconSize(image.size());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setPixmap(QPixmap::fromImage(image));
        }
    }
}

} // namespace

// Reads the number from a field that also shows its unit: "45 %" stops at the blank and gives 45.
// Only the leading integer counts, so "12.7" gives 12 and "1e3" gives 1. Empty text, or text that
// starts with another character such as a blank, gives 0.
int ArrangeFieldNumber(const CString& text)
{
    static const std::u16string allowed = u"+-1234567890.dDEe";
    std::wstring w;
    for (int i = 0; i < text.GetLength() && allowed.find(text[i]) != std::u16string::npos; ++i)
        w.push_back(wchar_t(text[i]));
    return int(std::wcstol(w.c_str(), nullptr, 10));
}

// ---- CArrangeInputDlg ---------------------------------------------------------------------

CArrangeInputDlg::CArrangeInputDlg() : CPropertyPageHelp(kInputPage) {}

CArrangeInputDlg::~CArrangeInputDlg() = default;

void CArrangeInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ARRANGE_TEXT, m_text);
    DDX_Check(pDX, IDC_ARRANGE_SHOWGUIDES, m_showGuides);
}

bool CArrangeInputDlg::TextFixed() const
{
    return m_pArrangedObject && m_pArrangedObject->IsBoundToField();
}

// Allows OK only with some text, or when the text is bound to a field and can't be typed here. It
// reads the edit itself, because m_text is refreshed only by UpdateData.
void CArrangeInputDlg::UpdateOkButton()
{
    CPropertySheet* sheet = m_pSheet ? m_pSheet : DYNAMIC_DOWNCAST(CPropertySheet, GetParent());
    // The sheet may have no window or no OK button, in which case there is nothing to update.
    CWnd* ok = sheet && sheet->m_hWnd ? sheet->GetDlgItem(IDOK) : nullptr;
    if (!ok)
        return;
    CString text;
    if (CWnd* edit = GetDlgItem(IDC_ARRANGE_TEXT))
        edit->GetWindowText(text);
    ok->EnableWindow(!text.IsEmpty() || TextFixed());
}

// The object decides if there is one, then the active document, and only then the general default.
BOOL CArrangeInputDlg::ReadsRightToLeft() const
{
    if (m_pArrangedObject)
        return m_pArrangedObject->IsRightToLeftReading();
    if (CVxDoc* active = vx::GetActiveVxDoc())
        return active->m_textDirection == 1;
    return CTextObj::DefaultRightToLeft();
}

BOOL CArrangeInputDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    CWnd* edit = GetDlgItem(IDC_ARRANGE_TEXT);
    if (edit) {
        const DWORD bits = kExRight | WS_EX_RTLREADING;
        const BOOL rtl = ReadsRightToLeft();
        // The first argument removes styles and the second adds them, so alignment and reading
        // order switch together in either direction.
        edit->ModifyStyleEx(rtl ? 0 : bits, rtl ? bits : 0);
        bool notEditable = false;
        // The flag of the extra page counts only once that page has a window.
        if (auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, m_pSheet ? m_pSheet : GetParent()))
            notEditable = sheet->m_extraPage.m_hWnd && sheet->m_extraPage.m_bNotEditable;
        if (notEditable || TextFixed())
            edit->EnableWindow(FALSE);
        else
            edit->SetFocus();
    }
    UpdateOkButton();
    if (CWnd* preview = GetDlgItem(IDC_ARRANGE_PREVIEW))
        preview->InvalidateRect(nullptr);
    // FALSE tells the dialog manager to leave the focus alone, which keeps it on the edit set
    // above.
    return FALSE;
}

// The check box on the extra page may have changed while another page was in front, so the edit's
// state is worked out again at each activation.
BOOL CArrangeInputDlg::OnSetActive()
{
    const BOOL result = CPropertyPageHelp::OnSetActive();
    if (CWnd* edit = GetDlgItem(IDC_ARRANGE_TEXT)) {
        if (auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, m_pSheet ? m_pSheet : GetParent()))
            if (sheet->m_extraPage.m_hWnd)
                edit->EnableWindow(sheet->m_extraPage.IsDlgButtonChecked(3514) ? FALSE : TRUE);
        // Comes after the check box so that a bound text stays locked even when the box would free
        // the edit.
        if (TextFixed())
            edit->EnableWindow(FALSE);
    }
    UpdateOkButton();
    return result;
}

BOOL CArrangeInputDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (m_hWnd) {
        // The page paints the preview itself, so a change of text must invalidate the page as well
        // as update OK.
        if (id == IDC_ARRANGE_TEXT && code == EN_CHANGE) {
            UpdateOkButton();
            InvalidateRect(nullptr);
        } else if (id == IDC_ARRANGE_SHOWGUIDES && code == BN_CLICKED) {
            InvalidateRect(nullptr);
        } else if (id == IDC_ARRANGE_TEXT && (code == kAlignRtl || code == kAlignLtr)) {
            // The user switched the edit's reading order: the main window follows it.
            if (CWnd* main = AfxGetMainWnd())
                main->SendMessage(kReadingDirectionMessage, code == kAlignRtl ? 1 : 0);
        }
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

// Builds a throwaway object of the preview's size and gives it the real object's style, then the
// settings page's choices, then guides, font and text. The guides come after the settings because
// the category decides their shape.
void CArrangeInputDlg::DrawPreview(CDC* dc, const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || !m_pArrangedObject)
        return;
    const int saved = dc->SaveDC();
    const SIZE mapped = vx::MapPreviewToTenthPoints(dc, area);
    const RECT logical{0, 0, mapped.cx, mapped.cy};
    // Brings m_text and m_showGuides up to date. Without a window the values from ExchangePageText
    // are used.
    if (m_hWnd)
        UpdateData(TRUE);

    CArrangeObj preview(logical);
    preview.CopyStyleFrom(m_pArrangedObject, 0xFFFFFFFF);
    // The last FALSE matters: painting must not write unconfirmed settings to the defaults panel.
    if (m_pSetupPage)
        preview.ExchangePageSettings(*m_pSetupPage, TRUE, FALSE);
    preview.CreateGuides();
    preview.m_bPreviewScale = TRUE;
    if (m_pFontPage) {
        CVxFontInfo font;
        m_pFontPage->GetFontInfo(font);
        preview.SetFontSettings(font);
    }
    preview.SetText(m_text);
    // The font is scaled by preview height over object height: 500 against 1000 turns a size of
    // 240 into 120. A height of 0 would mean dividing by zero, so scaling is skipped.
    const int objectHeight = std::abs(int(m_pArrangedObject->m_rect.bottom - m_pArrangedObject->m_rect.top));
    if (objectHeight > 0) {
        const double ratio = double(logical.bottom) / objectHeight;
        CVxFontInfo& f = preview.m_font;
        f.m_size = int(f.m_size * ratio);
        f.m_logFont.lfHeight = LONG(f.m_logFont.lfHeight * ratio);
        f.m_logFont.lfWidth = LONG(f.m_logFont.lfWidth * ratio);
        // Set a second time because the font has changed since the first call.
        preview.SetText(m_text);
    }
    preview.m_bPreviewGuide = m_showGuides ? TRUE : FALSE;
    // Stays TRUE if the page is not in a CVxObjProperty sheet.
    BOOL monochrome = TRUE;
    if (auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, m_pSheet ? m_pSheet : GetParent()))
        monochrome = sheet->IsMonochrome();
    const UINT flags = monochrome ? 0x8040 : 0x8000;
    // The background must be filled before Draw, or it would cover the text.
    if (preview.m_font.m_effect == VX_REVERSAL)
        dc->FillSolidRect(&logical, monochrome ? dc->GetTextColor() : preview.m_font.m_textColor);
    preview.Draw(dc, flags);
    dc->RestoreDC(saved);
}

// Draws on the page at the place of the preview control, which is why the handlers invalidate the
// page and not the control.
void CArrangeInputDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    RECT r;
    if (vx::ControlAreaOnPage(this, GetDlgItem(IDC_ARRANGE_PREVIEW), r))
        DrawPreview(&dc, r);
}

// ---- CArrangeSetupDlg ---------------------------------------------------------------------

CArrangeSetupDlg::CArrangeSetupDlg() : CPropertyPageHelp(kSetupPage)
{
    m_percentText = vx::LoadStringOrEmpty(13802);
    // Starts as percent; SetRangeBounds switches it to degrees for a circle.
    m_rangeUnitText = m_percentText;
}

CArrangeSetupDlg::~CArrangeSetupDlg() = default;

// The index is also the index into m_spins, and SetRangeBounds and StepField rely on 0 and 1 being
// the two range ends. Those take their limits and unit from members that follow the category; the
// others are fixed. The value pointer leads straight into the page, so writing through it changes
// the setting.
CArrangeSetupDlg::Field CArrangeSetupDlg::FieldAt(int i)
{
    switch (i) {
    case 0:
        return {&m_rangeBegin, IDC_ARRANGE_BEGINSPIN, IDC_ARRANGE_BEGIN, m_rangeMin, m_rangeMax, &m_rangeUnitText};
    case 1:
        return {&m_rangeEnd, IDC_ARRANGE_ENDSPIN, IDC_ARRANGE_END, m_rangeMin, m_rangeMax, &m_rangeUnitText};
    case 2:
        return {&m_baselineOffset, IDC_ARRANGE_OFFSETSPIN, IDC_ARRANGE_OFFSET, -100, 100, &m_percentText};
    case 3:
        return {&m_charGap, IDC_ARRANGE_GAPSPIN, IDC_ARRANGE_GAP, -100, 300, &m_percentText};
    default:
        return {&m_charWidth, IDC_ARRANGE_WIDTHSPIN, IDC_ARRANGE_WIDTH, 10, 200, &m_percentText};
    }
}

void CArrangeSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    for (int i = 0; i < kFieldCount; ++i)
        DDX_Control(pDX, FieldAt(i).spin, m_spins[i]);
    DDX_Radio(pDX, IDC_ARRANGE_CATEGORY, m_category);
    DDX_Radio(pDX, IDC_ARRANGE_ORIENT, m_orient);
    DDX_Radio(pDX, IDC_ARRANGE_ALIGN, m_alignment);
    DDX_Radio(pDX, IDC_ARRANGE_FORWARD, m_reverse);
    DDX_Radio(pDX, IDC_ARRANGE_VALIGN, m_verticalAlignment);
    DDX_Check(pDX, IDC_ARRANGE_KEEPSHAPE, m_keepShape);
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        if (pDX->m_bSaveAndValidate) {
            // Names the edit that a failed check below returns the focus to.
            pDX->PrepareEditCtrl(f.edit);
            CString text;
            GetDlgItemText(f.edit, text);
            const int v = ArrangeFieldNumber(text);
            // A value out of range shows a message and ends the exchange by an exception, so this
            // field's member and those of later fields keep their old values.
            DDV_MinMaxInt(pDX, v, f.low, f.high);
            *f.value = v;
        } else {
            CString text;
            text.Format(u"%d %s", *f.value, f.unit->GetString());
            SetDlgItemText(f.edit, text);
        }
    }
}

// Writes only the number fields, so it can run after members change without touching the radio
// buttons.
void CArrangeSetupDlg::ShowFields()
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        CString text;
        text.Format(u"%d %s", *f.value, f.unit->GetString());
        SetDlgItemText(f.edit, text);
    }
}

// A circle stops at 359 because 360 is the same place as 0. On the first call, from OnInitDialog,
// the spins have no windows yet and get their ranges later there.
void CArrangeSetupDlg::SetRangeBounds(bool circle)
{
    m_rangeMin = 0;
    m_rangeMax = circle ? 359 : 100;
    m_rangeUnitText = circle ? DegreeText() : m_percentText;
    if (m_spins[0].m_hWnd) {
        m_spins[0].SetRange32(m_rangeMin, m_rangeMax);
        m_spins[1].SetRange32(m_rangeMin, m_rangeMax);
    }
}

// Depends on m_alignment and m_category, so it must run after either changes. The symmetric button
// is live only for a circle, matching the test in OnSymmetric.
void CArrangeSetupDlg::EnableParts()
{
    const bool justify = m_alignment == CArrangeObj::JUSTIFY;
    for (int id : {IDC_ARRANGE_GAP, IDC_ARRANGE_GAPSPIN})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!justify);
    m_symmetricEnabled = m_category == CArrangeObj::CIRCLE;
    m_keepShapeEnabled = m_category == CArrangeObj::CIRCLE || m_category == CArrangeObj::RECTANGLE;
    if (CWnd* w = GetDlgItem(IDC_ARRANGE_SYMMETRIC))
        w->EnableWindow(m_symmetricEnabled);
    if (CWnd* w = GetDlgItem(IDC_ARRANGE_KEEPSHAPE))
        w->EnableWindow(m_keepShapeEnabled);
}

BOOL CArrangeSetupDlg::OnInitDialog()
{
    // Limits and clamping come before the base call, which fills the fields from the members: an
    // end of 180 on a line is shown as 100.
    SetRangeBounds(m_category == CArrangeObj::CIRCLE);
    m_rangeBegin = std::clamp(m_rangeBegin, m_rangeMin, m_rangeMax);
    m_rangeEnd = std::clamp(m_rangeEnd, m_rangeMin, m_rangeMax);
    CPropertyPageHelp::OnInitDialog();
    AttachIcons(this, kCategoryIcons, {{13170, 0}, {13171, 1}, {13172, 2}, {13173, 3}, {13174, 4}, {13175, 5}});
    AttachIcons(this, kSettingIcons,
                {{13176, 0}, {13177, 1}, {13178, 2}, {13179, 3}, {13180, 4}, {13181, 5}, {13182, 6}, {13183, 7},
                 {13184, 8}, {13185, 9}, {13198, 10}, {13199, 11}, {13200, 12}, {13186, 13}, {13187, 14},
                 {IDC_ARRANGE_SYMMETRIC, 15}});
    AttachIcons(this, kSmallPictures, {{13202, 0}, {13203, 1}});
    // The spins are attached during the base call, so their ranges can be set only from here on.
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        m_spins[i].SetRange32(f.low, f.high);
    }
    // The six category buttons have consecutive ids, which OnCommand also relies on.
    // ExchangePageSettings decides whether they are open.
    if (!m_categoryEditable)
        for (int id = IDC_ARRANGE_CATEGORY; id < IDC_ARRANGE_CATEGORY + 6; ++id)
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
    EnableParts();
    m_bToolTips = TRUE;
    return TRUE;
}

// Corrects typed values without a message: a width of 250 becomes 200. Every field is then in
// range, so a later UpdateData(TRUE) passes its checks.
void CArrangeSetupDlg::ClampAllFields()
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        CString text;
        GetDlgItemText(f.edit, text);
        *f.value = std::clamp(ArrangeFieldNumber(text), f.low, f.high);
    }
    ShowFields();
    InvalidateRect(nullptr);
}

void CArrangeSetupDlg::StepField(int spinId, int delta)
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        if (f.spin != spinId)
            continue;
        CString text;
        GetDlgItemText(f.edit, text);
        // Starts from what the edit shows, so a number typed but not yet stored is stepped too.
        int v = ArrangeFieldNumber(text) + delta;
        // Degrees wrap: one step up from 359 gives 0, one down from 0 gives 359. The wrap lands on
        // the limit itself, so 355 plus 10 is also 0. Other values stop at their limits.
        if (i < 2 && m_category == CArrangeObj::CIRCLE) {
            if (v > 359)
                v = 0;
            else if (v < 0)
                v = 359;
        } else {
            v = std::clamp(v, f.low, f.high);
        }
        *f.value = v;
        CString shown;
        shown.Format(u"%d %s", v, f.unit->GetString());
        SetDlgItemText(f.edit, shown);
        InvalidateRect(nullptr);
        return;
    }
}

// Draws the chosen shape with the used range as a thick band, the writing direction as an arrow,
// and labels for the scale.
void CArrangeSetupDlg::DrawPreview(CDC* dc, const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    const int saved = dc->SaveDC();
    dc->FillSolidRect(&area, RGB(255, 255, 255));
    m_previewCentre = POINT{area.left + width / 2, area.top + height / 2};
    m_previewSize = SIZE{width, height};
    // The used range as the fields show it; outside a circle the smaller value starts it.
    int begin = m_rangeBegin, end = m_rangeEnd;
    // Reads the edits directly instead of calling UpdateData, whose range check could raise a
    // message in the middle of painting.
    if (m_hWnd) {
        CString text;
        GetDlgItemText(IDC_ARRANGE_BEGIN, text);
        begin = ArrangeFieldNumber(text);
        GetDlgItemText(IDC_ARRANGE_END, text);
        end = ArrangeFieldNumber(text);
    }
    const bool circle = m_category == CArrangeObj::CIRCLE;
    if (!circle && begin > end)
        std::swap(begin, end);
    const std::vector<POINT> path = SchematicPath(m_category, m_previewCentre);
    std::vector<std::pair<double, double>> pieces;
    if (circle) {
        // An end not greater than the begin passes through 0 and needs two pieces: 300 to 60
        // becomes 300 to 360 and 0 to 60. Equal values give the whole circle, as with 180 to 180.
        const double b = std::clamp(begin, 0, 359) / 360.0, e = std::clamp(end, 0, 359) / 360.0;
        if (e > b)
            pieces = {{b, e}};
        else
            pieces = {{b, 1.0}, {0.0, e}};
    } else {
        pieces = {{std::clamp(begin, 0, 100) / 100.0, std::clamp(end, 0, 100) / 100.0}};
    }
    CPen range(PS_SOLID, 7, kRangeColour);
    CPen* old = dc->SelectObject(&range);
    for (const auto& [from, to] : pieces) {
        const std::vector<POINT> piece = PathPiece(path, from, to);
        // A piece can be empty, for instance the second one when the end is 0.
        if (piece.size() >= 2)
            dc->Polyline(piece.data(), int(piece.size()));
    }
    CPen guide(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&guide);
    dc->Polyline(path.data(), int(path.size()));
    // The direction of writing: an arrow at the guide's middle.
    const std::vector<POINT> mid = PathPiece(path, 0.45, 0.55);
    if (mid.size() >= 2) {
        POINT from = mid.front(), to = mid.back();
        // Swapping the ends turns the arrow round; the path itself keeps its order.
        if (m_reverse)
            std::swap(from, to);
        const double a = std::atan2(double(to.y - from.y), double(to.x - from.x));
        // The two barbs leave the tip 135 degrees to either side of the direction: for an arrow to
        // the right they end 7 pixels back and 7 up or down.
        for (double side : {kPi * 3 / 4, -kPi * 3 / 4}) {
            dc->MoveTo(to);
            dc->LineTo(to.x + int(10 * std::cos(a + side)), to.y + int(10 * std::sin(a + side)));
        }
    }
    // Puts the old pen back before the two local pens are destroyed, since a pen must not be
    // deleted while selected.
    dc->SelectObject(old);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    auto label = [&](const CString& s, POINT p) {
        RECT r{p.x - 30, p.y - 8, p.x + 30, p.y + 8};
        dc->DrawText(s.GetString(), s.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    if (circle) {
        const CString unit = DegreeText();
        for (int deg : {0, 90, 180, 270}) {
            CString s;
            // The labels sit outside the circle of radius 45, at 60 pixels across and 56 up or
            // down.
            s.Format(u"%d%s", deg, unit.GetString());
            label(s, POINT{m_previewCentre.x + int(60 * std::cos(deg * kPi / 180)),
                           m_previewCentre.y - int(56 * std::sin(deg * kPi / 180))});
        }
    } else {
        label(u"0%", POINT{path.front().x, path.front().y + 12});
        label(u"100%", POINT{path.back().x, path.back().y + 12});
    }
    dc->RestoreDC(saved);
}

void CArrangeSetupDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    RECT r;
    if (vx::ControlAreaOnPage(this, GetDlgItem(IDC_ARRANGE_PREVIEW), r))
        DrawPreview(&dc, r);
}

void CArrangeSetupDlg::OnCategoryChosen(int category)
{
    // Must be taken first: the button is already switched, so UpdateData puts the new category
    // into m_category.
    const int previous = m_category;
    UpdateData(TRUE);
    m_category = category;
    const bool circle = category == CArrangeObj::CIRCLE;
    // Percent and degrees don't convert, so leaving a circle resets the range to the full 0 to
    // 100. A change between two other shapes keeps the range.
    if (!circle && previous == CArrangeObj::CIRCLE) {
        SetRangeBounds(false);
        m_rangeBegin = 0;
        m_rangeEnd = 100;
    } else if (circle && previous != CArrangeObj::CIRCLE) {
        // Equal ends mean a whole turn, here starting and ending at the left.
        SetRangeBounds(true);
        m_rangeBegin = 180;
        m_rangeEnd = 180;
    }
    EnableParts();
    ShowFields();
    InvalidateRect(nullptr);
    // A temporary object with the new settings answers whether this shape can be filled, and the
    // answer goes to the variable shared by EditProperties. FALSE keeps the trial out of the
    // defaults.
    if (m_pFillable) {
        CArrangeObj probe(RECT{0, 0, 100, 100});
        probe.ExchangePageSettings(*this, TRUE, FALSE);
        probe.CreateGuides();
        *m_pFillable = int(probe.QueryState(VxQuery::Fillable));
    }
}

// Moves the text to the opposite side of the circle: both ends turn by 180 degrees, so 90 to 270
// becomes 270 to 90. The direction flips, and orientations 0 and 1 change places while other
// values stay.
void CArrangeSetupDlg::OnSymmetric()
{
    // Fetches typed values first, or the final UpdateData(FALSE) would overwrite them with old
    // ones.
    UpdateData(TRUE);
    if (m_category != CArrangeObj::CIRCLE)
        return;
    m_rangeBegin = (m_rangeBegin + 180) % 360;
    m_rangeEnd = (m_rangeEnd + 180) % 360;
    m_reverse = m_reverse ? 0 : 1;
    if (m_orient == 0)
        m_orient = 1;
    else if (m_orient == 1)
        m_orient = 0;
    UpdateData(FALSE);
    InvalidateRect(nullptr);
}

BOOL CArrangeSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (m_hWnd) {
        if (code == BN_CLICKED && id >= IDC_ARRANGE_CATEGORY && id < IDC_ARRANGE_CATEGORY + 6) {
            OnCategoryChosen(id - IDC_ARRANGE_CATEGORY);
        } else if (code == BN_CLICKED && id == IDC_ARRANGE_SYMMETRIC) {
            OnSymmetric();
        } else if (code == BN_CLICKED && id >= IDC_ARRANGE_ALIGN && id <= IDC_ARRANGE_JUSTIFY) {
            // Taken from the id, which needs the alignment buttons numbered in the order of the
            // stored values. EnableParts then opens or closes the gap field.
            m_alignment = id - IDC_ARRANGE_ALIGN;
            EnableParts();
        } else if (code == BN_CLICKED && (id == IDC_ARRANGE_FORWARD || id == IDC_ARRANGE_BACKWARD)) {
            // Fetches m_reverse before the repaint, so the arrow shows the new direction.
            UpdateData(TRUE);
            InvalidateRect(nullptr);
        } else if (code == EN_KILLFOCUS) {
            // Only leaving one of the number fields triggers the clamping.
            for (int i = 0; i < kFieldCount; ++i)
                if (FieldAt(i).edit == id) {
                    ClampAllFields();
                    break;
                }
        }
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CArrangeSetupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // For this notification idFrom is the id of the spin, which StepField looks up; a spin outside
    // the table changes nothing.
    if (hdr && hdr->code == UDN_DELTAPOS) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
        StepField(int(hdr->idFrom), ud->iDelta);
        // The field keeps the value; the control's own position plays no part.
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    return CPropertyPageHelp::OnNotify(wParam, lParam, pResult);
}
