// GDI+ fonts and text through Qt's text layout.
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiplus.h"

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <atomic>

namespace {
// Atomic, so the mapper can be replaced while another thread is building a font.
std::atomic<vx::GdiplusFaceMapper> g_mapper{nullptr};

// A negative n means that s ends with a null; otherwise exactly n units are taken, without looking
// for a terminator. A null s gives an empty string.
QString FromWide(const WCHAR* s, int n = -1)
{
    if (!s)
        return {};
    if (n < 0)
        for (n = 0; s[n]; ++n) {
        }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), n);
}
}  // namespace

void vx::SetGdiplusFaceMapper(GdiplusFaceMapper mapper) { g_mapper = mapper; }

namespace Gdiplus {

Font::Font(const WCHAR* family, REAL emSize, INT style, Unit unit)
    : m_family(FromWide(family)), m_size(emSize), m_style(style), m_unit(unit)
{
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(emSize > 0) || unit == UnitDisplay)
        m_status = InvalidParameter;
}

Font::Font(CDC*, const LOGFONTW* lf) { FromLogFont(lf); }

Font::Font(CDC*, const CFont* font)
{
    if (!font || !font->GetSafeHandle()) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(&font->m_lf);
}

void Font::FromLogFont(const LOGFONTW* lf)
{
    if (!lf || lf->lfHeight == 0) {
        m_status = InvalidParameter;
        return;
    }
    int n = 0;
    // The face name may fill the whole array without a terminator, so the count is bounded and
    // passed on explicitly.
    while (n < LF_FACESIZE && lf->lfFaceName[n])
        ++n;
    m_family = FromWide(lf->lfFaceName, n);
    // The sign is dropped, so heights of -16 and 16 both give 16. UnitPixel keeps ToQFont from
    // scaling the size by the resolution.
    m_size = REAL(lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight);
    m_unit = UnitPixel;
    // Weights from 600 up become bold; 400 and 500 stay regular, as the style has just one bold
    // flag.
    m_style = (lf->lfWeight >= 600 ? FontStyleBold : 0) | (lf->lfItalic ? FontStyleItalic : 0) |
              (lf->lfUnderline ? FontStyleUnderline : 0) | (lf->lfStrikeOut ? FontStyleStrikeout : 0);
}

QFont Font::ToQFont(REAL dpi) const
{
    // Loaded once, so the null test and the call see the same pointer even if the mapper changes
    // in between.
    const vx::GdiplusFaceMapper map = g_mapper;
    QFont f(map ? map(m_family) : m_family);
    double px = m_size;
    // Converts the size to pixels at the given resolution: 12 points at 96 dpi are 16 pixels.
    // Units not listed are taken as pixels already.
    switch (m_unit) {
    case UnitPoint: px = m_size * dpi / 72.0; break;
    case UnitInch: px = m_size * dpi; break;
    case UnitDocument: px = m_size * dpi / 300.0; break;
    case UnitMillimeter: px = m_size * dpi / 25.4; break;
    default: break;
    }
    // Rounds to the nearest whole pixel, so 10 points at 96 dpi (13.33) become 13. At least 1 is
    // kept because Qt refuses a pixel size of zero.
    f.setPixelSize(std::max(1, int(px + 0.5)));
    f.setBold(m_style & FontStyleBold);
    f.setItalic(m_style & FontStyleItalic);
    f.setUnderline(m_style & FontStyleUnderline);
    f.setStrikeOut(m_style & FontStyleStrikeout);
    return f;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    // The range test relies on the hints being consecutive enum values between these two.
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return InvalidParameter;
    m_textHint = hint;
    return Ok;
}

REAL Graphics::GetDpiY() const
{
    // A device context takes precedence over a bitmap. A bitmap resolution of 1 or less is treated
    // as not set, and 96 is used.
    if (m_dc)
        return REAL(m_dc->GetDeviceCaps(LOGPIXELSY));
    const REAL r = m_bitmap ? m_bitmap->GetVerticalResolution() : 0;
    return r > 1 ? r : 96.0f;
}

// Shared by DrawString and MeasureString so that both use the same font, line breaks and
// placement. The outputs are written only on success.
Status Graphics::TextBox(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, QString* out, QFont* qfont, QRectF* box, int* flags) const
{
    if (!text || !font || length < -1)
        return InvalidParameter;
    if (font->GetLastStatus() != Ok)
        return InvalidParameter;
    QString s = FromWide(text, length);
    // Pairs must be replaced before single carriage returns, or "a\r\nb" would end up with two
    // line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    const StringFormat def;
    const StringFormat& f = format ? *format : def;
    const bool rtl = f.GetFormatFlags() & StringFormatFlagsDirectionRightToLeft;
    // One missing dimension is enough: a layout 100 wide and 0 high is also treated as a mere
    // anchor point, without wrapping.
    const bool anchored = layout.Width <= 0 || layout.Height <= 0;
    int fl = 0;
    switch (f.GetAlignment()) {
    case StringAlignmentCenter: fl |= Qt::AlignHCenter; break;
    // Near and far follow the reading direction, so far is the left edge for right-to-left text.
    case StringAlignmentFar: fl |= rtl ? Qt::AlignLeft : Qt::AlignRight; break;
    default: fl |= rtl ? Qt::AlignRight : Qt::AlignLeft; break;
    }
    switch (f.GetLineAlignment()) {
    case StringAlignmentCenter: fl |= Qt::AlignVCenter; break;
    case StringAlignmentFar: fl |= Qt::AlignBottom; break;
    default: fl |= Qt::AlignTop; break;
    }
    if (!anchored && !(f.GetFormatFlags() & StringFormatFlagsNoWrap))
        fl |= Qt::TextWordWrap;
    const QFont qf = font->ToQFont(GetDpiY());
    const QFontMetricsF fm(qf);
    QRectF b;
    if (anchored) {
        // The text's own size, placed by the alignments around the anchor.
        const QRectF size = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), fl & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
        // Text of 80 by 20 anchored at (100, 50), centred and with far line alignment, gets its
        // corner at (60, 30).
        double x = layout.X, y = layout.Y;
        if (fl & Qt::AlignHCenter)
            x -= size.width() / 2;
        else if (fl & Qt::AlignRight)
            x -= size.width();
        if (fl & Qt::AlignVCenter)
            y -= size.height() / 2;
        else if (fl & Qt::AlignBottom)
            y -= size.height();
        b = QRectF(x, y, size.width(), size.height());
    } else {
        b = fm.boundingRect(QRectF(layout.X, layout.Y, layout.Width, layout.Height), fl, s);
    }
    *out = s;
    *qfont = qf;
    *box = anchored ? b : QRectF(layout.X, layout.Y, layout.Width, layout.Height);
    *flags = fl;
    return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush)
{
    if (!brush)
        return InvalidParameter;
    QString s;
    QFont qf;
    QRectF box;
    int fl = 0;
    // Arguments are checked before Begin, so a refused call never opens the painter.
    if (const Status st = TextBox(text, length, font, layout, format, &s, &qf, &box, &fl); st != Ok)
        return st;
    const bool anchored = layout.Width <= 0 || layout.Height <= 0;
    QPainter p;
    if (!Begin(p))
        return WrongState;
    const bool aa = m_textHint != TextRenderingHintSingleBitPerPixel && m_textHint != TextRenderingHintSingleBitPerPixelGridFit;
    qf.setStyleStrategy(aa ? QFont::PreferAntialias : QFont::NoAntialias);
    p.setRenderHint(QPainter::TextAntialiasing, aa);
    p.setFont(qf);
    // The brush becomes the pen because Qt draws text with the pen; this way gradients and
    // textures colour the glyphs too.
    p.setPen(QPen(brush->ToQBrush(), 0));
    // Alignment stays absolute; right-to-left only orders the characters.
    fl |= Qt::AlignAbsolute;
    if (format && (format->GetFormatFlags() & StringFormatFlagsDirectionRightToLeft))
        fl |= Qt::TextForceRightToLeft;
    // drawText clips to the box unless told otherwise. Anchored text has no layout to be clipped
    // to, as its box is only a measurement.
    if (anchored || (format && (format->GetFormatFlags() & StringFormatFlagsNoClip)))
        fl |= Qt::TextDontClip;
    // TextBox has already worked the alignment into the anchored box, so the text is simply set at
    // its top-left corner.
    if (anchored)
        fl = (fl & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom)) | Qt::AlignLeft | Qt::AlignTop;
    p.drawText(box, fl, s);
    End(p);
    return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush)
{
    // The zero size marks the origin as an anchor point for TextBox.
    return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounds) const
{
    if (!bounds)
        return InvalidParameter;
    QString s;
    QFont qf;
    QRectF box;
    int fl = 0;
    if (const Status st = TextBox(text, length, font, layout, format, &s, &qf, &box, &fl); st != Ok)
        return st;
    // An anchored box is already the text's own size. Otherwise the wrapped text is measured and
    // cut to the layout: in a box 100 wide, text 60 wide reports 60 and text 140 wide reports at
    // most 100.
    if (layout.Width > 0 && layout.Height > 0)
        box = QFontMetricsF(qf).boundingRect(box, fl, s).intersected(box);
    *bounds = RectF(REAL(box.x()), REAL(box.y()), REAL(box.width()), REAL(box.height()));
    return Ok;
}

}  // namespace Gdiplus
