/*
 * Draws dialog buttons with pictures, captions and check states into a QImage, and gives them the
 * check and radio behaviour that the owner-draw style takes away. AdoptStyle keeps the requested
 * style in m_initialStyle before the window gets BS_OWNERDRAW, and later code reads the type and
 * alignment from there. Mouse messages and clicks from the Qt widget change m_hot and m_check and
 * invalidate the button, and the widget's paint event then calls Render. CIconButtonSet builds
 * buttons from a table over one shared image list; CZoomBtn paints a look of its own from the same
 * states.
 */
#include "vx/frame/iconbtn.h"

#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/ui/dlg.h"
#include "vx/ui/imagelist.h"

#include "drawnbutton.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QPushButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(CIconButton, CButton)

namespace {

constexpr UINT kMouseLeave = 0x02A3;

const QColor kFace(240, 240, 240);
const QColor kLight(255, 255, 255);
const QColor kShadow(160, 160, 160);
const QColor kActiveCaption(185, 209, 234);

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A level of a colour: each channel moves towards white (above 192) or black (below).
COLORREF Level(COLORREF c, int level)
{
    // Level 192 changes nothing. At 224 a channel of 100 gains 155 * 32 / 63, rounded to 79, and
    // becomes 179.
    auto ch = [level](int v) { return BYTE((v + MulDiv(255 - v, level - 192, 63)) & 0xFF); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// The widget paints what the button renders and reports the mouse entering and leaving.
class IconButtonWidget : public QPushButton {
public:
    IconButtonWidget(CIconButton* owner, QWidget* parent) : QPushButton(parent), m_owner(owner)
    {
        setAutoDefault(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Qt's state is turned into owner-draw item flags at each paint. Hot and checked aren't
        // among them, as the drawing code reads those from the button itself.
        UINT state = 0;
        if (isDown())
            state |= ODS_SELECTED;
        if (!isEnabled())
            state |= ODS_DISABLED;
        if (hasFocus())
            state |= ODS_FOCUS;
        QImage image;
        m_owner->Render(image, state);
        QPainter(this).drawImage(0, 0, image);
    }
    void enterEvent(QEnterEvent* e) override
    {
        m_owner->SendMessage(WM_MOUSEMOVE, 0, 0);
        QPushButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        m_owner->SendMessage(kMouseLeave);
        QPushButton::leaveEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QPushButton::focusInEvent(e);
        // Moving the focus onto a radio button selects it; the focus that comes back with
        // its window or after a menu, or that a press brings, selects nothing: a button
        // that opens a dialog would open it again each time the dialog closes.
        const Qt::FocusReason reason = e->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MouseFocusReason)
            return;
        if (m_owner->IsRadio())
            if (CWnd* parent = m_owner->GetParent())
                parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(m_owner->GetDlgCtrlID()), BN_CLICKED)),
                                    reinterpret_cast<LPARAM>(m_owner->GetSafeHwnd()));
    }

private:
    CIconButton* m_owner;
};

// The order of the casts matters: a CIconButton is also a CButton, but its window style says
// owner-draw, so its type has to come from IsRadio. Other buttons still carry their type in the
// style.
bool IsRadioControl(CWnd* w)
{
    if (auto* b = dynamic_cast<CIconButton*>(w))
        return b->IsRadio();
    if (auto* b = dynamic_cast<CButton*>(w))
        return b->GetButtonStyle() == BS_RADIOBUTTON || b->GetButtonStyle() == BS_AUTORADIOBUTTON;
    return false;
}

} // namespace

CIconButton::CIconButton() = default;
CIconButton::~CIconButton() = default;

// Type values 2 to 6 and 9 hold a check state. The mask drops the type and the bits 0x40 and 0x80
// from the window style, so that BS_OWNERDRAW can take the type's place; what was dropped remains
// readable in m_initialStyle.
DWORD CIconButton::AdoptStyle(DWORD style)
{
    m_initialStyle = style;
    const DWORD type = style & 0xF;
    m_toggles = (type >= 2 && type <= 6) || type == 9;
    return (style & ~DWORD(0xCF)) | BS_OWNERDRAW;
}

BOOL CIconButton::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                           const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext)
{
    return CButton::CreateEx(dwExStyle, lpszClassName, lpszWindowName, AdoptStyle(dwStyle), rect, pParentWnd, nID,
                             pContext);
}

QWidget* CIconButton::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* w = new IconButtonWidget(this, parentWidget);
    // The widget is also the connection's context, so the lambda can't run once the widget is
    // gone.
    QObject::connect(w, &QAbstractButton::clicked, w, [this] { Click(); });
    return w;
}

// With a parent, the dialog control nID gives way to this button, and FALSE means that this
// replacement failed. A missing picture is no failure, since SetImage returns TRUE for a null list
// or a negative index too.
BOOL CIconButton::Setup(UINT nID, CWnd* pParent, CImageList* list, int index, WORD flags)
{
    if (pParent) {
        if (!vx::ReplaceDlgItem(*this, int(nID), pParent))
            return FALSE;
    } else if (m_hWnd) {
        m_initialStyle = GetStyle();
    }
    m_flags = flags;
    return SetImage(list, index);
}

BOOL CIconButton::SetImage(CImageList* list, int index)
{
    // DrawImage prefers m_icon to the list, so a picture left from SetIconImage would hide the new
    // one.
    m_icon.reset();
    int cx = 0, cy = 0;
    if (list && index >= 0 && list->GetIconSize(&cx, &cy)) {
        m_imageWidth = cx;
        m_imageHeight = cy;
        m_pImageList = list;
        m_imageIndex = index;
        m_hasImage = true;
    }
    if (m_hWnd)
        Invalidate(FALSE);
    return TRUE;
}

BOOL CIconButton::SetIconImage(const QImage& picture, COLORREF transparent)
{
    m_icon.reset();
    if (picture.isNull())
        return FALSE;
    QImage icon = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    // The colour alone is compared, without alpha. A match becomes fully transparent, so that
    // DrawImage also leaves it out when greying.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if ((icon.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
                icon.setPixel(x, y, 0);
    m_icon = std::make_unique<QImage>(std::move(icon));
    m_imageWidth = m_icon->width();
    m_imageHeight = m_icon->height();
    m_pImageList = nullptr;
    m_imageIndex = -1;
    m_hasImage = true;
    if (m_hWnd)
        Invalidate(FALSE);
    return TRUE;
}

// Reached from the widget's clicked signal and from BM_CLICK. The check state is settled before
// the parent is told, so its BN_CLICKED handler reads the new one. A click can switch a radio
// button on but not off; the other toggling types go from 0 to 1, and from 1 or 2 to 0.
void CIconButton::Click()
{
    if (m_toggles) {
        if (IsRadio()) {
            m_check = 1;
            ModifyStyle(0, WS_TABSTOP);
        } else {
            m_check = m_check ? 0 : 1;
        }
        UncheckGroup();
        Invalidate(FALSE);
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(GetDlgCtrlID()), BN_CLICKED)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// An automatic radio button that is checked clears its neighbours; other types return at once. The
// messages sent to the neighbours set 0, so an icon button among them leaves its own UncheckGroup
// at the first test and nothing recurses.
void CIconButton::UncheckGroup()
{
    if (m_check != 1 || (m_initialStyle & 0xF) != BS_AUTORADIOBUTTON)
        return;
    CWnd* parent = GetParent();
    if (!parent)
        return;
    const std::vector<CWnd*> kids = parent->GetChildren();
    const auto me = std::find(kids.begin(), kids.end(), this);
    if (me == kids.end())
        return;
    auto clear = [](CWnd* w) {
        w->SendMessage(BM_SETCHECK, 0);
        // Leaves the checked button as the group's tab stop.
        w->ModifyStyle(WS_TABSTOP, 0);
    };
    // Backwards to the group's first control, forwards to the next group; a control that is
    // not a radio button ends the walk.
    if (!(GetStyle() & WS_GROUP)) {
        // In a row A (WS_GROUP), B, C, D, E (WS_GROUP) with C checked, this clears B, then A, and
        // stops there because A starts the group. The walk forwards clears D and stops before E.
        for (auto it = me; it != kids.begin();) {
            --it;
            if (!IsRadioControl(*it))
                break;
            clear(*it);
            if ((*it)->GetStyle() & WS_GROUP)
                break;
        }
    }
    for (auto it = me + 1; it != kids.end(); ++it) {
        // Tested before clearing, unlike in the walk backwards: here WS_GROUP marks the first
        // control of the next group, which must keep its check.
        if (((*it)->GetStyle() & WS_GROUP) || !IsRadioControl(*it))
            break;
        clear(*it);
    }
}

LRESULT CIconButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        if (!m_hot) {
            m_hot = true;
            Invalidate(FALSE);
        }
        return 0;
    case kMouseLeave:
        m_hot = false;
        Invalidate(FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case BM_GETCHECK:
        return m_check;
    case BM_SETCHECK:
        // Anything above 2 counts as 2, the state that DrawImage shows greyed.
        m_check = BYTE(std::min<WPARAM>(wParam, 2));
        if (m_check == 1 && IsRadio())
            ModifyStyle(0, WS_TABSTOP);
        UncheckGroup();
        Invalidate(FALSE);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled())
            Click();
        return 0;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

// The order of the steps is fixed. The face comes first, since DrawFace shrinks or shifts rect for
// what lies on top; then come the picture, the mirroring and the caption.
void CIconButton::Render(QImage& image, UINT state)
{
    CRect client;
    GetClientRect(&client);
    // An empty client area still gives one pixel, as QPainter can't paint on a null image.
    const int w = std::max(1, int(client.right));
    const int h = std::max(1, int(client.bottom));
    image = QImage(w, h, QImage::Format_RGB32);
    image.fill(kFace);
    QRect rect(0, 0, w, h);
    if (m_flags & GlossyOutline)
        DrawGlossyFace(image, state, true);
    else if (m_flags & Glossy)
        DrawGlossyFace(image, state, false);
    else
        DrawFace(image, rect, state);
    CString text;
    GetWindowText(text);
    const bool caption = (m_flags & ShowCaption) && !text.IsEmpty();
    QRect picture(0, 0, m_imageWidth, m_imageHeight);
    picture.moveCenter(rect.center());
    QRect label = rect;
    // The picture moves to one edge and the caption gets the rest. With rect from 2 to 97 and a
    // picture 16 wide, the last branch puts the picture at 7 to 22 and the caption at 28 to 97.
    // The min and max calls keep the label from turning inside out when the picture leaves no
    // room.
    if (caption && m_hasImage) {
        if (m_initialStyle & BS_TOP) {
            picture.moveBottom(rect.bottom() - 1);
            label.setBottom(std::max(label.top(), picture.top() - 2));
        } else if (m_initialStyle & BS_BOTTOM) {
            picture.moveTop(rect.top() + 1);
            label.setTop(std::min(label.bottom(), picture.bottom() + 2));
        } else {
            picture.moveLeft(rect.left() + 5);
            label.setLeft(std::min(label.right(), picture.right() + 6));
        }
    }
    if (m_hasImage)
        DrawImage(image, picture, state);
    // The face turns over right to left; the caption is written afterwards so it still reads.
    if (GetExStyle() & WS_EX_LAYOUTRTL) {
        image = image.mirrored(true, false);
        // Mirrors the label's position alone: in an image 100 wide, a label from 28 to 97 moves to
        // 2 to 71.
        label.moveLeft(w - 1 - label.right());
    }
    if (caption)
        DrawLabel(image, label, text, state);
}

void CIconButton::DrawFace(QImage& image, QRect& rect, UINT state)
{
    QPainter p(&image);
    QColor face = kFace, light = kLight, dark = kShadow;
    if (m_face != 0xFFFFFFFF) {
        face = Q(m_face);
        light = Q(Level(m_face, 224));
        dark = Q(Level(m_face, 128));
    }
    const bool checked = m_toggles && m_check == 1;
    // Pointing at a checked button swaps the halftone for the plain face, while the sunken edge
    // below stays.
    if (checked && !m_hot) {
        if (state & ODS_FOCUS) {
            p.fillRect(rect, kActiveCaption);
        } else {
            // The halftone of face and light.
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    image.setPixelColor(x, y, (x + y) % 2 ? light : face);
        }
    } else {
        p.fillRect(rect, face);
    }
    const QRect edge = rect.adjusted(0, 0, -1, -1);
    if (!(state & ODS_SELECTED) && !checked) {
        if (m_hot) {
            p.setPen(light);
            p.drawLine(edge.topLeft(), edge.topRight());
            p.drawLine(edge.topLeft(), edge.bottomLeft());
            p.setPen(dark);
            p.drawLine(edge.bottomLeft(), edge.bottomRight());
            p.drawLine(edge.topRight(), edge.bottomRight());
        }
        // Raised, the content loses 2 on each side and its centre stays. In the sunken case, 3 at
        // the top left against 1 at the bottom right moves the centre by 1.
        rect.adjust(2, 2, -2, -2);
        if ((state & ODS_FOCUS) && !m_hot) {
            QPen dots(QColor(0, 0, 0));
            dots.setStyle(Qt::DotLine);
            p.setPen(dots);
            p.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    } else {
        p.setPen(dark);
        p.drawLine(edge.topLeft(), edge.topRight());
        p.drawLine(edge.topLeft(), edge.bottomLeft());
        p.setPen(light);
        p.drawLine(edge.bottomLeft(), edge.bottomRight());
        p.drawLine(edge.topRight(), edge.bottomRight());
        // The content shifts down and right.
        rect.adjust(3, 3, -1, -1);
    }
}

// Unlike DrawFace, this leaves the content rectangle alone, so a pressed glossy button doesn't
// shift its picture.
void CIconButton::DrawGlossyFace(QImage& image, UINT state, bool outline)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), kFace);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, image.width() - 1, image.height() - 1), 3, 3);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, kFace);
    g.setColorAt(0.9, kFace);
    g.setColorAt(1, kShadow);
    p.fillPath(shape, g);
    const bool pressed = (state & ODS_SELECTED) || (m_toggles && m_check == 1);
    // The strength of the white laid over the shape: pressed or checked covers the gradient
    // completely, hot lets half of it through, and 0 skips the layer.
    const int alpha = pressed ? 255 : m_hot ? 128 : 0;
    if (alpha) {
        QColor hi = kLight;
        hi.setAlpha(alpha);
        p.fillPath(shape, hi);
    }
    if (outline) {
        p.setPen(QPen(kShadow, 1.5));
        p.drawPath(shape);
    }
}

void CIconButton::DrawImage(QImage& image, const QRect& rect, UINT state)
{
    // Check state 2 greys the picture as if the button were disabled; the caption, in DrawLabel,
    // goes by state alone.
    const bool disabled = (state & (ODS_GRAYED | ODS_DISABLED)) || m_check == 2;
    QImage picture;
    if (m_icon) {
        picture = *m_icon;
    } else if (m_pImageList && m_imageIndex >= 0) {
        // The list's picture is drawn onto a transparent image first, so that greying can tell
        // drawn pixels from background by their alpha.
        picture = QImage(m_imageWidth, m_imageHeight, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        CDC dc;
        if (dc.AttachImage(&picture)) {
            m_pImageList->Draw(&dc, m_imageIndex, POINT{0, 0}, 1 /* transparent */);
            dc.DeleteDC();
        }
    }
    if (picture.isNull())
        return;
    if (disabled) {
        // Greyed: every drawn pixel becomes the shadow colour.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 0)
                    picture.setPixel(x, y, kShadow.rgb());
    }
    QPainter p(&image);
    p.drawImage(rect.topLeft(), picture);
}

void CIconButton::DrawLabel(QImage& image, const QRect& rect, const CString& text, UINT state)
{
    QPainter p(&image);
    const bool disabled = state & (ODS_GRAYED | ODS_DISABLED);
    p.setPen(disabled ? kShadow : Q(m_text));
    QString s = QString::fromUtf16(text.GetString());
    const bool prefix = !(m_initialStyle & 0x80);
    // A doubled ampersand is parked as a control character so that it outlasts the removal of the
    // single ones: A&&B &C becomes A&B C.
    if (prefix)
        s.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Right to left, left and right alignment trade places as the face did.
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        p.setLayoutDirection(Qt::RightToLeft);
    int align = Qt::AlignVCenter;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it is compared as a whole and tested before
    // BS_RIGHT.
    if ((m_initialStyle & BS_CENTER) == BS_CENTER)
        align |= Qt::AlignHCenter;
    else if (m_initialStyle & BS_RIGHT)
        align |= Qt::AlignRight;
    const int width = p.fontMetrics().horizontalAdvance(s);
    // Integer division makes this true once the text is at least as wide as the label: 120 in 80
    // gives 1 + 1 and wraps, 60 in 80 gives 0 + 1 and doesn't.
    const bool lines = !disabled && width / std::max(1, rect.width()) + 1 >= 2;
    // A disabled caption stays on one line.
    if (lines)
        p.drawText(rect, align | Qt::TextWordWrap, s);
    else
        p.drawText(rect, align, p.fontMetrics().elidedText(s, Qt::ElideNone, rect.width()));
}

// ---- CZoomBtn ------------------------------------------------------------------------------

BOOL CZoomBtn::Subclass(int sign, UINT nID, CWnd* pParent)
{
    m_nSign = sign;
    return pParent && vx::ReplaceDlgItem(*this, int(nID), pParent);
}

int vx::DrawnButtonState(const CIconButton& button, UINT itemState)
{
    if ((itemState & ODS_SELECTED) || button.GetCheckState() == 1)
        return 1;
    return button.IsHot() ? 2 : 0;
}

// The button's image has see-through parts, so the parent has to repaint what lies beneath when
// the look changes. Recording the state keeps the paint that follows from asking again, which
// would otherwise go on without end.
bool vx::NoteDrawnButtonState(CIconButton& button, int state, int& lastState)
{
    if (state == lastState)
        return false;
    if (CWnd* parent = button.GetParent()) {
        CRect r;
        button.GetWindowRect(&r);
        parent->ScreenToClient(&r);
        parent->InvalidateRect(&r, TRUE);
    }
    lastState = state;
    return true;
}

void vx::StartDrawnButtonImage(CIconButton& button, QImage& image)
{
    CRect client;
    button.GetClientRect(&client);
    image = QImage(std::max(1, int(client.right)), std::max(1, int(client.bottom)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
}

int CZoomBtn::VisualState(UINT itemState) const { return vx::DrawnButtonState(*this, itemState); }

bool CZoomBtn::Paint(QImage& image, UINT itemState)
{
    const int state = VisualState(itemState);
    const bool changed = vx::NoteDrawnButtonState(*this, state, m_nLastState);
    vx::StartDrawnButtonImage(*this, image);
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (state) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0, 0, w - 1, h - 1), 3, 3);
        p.fillPath(box, state == 1 ? QColor(192, 192, 192, 128) : QColor(255, 255, 255, 128));
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawPath(box);
    }
    const QRectF knob = QRectF(0, 0, w - 1, h - 1).adjusted(2.5, 2.5, -2.5, -2.5);
    QRadialGradient body(knob.topLeft(), std::max(knob.width(), knob.height()));
    body.setColorAt(0, QColor(176, 196, 222));
    body.setColorAt(1, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(knob);
    const QRectF shine(knob.x() + 1, knob.y() + 1, knob.width() / 2, knob.height() / 2);
    QRadialGradient hi(shine.center(), shine.width() / 2);
    hi.setColorAt(0, Qt::white);
    hi.setColorAt(1, QColor(176, 196, 222));
    p.setBrush(hi);
    p.drawEllipse(shine);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(112, 128, 144), 1.7));
    p.drawEllipse(knob);
    p.setPen(QPen(QColor(40, 40, 40), 2.2));
    const double cy = knob.y() + knob.height() / 2, cx = knob.x() + knob.width() / 2;
    p.drawLine(QPointF(knob.x() + 2.5, cy), QPointF(knob.right() - 2.5, cy));
    // Sign 0 adds the upright stroke and so makes a plus; any other value leaves a minus.
    if (m_nSign == 0)
        p.drawLine(QPointF(cx, knob.y() + 2.5), QPointF(cx, knob.bottom() - 2.5));
    // The painter has to be finished before the image it works on is replaced.
    p.end();
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        image = image.mirrored(true, false);
    return changed;
}

// ---- CIconButtonSet ------------------------------------------------------------------------

CIconButtonSet::CIconButtonSet() = default;
CIconButtonSet::~CIconButtonSet() = default;

// A bitmapId of 0 skips the loading, and the buttons get the list as it stands. The set owns the
// list while the buttons keep bare pointers to it; it is created once and then reused, so its
// address stays the same when Attach runs again.
BOOL CIconButtonSet::Attach(CWnd* dialog, const IconButtonEntry* table, int count, UINT bitmapId, int cells)
{
    if (!m_pImageList)
        m_pImageList = std::make_unique<CImageList>();
    if (bitmapId) {
        const bool mirror = dialog && (dialog->GetExStyle() & WS_EX_LAYOUTRTL);
        if (!LoadImageListFromBitmap(*m_pImageList, bitmapId, mirror, cells))
            return FALSE;
    }
    CreateButtons(dialog, table, count, m_pImageList.get());
    return TRUE;
}

void CIconButtonSet::CreateButtons(CWnd* dialog, const IconButtonEntry* table, int count, CImageList* list)
{
    m_pButtons.reset();
    m_count = 0;
    if (!dialog || !table || count <= 0)
        return;
    m_pButtons = std::make_unique<CIconButton[]>(size_t(count));
    m_count = count;
    for (int i = 0; i < count; ++i) {
        // An entry whose control isn't in the dialog keeps an unused button in its slot, so that
        // the index for GetButton remains the index in the table.
        if (dialog->GetDlgItem(int(table[i].id)))
            m_pButtons[size_t(i)].Setup(table[i].id, dialog, list, table[i].image, table[i].flags);
    }
}

CIconButton* CIconButtonSet::GetButton(int index) const
{
    if (!m_pButtons || index < 0 || index >= m_count)
        return nullptr;
    return &m_pButtons[size_t(index)];
}
