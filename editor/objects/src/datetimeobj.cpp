// The date/time field: construction, its panel, style exchange, fitting, drawing, state answers
// and the printer conversion.
#include "vx/objects/datetimeobj.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/tdxexport.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/datetimedlg.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpages.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Keeps a date or time field whose font and frame depend on each other. A new field takes its
// style from one shared panel, and changes of style or rectangle lead to FitToFrame, which fits
// the font to a fixed frame or the frame to the text. RecalcFrame also holds the anchor handle in
// place. Mode 0 is a date and mode 2 a calendar, which is not fitted and can be exchanged for a
// calendar object through QueryState. Drawing passes the angle to the settings, which place the
// text; printer conversion changes format and size and then fits again.
IMPLEMENT_DYNCREATE(CDateTimePanel, CFontPanel)
IMPLEMENT_SERIAL(CDateTimeObj, CFontObj, 0)

namespace {

constexpr const char16_t* kSection = u"Objects\\DateTime";

// A format is accepted if a string that isn't empty is stored under its id. Zero and negative ids
// are refused before the cast to UINT.
bool FormatLoads(int id)
{
    CString s;
    return id > 0 && vx::LoadString(s, UINT(id)) && !s.IsEmpty();
}

void SetRunText(CVxString& run, const CString& text)
{
    const std::u16string& s = text.Str();
    run.Insert(0, reinterpret_cast<const WCHAR*>(s.data()), int(s.size()));
}

// Tests single UTF-16 units. Surrogates start at 0xD800, outside these ranges, so characters
// beyond the basic plane are not recognised. Half-width forms such as half-width katakana count,
// being in the last range.
bool IsFarEastChar(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

// ---- panel ----------------------------------------------------------------------------------

CDateTimePanel::CDateTimePanel(int mode) { m_settings.mode = mode; }

// The stream has no field names or array lengths, so both branches must keep the same order and
// the same array sizes. Colours travel as int, and the leading 0 is the version that reading takes
// first.
void CDateTimePanel::Serialize(CArchive& ar)
{
    CVxPanel::Serialize(ar);
    CDateTimeDraw& s = m_settings;
    if (ar.IsStoring()) {
        ar << int(0) << s.mode << s.format << s.atPrint << s.vertical << s.firstDayOfWeek << s.holyCircle
           << int(s.festColor) << int(s.holiColor);
        for (int v : s.monthHolyday)
            ar << v;
        for (int v : s.weekHolyday)
            ar << v;
        return;
    }
    int version = 0, fest = 0, holi = 0;
    ar >> version >> s.mode >> s.format >> s.atPrint >> s.vertical >> s.firstDayOfWeek >> s.holyCircle >> fest >> holi;
    s.festColor = COLORREF(fest);
    s.holiColor = COLORREF(holi);
    for (int& v : s.monthHolyday)
        ar >> v;
    for (int& v : s.weekHolyday)
        ar >> v;
}

void CDateTimePanel::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"Mode", m_settings.mode);
    p.WriteProfileInt(kSection, u"DateTimeFormat", m_settings.format);
    p.WriteProfileInt(kSection, u"Option", m_settings.atPrint);
    p.WriteProfileInt(kSection, u"Orient", m_settings.vertical);
    // The fonts belong to the shared font panel, which saves them itself.
    CVxPanel::SaveDefaults();
}

void CDateTimePanel::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    m_settings.mode = int(p.GetProfileIntW(kSection, u"Mode", 0));
    m_settings.format = int(p.GetProfileIntW(kSection, u"DateTimeFormat", 0));
    // A stored format whose string doesn't load, including the default 0, is replaced by the long
    // date for mode 0 or the system time for higher modes.
    if (!FormatLoads(m_settings.format))
        m_settings.format = m_settings.mode < 1 ? int(VX_DT_LONGDATE) : int(VX_DT_SYSTIME);
    m_settings.atPrint = int(p.GetProfileIntW(kSection, u"Option", 0));
    m_settings.vertical = int(p.GetProfileIntW(kSection, u"Orient", 0));
    AssignFonts(GetFontPanel());
    CVxPanel::LoadDefaults();
}

// Creates the panel on first use, fills it from the profile and registers it, so that later calls
// find the same one. The lookup asks for the exact class, which is what allows the static_cast.
CDateTimePanel* GetDateTimePanel()
{
    if (auto* panel = static_cast<CDateTimePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CDateTimePanel))))
        return panel;
    auto* panel = new CDateTimePanel(0);
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// ---- construction ---------------------------------------------------------------------------

CDateTimeObj::CDateTimeObj() { InitObject(0); }

CDateTimeObj::CDateTimeObj(const RECT& r, int kind) : CFontObj(r) { InitObject(kind); }

void CDateTimeObj::InitObject(int kind)
{
    // Loading the style ends in RecalcFrame, which may resize the rectangle to the text. The
    // rectangle the caller gave is put back afterwards.
    const RECT keep = m_rect;
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
    m_rect = keep;
    // Kind 2 makes a calendar. For other kinds a calendar mode left in the panel is reset to a
    // date, while a time mode from the panel stays.
    if (kind == 2)
        m_settings.mode = 2;
    else if (m_settings.mode == 2) {
        m_settings.mode = 0;
        m_settings.format = 0;
    }
    // With no outline GetInnerMargin returns 0.
    m_logPen.lopnStyle = PS_NULL;
}

// A replacement still held here belongs to this object. QueryState clears the pointer when it
// hands the replacement over, so it isn't deleted twice.
CDateTimeObj::~CDateTimeObj()
{
    if (m_replacement)
        m_replacement->Delete();
    m_replacement = nullptr;
}

// The constructor gives the copy the panel's style, which the two steps after it overwrite: the
// assignment covers the CFontObj part and CopyStyleFrom brings the date settings.
CVxObj* CDateTimeObj::Clone()
{
    auto* o = new CDateTimeObj(m_rect, 0);
    static_cast<CFontObj&>(*o) = *this;
    o->CopyStyleFrom(this, UINT(-1));
    return o;
}

void CDateTimeObj::GetTypeName(CString& text)
{
    text = LoadStringAfterLineFeed(m_settings.mode == 2 ? 18300 : 18700);
    if (text.IsEmpty())
        CFontObj::GetTypeName(text);
}

CVxPanel* CDateTimeObj::GetPanel() { return GetDateTimePanel(); }

UINT CDateTimeObj::HasStyle(UINT mask) { return mask & 0x312F; }

BOOL CDateTimeObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL result = FALSE;
    // A mask with the top bit set skips the base class, except for the full mask UINT(-1), which
    // is negative as an int too.
    if (!(int(mask) < 0 && mask != UINT(-1)))
        result = CFontObj::CopyStyleFrom(src, mask);
    // From another date field the settings are copied as a whole, whatever the mask says.
    if (auto* other = dynamic_cast<CDateTimeObj*>(src)) {
        if (other != this)
            m_settings = other->m_settings;
        result = TRUE;
    }
    return result;
}

BOOL CDateTimeObj::LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel)
{
    const bool own = panel == nullptr;
    if (!panel)
        panel = GetPanel();
    BOOL result = CFontObj::LoadStyleFromPanel(mask, flags, panel);
    // A font style loaded with flags that lack bit 2 counts as not applied here, so on its own it
    // causes no new fit below.
    if ((mask & 0x100) && flags != 0 && !(flags & 2))
        result = FALSE;
    if (mask == UINT(-1))
        if (auto* dt = dynamic_cast<CDateTimePanel*>(panel)) {
            m_settings = dt->m_settings;
            result = TRUE;
        }
    // A font size that comes from a panel passed in by the caller becomes the new reference size,
    // from which FitToFrame starts in a fixed frame. Loading from the field's own panel leaves the
    // reference as the base class set it.
    if ((mask & 0x100) && !own &&
        (DYNAMIC_DOWNCAST(CFontPanel, panel) || (DYNAMIC_DOWNCAST(CFontStatus, panel) && (flags & 2))))
        m_font.m_orgSize = m_font.m_size;
    if (result)
        RecalcFrame();
    return result;
}

BOOL CDateTimeObj::SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    // The mask 0x80000000 alone saves nothing through the base class.
    BOOL result = mask == 0x80000000u ? FALSE : CFontObj::SaveStyleToPanel(mask, flags, panel);
    if (mask == UINT(-1))
        if (auto* dt = dynamic_cast<CDateTimePanel*>(panel)) {
            dt->m_settings = m_settings;
            result = TRUE;
        }
    return result;
}

void CDateTimeObj::SetFontSettings(const CVxFontInfo& font) { CFontObj::SetFontSettings(font); }

// ---- text and measure -----------------------------------------------------------------------

CString CDateTimeObj::GetDisplayText() { return m_settings.mode == 0 ? m_settings.GetDateText() : m_settings.GetTimeText(); }

void CDateTimeObj::GetText(CString& text, int) { text = GetDisplayText(); }

BOOL CDateTimeObj::HasFarEastText()
{
    const CString text = GetDisplayText();
    for (char16_t c : text.Str())
        if (IsFarEastChar(c))
            return TRUE;
    return FALSE;
}

// The outline's width plus 10 units on each side: an outline 20 wide gives a margin of 30.
int CDateTimeObj::GetInnerMargin() const
{
    return m_logPen.lopnStyle == PS_NULL ? 0 : int(m_logPen.lopnWidth.x) + 10;
}

// Measures with the same width, digit and spacing rules that the drawing uses. The result is the
// length along the line and the height across it, before any rotation, so callers must swap the
// two for a turned field.
CSize CDateTimeObj::MeasureText()
{
    CVxFontInfo font = m_font;
    if (m_settings.aspectNormal)
        font.m_logFont.lfWidth = 0;
    CString text = GetDisplayText();
    if (font.GetMultiByteKind() != 0)
        vx::ToFullWidthDigits(text);
    CVxString run(font);
    SetRunText(run, text);
    run.SetVertical(m_settings.vertical);
    run.SetLayoutOption(m_settings.charSpace);
    run.CalcMetrics(nullptr, TRUE);
    return CSize(std::max(run.m_nInkRight - run.m_nInkLeft + run.m_cx, 0), run.m_cy);
}

// A fixed frame keeps its size and the font shrinks, up to its reference size at most. A free
// frame with a previous rectangle scales the font by the change and then closes around the text;
// without one the font size stays and only the frame changes.
void CDateTimeObj::FitToFrame(const RECT* previous)
{
    CDateTimeDraw& s = m_settings;
    const int margin = GetInnerMargin();
    int workAngle = m_angle;
    // Vertical writing counts as another quarter turn, so a vertical field at 90 degrees comes to
    // 180 and its sides are not swapped.
    if (s.vertical)
        workAngle = (workAngle + 90) % 360;
    const bool turned = workAngle % 180 != 0;
    CRect area(m_rect);
    area.NormalizeRect();
    area.DeflateRect(margin, margin);
    int W = area.Width(), H = area.Height();
    int pW = 0, pH = 0;
    if (previous) {
        CRect p(*previous);
        p.NormalizeRect();
        p.DeflateRect(margin, margin);
        pW = p.Width();
        pH = p.Height();
    }
    if (turned) {
        std::swap(W, H);
        std::swap(pW, pH);
    }
    if (s.aspectNormal) {
        // Starting from the reference size lets text that was shrunk earlier grow back when the
        // frame gets larger.
        if (s.fixedFrame)
            m_font.SetPoint(m_font.m_orgSize);
        m_font.m_logFont.lfWidth = 0;
    } else if (m_font.m_logFont.lfWidth == 0) {
        // The width is scaled by a factor below, and a zero would stay zero, so it first needs a
        // real value.
        m_font.SetNaturalWidth(nullptr);
    }
    // W and H are along and across the run's line, as the run measures itself.
    auto measured = [&] { return MeasureText(); };
    CSize m = measured();
    if (s.fixedFrame && s.aspectNormal && m.cx <= W && m.cy <= H)
        return;
    if (s.fixedFrame || previous) {
        // An empty measurement gives a factor of 1 instead of a division by zero.
        const double rW = m.cx > 0 ? double(W) / m.cx : 1.0, rH = m.cy > 0 ? double(H) / m.cy : 1.0;
        if (s.aspectNormal) {
            double r;
            if (s.fixedFrame)
                r = std::min(rW, rH);
            else if (!previous)
                r = std::max(rW, rH);
            else if (pW == W)
                r = rH;
            else if (pH != H)
                r = std::max(rW, rH);
            else
                r = rW;
            int size = int(m_font.m_size * r + 0.5);
            if (s.fixedFrame)
                size = std::min(size, m_font.m_orgSize);
            m_font.SetPoint(size);
        } else {
            // In vertical text without a multi-byte font the letters are stacked, so their size
            // follows the length of the line and their width the extent across it.
            const bool column = s.vertical && m_font.GetMultiByteKind() == 0;
            const double sizeR = column ? rW : rH, widthR = column ? rH : rW;
            const int size = int(m_font.m_size * sizeR + 0.5);
            const int width = int(m_font.m_logFont.lfWidth * widthR + 0.5);
            m_font.SetPoint(size);
            // A width rounded to 0 would mean natural width to GDI, so the old one is kept.
            if (width != 0)
                m_font.m_logFont.lfWidth = width;
        }
        m = measured();
        if (s.fixedFrame) {
            // Scaling and rounding can still leave the text slightly too large, so size or width
            // goes down one step at a time. The limits of 11 for the size and 2 for the width end
            // the loop when the frame is too small for the text.
            while (m.cx > W || m.cy > H) {
                if (s.aspectNormal || m.cy > H)
                    m_font.SetPoint(m_font.m_size - 1);
                if (m_font.m_size < 11)
                    break;
                if (!s.aspectNormal && m.cx > W) {
                    --m_font.m_logFont.lfWidth;
                    if (m_font.m_logFont.lfWidth < 2)
                        break;
                }
                m = measured();
            }
        }
    }
    // The top-left corner stays and the frame closes around the text. A turned line of 200 by 40
    // with margin 30 gives a frame 100 wide and 260 high.
    if (!s.fixedFrame) {
        CSize e = m;
        if (turned)
            std::swap(e.cx, e.cy);
        CRect r(m_rect);
        r.NormalizeRect();
        m_rect = RECT{r.left, r.top, r.left + e.cx + 2 * margin, r.top + e.cy + 2 * margin};
    }
}

// FitToFrame keeps the top-left corner, so the frame is shifted afterwards until the anchor handle
// is back where it was. A field anchored at another handle therefore grows away from that handle.
void CDateTimeObj::RecalcFrame()
{
    CRect before(m_rect);
    before.NormalizeRect();
    const CPoint anchor = GetHandlePoint(before, m_anchor);
    if (m_settings.mode == 0 || m_settings.mode == 1)
        FitToFrame(nullptr);
    CRect after(m_rect);
    after.NormalizeRect();
    const CPoint moved = GetHandlePoint(after, m_anchor);
    if (moved != anchor)
        OffsetRect(&m_rect, anchor.x - moved.x, anchor.y - moved.y);
}

void CDateTimeObj::FitNewFieldToSheet(const CLayoutSheet& sheet)
{
    if (m_settings.mode != 0 && m_settings.mode != 1)
        return;
    // Across a tape narrower than 1.5 inch (the width below which new text turns vertical) a
    // date of a readable size does not fit, along it it does. Its line is turned rather than
    // written vertically: stacked Latin letters would take a cell each and stay small. The
    // rectangle already runs along the tape.
    const CRect printable = sheet.GetMarginRect(sheet.GetPaperRect());
    // The unit is a tenth of a point, 720 to the inch, so 1080 is 1.5 inch. A field that already
    // has an angle or is vertical is left as it is.
    if (sheet.m_orientation == 1 && printable.Width() < 1080 && m_angle == 0 && !m_settings.vertical)
        m_angle = 90;
    // The panel's size, not the fit into the rectangle the field was made in, is its reference.
    CVxFontInfo panelFont;
    static_cast<CFontPanel*>(GetPanel())->GetFontInfo(panelFont);
    m_font.SetPoint(panelFont.m_size, panelFont.m_size);
    CRect frame(m_rect);
    frame.NormalizeRect();
    m_rect = frame;
    FitToFrame(nullptr);
    // FitToFrame has already closed a free frame around the text. What follows does the same for a
    // fixed one, without letting it exceed the rectangle it was made in.
    if (!m_settings.fixedFrame)
        return;
    CSize extent = MeasureText();
    if ((m_angle + (m_settings.vertical ? 90 : 0)) % 180 != 0)
        std::swap(extent.cx, extent.cy);
    const int margin = GetInnerMargin();
    m_rect = RECT{frame.left, frame.top, frame.left + std::min<int>(extent.cx + 2 * margin, frame.Width()),
                  frame.top + std::min<int>(extent.cy + 2 * margin, frame.Height())};
}

BOOL CDateTimeObj::SetRect(const RECT& rect)
{
    // Taken before the base class changes the rectangle: FitToFrame compares old and new to see
    // which side was moved. For a free frame the final rectangle can therefore differ from the one
    // passed in.
    const RECT old = m_rect;
    const BOOL changed = CFontObj::SetRect(rect);
    if (m_settings.mode == 0 || m_settings.mode == 1)
        FitToFrame(&old);
    return changed;
}

void CDateTimeObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    if (n >= 1 && n <= 8)
        DragHandleOutline(dc, n, point, mode, outRect);
}

// ---- drawing --------------------------------------------------------------------------------

void CDateTimeObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    if (HasPatternBrush() || HasDibPatternBrush())
        FillBackground(dc, m_rect, flags);
    if (!gdi.DrawMaskPass(dc, this, flags))
        DrawOutline(dc, m_rect, flags);
    gdi.Restore(dc);

    // The settings have an angle of their own, which the paint code reads, so it has to be brought
    // up to date before each drawing.
    m_settings.angle = m_angle;
    CRect area(m_rect);
    area.NormalizeRect();
    const int margin = GetInnerMargin();
    area.DeflateRect(margin, margin);
    CVxFontInfo font = m_font;
    // Text with Far East characters in a font of another kind takes the Far East face. This
    // happens in a local copy, so the field's stored font doesn't change.
    if (HasFarEastText() && font.GetMultiByteKind() == 0) {
        CVxFontInfo farEast;
        GetFarEastFontSettings(farEast);
        font.AssignFace(farEast);
    }
    // A field inside another object draws no border of its own.
    if (m_owner && font.m_effect == 6)
        font.m_effect = 0;
    // A calendar gets its background and outline here but no text.
    if (m_settings.mode == 2) {
        CFontObj::Draw(dc, flags);
        return;
    }
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    if (m_settings.mode == 0)
        m_settings.DrawDate(dc, font, area, flags);
    else
        m_settings.DrawTime(dc, font, area, flags);
    dc->RestoreDC(saved);

    if ((flags & 0x2) && !(flags & 0x20)) {
        // The editing view's mark at the bottom-left corner, and the offset beside it.
        const int s1 = dc->SaveDC();
        dc->SetTextColor(RGB(0, 0, 255));
        CRect r(m_rect);
        r.NormalizeRect();
        CBitmap mark;
        if (LoadResourceBitmap(mark, 18510))
            StretchDrawBitmap(dc, r.left, r.top, r.right, r.bottom, &mark);
        dc->RestoreDC(s1);
    }
    const CString markerText = GetOffsetMarkerText();
    if ((flags & 0x2) && !(flags & 0x20) && !markerText.IsEmpty()) {
        const CString& text = markerText;
        SIZE bitmap{16, 12};
        // Turns 16 by 12 device pixels into logical units, so the marker text keeps its size on
        // screen at any zoom.
        dc->DPtoLP(&bitmap);
        LOGFONTW lf{};
        // A negative lfHeight asks GDI for the character height rather than the height of the line
        // cell.
        lf.lfHeight = -std::abs(int(bitmap.cy));
        lf.lfWeight = 400;
        lf.lfCharSet = BYTE(GetFontPanel()->m_defaultCharSet);
        CString face = vx::LoadStringOrEmpty(3303);
        if (face.IsEmpty())
            face = u"Arial";
        // At most 31 characters are copied; the zeroed lf supplies the terminator in the last of
        // the 32 places.
        std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.GetString(),
                                         std::min<std::size_t>(face.GetLength(), 31));
        CFont marker;
        if (marker.CreateFontIndirect(&lf)) {
            const int s2 = dc->SaveDC();
            CFont* old = dc->SelectObject(&marker);
            dc->SetTextColor(RGB(0, 0, 255));
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextAlign(TA_BASELINE);
            CRect r(m_rect);
            r.NormalizeRect();
            dc->TextOut(r.left + std::abs(int(bitmap.cx)) + 1, r.bottom, text.GetString(), text.GetLength());
            // The old font must go back before marker is destroyed, because GDI doesn't delete a
            // font that is still selected.
            dc->SelectObject(old);
            dc->RestoreDC(s2);
        }
    }
    CFontObj::Draw(dc, flags);
}

// ---- properties -----------------------------------------------------------------------------

BOOL CDateTimeObj::EditProperties()
{
    if (m_owner) {
        m_settings.fixedFrame = 0;
        m_settings.aspectNormal = 0;
        // Inside a text the field writes as its owner does.
        m_settings.vertical = m_owner->m_vertical;
    }
    CString title;
    GetTypeName(title);
    CVxObjProperty sheet(title.GetString());
    CDateTimeDlg page;
    page.m_settings = m_settings;
    // The reduced text page: frame, aspect, alignments, direction, rotation and spacing.
    CSimpleTextDlg textPage;
    textPage.m_fixedFrameSize = m_settings.fixedFrame;
    textPage.m_keepAspect = m_settings.aspectNormal;
    textPage.m_charAlignment = m_settings.horizontalAlignment;
    textPage.m_lineAlignment = m_settings.verticalAlignment;
    textPage.m_vertical = m_settings.vertical;
    textPage.m_angle = m_angle;
    textPage.m_charSpace = m_settings.charSpace;
    // The rotation is shared with the position page, which a text's inner object has not.
    textPage.m_pPositionPage = m_owner ? nullptr : &sheet.m_posPage;
    if (m_owner) {
        textPage.EnableFixedFrameSize(FALSE);
        textPage.EnableKeepAspect(FALSE);
        textPage.EnableDirectionButtons(FALSE);
    }
    // A calendar gets neither the date page nor the text page, and the mode tests after the dialog
    // match this.
    if (m_settings.mode != 2) {
        sheet.AddPage(&page);
        sheet.AddPage(&textPage);
    }
    if (sheet.SetupPages(this, m_owner ? (VX_PAGE_DRAW | VX_PAGE_COLOR) : (VX_PAGE_DRAW | VX_PAGE_COLOR | VX_PAGE_POSITION)) !=
        IDOK)
        return FALSE;
    CRect r(m_rect);
    r.NormalizeRect();
    m_rect = r;
    // This must come before the text page's values: page holds the settings from before the
    // dialog, including the old alignments and spacing, and would overwrite the new ones.
    if (m_settings.mode != 2)
        m_settings = page.m_settings;
    if (m_settings.mode != 2 && textPage.m_modified) {
        m_settings.fixedFrame = textPage.m_fixedFrameSize;
        m_settings.aspectNormal = textPage.m_keepAspect;
        m_settings.horizontalAlignment = textPage.m_charAlignment;
        m_settings.verticalAlignment = textPage.m_lineAlignment;
        m_settings.vertical = textPage.m_vertical;
        m_settings.charSpace = textPage.m_charSpace;
        if (textPage.m_angle != m_angle)
            SetAngle(textPage.m_angle);
    }
    // Sets the size and the reference size alike, so the next fit in a fixed frame starts from the
    // size in use now.
    m_font.SetPoint(m_font.m_size, m_font.m_size);
    // Without a document the dialog edits defaults, so the result goes to the panel.
    if (!m_document)
        SaveStyleToPanel(UINT(-1), 0, nullptr);
    if (!m_document || page.m_modified || textPage.m_modified || (sheet.m_changedStyle & 0x53))
        RecalcFrame();
    Invalidate(nullptr);
    return TRUE;
}

CString CDateTimeObj::GetOffsetMarkerText() const
{
    if (!m_settings.addtion || m_settings.addPeriod == 0)
        return CString();
    const int units = std::clamp(m_settings.units, VX_DT_MINUTES, VX_DT_YEARS);
    const bool single = m_settings.addPeriod == 1 || m_settings.addPeriod == -1;
    // The strings lie in pairs, singular first, one pair for each unit from minutes up. The second
    // unit with a period of 3 gives 18858 + 2 + 1 = 18861; a period of 1 or -1 would give 18860.
    const CString word = vx::LoadStringOrEmpty(UINT(18858 + 2 * (units - VX_DT_MINUTES) + (single ? 0 : 1)));
    CString text;
    // The plus flag writes the sign for positive periods too, as in +3.
    text.Format(u"%+d%s", m_settings.addPeriod, word.GetString());
    return text;
}

// ---- state ----------------------------------------------------------------------------------

INT_PTR CDateTimeObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::TdxKind: {
        const DWORD f = DWORD(arg);
        if ((f & TDX_NO_DATE_FIELDS) || m_settings.mode == 2 || ((f & TDX_NUMBERED_TEXT_ONLY) && !m_settings.atPrint))
            return TDX_KIND_NONE;
        return TDX_KIND_TEXT;
    }
    case VxQuery::AnchorEditable:
        return 1;
    case VxQuery::ConvertLegacy: {
        // The argument is the address of the caller's object pointer. Fields that are not
        // calendars, and calls without an address, change nothing and still answer 1.
        if (m_settings.mode != 2 || !arg)
            return 1;
        auto** slot = reinterpret_cast<CVxObj**>(arg);
        auto* calendar = new CCalendarObj(m_rect);
        calendar->TakeFromDateTime(*this);
        *slot = calendar;
        // Delete comes last, when the calendar has taken over the data and the caller's pointer no
        // longer refers to this object. No member may be used after it.
        Delete();
        return 1;
    }
    case VxQuery::RestoreAfterWrite: {
        auto** slot = reinterpret_cast<CVxObj**>(arg);
        // The exchange takes place only if the slot still refers to this object and a replacement
        // is held; otherwise the answer is 0 and nothing changes.
        if (slot && *slot == this && m_replacement && m_settings.mode == 2) {
            *slot = m_replacement;
            m_replacement = nullptr; // handed over: not deleted with this object
            Delete();
            return 1;
        }
        return 0;
    }
    default:
        return CFontObj::QueryState(code, arg, out);
    }
}

// ---- printer conversion ---------------------------------------------------------------------

int RemapDateTimeFormatForPrinter(int mode, int id)
{
    // The strings form one comma-separated list, in which the position is the old format's offset
    // from its first id and the entry is a code for the new one. For dates a second string
    // continues the first directly.
    CString list = vx::LoadStringOrEmpty(mode == 0 ? 24201 : 24210);
    if (mode == 0)
        list += vx::LoadStringOrEmpty(24202);
    const int index = id - (mode == 0 ? 18710 : 18899);
    if (index < 0)
        return id;
    int i = 0, start = 0;
    const int n = list.GetLength();
    // Runs one step past the end so that the last entry is closed without a comma after it.
    for (int pos = 0; pos <= n; ++pos) {
        if (pos < n && list[pos] != u',')
            continue;
        if (i == index) {
            const CString item = list.Mid(start, pos - start);
            // An empty or negative entry, like a position outside the list, leaves the format as
            // it was.
            if (item.IsEmpty())
                return id;
            const int c = std::atoi(vx::ToUtf8(item.Str()).c_str());
            if (c < 0)
                return id;
            // Date codes fall into three ranges: 12 gives 18722, 135 gives 24005 and 152 gives
            // 24032. Time codes have two: 5 gives 18904 and 120 gives 24120.
            if (mode == 0)
                return c < 130 ? 18710 + c : c < 150 ? 24000 + (c - 130) : 24030 + (c - 150);
            return c < 100 ? 18899 + c : 24000 + c;
        }
        ++i;
        start = pos + 1;
    }
    return id;
}

void CDateTimeObj::AdjustToDeviceSizes(UINT flags)
{
    // Also raises the reference size to 960, 96 points, so that a fixed frame is fitted from there
    // downwards and not from the field's earlier size.
    m_font.SetPoint(960, 960);
    FitToFrame(nullptr);
    const int smallest = SnapFontSize(0, flags);
    int size = m_font.m_size;
    if (size >= smallest)
        size = SnapFontSize(size, flags);
    else {
        // Text that would need less than the smallest size takes that size, and the frame is freed
        // so that a later fit can grow it instead of shrinking the font again.
        size = smallest;
        m_settings.fixedFrame = 0;
    }
    m_font.SetPoint(size, size);
    m_settings.aspectNormal = 1;
}

void CDateTimeObj::SnapFontSizeToPrinter(UINT flags) { AdjustToDeviceSizes(flags); }

int CDateTimeObj::ConvertForPrinter(UINT flags)
{
    const bool language = (flags & 0x30) != 0;
    // Flag bits 0x30 and atPrint go together. Without those bits a field set to atPrint is left
    // alone and the answer is 0; with them a field not set to it is left alone too, but the answer
    // is 1.
    if (!language && m_settings.atPrint)
        return 0;
    if (language && !m_settings.atPrint)
        return 1;
    // The format is exchanged before the size is adjusted, because the new format can give a text
    // of another length.
    if (language && m_settings.mode != 2)
        m_settings.format = RemapDateTimeFormatForPrinter(m_settings.mode, m_settings.format);
    AdjustToDeviceSizes(flags);
    ChooseDefaultFaces(flags);
    m_settings.aspectNormal = 1;
    if (language && m_settings.atPrint) {
        m_settings.horizontalAlignment = 0;
        m_settings.verticalAlignment = 1;
    }
    // The faces may have changed since the size was fitted, so the frame is worked out again at
    // the end.
    RecalcFrame();
    return 1;
}

BOOL CDateTimeObj::RefreshContent(UINT flags) { return ConvertForPrinter(flags) ? TRUE : FALSE; }

// Names are separated by a vertical bar and empty ones are skipped. If none is accepted, the font
// stays unchanged.
void CDateTimeObj::ReplaceFaceFromList(const CString& names)
{
    // The first face of the list that is installed wins.
    const std::u16string& all = names.Str();
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t bar = all.find(u'|', start);
        const std::u16string name = all.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start);
        if (!name.empty()) {
            CVxFontInfo probe = m_font;
            probe.SetFace(CString(name.c_str()), 0);
            // The name is set on a copy and read back; a face counts as found only if the same
            // name returns, and only then does the field's font change.
            if (probe.GetFaceName() == CString(name.c_str())) {
                m_font.AssignFace(probe);
                return;
            }
        }
        if (bar == std::u16string::npos)
            break;
        start = bar + 1;
    }
}

void CDateTimeObj::ApplyFaceFromList(CString names) { ReplaceFaceFromList(names); }
