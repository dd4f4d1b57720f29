#include "vx/document/drawdlg.h"

#include "vx/document/unitconv.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

#include <algorithm>
#include <iterator>

IMPLEMENT_DYNCREATE(CDrawDlg, CPropertyPageHelp)

namespace {

// Control ids of the page; the lists come from the strings with the combo's id.
constexpr int IDC_PEN_GROUP = 3021;
constexpr int IDC_PEN_STYLE = 3023;
constexpr int IDC_WIDTH = 3025;
constexpr int IDC_WIDTH_SPIN = 3026;
constexpr int IDC_ARROW_BEGIN = 3028;
constexpr int IDC_ARROW_END = 3030;
constexpr int IDC_BRUSH_GROUP = 3031;
constexpr int IDC_BRUSH_STYLE = 3033;
constexpr int IDC_PATTERN_LABEL = 3034;
constexpr int IDC_PATTERN = 3035;
constexpr int IDC_PATTERN_SPIN = 3036;
constexpr int IDC_ROP_GROUP = 3037;
constexpr int IDC_MASK = 3038;
constexpr int IDC_INVERT = 3039;

// The brush styles in the order of the list in string 3033.
constexpr UINT kBrushStyles[] = {BS_HOLLOW, BS_SOLID, BS_HATCHED, BS_PATTERN, 5};

CComboBox* Combo(CWnd* page, int id)
{
    return DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
}

// Selects the entry with the data; a value the list does not know gets an entry of its own,
// so that opening and closing the page never changes it.
void SelectData(CComboBox* combo, DWORD_PTR data)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (combo->GetItemData(i) == data) {
            combo->SetCurSel(i);
            return;
        }
    }
    CString text;
    text.Format(u"(%u)", unsigned(data));
    const int i = combo->AddString(text);
    combo->SetItemData(i, data);
    combo->SetCurSel(i);
}

BOOL SelectedData(CComboBox* combo, DWORD_PTR& data)
{
    const int i = combo ? combo->GetCurSel() : CB_ERR;
    if (i < 0)
        return FALSE;
    data = combo->GetItemData(i);
    return TRUE;
}

// A whole number from the text (blanks around allowed); FALSE for anything else.
BOOL ParseInt(const CString& text, int& value)
{
    CString t(text);
    t.Trim();
    if (t.IsEmpty() || t.GetLength() > 9)
        return FALSE;
    int v = 0;
    for (int i = 0; i < t.GetLength(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return FALSE;
        v = v * 10 + (t[i] - u'0');
    }
    value = v;
    return TRUE;
}

} // namespace

BEGIN_MESSAGE_MAP(CDrawDlg, CPropertyPageHelp)
    ON_CBN_SELCHANGE(IDC_PEN_STYLE, OnChanged)
    ON_CBN_SELCHANGE(IDC_ARROW_BEGIN, OnChanged)
    ON_CBN_SELCHANGE(IDC_ARROW_END, OnChanged)
    ON_CBN_SELCHANGE(IDC_BRUSH_STYLE, OnBrushStyleChanged)
    ON_EN_KILLFOCUS(IDC_WIDTH, OnWidthKillFocus)
    ON_EN_KILLFOCUS(IDC_PATTERN, OnPatternKillFocus)
    ON_BN_CLICKED(IDC_MASK, OnChanged)
    ON_BN_CLICKED(IDC_INVERT, OnChanged)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_WIDTH_SPIN, IDC_WIDTH_SPIN, OnSpinDelta)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_PATTERN_SPIN, IDC_PATTERN_SPIN, OnSpinDelta)
END_MESSAGE_MAP()

CDrawDlg::CDrawDlg() : CPropertyPageHelp(3020) {}

CDrawDlg::~CDrawDlg() = default;

CString CDrawDlg::FormatWidth(int q)
{
    q = std::clamp(q, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
    static const char16_t* const kFractions[] = {u"", u"25", u"5", u"75"};
    CString text;
    text.Format(u"%d", q / 4);
    if (q % 4) {
        CString dec = GetLocaleString(LOCALE_SDECIMAL, u".");
        text += dec.IsEmpty() ? CString(u".") : dec;
        text += kFractions[q % 4];
    }
    return text;
}

BOOL CDrawDlg::ParseWidth(const CString& text, int& q)
{
    CString t(text);
    t.Trim();
    // A unit after the number is allowed ("1,5 pt").
    int end = 0;
    while (end < t.GetLength() && ((t[end] >= u'0' && t[end] <= u'9') || t[end] == u',' || t[end] == u'.'))
        ++end;
    const CString number = t.Left(end);
    if (number.IsEmpty() || number.GetLength() > 12)
        return FALSE;
    // Whole points and hundredths, from either decimal sign.
    long long whole = 0, hundredths = 0;
    int digitsAfter = -1;
    for (int i = 0; i < number.GetLength(); ++i) {
        const char16_t c = number[i];
        if (c == u',' || c == u'.') {
            if (digitsAfter >= 0)
                return FALSE;
            digitsAfter = 0;
        } else if (digitsAfter < 0) {
            whole = whole * 10 + (c - u'0');
        } else if (digitsAfter < 2) {
            hundredths = hundredths * 10 + (c - u'0');
            ++digitsAfter;
        }
    }
    if (digitsAfter == 1)
        hundredths *= 10;
    if (number == u"," || number == u".")
        return FALSE;
    // Nearest quarter point.
    const long long quarters = (whole * 100 + hundredths + 12) / 25;
    q = int(std::clamp<long long>(quarters, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH));
    return TRUE;
}

BOOL CDrawDlg::PatternRange(UINT brushStyle, int& first, int& last)
{
    switch (brushStyle) {
    case BS_HATCHED: first = 0; last = 5; return TRUE;      // the six hatch directions
    case BS_PATTERN: first = 0; last = 59; return TRUE;     // the cells of the pattern strip
    case 5: first = 1; last = 30; return TRUE;              // the textures
    default: return FALSE;
    }
}

void CDrawDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    CComboBox* penStyle = Combo(this, IDC_PEN_STYLE);
    CComboBox* brushStyle = Combo(this, IDC_BRUSH_STYLE);
    CComboBox* arrowBegin = Combo(this, IDC_ARROW_BEGIN);
    CComboBox* arrowEnd = Combo(this, IDC_ARROW_END);
    if (!pDX->m_bSaveAndValidate) {
        SelectData(penStyle, m_pen.lopnStyle);
        SelectData(brushStyle, m_brush.lbStyle);
        SelectData(arrowBegin, m_arrowBegin);
        SelectData(arrowEnd, m_arrowEnd);
        m_lineWidth = std::clamp(m_lineWidth, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
        SetDlgItemText(IDC_WIDTH, FormatWidth(m_lineWidth));
        ShowPattern();
        CheckDlgButton(IDC_MASK, m_mask ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_INVERT, m_invert ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    const LOGPEN pen = m_pen;
    const LOGBRUSH brush = m_brush;
    const int width = m_lineWidth;
    const BYTE arrows[2] = {m_arrowBegin, m_arrowEnd};
    const BOOL rop[2] = {m_mask, m_invert};
    DWORD_PTR data = 0;
    if (SelectedData(penStyle, data))
        m_pen.lopnStyle = UINT(data);
    if (SelectedData(brushStyle, data))
        m_brush.lbStyle = UINT(data);
    if (SelectedData(arrowBegin, data))
        m_arrowBegin = BYTE(data);
    if (SelectedData(arrowEnd, data))
        m_arrowEnd = BYTE(data);
    CString text;
    GetDlgItemText(IDC_WIDTH, text);
    ParseWidth(text, m_lineWidth);
    int first = 0, last = 0, n = 0;
    GetDlgItemText(IDC_PATTERN, text);
    if (PatternRange(m_brush.lbStyle, first, last) && ParseInt(text, n))
        m_brush.lbHatch = ULONG_PTR(std::clamp(n, first, last));
    m_mask = IsDlgButtonChecked(IDC_MASK) == BST_CHECKED;
    m_invert = IsDlgButtonChecked(IDC_INVERT) == BST_CHECKED;
    // A value typed and confirmed with OK at once counts as a change too.
    if (pen.lopnStyle != m_pen.lopnStyle || brush.lbStyle != m_brush.lbStyle || brush.lbHatch != m_brush.lbHatch ||
        width != m_lineWidth || arrows[0] != m_arrowBegin || arrows[1] != m_arrowEnd || rop[0] != m_mask ||
        rop[1] != m_invert)
        m_used = TRUE;
}

BOOL CDrawDlg::OnInitDialog()
{
    FillComboFromResource(Combo(this, IDC_PEN_STYLE), IDC_PEN_STYLE);
    FillComboFromResource(Combo(this, IDC_ARROW_BEGIN), IDC_ARROW_BEGIN);
    FillComboFromResource(Combo(this, IDC_ARROW_END), IDC_ARROW_BEGIN);
    if (CComboBox* brush = Combo(this, IDC_BRUSH_STYLE)) {
        FillComboFromResource(brush, IDC_BRUSH_STYLE);
        for (int i = 0; i < brush->GetCount() && i < int(std::size(kBrushStyles)); ++i)
            brush->SetItemData(i, kBrushStyles[i]);
    }
    if (auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, GetDlgItem(IDC_WIDTH_SPIN)))
        spin->SetRange32(VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
    CPropertyPageHelp::OnInitDialog();
    UpdateEnables();
    return TRUE;
}

UINT CDrawDlg::SelectedBrushStyle()
{
    DWORD_PTR data = m_brush.lbStyle;
    SelectedData(Combo(this, IDC_BRUSH_STYLE), data);
    return UINT(data);
}

void CDrawDlg::ShowPattern()
{
    int first = 0, last = 0;
    if (PatternRange(SelectedBrushStyle(), first, last)) {
        CString text;
        text.Format(u"%d", std::clamp(int(m_brush.lbHatch), first, last));
        SetDlgItemText(IDC_PATTERN, text);
        if (auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, GetDlgItem(IDC_PATTERN_SPIN)))
            spin->SetRange32(first, last);
    } else {
        SetDlgItemText(IDC_PATTERN, u"");
    }
}

void CDrawDlg::UpdateEnables()
{
    for (int id = IDC_PEN_GROUP; id <= IDC_WIDTH_SPIN; ++id)
        EnableDlgItemSafe(this, id, m_enablePen);
    for (int id = IDC_WIDTH_SPIN + 1; id <= IDC_ARROW_END; ++id)
        EnableDlgItemSafe(this, id, m_enableArrows);
    for (int id = IDC_BRUSH_GROUP; id <= IDC_BRUSH_STYLE; ++id)
        EnableDlgItemSafe(this, id, m_enableBrush);
    int first = 0, last = 0;
    const BOOL numbered = m_enableBrush && PatternRange(SelectedBrushStyle(), first, last);
    for (int id = IDC_PATTERN_LABEL; id <= IDC_PATTERN_SPIN; ++id)
        EnableDlgItemSafe(this, id, numbered);
    for (int id = IDC_ROP_GROUP; id <= IDC_INVERT; ++id)
        EnableDlgItemSafe(this, id, m_enableRop);
}

void CDrawDlg::OnBrushStyleChanged()
{
    m_used = TRUE;
    int first = 0, last = 0;
    const UINT style = SelectedBrushStyle();
    if (PatternRange(style, first, last))
        m_brush.lbHatch = ULONG_PTR(std::clamp(int(m_brush.lbHatch), first, last));
    ShowPattern();
    UpdateEnables();
}

void CDrawDlg::OnWidthKillFocus()
{
    CString text;
    GetDlgItemText(IDC_WIDTH, text);
    if (text == FormatWidth(m_lineWidth))
        return;
    if (ParseWidth(text, m_lineWidth))
        m_used = TRUE;
    SetDlgItemText(IDC_WIDTH, FormatWidth(m_lineWidth));
}

void CDrawDlg::OnPatternKillFocus()
{
    int first = 0, last = 0, n = 0;
    CString text;
    GetDlgItemText(IDC_PATTERN, text);
    if (!PatternRange(SelectedBrushStyle(), first, last))
        return;
    if (ParseInt(text, n) && ULONG_PTR(std::clamp(n, first, last)) != m_brush.lbHatch) {
        m_brush.lbHatch = ULONG_PTR(std::clamp(n, first, last));
        m_used = TRUE;
    }
    ShowPattern();
}

void CDrawDlg::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    *pResult = 0;
    if (!ud)
        return;
    if (nID == IDC_WIDTH_SPIN) {
        m_lineWidth = std::clamp(m_lineWidth + ud->iDelta, VX_DRAW_MIN_WIDTH, VX_DRAW_MAX_WIDTH);
        SetDlgItemText(IDC_WIDTH, FormatWidth(m_lineWidth));
    } else {
        int first = 0, last = 0;
        if (!PatternRange(SelectedBrushStyle(), first, last))
            return;
        m_brush.lbHatch = ULONG_PTR(std::clamp(int(m_brush.lbHatch) + ud->iDelta, first, last));
        ShowPattern();
    }
    m_used = TRUE;
}
