/*
 * Runs a property page on which the user picks a font's face, style, size, effect, underline,
 * strikeout and colour, with a live sample. SetFontInfo loads a font into plain members, and
 * OnInitDialog moves those into the controls. Style lists for the two kinds of face are refilled
 * whenever a face changes, and the chosen style text is looked up in them to build a font.
 * Painting the sample reads the controls back into the members first. OnOK compares the outcome
 * with the font first given, and ApplyToFontInfo writes the choices into a caller's font. Two
 * owner-drawn combo boxes show line styles.
 */
#include "vx/textobj/fontpage.h"

#include "vx/base/exceptions.h"
#include "vx/document/fontobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/proppages.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include "pagepreview.h"

#include <algorithm>
#include <cwchar>
#include <string>

IMPLEMENT_DYNAMIC(CLineComboBox, CVxComboBox)
IMPLEMENT_DYNCREATE(CFontDlg, CPropertyPageHelp)

namespace {

constexpr UINT kTemplate = 3200;
constexpr UINT kAutoString = 11700;
constexpr UINT kSizeList = 3311;
constexpr UINT kFirstEffectCommand = 3219;
constexpr int kEffectCount = 8;

CUnitConv PointUnits()
{
    CUnitConv u;
    u.Set(VX_UNIT_POINT, 720);
    return u;
}

// The part of a command string after its first line feed (the short name).
CString ShortName(const CString& s)
{
    // Only the first line feed splits the text: "a\nb" gives "b", a text without one comes back
    // whole, and one that ends in its only line feed gives an empty string.
    const int lf = s.Find(u'\n');
    return lf >= 0 ? s.Mid(lf + 1) : s;
}

// Looks a style up by name and falls back to the first entry, so the result is null only for an
// empty list; callers check for that before they dereference it. The pointer goes into the list
// itself and dies when OnFaceChanged replaces the list.
const CVxFontInfo* FindStyle(const std::vector<CVxFontInfo>& list, const CString& style)
{
    for (const CVxFontInfo& f : list)
        if (CString(f.m_styleName) == style)
            return &f;
    return list.empty() ? nullptr : &list.front();
}

// The number of a size text as the C library reads it: text that is no number counts as 0.
double CNumber(const CString& text)
{
    std::wstring w;
    // The units are cast one at a time because wcstod needs wchar_t text, while the strings here
    // are built from char16_t.
    for (int i = 0; i < text.GetLength(); ++i)
        w.push_back(wchar_t(text[i]));
    return std::wcstod(w.c_str(), nullptr);
}

void SelectExact(CComboBox& box, const CString& text)
{
    // A text without a match makes the search return -1, and SetCurSel(-1) then clears the
    // selection instead of keeping the old one.
    box.SetCurSel(box.FindStringExact(-1, text));
}

void FillStyleBox(CComboBox& box, const std::vector<CVxFontInfo>& list)
{
    // Items are appended, so callers empty the box first; an automatic entry added before this
    // call stays on top.
    for (const CVxFontInfo& f : list)
        box.AddString(f.m_styleName);
}

} // namespace

// ---- CLineComboBox ------------------------------------------------------------------------

CString CLineComboBox::ItemLabel(int value)
{
    switch (value) {
    case 0:
        return vx::LoadStringOrEmpty(309);
    case 1:
        return CString(u"\u2500\u2500\u2500\u2500\u2500\u2500");
    default:
        return CString(u"\u2550\u2550\u2550\u2550\u2550\u2550");
    }
}

// Paints one item by its value: 0 or less as the centred text, 1 as a single line, anything higher
// as a double line. The background is filled first in each case.
void CLineComboBox::DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed)
{
    const COLORREF ink = greyed ? RGB(128, 128, 128) : VxGetSysColor(VX_COLOR_WINDOWTEXT);
    dc->FillSolidRect(&rect, VxGetSysColor(VX_COLOR_WINDOW));
    if (data <= 0) {
        RECT r = rect;
        dc->SetTextColor(ink);
        dc->SetBkMode(TRANSPARENT);
        const CString none = vx::LoadStringOrEmpty(309);
        dc->DrawText(none, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    CPen pen(PS_SOLID, 1, ink);
    // The previous pen is kept so it can be selected back before the local pen is destroyed; a pen
    // must not be deleted while a device context still holds it.
    CPen* old = dc->SelectObject(&pen);
    const int h = rect.bottom - rect.top;
    auto line = [&](int y) {
        dc->MoveTo(rect.left, y);
        dc->LineTo(rect.right, y);
    };
    if (data == 1) {
        line(rect.top + h / 2);
    } else {
        // Whole-number arithmetic places the pair evenly around the middle: with a height of 20
        // the lines fall 8 and 12 below the top, where a single line would fall at 10.
        line(rect.top + h * 2 / 5);
        line(rect.top + h * 3 / 5);
    }
    dc->SelectObject(old);
}

// ---- CFontDlg -----------------------------------------------------------------------------

CFontDlg::CFontDlg() : CPropertyPageHelp(kTemplate) {}

CFontDlg::~CFontDlg() = default;

// Copies the font into the members without touching a control, so it can run before the page has a
// window. Only the style list for the font's own kind of face is filled here, and
// m_singleByteChoice records which one.
void CFontDlg::SetFontInfo(const CVxFontInfo& font)
{
    m_styleText = font.m_styleName;
    m_sizeText = PointUnits().Format(font.m_size, FALSE, FALSE);
    m_effect = font.m_effect;
    m_underline = font.m_underline;
    m_strikeout = font.m_strikeout;
    m_textColor = font.m_textColor;
    const CString face = font.GetFaceName();
    if (font.GetMultiByteKind() != 0) {
        EnumFontStyles(face, m_secondStyleList, 1);
        m_multiByteFaceText = face;
        m_singleByteChoice = FALSE;
    } else {
        EnumFontStyles(face, m_firstStyleList, 1);
        m_baseFaceText = face;
        m_singleByteChoice = TRUE;
    }
    // Kept unchanged as the reference against which OnOK decides whether anything was altered.
    m_initialFont = font;
}

// Builds the font from the members. The style list matching m_singleByteChoice is preferred, then
// whichever list has entries, and with both empty the panel's font is the base. The result is put
// together in a local and copied out at the end.
void CFontDlg::GetFontInfo(CVxFontInfo& out) const
{
    CVxFontInfo f;
    const std::vector<CVxFontInfo>* list = nullptr;
    if (m_singleByteChoice && !m_firstStyleList.empty())
        list = &m_firstStyleList;
    else if (!m_secondStyleList.empty())
        list = &m_secondStyleList;
    else if (!m_firstStyleList.empty())
        list = &m_firstStyleList;
    if (list) {
        f.AssignFace(*FindStyle(*list, m_styleText));
    } else {
        Panel()->GetFontInfo(f);
    }
    // Sizes are in tenths of a point, so 240 is 24 points. It stands when the size text is the
    // automatic entry; an empty m_autoText never counts as that entry.
    int size = 240;
    if (m_sizeText != m_autoText || m_autoText.IsEmpty())
        size = PointUnits().Parse(m_sizeText, 0);
    f.SetPoint(size);
    if (m_strikeoutEnabled)
        f.m_strikeout = m_strikeout;
    if (m_underlineEnabled)
        f.m_underline = m_underline;
    if (m_effectEnabled)
        f.m_effect = m_effect;
    // Replaces the whole flag word, so other flags that came with the style or the panel's font
    // are dropped.
    f.m_flags = (f.IsItalic() ? VX_FONT_ITALIC : 0) | (f.IsBold() ? VX_FONT_BOLD : 0);
    f.m_textColor = m_textColor;
    out = f;
}

// Writes the page's choices into an existing font and leaves its size, strikeout or underline
// alone where that control is disabled. It throws on an empty list before changing anything, so
// callers must make sure the styles were enumerated.
void CFontDlg::ApplyToFontInfo(CVxFontInfo& font, BOOL useFirstList) const
{
    const std::vector<CVxFontInfo>& list = useFirstList ? m_firstStyleList : m_secondStyleList;
    if (list.empty())
        throw CInvalidArgException();
    font.AssignFace(*FindStyle(list, m_styleText));
    if (m_sizeEnabled) {
        double points;
        if (!m_autoText.IsEmpty() && m_sizeText == m_autoText)
            points = 24.0;
        else if (m_sizeText.IsEmpty())
            points = -0.1;
        else
            points = std::max(CNumber(m_sizeText), 0.1);
        // Converts points to tenths and cuts off the rest: "10.5" gives 105, the automatic entry
        // 240, and an empty text -1. Text that is no number, zero and negative numbers are raised
        // to 0.1 and give 1.
        font.SetPoint(int(points * 10.0));
    }
    if (m_strikeoutEnabled)
        font.m_strikeout = m_strikeout;
    if (m_underlineEnabled)
        font.m_underline = m_underline;
    font.m_effect = m_effect;
    font.m_textColor = m_textColor;
}

void CFontDlg::ApplyToFontInfoByScript(CVxFontInfo& font) const
{
    // The multi-byte setting picks the second list, otherwise the first is used; the exception for
    // an empty list passes through to the caller.
    ApplyToFontInfo(font, vx::MultiByteFontSetting() ? FALSE : TRUE);
}

void CFontDlg::GetAutoFlags(int& autoFont, int& autoStyle, int& autoSize) const
{
    autoFont = autoStyle = autoSize = 0;
    if (!m_importMode)
        return;
    // One automatic face is enough, whichever of the two boxes holds it. Outside import mode all
    // three flags stay 0.
    autoFont = (m_baseFaceText == m_autoText || m_multiByteFaceText == m_autoText) ? 1 : 0;
    autoStyle = m_styleText == m_autoText ? 1 : 0;
    autoSize = m_sizeText == m_autoText ? 1 : 0;
}

void CFontDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FONT_MBFACE, m_multiByteFaceBox);
    DDX_Control(pDX, IDC_FONT_SAMPLE, m_sampleArea);
    DDX_Control(pDX, IDC_FONT_EFFECT, m_effectBox);
    DDX_Control(pDX, IDC_FONT_STYLE, m_styleBox);
    DDX_Control(pDX, IDC_FONT_SIZE, m_sizeBox);
    DDX_Control(pDX, IDC_FONT_FACE, m_faceBox);
    DDX_CBString(pDX, IDC_FONT_STYLE, m_styleText);
    DDX_CBString(pDX, IDC_FONT_FACE, m_baseFaceText);
    DDX_CBString(pDX, IDC_FONT_SIZE, m_sizeText);
    // Both line boxes are bound before their indexes are transferred below, since binding puts
    // them in place of the template's controls. Items are added in the order 0, 1, 2, so an index
    // is also the line value.
    DDX_Control(pDX, IDC_FONT_UNDERLINE, m_underlineBox);
    DDX_Control(pDX, IDC_FONT_STRIKEOUT, m_strikeoutBox);
    DDX_CBIndex(pDX, IDC_FONT_UNDERLINE, m_underline);
    DDX_CBIndex(pDX, IDC_FONT_STRIKEOUT, m_strikeout);
    DDX_CBString(pDX, IDC_FONT_MBFACE, m_multiByteFaceText);
    DDX_ColorButton(pDX, IDC_FONT_COLOR, m_textColor);
}

CFontPanel* CFontDlg::Panel() const
{
    return m_pFontPanel ? m_pFontPanel : GetFontPanel();
}

BOOL CFontDlg::SheetIsMonochrome()
{
    auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, GetParent());
    return sheet && sheet->IsMonochrome();
}

// The effect is read from the item data and not from the position in the box. Without a window or
// a selection the member's value is returned, so a caller can assign the result to m_effect
// without losing it.
int CFontDlg::SelectedEffect() const
{
    const int sel = m_effectBox.GetSafeHwnd() ? m_effectBox.GetCurSel() : CB_ERR;
    return sel >= 0 ? int(m_effectBox.GetItemData(sel)) : m_effect;
}

CComboBox* CFontDlg::ActiveFaceBox()
{
    // The multi-byte box counts only if it is chosen, exists and is enabled; otherwise the base
    // face box is used, which keeps OnFaceChanged from reading a box the user cannot operate.
    if (!m_singleByteChoice && m_multiByteFaceBox.GetSafeHwnd() && m_multiByteFaceBox.IsWindowEnabled())
        return &m_multiByteFaceBox;
    return &m_faceBox;
}

BOOL CFontDlg::OnInitDialog()
{
    // The line boxes are made in place of the template's controls by the data exchange.
    m_autoText = vx::LoadStringOrEmpty(kAutoString);
    // Must come before the base call, whose data exchange already transfers the colour to this
    // button.
    m_colorButton.ReplaceDlgItem(this, IDC_FONT_COLOR);
    CPropertyPageHelp::OnInitDialog();
    for (CLineComboBox* box : {&m_underlineBox, &m_strikeoutBox}) {
        box->ResetContent();
        for (int v = 0; v < 3; ++v)
            box->AddValueItem(v);
    }

    m_effectBox.ResetContent();
    for (int e = 0; e < kEffectCount; ++e) {
        // The names sit under consecutive ids, effect 0 at 3219 up to effect 7 at 3226. The item
        // data keeps the effect number, so lookups do not depend on item order.
        const int i = m_effectBox.AddString(ShortName(vx::LoadStringOrEmpty(kFirstEffectCommand + UINT(e))));
        m_effectBox.SetItemData(i, DWORD_PTR(e));
    }
    FitComboDropWidth(&m_effectBox);

    FillFontNameCombo(&m_faceBox, this);
    if (m_multiByteFaceBox.IsWindowEnabled() || m_singleByteChoice) {
        SelectExact(m_multiByteFaceBox, m_multiByteFaceText);
        EnumFontStyles(m_multiByteFaceText, m_secondStyleList, 1);
        SelectExact(m_faceBox, m_baseFaceText);
        EnumFontStyles(m_baseFaceText, m_firstStyleList, 1);
    } else {
        // With the multi-byte box disabled, a multi-byte face is shown in the base box, and its
        // styles go into the first list, the one OnOK works with.
        SelectExact(m_faceBox, m_multiByteFaceText);
        EnumFontStyles(m_multiByteFaceText, m_firstStyleList, 1);
    }

    m_styleBox.ResetContent();
    FillStyleBox(m_styleBox, m_singleByteChoice ? m_firstStyleList : m_secondStyleList);

    int effectItem = 0;
    for (int i = 0; i < m_effectBox.GetCount(); ++i)
        if (int(m_effectBox.GetItemData(i)) == m_effect) {
            effectItem = i;
            break;
        }
    m_effectBox.SetCurSel(effectItem);

    m_sizeBox.ResetContent();
    const CString sizes = vx::LoadStringOrEmpty(kSizeList);
    // Cuts the resource text at its commas; the last value needs none after it. An empty value
    // ends the loop, so "8,9" adds two sizes but "8,,9" only the first.
    for (int start = 0; start < sizes.GetLength();) {
        int comma = sizes.Find(u',', start);
        if (comma < 0)
            comma = sizes.GetLength();
        const CString value = sizes.Mid(start, comma - start);
        if (value.IsEmpty())
            break;
        m_sizeBox.AddString(value);
        start = comma + 1;
    }
    if (m_sizeEnabled) {
        const int i = m_sizeBox.FindStringExact(-1, m_sizeText);
        // A size that is not in the list clears the selection, so it is written into the edit
        // field to keep it visible.
        m_sizeBox.SetCurSel(i);
        if (i < 0)
            m_sizeBox.SetWindowText(m_sizeText);
    } else {
        m_sizeBox.EnableWindow(FALSE);
        m_sizeText.Empty();
        m_sizeBox.SetCurSel(-1);
        m_sizeBox.SetWindowText(u"");
    }

    if (!m_underlineEnabled) {
        m_underlineBox.EnableWindow(FALSE);
        m_underline = 0;
    }
    // Filling the box again removed the selection made by the data exchange, so it is set once
    // more here.
    m_underlineBox.SetCurSel(m_underline);
    if (!m_strikeoutEnabled) {
        m_strikeoutBox.EnableWindow(FALSE);
        m_strikeout = 0;
    }
    m_strikeoutBox.SetCurSel(m_strikeout);

    m_sampleArea.InvalidateRect(nullptr);
    m_changed = FALSE;

    if (SheetIsMonochrome()) {
        m_colorButton.EnableWindow(FALSE);
        EnableDlgItemSafe(this, IDC_FONT_COLOR_LABEL, FALSE);
    }

    if (m_importMode) {
        CComboBox* face = &m_faceBox;
        if (m_multiByteFaceBox.IsWindowEnabled()) {
            face = &m_multiByteFaceBox;
            m_faceBox.EnableWindow(FALSE);
        }
        // Inserted at position 0, which the SetCurSel(0) calls below rely on.
        face->InsertString(0, m_autoText);
        m_styleBox.InsertString(0, m_autoText);
        m_sizeBox.InsertString(0, m_autoText);
        CFontPanel* panel = Panel();
        if (panel->m_autoFont)
            face->SetCurSel(0);
        if (panel->m_autoStyle) {
            m_styleBox.SetCurSel(0);
            // The text must change along with the selection, because the style is selected again
            // by its text at the end of this method and would otherwise replace the automatic
            // entry.
            m_styleText = m_autoText;
        }
        if (panel->m_autoSize)
            m_sizeBox.SetCurSel(0);
        m_underlineBox.EnableWindow(FALSE);
        m_strikeoutBox.EnableWindow(FALSE);
        m_colorButton.EnableWindow(FALSE);
        m_effectBox.EnableWindow(FALSE);
    }

    SelectExact(m_styleBox, m_styleText);
    // Set last, because the fills above still depend on the value SetFontInfo chose. With TRUE,
    // ActiveFaceBox returns the base box and OnFaceChanged refills the first list.
    m_singleByteChoice = TRUE;
    return TRUE;
}

// Rebuilds the style box and the matching style list for the current face. Typed text selects a
// face only on an exact match; a half-typed name returns early and leaves the present styles in
// place.
void CFontDlg::OnFaceChanged()
{
    CComboBox* box = ActiveFaceBox();
    if (box->GetCurSel() < 0) {
        CString typed;
        box->GetWindowText(typed);
        const int i = box->FindStringExact(-1, typed);
        if (i < 0)
            return;
        box->SetCurSel(i);
    }
    CString face;
    box->GetLBText(box->GetCurSel(), face);
    // Read before the box is emptied, which would lose it.
    const int remembered = m_styleBox.GetCurSel();
    m_styleBox.ResetContent();
    if (m_importMode)
        m_styleBox.AddString(m_autoText);
    // The automatic entry is no real face name, so a face name from the resources stands in for it
    // when styles are enumerated.
    if (!m_autoText.IsEmpty() && face == m_autoText)
        face = vx::LoadStringOrEmpty(3304);
    std::vector<CVxFontInfo> styles;
    EnumFontStyles(face, styles, 1);
    FillStyleBox(m_styleBox, styles);
    if (m_singleByteChoice)
        m_firstStyleList = styles;
    else
        m_secondStyleList = styles;
    const int last = m_styleBox.GetCount() - 1;
    // Keeps the position, not the name, of the style. Position 3 in a new list of two becomes 1,
    // and with no styles at all the last index is -1, which clears the selection.
    m_styleBox.SetCurSel(remembered < last ? remembered : last);
}

BOOL CFontDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Commands can arrive while the page is still being created, so nothing is redrawn until the
    // sample control is bound.
    if (m_hWnd && m_sampleArea.GetSafeHwnd()) {
        if (code == 0 || code == 1) {
            m_sampleArea.InvalidateRect(nullptr);
            // The sample is drawn on the page's own surface in OnPaint, so the page has to be
            // invalidated as well as the control. Painting happens later, by which time a face
            // change handled below has renewed the styles.
            InvalidateRect(nullptr);
        } else if ((code == CBN_SETFOCUS && (id == IDC_FONT_FACE || id == IDC_FONT_MBFACE)) ||
                   (code == CBN_KILLFOCUS && id == IDC_FONT_SIZE)) {
            OnFaceChanged();
            InvalidateRect(nullptr);
        }
    }
    // The face boxes' selection and edit changes renew the styles.
    if ((id == IDC_FONT_FACE && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) ||
        (id == IDC_FONT_MBFACE && code == CBN_SELCHANGE))
        OnFaceChanged();
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

CString CFontDlg::SampleText(BYTE charSet)
{
    // The built-in text is used only when the resource string is missing or empty, so the sample
    // is never blank.
    auto orBuiltIn = [](UINT id, const char16_t* builtIn) {
        const CString s = vx::LoadStringOrEmpty(id);
        return s.IsEmpty() ? CString(builtIn) : s;
    };
    switch (charSet) {
    case 128:
        return orBuiltIn(3307, u"\uFF21\uFF41\u3042\u3041\u30A2\u30A1\u4E9C\u5B87");
    case 134:
        return orBuiltIn(3315, u"\u4E2D\u6587\u5B57\u4F53AaBbCc");
    case 136:
        return orBuiltIn(3314, u"\u4E2D\u6587\u5B57\u9AD4AaBbCc");
    default:
        return orBuiltIn(3308, u"AaBbYyZz");
    }
}

// Draws the sample text in the chosen font, centred in the area. It also updates members: the
// controls are read back and m_effect is refreshed before GetFontInfo runs, so the sample shows
// what is selected now.
void CFontDlg::DrawSample(CDC* dc, const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    // Paired with RestoreDC at the end, which undoes the mapping, colours and modes set in
    // between; a return added between the two would have to restore as well.
    const int saved = dc->SaveDC();
    const SIZE mapped = vx::MapPreviewToTenthPoints(dc, area);
    const int w = int(mapped.cx);
    const int h = int(mapped.cy);

    const BOOL monochrome = SheetIsMonochrome();
    const UINT flags = 0x8000 | (monochrome ? 0x40 : 0);
    if (m_hWnd)
        UpdateData(TRUE);
    m_effect = SelectedEffect();
    CVxFontInfo font;
    GetFontInfo(font);
    // A disabled size box has no text to read, so the sample takes half the area's height; a
    // mapped height of 600 gives 300, or 30 points.
    if (m_sizeBox.GetSafeHwnd() && !m_sizeBox.IsWindowEnabled())
        font.SetPoint(h / 2);

    const CString text = SampleText(font.m_logFont.lfCharSet);
    CVxString run(font);
    run.Insert(0, text.GetString(), text.GetLength());
    run.CalcMetrics(dc);
    run.m_nTextAlign = TA_CENTER | TA_BASELINE;
    // The alignment is centre and baseline, so this point is the middle of the baseline: for a
    // mapped height of 500 it lies 400 down, leaving a fifth for descenders.
    run.SetOffset(w / 2, h * 4 / 5);
    run.FitToBox(dc, w, h, 0);

    COLORREF ink = m_colorButton.GetSafeHwnd() ? m_colorButton.GetColor() : m_textColor;
    // This value from the button is not used as a drawing colour; the member's colour takes its
    // place.
    if (ink == 0xFFFFFFFF)
        ink = m_textColor;
    COLORREF paper = m_pColorPage ? m_pColorPage->m_backColor : Panel()->GetColor(3);
    if (monochrome) {
        if (CVxDoc* doc = vx::GetActiveVxDoc()) {
            // The document sets its colours on the device context, and they are read back from
            // there, so this call must come before the two reads.
            doc->SetPaperColors(dc);
            ink = dc->GetTextColor();
            paper = dc->GetBkColor();
        }
    }
    // Reversal needs the ink colour behind the text, so the whole area is filled before the run is
    // drawn.
    if (font.m_effect == VX_REVERSAL) {
        const RECT all{0, 0, w, h};
        dc->FillSolidRect(&all, ink);
    }
    run.m_font.m_textColor = ink;
    run.m_crBack = paper;
    dc->SetTextColor(ink);
    dc->SetBkColor(paper);
    run.Draw(dc, flags);
    dc->RestoreDC(saved);
}

void CFontDlg::OnPaint()
{
    // Created even if nothing gets drawn, since it marks the page as painted; without it Windows
    // would keep sending paint messages.
    CPaintDC dc(GetWidget());
    RECT area;
    if (m_sampleArea.GetSafeHwnd() && vx::ControlAreaOnPage(this, &m_sampleArea, area))
        DrawSample(&dc, area);
}

void CFontDlg::OnOK()
{
    UpdateData(TRUE);
    m_effect = SelectedEffect();
    // Starting from a copy of the first font means that settings the page does not apply stay
    // equal and cannot count as a change. The copy serves only this comparison and is not stored.
    CVxFontInfo result = m_initialFont;
    // Checked because ApplyToFontInfo throws on an empty list; without styles the page reports no
    // change.
    if (!m_firstStyleList.empty()) {
        ApplyToFontInfo(result, TRUE);
        m_changed = result.IsEqual(m_initialFont) ? FALSE : TRUE;
    } else {
        m_changed = FALSE;
    }
    CPropertyPageHelp::OnOK();
}
