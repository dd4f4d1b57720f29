/*
 * Implements the property page for fill, line and line ends, with the owner-drawn combo boxes that
 * show a sample of each choice. Each list item carries a number as its item data; the same number
 * gives the item's label, its sample and the value stored in the page. FillLists puts in the
 * numbers that the medium allows, DoDataExchange moves them between the lists and the brush, pen
 * and arrow fields, and the change handlers keep dependent lists consistent. The lists must be
 * subclassed and filled before the first exchange, because selections are found by item data.
 */
#include "vx/document/drawdlg.h"

#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/unitconv.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>
#include <iterator>

IMPLEMENT_DYNAMIC(CVxComboBox, CComboBox)
IMPLEMENT_DYNAMIC(CBrushComboBox, CVxComboBox)
IMPLEMENT_DYNAMIC(CTextureComboBox, CBrushComboBox)
IMPLEMENT_DYNAMIC(CPenComboBox, CVxComboBox)
IMPLEMENT_DYNAMIC(CPenWidthComboBox, CVxComboBox)
IMPLEMENT_DYNAMIC(CArrowComboBox, CVxComboBox)
IMPLEMENT_DYNCREATE(CDrawDlg, CPropertyPageHelp)

namespace {

// Control ids of template 3020.
constexpr int IDC_FILL_GROUP = 3030;
constexpr int IDC_PATTERN_LABEL = 3031;
constexpr int IDC_PATTERN = 3032;
constexpr int IDC_TEXTURE_LABEL = 3033;
constexpr int IDC_TEXTURE = 3034;
constexpr int IDC_EFFECTS_GROUP = 3035;
constexpr int IDC_TRANSPARENT = 3036;
constexpr int IDC_INVERT = 3037;
constexpr int IDC_LINE_GROUP = 3038;
constexpr int IDC_PEN_LABEL = 3039;
constexpr int IDC_PEN = 3040;
constexpr int IDC_WIDTH_LABEL = 3041;
constexpr int IDC_WIDTH = 3042;
constexpr int IDC_ENDS_GROUP = 3043;
constexpr int IDC_BEGIN_LABEL = 3044;
constexpr int IDC_BEGIN = 3045;
constexpr int IDC_END_LABEL = 3046;
constexpr int IDC_END = 3047;

// Widths are in quarter points: 1 is 0.25 pt, 6 is 1.5 pt and 24 is 6 pt. They ascend, which the
// search for an insertion place in DoDataExchange relies on.
constexpr int kWidths[] = {1, 2, 3, 4, 6, 9, 12, 18, 24};
// PS_NULL must stay first: UpdateEnables takes index 0 of the pen list to mean no line.
constexpr int kPenStyles[] = {PS_NULL, PS_INSIDEFRAME, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
// The position of a kind here is also the number of its field in string 3048, so both must change
// together. 0 and 1 are the square and round ends; 16, 18 and 19 are arrow heads of growing size.
constexpr int kLineEnds[] = {0, 1, 16, 18, 19};
// The textures a restricted paper still offers.
constexpr int kAvailableTextures[] = {0, 1, 3, 5, 6, 7, 9, 10, 12, 15, 17};

// The n-th field (from 0) of a string resource of fields separated by '|'; fallback without it.
CString Field(UINT id, int n, const char16_t* fallback)
{
    // Each round moves start just past the next separator. In "a|b|c" with n = 1, start goes from
    // 0 to 2, the next separator is at 3, and one character, "b", is returned. With too few fields
    // start turns negative, which ends the loop and gives the fallback; an empty field gives it
    // too.
    const CString all = vx::LoadStringOrEmpty(id);
    int start = 0;
    for (int i = 0; i < n && start >= 0; ++i) {
        start = all.Find(u'|', start);
        if (start >= 0)
            ++start;
    }
    if (all.IsEmpty() || start < 0)
        return fallback;
    const int end = all.Find(u'|', start);
    const CString f = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return f.IsEmpty() ? CString(fallback) : f;
}

CString NoneText()
{
    const CString s = vx::LoadStringOrEmpty(309);
    return s.IsEmpty() ? CString(u"(Nincs)") : s;
}

void DrawCentredText(CDC* dc, const RECT& rect, const CString& text, UINT extra = DT_CENTER)
{
    RECT r = rect;
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, text.GetLength(), &r, extra | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(mode);
}

// A rectangle filled in the DC's text colour without an outline.
void Bar(CDC* dc, int l, int t, int r, int b)
{
    dc->FillSolidRect(l, t, r - l, b - t, dc->GetTextColor());
}

// The system colours the items are framed in.
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kWindowText = RGB(0, 0, 0);
constexpr COLORREF kButtonFace = RGB(240, 240, 240);
constexpr COLORREF kGrayText = RGB(109, 109, 109);
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kDarkShadow = RGB(105, 105, 105);
constexpr COLORREF kLight = RGB(227, 227, 227);

// The sample's number: -1 for the empty selection field.
int ItemValue(const VXDRAWITEM* item)
{
    // An empty selection field arrives with an itemID that is negative as an int; its item data
    // must not be used then.
    return int(item->itemID) < 0 ? -1 : int(item->itemData);
}

BOOL IsGreyed(const VXDRAWITEM* item)
{
    return (item->itemState & (VX_ODS_GRAYED | VX_ODS_DISABLED)) != 0;
}

void DrawFocusFrame(CDC* dc, const RECT& rect, COLORREF colour)
{
    CPen pen(PS_DOT, 1, colour);
    // Restoring the saved state takes the pen out of the DC before the pen is destroyed at the end
    // of the function. The null brush keeps the sample inside the frame visible.
    const int saved = dc->SaveDC();
    dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rect);
    dc->RestoreDC(saved);
}

void Frame(CDC* dc, const RECT& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FrameRect(&rect, &brush);
}

// Two pixels: shadow over dark shadow at the top and left, light and window at the bottom
// and right.
void DrawSunkenEdge(CDC* dc, const CRect& r)
{
    // Two rings of one pixel on each side need at least four pixels across.
    if (r.Width() < 4 || r.Height() < 4)
        return;
    // The top and left strips stop one pixel short, so the two corners they share with the other
    // sides take the bottom and right colour. For a rectangle 20 wide the top strip covers columns
    // 0 to 18, and column 19 belongs to the right strip.
    const auto edge = [dc](const CRect& e, COLORREF topLeft, COLORREF bottomRight) {
        dc->FillSolidRect(e.left, e.top, e.Width() - 1, 1, topLeft);
        dc->FillSolidRect(e.left, e.top, 1, e.Height() - 1, topLeft);
        dc->FillSolidRect(e.left, e.bottom - 1, e.Width(), 1, bottomRight);
        dc->FillSolidRect(e.right - 1, e.top, 1, e.Height(), bottomRight);
    };
    edge(r, kShadow, kWindow);
    edge(CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), kDarkShadow, kLight);
}

// Colours of a full redraw around the sample, restored after it.
template <class Paint>
void PaintInItemColours(CDC* dc, const VXDRAWITEM* item, Paint&& paint)
{
    // Greyed items get grey text on the button face. Sample code that draws with the DC's text
    // colour follows this without a test of its own, and the flag is still passed on for samples
    // that are replaced by text.
    const BOOL greyed = IsGreyed(item);
    const COLORREF oldText = dc->SetTextColor(greyed ? kGrayText : kWindowText);
    const COLORREF oldBack = dc->SetBkColor(greyed ? kButtonFace : kWindow);
    dc->FillSolidRect(&item->rcItem, greyed ? kButtonFace : kWindow);
    paint(greyed);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

} // namespace

// ---- the combo boxes ---------------------------------------------------------------------------

int CVxComboBox::AddValueItem(int value)
{
    // The data is set at the index AddString returns, not at the end of the list, since a sorted
    // list may place the item elsewhere. A negative result is an error code and goes back to the
    // caller.
    const int i = AddString(ItemLabel(value));
    if (i >= 0)
        SetItemData(i, DWORD_PTR(value));
    return i;
}

int CVxComboBox::InsertValueItem(int index, int value)
{
    const int i = InsertString(index, ItemLabel(value));
    if (i >= 0)
        SetItemData(i, DWORD_PTR(value));
    return i;
}

int CVxComboBox::FindItemData(DWORD_PTR data, int start) const
{
    // The search begins after start, so passing the last hit finds the next one; -1 or less begins
    // at the first item.
    for (int i = std::max(start + 1, 0); i < GetCount(); ++i)
        if (GetItemData(i) == data)
            return i;
    return -1;
}

DWORD_PTR CVxComboBox::SelectedData(DWORD_PTR fallback) const
{
    const int i = GetCurSel();
    return i < 0 ? fallback : GetItemData(i);
}

CString CVxComboBox::ItemLabel(int value)
{
    CString s;
    s.Format(u"%d", value);
    return s;
}

// The base paints just the empty selection field, in white. The derived boxes hand -1 to it and
// draw their own samples for the other numbers.
void CVxComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL)
{
    if (dc && data == -1)
        dc->FillSolidRect(&rect, RGB(255, 255, 255));
}

void CVxComboBox::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (item)
        item->itemHeight = UINT(GetItemHeight());
}

void CVxComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    if (item->itemAction & ODA_DRAWENTIRE)
        PaintInItemColours(dc, item, [&](BOOL greyed) { DrawItemContent(dc, item->rcItem, ItemValue(item), greyed); });
    // A selection change alone does not repaint the sample: the dotted frame is laid over its
    // border, and a frame in the window colour wipes it out when the selection leaves.
    if (item->itemState & VX_ODS_SELECTED)
        DrawFocusFrame(dc, item->rcItem, kWindowText);
    else if (item->itemAction & ODA_SELECT)
        Frame(dc, item->rcItem, kWindow);
}

void CBrushComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    const CRect r(item->rcItem);
    const bool inList = !(item->itemState & VX_ODS_COMBOBOXEDIT);
    // A list item keeps its sample inside the edge.
    const CRect sample = inList ? CRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2) : r;
    if (item->itemAction & ODA_DRAWENTIRE) {
        PaintInItemColours(dc, item, [&](BOOL greyed) { DrawItemContent(dc, sample, ItemValue(item), greyed); });
        if (inList)
            DrawSunkenEdge(dc, r);
    }
    // Selection covers the two pixels of the sunken edge: highlight with white dots outside, plain
    // highlight inside. The sample starts two pixels in, so a list item is restored by drawing the
    // edge again, without repainting the sample.
    if (item->itemState & VX_ODS_SELECTED) {
        Frame(dc, r, kHighlight);
        DrawFocusFrame(dc, r, kWindow);
        Frame(dc, CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), kHighlight);
    } else if ((item->itemAction & ODA_SELECT) && inList) {
        DrawSunkenEdge(dc, r);
    }
}

CString CBrushComboBox::ItemLabel(int value)
{
    // Item data is the pattern number plus one, since 0 stands for no pattern. Item 1 is therefore
    // labelled with number 0 and item 60 with 59.
    if (value <= 0)
        return NoneText();
    CString s;
    s.Format(u"%s %d", Field(3033, 3, u"Minta").GetString(), value - 1);
    return s;
}

void CBrushComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    if (!dc)
        return;
    if (data == -1) {
        CVxComboBox::DrawItemContent(dc, rect, data, greyed);
    } else if (data == 0 || greyed) {
        // A greyed box shows the text for no fill whatever its item is, so a disabled list does
        // not suggest an active pattern.
        DrawCentredText(dc, rect, NoneText());
    } else {
        CBitmap pattern;
        CBrush brush;
        // The same shift as in the label: item 1 draws pattern 0. If the bitmap or the brush
        // cannot be made, the item keeps its plain background.
        if (CreatePatternBitmap(pattern, data - 1, dc) && brush.CreatePatternBrush(&pattern))
            dc->FillRect(&rect, &brush);
    }
}

CString CTextureComboBox::ItemLabel(int value)
{
    // Unlike patterns, textures are stored without a shift: item 7 is texture 7, and 0 is none.
    if (value <= 0)
        return NoneText();
    CString s;
    s.Format(u"%s %d", Field(3033, 4, u"Textúra").GetString(), value);
    return s;
}

void CTextureComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    if (!dc)
        return;
    if (data == -1)
        CVxComboBox::DrawItemContent(dc, rect, data, greyed);
    else if (data == 0 || greyed)
        DrawCentredText(dc, rect, NoneText());
    else
        FillRectWithTexture(dc, rect, data, nullptr, g_textureMonochrome != 0);
}

CString CPenComboBox::ItemLabel(int value)
{
    if (value == PS_NULL)
        return NoneText();
    // The pen style is itself the field number, so string 3023 has to follow the PS_ values:
    // PS_DASH is 1 and takes the second field, PS_INSIDEFRAME is 6 and takes the seventh. A
    // missing field gives an empty label.
    return Field(3023, value, u"");
}

void CPenComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    if (!dc)
        return;
    if (data == -1) {
        CVxComboBox::DrawItemContent(dc, rect, data, greyed);
        return;
    }
    if (data == PS_NULL || greyed) {
        DrawCentredText(dc, rect, NoneText());
        return;
    }
    CPen pen;
    if (!pen.CreatePen(data, 1, dc->GetTextColor()))
        return;
    // The old pen must go back before the local pen is destroyed, as a pen still selected in a DC
    // cannot be deleted properly.
    CPen* old = dc->SelectObject(&pen);
    const int cy = (rect.top + rect.bottom) / 2;
    dc->MoveTo(rect.left + 3, cy);
    dc->LineTo(rect.right - 3, cy);
    dc->SelectObject(old);
}

CString CPenWidthComboBox::ItemLabel(int value)
{
    return FormatPenWidth(value);
}

void CPenWidthComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    if (!dc)
        return;
    if (data == -1) {
        CVxComboBox::DrawItemContent(dc, rect, data, greyed);
        return;
    }
    RECT r{rect.left + 4, rect.top, rect.right - 4, rect.bottom};
    // The style can be read only once the control has a window, hence the test of m_hWnd first.
    const UINT rtl = (m_hWnd && (GetExStyle() & WS_EX_RTLREADING)) ? DT_RTLREADING : 0;
    DrawCentredText(dc, r, FormatPenWidth(data), DT_LEFT | rtl);
}

CString CArrowComboBox::ItemLabel(int value)
{
    // The label comes from the position in kLineEnds, not from the value: 16 is at index 2 and
    // takes the third field. A kind not in the table is labelled with its plain number.
    for (int i = 0; i < int(std::size(kLineEnds)); ++i)
        if (kLineEnds[i] == value)
            return Field(3048, i, u"");
    return CVxComboBox::ItemLabel(value);
}

void CArrowComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    if (!dc)
        return;
    if (data == -1) {
        CVxComboBox::DrawItemContent(dc, rect, data, greyed);
        return;
    }
    const int cy = (rect.top + rect.bottom) / 2;
    const int l = rect.left, r = rect.right;
    if (data == 0) {
        // The square end: a bar seven pixels high that stops 18 pixels from either side.
        Bar(dc, l + 18, cy - 3, r - 18, cy + 4);
    } else if (data == 1) {
        // The bar leaves out three pixels at the end this box stands for, which makes room for the
        // round cap. With a pen 6 wide, the cap reaches 3 beyond the line's start at l + 21, so it
        // ends at l + 18, where the square sample's bar begins.
        if (m_begin)
            Bar(dc, l + 21, cy - 3, r - 18, cy + 5);
        else
            Bar(dc, l + 18, cy - 3, r - 21, cy + 5);
        // A wide line over the bar, whose round cap shows at the open end.
        CPen pen;
        const LOGBRUSH lb{BS_SOLID, dc->GetTextColor(), 0};
        if (pen.ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 6, &lb)) {
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(l + 21, cy + 1);
            dc->LineTo(r - 23, cy + 1);
            dc->SelectObject(old);
        }
    } else if (data == 16 || data == 18 || data == 19) {
        // The shaft starts five pixels behind the tip, inside the head, so no gap shows between
        // the two.
        if (m_begin)
            Bar(dc, l + 23, cy - 1, r - 18, cy + 3);
        else
            Bar(dc, l + 18, cy - 1, r - 23, cy + 3);
        // The length grows with the kind: 16 gives 5 * 8 / 5 = 8, 18 gives 11.2, rounded to 11,
        // and 19 gives 12.8, rounded to 13.
        const int length = MulDiv(data - 16 + 5, 8, 5);
        // The tangent of this angle is just under 2, so half the head's height is about half its
        // length, cut to a whole number: 4, 5 and 6 for the lengths 8, 11 and 13.
        const int half = int(length / std::tan(1.1070614094444444));
        // The tip points outwards: to the left in the box for the line's beginning, to the right
        // in the other. The base lies one length further in.
        const int apex = m_begin ? l + 18 : r - 20;
        const int base = m_begin ? apex + length : apex - length;
        const POINT head[3] = {{apex, cy + 1}, {base, cy + 1 - half}, {base, cy + 1 + half}};
        CPen outline(PS_SOLID, 0, dc->GetTextColor());
        CBrush fill(dc->GetTextColor());
        CPen* oldPen = dc->SelectObject(&outline);
        CBrush* oldBrush = dc->SelectObject(&fill);
        dc->Polygon(head, 3);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
}

CString FormatPenWidth(int quarters)
{
    // The resource text is used as a format and must hold one %s for the number. With the built-in
    // text and a decimal point, 6 quarters become "1.5 pt.".
    CString format = vx::LoadStringOrEmpty(302);
    if (format.IsEmpty())
        format = u"%s pt.";
    CString text;
    text.Format(format.GetString(), CDrawDlg::FormatWidth(quarters).GetString());
    return text;
}

BOOL SamePatternBrush(const LOGBRUSH& a, const LOGBRUSH& b)
{
    // Only the pattern aspect is compared. Two brushes without a pattern count as the same, even
    // if one is empty and the other has a texture.
    if (a.lbStyle == BS_PATTERN && b.lbStyle == BS_PATTERN)
        return a.lbHatch == b.lbHatch;
    return a.lbStyle != BS_PATTERN && b.lbStyle != BS_PATTERN;
}

BOOL SameTextureBrush(const LOGBRUSH& a, const LOGBRUSH& b)
{
    // The counterpart for textures, marked by style 5: two brushes with different patterns are the
    // same here, since neither has a texture.
    if (a.lbStyle == 5 && b.lbStyle == 5)
        return a.lbHatch == b.lbHatch;
    return a.lbStyle != 5 && b.lbStyle != 5;
}

BOOL SamePenStyle(const LOGPEN& a, const LOGPEN& b)
{
    return a.lopnStyle == b.lopnStyle;
}

BOOL SamePenWidth(const LOGPEN& a, const LOGPEN& b)
{
    return a.lopnWidth.x == b.lopnWidth.x && a.lopnWidth.y == b.lopnWidth.y;
}

// ---- the page ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDrawDlg, CPropertyPageHelp)
    ON_CBN_SELCHANGE(IDC_PATTERN, OnPatternChanged)
    ON_CBN_SELCHANGE(IDC_TEXTURE, OnTextureChanged)
    ON_CBN_SELCHANGE(IDC_PEN, OnPenStyleChanged)
    ON_CBN_SELCHANGE(IDC_WIDTH, OnChanged)
    ON_CBN_SELCHANGE(IDC_BEGIN, OnBeginChanged)
    ON_CBN_SELCHANGE(IDC_END, OnEndChanged)
    ON_BN_CLICKED(IDC_TRANSPARENT, OnChanged)
    ON_BN_CLICKED(IDC_INVERT, OnChanged)
END_MESSAGE_MAP()

CDrawDlg::CDrawDlg() : CPropertyPageHelp(3020)
{
    // Both arrow boxes share one class; this flag mirrors the samples of the one for the line's
    // beginning. It is set here, before anything is drawn.
    m_beginCombo.m_begin = TRUE;
}

CDrawDlg::~CDrawDlg() = default;

CString CDrawDlg::FormatWidth(int q)
{
    // Limits the width first, so the remainder below is a valid index into the fractions. For
    // example 9 gives 9 / 4 = 2 and remainder 1, hence "2", the locale's separator and "25"; 8 has
    // no remainder and gives just "2".
    q = std::clamp(q, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
    static const char16_t* const kFractions[] = {u"", u"25", u"5", u"75"};
    CString text;
    text.Format(u"%d", q / 4);
    if (q % 4) {
        const CString dec = GetLocaleString(LOCALE_SDECIMAL, u".");
        text += dec.IsEmpty() ? CString(u".") : dec;
        text += kFractions[q % 4];
    }
    return text;
}

void CDrawDlg::FillLists()
{
    const bool kind10 = (m_mediaSwitches & 0x1) != 0;
    // The second switch counts only together with the first.
    const bool restrictedTextures = kind10 && (m_mediaSwitches & 0x2);
    // Adds the page's current value to a shortened list unless it is there already. Without it
    // DoDataExchange would not find the value, would select the first item, and the next save
    // would overwrite the setting.
    auto addOwn = [](CVxComboBox& combo, int value) {
        if (combo.FindItemData(DWORD_PTR(value)) < 0)
            combo.AddValueItem(value);
    };
    m_patternCombo.ResetContent();
    for (int data = 0; data <= 60; ++data)
        if (!kind10 || data <= 2)
            m_patternCombo.AddValueItem(data);
    // On a restricted medium a brush with pattern 30 gets item 31 besides the items 0 to 2. The
    // upper limit keeps out numbers for which the full list has no item either.
    if (kind10 && m_brush.lbStyle == BS_PATTERN && m_brush.lbHatch <= 59)
        addOwn(m_patternCombo, int(m_brush.lbHatch) + 1);

    m_textureCombo.ResetContent();
    for (int data = 0; data <= 20; ++data)
        if (!restrictedTextures || std::find(std::begin(kAvailableTextures), std::end(kAvailableTextures), data) !=
                                       std::end(kAvailableTextures))
            m_textureCombo.AddValueItem(data);
    if (restrictedTextures && m_brush.lbStyle == 5 && m_brush.lbHatch <= 20)
        addOwn(m_textureCombo, int(m_brush.lbHatch));

    m_penCombo.ResetContent();
    for (int style : kPenStyles)
        if (!kind10 || style == PS_NULL || style == PS_INSIDEFRAME)
            m_penCombo.AddValueItem(style);
    if (kind10)
        addOwn(m_penCombo, int(m_pen.lopnStyle));

    m_widthCombo.ResetContent();
    for (int w : kWidths)
        m_widthCombo.AddValueItem(w);

    for (CArrowComboBox* combo : {&m_beginCombo, &m_endCombo}) {
        combo->ResetContent();
        for (int kind : kLineEnds)
            combo->AddValueItem(kind);
    }
}

void CDrawDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    // An exchange before OnInitDialog has subclassed the boxes has nothing to read or fill, so the
    // fields stay as they are.
    if (!m_patternCombo.m_hWnd)
        return;
    if (!pDX->m_bSaveAndValidate) {
        // An invalid pattern or texture is shown as an empty selection, not as none. Saving skips
        // a list without a selection, so the stored brush survives until the user picks something.
        if (!m_patternValid)
            m_patternCombo.SetCurSel(-1);
        else
            m_patternCombo.SetCurSel(std::max(
                m_brush.lbStyle == BS_PATTERN ? m_patternCombo.FindItemData(m_brush.lbHatch + 1) : 0, 0));
        if (!m_textureValid)
            m_textureCombo.SetCurSel(-1);
        else
            m_textureCombo.SetCurSel(
                std::max(m_brush.lbStyle == 5 ? m_textureCombo.FindItemData(m_brush.lbHatch) : 0, 0));
        // FindItemData gives -1 for a style that the list lacks; the maximum turns that into the
        // first item.
        m_penCombo.SetCurSel(std::max(m_penCombo.FindItemData(m_pen.lopnStyle), 0));
        m_lineWidth = std::clamp(m_lineWidth, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
        int w = m_widthCombo.FindItemData(DWORD_PTR(m_lineWidth));
        if (w < 0) {
            // A width the list lacks gets an item of its own in its place.
            int at = 0;
            // Width 5 passes 1, 2, 3 and 4 and goes in at index 4, before 6, so the list stays in
            // ascending order. If no item is larger, it goes to the end.
            while (at < m_widthCombo.GetCount() && int(m_widthCombo.GetItemData(at)) < m_lineWidth)
                ++at;
            w = m_widthCombo.InsertValueItem(at, m_lineWidth);
        }
        m_widthCombo.SetCurSel(w);
        m_beginCombo.SetCurSel(std::max(m_beginCombo.FindItemData(m_arrowBegin), 0));
        m_endCombo.SetCurSel(std::max(m_endCombo.FindItemData(m_arrowEnd), 0));
        CheckDlgButton(IDC_TRANSPARENT, m_mask ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_INVERT, m_invert ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    // The pattern is stored first and a real texture then overwrites it, as both share the one
    // brush. Item 0 gives an empty brush; item 31 gives pattern 30, undoing the shift made when
    // loading.
    if (m_patternCombo.GetCurSel() >= 0) {
        const int data = int(m_patternCombo.SelectedData(0));
        m_brush.lbStyle = data == 0 ? BS_NULL : BS_PATTERN;
        m_brush.lbHatch = ULONG_PTR(data == 0 ? 0 : data - 1);
    }
    // Index 0 is no texture and must leave the result of the pattern list alone, so the test is
    // for more than 0 here, unlike in the other lists.
    if (m_textureCombo.GetCurSel() > 0) {
        m_brush.lbStyle = 5;
        m_brush.lbHatch = ULONG_PTR(m_textureCombo.SelectedData(0));
    }
    if (m_penCombo.GetCurSel() >= 0)
        m_pen.lopnStyle = UINT(m_penCombo.SelectedData(0));
    if (m_widthCombo.GetCurSel() >= 0)
        m_lineWidth = std::clamp(int(m_widthCombo.SelectedData(1)), VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
    if (m_beginCombo.GetCurSel() >= 0)
        m_arrowBegin = BYTE(m_beginCombo.SelectedData(0));
    if (m_endCombo.GetCurSel() >= 0)
        m_arrowEnd = BYTE(m_endCombo.SelectedData(0));
    m_mask = IsDlgButtonChecked(IDC_TRANSPARENT) == BST_CHECKED;
    m_invert = IsDlgButtonChecked(IDC_INVERT) == BST_CHECKED;
}

BOOL CDrawDlg::OnInitDialog()
{
    // The order is fixed: the boxes need their windows before they can be filled, and the base
    // call loads the fields into the lists through DoDataExchange, so the items must exist by
    // then. UpdateEnables comes last because it reads the pen selection.
    m_patternCombo.SubclassDlgItem(IDC_PATTERN, this);
    m_textureCombo.SubclassDlgItem(IDC_TEXTURE, this);
    m_penCombo.SubclassDlgItem(IDC_PEN, this);
    m_widthCombo.SubclassDlgItem(IDC_WIDTH, this);
    m_beginCombo.SubclassDlgItem(IDC_BEGIN, this);
    m_endCombo.SubclassDlgItem(IDC_END, this);
    FillLists();
    CPropertyPageHelp::OnInitDialog();
    UpdateEnables();
    // Loading the page is no edit; the change handlers set the flag from here on.
    m_used = FALSE;
    return TRUE;
}

void CDrawDlg::UpdateEnables()
{
    for (int id : {IDC_FILL_GROUP, IDC_PATTERN, IDC_PATTERN_LABEL, IDC_TEXTURE, IDC_TEXTURE_LABEL})
        EnableDlgItemSafe(this, id, m_enableBrush);
    for (int id : {IDC_LINE_GROUP, IDC_PEN_LABEL, IDC_PEN, IDC_WIDTH_LABEL, IDC_WIDTH})
        EnableDlgItemSafe(this, id, m_enablePen);
    for (int id : {IDC_EFFECTS_GROUP, IDC_INVERT})
        EnableDlgItemSafe(this, id, m_enableRop);
    // Without a line there are no ends to choose. An empty pen selection is -1, not 0, and leaves
    // the ends enabled.
    const BOOL ends = m_enableArrows && m_penCombo.GetCurSel() != 0;
    for (int id : {IDC_ENDS_GROUP, IDC_BEGIN_LABEL, IDC_BEGIN, IDC_END_LABEL, IDC_END})
        EnableDlgItemSafe(this, id, ends);
}

void CDrawDlg::OnPatternChanged()
{
    m_used = TRUE;
    // A fill has either a pattern or a texture, so a real pattern sets the texture list back to
    // none. Choosing no pattern leaves the texture as it is. Setting a selection from code sends
    // no change message, so the two handlers do not call each other.
    if (m_patternCombo.SelectedData(0) != 0 && m_textureCombo.GetCurSel() > 0)
        m_textureCombo.SetCurSel(std::max(m_textureCombo.FindItemData(0), 0));
    // The user's choice settles the whole fill, so both lists count as valid from now on.
    m_patternValid = m_textureValid = TRUE;
}

void CDrawDlg::OnTextureChanged()
{
    m_used = TRUE;
    // The mirror image of OnPatternChanged: a real texture clears the pattern, while choosing none
    // leaves it.
    if (m_textureCombo.SelectedData(0) != 0 && m_patternCombo.GetCurSel() > 0)
        m_patternCombo.SetCurSel(std::max(m_patternCombo.FindItemData(0), 0));
    m_patternValid = m_textureValid = TRUE;
}

void CDrawDlg::OnPenStyleChanged()
{
    m_used = TRUE;
    // The line ends depend on whether there is a line at all, so their state is worked out again.
    UpdateEnables();
}

void CDrawDlg::LineEndChanged(CArrowComboBox& chosen)
{
    m_used = TRUE;
    // The fallback matches neither 0 nor 1, so an empty selection ends here just as an arrow head
    // does.
    const DWORD_PTR kind = chosen.SelectedData(DWORD_PTR(-1));
    if (kind != 0 && kind != 1)
        return;
    // Square and round caps stay alike at both ends; an arrow head is its end's own.
    for (CArrowComboBox* combo : {&m_beginCombo, &m_endCombo}) {
        // If round (1) is chosen at the beginning while the end shows square (0), the end becomes
        // round too; an end that shows arrow 18 or nothing is left alone. The chosen box is set to
        // the kind it already has, which changes nothing.
        const DWORD_PTR shown = combo->SelectedData(DWORD_PTR(-1));
        if (shown == 0 || shown == 1)
            combo->SetCurSel(std::max(combo->FindItemData(kind), 0));
    }
}

void CDrawDlg::OnBeginChanged()
{
    LineEndChanged(m_beginCombo);
}

void CDrawDlg::OnEndChanged()
{
    LineEndChanged(m_endCombo);
}
