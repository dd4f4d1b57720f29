// Drawing a date/time text or a calendar month into a frame, turned by the record's angle.
// Texts are the editor's text runs, measured in tenths of a point whatever the device.
#include "vx/objects/datetimedraw.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// RotatePoint cuts its results to whole units, so a more exact value here can move a turned point
// by one unit.
constexpr double kPi = 3.1415927410125732; // the single-precision value

void SetRunText(CVxString& run, const CString& text)
{
    // The cast needs WCHAR to be 16 bits wide, like char16_t. The length is passed explicitly, so
    // no terminator is relied on.
    const std::u16string& s = text.Str();
    run.Insert(0, reinterpret_cast<const WCHAR*>(s.data()), int(s.size()));
}

int Width(const RECT& r) { return int(r.right - r.left); }
int Height(const RECT& r) { return int(r.bottom - r.top); }

CString Decimal(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return CString(buf);
}

} // namespace

namespace vx {

// Columns count from 0 and firstDay counts from Sunday as 0. A month that starts on a Sunday,
// shown with Monday first, gives (0 - 1) % 7 = -1, and the added 7 turns that into column 6.
int CalendarFirstColumn(int year, int month, int firstDay)
{
    const COleDateTime first(year, month, 1, 0, 0, 0);
    // GetDayOfWeek counts from 1 for Sunday. A date that isn't valid is treated as a Sunday.
    const int weekday = first.GetStatus() == COleDateTime::valid ? first.GetDayOfWeek() - 1 : 0;
    return ((weekday - firstDay) % 7 + 7) % 7;
}

int CalendarWeekRows(int year, int month, int firstDay)
{
    int rows = 1;
    // The loop stops one day short of the month's end so that a month ending in the last column
    // opens no further row. 28 days from column 0 give 4 rows; 31 days from column 6 wrap at 7,
    // 14, 21, 28 and 35 and give 6.
    for (int d = 1, col = CalendarFirstColumn(year, month, firstDay); d < DaysInMonth(year, month); ++d)
        if (++col % 7 == 0)
            ++rows;
    return rows;
}

} // namespace vx

// Turns the point about the frame's centre by the angle, or back by 360 minus the angle. The
// vector runs from the point to the centre, which is why kPi is added again afterwards. In a frame
// 0, 0, 100, 40 at 90 degrees, (100, 20) goes to about (50, 70); the cut to LONG can leave a
// coordinate one short.
POINT CDateTimeDraw::RotatePoint(POINT point, const RECT& frame, BOOL forward) const
{
    // Without an angle the point skips the floating-point path and so stays exact.
    if (angle == 0)
        return point;
    const double cx = (frame.left + frame.right) / 2.0, cy = (frame.top + frame.bottom) / 2.0;
    const double dx = cx - point.x, dy = cy - point.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dy, dx);
    const double t = (forward ? angle : 360 - angle) * kPi / 180.0;
    return POINT{LONG(cx + r * std::cos(a + t + kPi)), LONG(cy + r * std::sin(a + t + kPi))};
}

// Turns just two opposite corners and puts them in order again. A quarter turn makes a 100 by 40
// frame about 40 by 100 around the same centre; at other angles the result is the box those two
// corners span, not the bounds of the turned frame.
RECT CDateTimeDraw::RotateRect(const RECT& frame, BOOL forward) const
{
    if (angle == 0)
        return frame;
    const POINT a = RotatePoint(POINT{frame.left, frame.top}, frame, forward);
    const POINT b = RotatePoint(POINT{frame.right, frame.bottom}, frame, forward);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void CDateTimeDraw::DrawDate(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags) const
{
    DrawText(dc, font, frame, flags, GetDateText());
}

void CDateTimeDraw::DrawTime(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags) const
{
    DrawText(dc, font, frame, flags, GetTimeText());
}

// Lays the line out level and turns it last: the frame is turned back by the angle into box, the
// start point is found there, and that point is turned forward while the run gets the angle
// itself. Flag 0x8000 draws a sample instead, fitted and centred in the frame with no rotation.
void CDateTimeDraw::DrawText(CDC* dc, const CVxFontInfo& fontIn, const RECT& frame, UINT flags,
                             const CString& textIn) const
{
    if (!dc)
        return;
    const bool sample = (flags & 0x8000) != 0;
    const RECT box = sample ? frame : RotateRect(frame, FALSE);
    // This return comes before SaveDC, so there is no saved state to undo.
    if (textIn.IsEmpty() || Height(box) == 0)
        return;
    CString text = textIn;
    CVxFontInfo font = fontIn;
    // A multi-byte font gets full-width digits. CDateTimeObj::MeasureText does the same, and the
    // two must agree or the frame would not match the text.
    if (font.GetMultiByteKind() != 0)
        vx::ToFullWidthDigits(text);
    const int saved = dc->SaveDC();
    // A zero lfWidth lets GDI choose the width that belongs to the font's height.
    if (aspectNormal)
        font.m_logFont.lfWidth = 0;
    CVxString run(font);
    run.m_crBack = dc->GetBkColor();
    SetRunText(run, text);
    run.SetLayoutOption(charSpace);
    POINT at{};
    if (sample) {
        run.FitToBox(dc, Width(box), Height(box), font.m_orgSize);
        run.CalcMetrics(dc, TRUE);
        // m_nInkLeft and m_nInkRight are overhangs beyond the advance m_cx. With an advance of 100
        // and overhangs of -2 and 3 the ink is 105 wide; in a box 125 wide starting at 0 the run
        // starts at 12 and its ink fills 10 to 115.
        const int ink = std::max(run.m_nInkRight - run.m_nInkLeft + run.m_cx, 1);
        at.x = box.left + (Width(box) - ink) / 2 - run.m_nInkLeft;
        at.y = box.top + (Height(box) - run.m_cy) / 2 + run.m_nAscent;
    } else {
        run.SetVertical(vertical);
        run.CalcMetrics(dc, TRUE);
        if (angle % 90 == 0)
            dc->IntersectClipRect(&frame);
        else {
            const RECT clip = RotateRect(box, TRUE);
            dc->IntersectClipRect(&clip);
        }
        // Text of natural proportions in a free frame is not fitted and keeps its font size. The
        // other cases are fitted with length and height swapped for vertical text, and the metrics
        // are taken again because the placement below reads them.
        if (!aspectNormal || fixedFrame) {
            const int w = vertical ? Height(box) : Width(box), h = vertical ? Width(box) : Height(box);
            run.FitToBox(dc, w, h, aspectNormal && fixedFrame ? font.m_orgSize : 0);
            run.CalcMetrics(dc, TRUE);
        }
        const int along = run.m_cx, across = run.m_cy, ascent = run.m_nAscent;
        const int start = run.m_nInkLeft, end = run.m_nInkRight;
        if (!vertical) {
            switch (horizontalAlignment) {
            case 0: at.x = box.left - start; break;
            case 1: at.x = box.left + (Width(box) - along) / 2 - start + (end - start) / 2; break;
            default: at.x = box.right - along - end; break;
            }
            switch (verticalAlignment) {
            case 0: at.y = box.top + ascent; break;
            case 2: at.y = box.bottom - across + ascent; break;
            default: at.y = box.top + (Height(box) - across) / 2 + ascent; break;
            }
        } else {
            // In a free frame vertical text ignores the stored alignments and is centred both
            // ways.
            const int va = fixedFrame ? verticalAlignment : 1;
            const int ha = fixedFrame ? horizontalAlignment : 1;
            // The line runs downwards, so the vertical alignment moves it across, in x, and value
            // 0 puts it at the right edge. The horizontal alignment then moves it along y.
            switch (va) {
            case 0: at.x = box.right - ascent; break;
            case 2: at.x = box.left + across - ascent; break;
            default: at.x = box.left + (Width(box) + across) / 2 - ascent; break;
            }
            switch (ha) {
            case 0: at.y = box.top - start; break;
            case 1: at.y = box.top + (Height(box) - along) / 2 - start; break;
            default: at.y = box.bottom - along - start; break;
            }
        }
        // The point was found in the level box, which shares its centre with frame, so it is
        // turned about frame. SetAngle takes tenths of a degree.
        at = RotatePoint(at, frame, TRUE);
        run.SetAngle(angle * 10);
    }
    run.SetOffset(at.x, at.y);
    run.Draw(dc, flags);
    // Effect 6 is a border around the frame. The null brush keeps Rectangle from painting over the
    // text, and the old pen goes back before pen is destroyed, since GDI can't delete a selected
    // object.
    if (font.m_effect == 6 && !fixedFrame && !sample) {
        CPen pen(PS_SOLID, 1, (flags & 0x40) ? dc->GetTextColor() : font.m_textColor);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&frame);
        dc->SelectObject(oldPen);
    }
    dc->RestoreDC(saved);
}

// Draws a month in one of two layouts, a grid of seven columns (style 1) or one strip with a
// column for each day. Positions are fractions of the level frame; the text helper turns each of
// them by the angle about frameIn.
void CDateTimeDraw::DrawCalendarMonth(CDC* dc, const CVxFontInfo& fontIn, const RECT& frameIn, UINT flags,
                                      int monthOffset)
{
    if (!dc)
        return;
    const int style = (format == 18302 || format == 18305) ? 1 : 0;
    // The month is counted from 0 here so that an offset can cross years. January with offset -1
    // gives index -1, which is month 12 and (-1 - 11) / 12 = -1 year; December with offset 1 gives
    // index 12, January of the next year.
    const int index = month + monthOffset - 1;
    const int shownMonth = (index % 12 + 12) % 12 + 1;
    const int shownYear = year + (index >= 0 ? index / 12 : (index - 11) / 12);
    LoadMonthHolidays(shownYear, shownMonth);

    const RECT frame = RotateRect(frameIn, FALSE);
    const double W = Width(frame), H = Height(frame);
    const double L = frame.left, T = frame.top, B = frame.bottom;
    CVxFontInfo font = fontIn;
    const COLORREF ownColour = font.m_textColor;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&frameIn);

    // Reads font by reference, so colour changes made in the day loop apply to the next call. The
    // y value is the baseline, h becomes the point size and w the character width. A height below
    // 1 draws nothing.
    auto text = [&](const CString& s, double x, double y, double h, double w) {
        if (int(h) <= 0 || s.IsEmpty())
            return;
        CVxFontInfo f = font;
        f.SetPoint(int(h), int(h));
        f.m_logFont.lfWidth = LONG(w);
        CVxString run(f);
        run.m_crBack = dc->GetBkColor();
        SetRunText(run, s);
        run.CalcMetrics(dc, TRUE);
        const POINT at = RotatePoint(POINT{LONG(x), LONG(y)}, frameIn, TRUE);
        run.SetAngle(angle * 10);
        run.SetOffset(at.x, at.y);
        run.Draw(dc, flags);
    };

    struct Layout {
        // Fractions of the frame: A and B are the month number's character width and height, C and
        // D its position from the left and top; E and F are the year's width and height, G its
        // distance from the left and J from the bottom.
        double A, B, C, D, E, F, G, J;
    };
    static const Layout kLayouts[2] = {{0.01, 0.6, 0.02, 0.52, 0.0063, 0.4, 0.023, 0.08},
                                       {0.076, 0.65, 0.14, 0.57, 0.043, 0.3, 0.162, 0.06}};
    const Layout& k = kLayouts[style];
    text(Decimal(shownMonth), L + k.C * W, T + k.D * H, k.B * H, k.A * W);

    const int days = vx::DaysInMonth(shownYear, shownMonth);
    // weekday1 is the real weekday of the 1st with Sunday as 0, used for names and holidays; c0 is
    // its grid column, which depends on the chosen first day.
    const int weekday1 = vx::CalendarFirstColumn(shownYear, shownMonth, 0);
    const int c0 = vx::CalendarFirstColumn(shownYear, shownMonth, firstDayOfWeek);
    const int rows = vx::CalendarWeekRows(shownYear, shownMonth, firstDayOfWeek);
    // The lower limit of 1 keeps the division below from dividing by zero.
    const int columns = style == 1 ? 7 : std::max(days, 1);
    const int colWidth = int(W) / columns;
    // One row more than the weeks, for the weekday names.
    const int q = int(H) / (rows + 1);

    for (int i = 0; i < columns; ++i) {
        const int weekday = style == 1 ? (i + firstDayOfWeek) % 7 : (weekday1 + i) % 7;
        CString name;
        // These formats show the third character of the weekday's string. A shorter string gives
        // an empty name, which the text helper skips.
        if (format >= 18301 && format <= 18303) {
            const CString full = vx::LoadStringOrEmpty(UINT(18791 + weekday));
            name = full.GetLength() > 2 ? full.Mid(2, 1) : CString();
        } else {
            name = vx::LoadStringOrEmpty(UINT(18798 + weekday));
        }
        if (style == 1)
            text(name, L + 0.333 * W + 0.1 * W * i, T + q, q, 0.019 * W);
        else
            text(name, L + 0.05 * W + 0.96 * colWidth * i, T + 0.5 * H, 0.4 * H, colWidth / 5.0);
    }

    // Row 1 holds the weekday names, so the first week starts at 2.
    int row = 2;
    for (int d = 1; d <= days; ++d) {
        const int column = style == 1 ? (c0 + d - 1) % 7 : d - 1;
        // The test for d > 1 keeps a month that starts in column 0 from leaving its first week
        // empty.
        if (style == 1 && d > 1 && column == 0)
            ++row;
        const int weekday = (weekday1 + d - 1) % 7;
        // Flag 0x40 keeps the font's own colour for all days. Otherwise a holiday of the month
        // takes precedence over a weekly one.
        if (flags & 0x40)
            font.m_textColor = ownColour;
        else if (monthHolyday[d - 1])
            font.m_textColor = festColor;
        else if (weekHolyday[weekday])
            font.m_textColor = holiColor;
        else
            font.m_textColor = ownColour;
        double x, y, h, w;
        if (style == 1) {
            x = L + 0.333 * W + 0.1 * W * column;
            y = T + 0.95 * q * row;
            h = 0.9 * q;
            w = 0.0285 * W;
        } else {
            x = L + 0.05 * W + 0.96 * colWidth * column;
            y = B - 0.1 * H;
            h = 0.35 * H;
            w = colWidth / 3.5;
        }
        text(Decimal(d), x, y, h, w);
        if (monthHolyday[d - 1] && holyCircle) {
            if (font.m_logFont.lfCharSet == 128) {
                // The text helper reads font, so a copy without the effect is swapped in for the
                // circle character and swapped out again.
                CVxFontInfo plain = font;
                plain.m_effect = 0;
                std::swap(plain, font);
                text(CString(u"\u25CB"), x, y + 0.1 * h, 1.2 * h, 2 * w);
                std::swap(plain, font);
            } else {
                CPen pen(PS_SOLID, std::max(int(w / 5), 1), font.m_textColor);
                CPen* oldPen = dc->SelectObject(&pen);
                dc->SelectStockObject(NULL_BRUSH);
                const POINT c = RotatePoint(POINT{LONG(x), LONG(y - 0.36 * h)}, frameIn, TRUE);
                // At a quarter turn the digits lie sideways, so the ellipse swaps its half axes.
                const bool turned = angle == 90 || angle == 270;
                const LONG hw = LONG(1.5 * w), hh = LONG(0.5 * h);
                const LONG ex = turned ? hh : hw, ey = turned ? hw : hh;
                dc->Ellipse(c.x - ex, c.y - ey, c.x + ex, c.y + ey);
                dc->SelectObject(oldPen);
            }
        }
    }
    // The last day may have left a holiday colour in font; the year is drawn in the font's own.
    font.m_textColor = ownColour;
    text(Decimal(shownYear), L + k.G * W, B - k.J * H, k.F * H, k.E * W);
    if (font.m_effect == 6) {
        CPen pen(PS_SOLID, 1, (flags & 0x40) ? dc->GetTextColor() : ownColour);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&frameIn);
        dc->SelectObject(oldPen);
    }
    dc->RestoreDC(saved);
}
