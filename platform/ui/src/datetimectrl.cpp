// The date and time picker on QDateTimeEdit.
#include "vx/ui/datetimectrl.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDateTimeEdit>

IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

namespace {

// Milliseconds and the day of the week are dropped, so comparisons made through this work to whole
// seconds.
QDateTime ToQ(const SYSTEMTIME& st)
{
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond));
}

SYSTEMTIME FromQ(const QDateTime& dt)
{
    SYSTEMTIME st{};
    st.wYear = WORD(dt.date().year());
    st.wMonth = WORD(dt.date().month());
    st.wDay = WORD(dt.date().day());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0: 7 % 7 gives 0 and
    // the other days keep their number.
    st.wDayOfWeek = WORD(dt.date().dayOfWeek() % 7);
    st.wHour = WORD(dt.time().hour());
    st.wMinute = WORD(dt.time().minute());
    st.wSecond = WORD(dt.time().second());
    return st;
}

bool Valid(const SYSTEMTIME& st)
{
    return QDate::isValid(st.wYear, st.wMonth, st.wDay) && QTime::isValid(st.wHour, st.wMinute, st.wSecond);
}

// The classic picture letters in Qt's form: "tt" (AM/PM) becomes "AP"; the rest agree.
QString QtFormat(const CString& format)
{
    QString f = QString::fromUtf16(format.GetString(), format.GetLength());
    // The pair goes first: "h:mm tt" becomes "h:mm AP", whereas replacing single letters first
    // would give "h:mm AA".
    f.replace(QStringLiteral("tt"), QStringLiteral("AP"));
    f.replace(QLatin1Char('t'), QStringLiteral("A"));
    return f;
}

// Tells the control when the calendar pops up.
class DropDownWatch : public QObject {
public:
    DropDownWatch(QObject* parent, std::function<void()> shown) : QObject(parent), m_shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only observes: the base filter returns false, so the calendar still gets the event.
        if (event->type() == QEvent::Show)
            m_shown();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
};

} // namespace

QWidget* CDateTimeCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* e = new QDateTimeEdit(parentWidget);
    const DWORD style = DWORD(cs.style);
    GetLocalTime(&m_value);
    m_value.wMilliseconds = 0;
    // The whole mask is compared because in Win32 DTS_TIMEFORMAT includes the DTS_UPDOWN bit; a
    // nonzero test would take a date field with spin buttons for a time field.
    const bool time = (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    e->setCalendarPopup(!time && !(style & DTS_UPDOWN));
    e->setDateTimeRange(ToQ(m_min), ToQ(m_max));
    e->setDisplayFormat(time ? QStringLiteral("HH:mm:ss")
                             : (style & DTS_LONGDATEFORMAT) ? QStringLiteral("dddd, d MMMM yyyy")
                                                            : QStringLiteral("yyyy-MM-dd"));
    e->setDateTime(ToQ(m_value));
    // Connected after the range and value are set, so filling the new widget does not count as a
    // user edit.
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime&) { UserChanged(); });
    // The calendar widget is available only in popup mode. The watcher is a child of the editor
    // and is deleted with it.
    if (e->calendarPopup())
        e->calendarWidget()->installEventFilter(new DropDownWatch(e, [this] { DroppedDown(); }));
    return e;
}

// Pushes the stored range and value into the widget. m_bUpdating makes UserChanged ignore the
// signals this raises, so a value set by message sends no change notification.
void CDateTimeCtrl::Show()
{
    auto* e = qobject_cast<QDateTimeEdit*>(m_pWidget);
    if (!e)
        return;
    m_bUpdating = true;
    e->setDateTimeRange(ToQ(m_min), ToQ(m_max));
    // A field without a value shows blank: the lowest value with a blank special text.
    e->setSpecialValueText(m_bNone ? QStringLiteral(" ") : QString());
    // The special text appears only at the minimum, so the widget is moved there while m_value
    // keeps the last real value.
    e->setDateTime(m_bNone ? e->minimumDateTime() : ToQ(m_value));
    m_bUpdating = false;
}

void CDateTimeCtrl::UserChanged()
{
    auto* e = qobject_cast<QDateTimeEdit*>(m_pWidget);
    if (m_bUpdating || !e)
        return;
    const SYSTEMTIME st = FromQ(e->dateTime());
    // The widget holds the part it shows; the other part is kept.
    if (IsTimeFormat()) {
        // A time field holding 5 March 10:00 that is edited to 11:30 still holds 5 March.
        m_value.wHour = st.wHour;
        m_value.wMinute = st.wMinute;
        m_value.wSecond = st.wSecond;
    } else {
        m_value.wYear = st.wYear;
        m_value.wMonth = st.wMonth;
        m_value.wDay = st.wDay;
        m_value.wDayOfWeek = st.wDayOfWeek;
    }
    // An edit gives a blank field a value. The state is complete before the hook and the
    // notification run, so a handler that reads the time gets the new one.
    m_bNone = false;
    OnDateTimeChange();
    NMDATETIMECHANGE n{};
    n.dwFlags = GDT_VALID;
    n.st = m_value;
    SendNotify(n.nmhdr, DTN_DATETIMECHANGE);
}

void CDateTimeCtrl::DroppedDown()
{
    OnDropDown();
    NMHDR h{};
    SendNotify(h, DTN_DROPDOWN);
}

// For a blank field the handler answers GDT_NONE and leaves the destination unwritten.
DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* pTimeDest) const
{
    return DWORD(Send(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}

// A null pointer asks for the blank state, which DefWindowProc grants only with DTS_SHOWNONE.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew)
{
    return BOOL(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}

// A null end leaves its flag out, and the handler then puts the default limit there instead of
// keeping the old one.
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange)
{
    SYSTEMTIME both[2] = {};
    DWORD flags = 0;
    if (pMinRange) {
        both[0] = *pMinRange;
        flags |= GDTR_MIN;
    }
    if (pMaxRange) {
        both[1] = *pMaxRange;
        flags |= GDTR_MAX;
    }
    return BOOL(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(both)));
}

DWORD CDateTimeCtrl::GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const
{
    SYSTEMTIME both[2] = {};
    const DWORD flags = DWORD(Send(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(both)));
    if (pMinRange)
        *pMinRange = both[0];
    if (pMaxRange)
        *pMaxRange = both[1];
    return flags;
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat)
{
    return BOOL(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}

LRESULT CDateTimeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case DTM_GETSYSTEMTIME: {
        auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!st)
            return GDT_ERROR;
        if (m_bNone)
            return GDT_NONE;
        *st = m_value;
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
        if (int(wParam) == GDT_NONE) {
            if (!(m_dwStyle & DTS_SHOWNONE))
                return FALSE;
            m_bNone = true;
            Show();
            return TRUE;
        }
        const auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (int(wParam) != GDT_VALID || !st || !Valid(*st))
            return FALSE;
        const QDateTime v = ToQ(*st);
        if (v < ToQ(m_min) || v > ToQ(m_max))
            return FALSE;
        // The round trip through Qt computes the day of the week, whatever the caller passed; the
        // milliseconds it loses are copied back next.
        m_value = FromQ(v);
        m_value.wMilliseconds = st->wMilliseconds;
        m_bNone = false;
        Show();
        return TRUE;
    }
    case DTM_GETRANGE: {
        if (auto* both = reinterpret_cast<SYSTEMTIME*>(lParam)) {
            both[0] = m_min;
            both[1] = m_max;
        }
        return GDTR_MIN | GDTR_MAX;
    }
    case DTM_SETRANGE: {
        const auto* both = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (!both)
            return FALSE;
        // The third field is the day of the week, so the defaults read 14 September 1752 and 31
        // December 9999.
        SYSTEMTIME lo = (wParam & GDTR_MIN) ? both[0] : SYSTEMTIME{1752, 9, 0, 14, 0, 0, 0, 0};
        SYSTEMTIME hi = (wParam & GDTR_MAX) ? both[1] : SYSTEMTIME{9999, 12, 0, 31, 23, 59, 59, 999};
        // Both ends are checked before either is stored, so a refused call leaves the old range in
        // place.
        if (!Valid(lo) || !Valid(hi) || ToQ(lo) > ToQ(hi))
            return FALSE;
        m_min = lo;
        m_max = hi;
        // A value outside the new range moves to its nearer end.
        if (ToQ(m_value) < ToQ(m_min))
            m_value = m_min;
        if (ToQ(m_value) > ToQ(m_max))
            m_value = m_max;
        Show();
        return TRUE;
    }
    case DTM_SETFORMATW: {
        auto* e = qobject_cast<QDateTimeEdit*>(m_pWidget);
        const auto* f = reinterpret_cast<LPCWSTR>(lParam);
        m_format = f ? CString(f) : CString();
        if (e) {
            // A new format may make the editor raise a change signal, which must not pass as a
            // user edit.
            m_bUpdating = true;
            if (f)
                e->setDisplayFormat(QtFormat(m_format));
            else
                e->setDisplayFormat(IsTimeFormat() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
            m_bUpdating = false;
        }
        return TRUE;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
