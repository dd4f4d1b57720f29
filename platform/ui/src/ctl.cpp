// The standard controls on Qt widgets.
#include "vx/ui/ctl.h"

#include "vx/ui/commctl.h"
#include "vx/ui/datetimectrl.h"

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetrics>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <algorithm>

// Runs buttons, edits, statics, combo boxes and list boxes on Qt widgets while keeping the Windows
// message interface. Many members only send a message to their own window, and DefWindowProc then
// works on the widget, so a class that handles the message can step in. User actions come the
// other way: Qt signals copy the content to the widget's title, which serves as the window text,
// and Notify sends WM_COMMAND to the parent. The flags m_bReady, m_bSilent and m_bSyncing in
// ControlWnd keep creation, changes by the program and title updates from setting off false
// notices or endless rounds.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {

QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
// A null pointer becomes an empty string, so a text message with a zero lParam is handled as empty
// text.
QString ToQ(LPCTSTR s) { return QString::fromUtf16(s ? s : u""); }
CString FromQ(const QString& s) { return CString(s.toStdU16String()); }

// Copies an item text the classic way: the caller's buffer is big enough for the length the
// matching "get length" message gave.
LRESULT CopyOut(const QString& s, LPARAM lParam)
{
    // "abc" writes four units, the last a null, and returns 3. A null buffer returns -1, the value
    // of CB_ERR and LB_ERR.
    auto* buf = reinterpret_cast<LPTSTR>(lParam);
    if (!buf)
        return -1;
    std::u16string u = s.toStdU16String();
    std::copy(u.begin(), u.end(), buf);
    buf[u.size()] = 0;
    return LRESULT(u.size());
}

// Where a new item goes in a sorted list: after every item that does not sort after it.
template <class Get>
int SortedPosition(int count, const QString& s, Get itemAt)
{
    // Equal texts keep the order in which they were added: "Bee" goes into "ant", "bee", "cat" at
    // index 2, after "bee". The scan is linear and expects the list to be sorted already.
    int i = 0;
    while (i < count && QString::compare(itemAt(i), s, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

// The classic search: from the item after start (-1: the first), wrapping round, without case;
// exact or as a prefix.
template <class Get>
int FindItem(int count, int start, const QString& s, bool exact, Get itemAt)
{
    if (count <= 0)
        return -1;
    // With four items and start 2 the order is 3, 0, 1, 2, so the start item itself is tried last.
    // A start on the last item gives first equal to count, which the remainder below turns into 0.
    int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        int i = (first + n) % count;
        QString item = itemAt(i);
        if (exact ? QString::compare(item, s, Qt::CaseInsensitive) == 0
                  : item.startsWith(s, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// A multi-line edit keeps "\n"; its window text uses "\r\n".
QString ToCrLf(QString s) { return s.replace(QLatin1String("\n"), QLatin1String("\r\n")); }
// Undoes ToCrLf, so that Qt's text holds a line break as one character.
QString FromCrLf(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

} // namespace

// ---- ControlWnd -------------------------------------------------------------------------------

namespace vx {

BOOL ControlWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext)
{
    // Signals raised while the widget is being built must not reach the parent as notices, so
    // Notify stays shut until creation has succeeded.
    m_bReady = false;
    BOOL ok = CWnd::CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
    m_bReady = ok != FALSE;
    return ok;
}

// The signal handlers capture this, so they have to be cut before the object goes; the widget may
// outlive it.
ControlWnd::~ControlWnd() { DisconnectWidget(); }

void ControlWnd::DisconnectWidget()
{
    if (!m_pWidget)
        return;
    // The controls connect with the widget as both sender and context, and that is the pair cut
    // here. The loop after it cuts what child objects send to the widget, and leaves the links
    // inside Qt's own children alone.
    QObject::disconnect(m_pWidget, nullptr, m_pWidget, nullptr);
    for (QObject* o : m_pWidget->findChildren<QObject*>())
        QObject::disconnect(o, nullptr, m_pWidget, nullptr);
}

LRESULT ControlWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) {
        // Done before the base class handles the message, so that a widget being torn down can no
        // longer call into this object.
        DisconnectWidget();
        m_bReady = false;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL ControlWnd::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    auto* e = static_cast<QEvent*>(qevent);
    // Setting the window text arrives here as a title change and is passed on to the widget's
    // content. The flag stops the content's change signal from writing the title again, and stops
    // this branch for titles that ContentChanged wrote.
    if (watched == m_pWidget && e->type() == QEvent::WindowTitleChange && !m_bSyncing) {
        m_bSyncing = true;
        ApplyText(FromQ(m_pWidget->windowTitle()));
        m_bSyncing = false;
    }
    return CWnd::TranslateWidgetEvent(watched, qevent);
}

// The other direction from TranslateWidgetEvent: the content has changed, so the title follows. It
// does not look at m_bSilent, so the window text stays right even when the parent is not told.
void ControlWnd::ContentChanged(const CString& text)
{
    if (m_bSyncing || !m_pWidget)
        return;
    m_bSyncing = true;
    m_pWidget->setWindowTitle(ToQ(text));
    m_bSyncing = false;
}

void ControlWnd::Notify(UINT code)
{
    // Changes made by the program set m_bSilent around the Qt call, because Qt's signals do not
    // tell them from the user's changes.
    if (!m_bReady || m_bSilent || !m_hWnd)
        return;
    // The low word carries the control's id and the high word the notice code. The message is
    // sent, not posted, so the parent has handled it when Notify returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(m_nID), WORD(code))), reinterpret_cast<LPARAM>(m_hWnd));
}

// Picks the class by its window class name, without regard to case; an unknown name gets a plain
// CWnd created under that name. The control comes from new and is deleted here only if creation
// fails, with null as the result.
CWnd* CreateTemplateControl(const CString& className, const CString& text, DWORD style, DWORD exStyle,
                            const RECT& rect, CWnd* pParent, UINT nID)
{
    CWnd* w = nullptr;
    if (className.CompareNoCase(u"Button") == 0)
        w = new CButton;
    else if (className.CompareNoCase(u"Edit") == 0)
        w = new CEdit;
    else if (className.CompareNoCase(u"Static") == 0)
        w = new CStatic;
    else if (className.CompareNoCase(u"ComboBox") == 0)
        w = new CComboBox;
    else if (className.CompareNoCase(u"ListBox") == 0)
        w = new CListBox;
    else if (className.CompareNoCase(u"SysListView32") == 0)
        w = new CListCtrl;
    else if (className.CompareNoCase(u"SysTreeView32") == 0)
        w = new CTreeCtrl;
    else if (className.CompareNoCase(u"SysTabControl32") == 0)
        w = new CTabCtrl;
    else if (className.CompareNoCase(u"msctls_updown32") == 0)
        w = new CSpinButtonCtrl;
    else if (className.CompareNoCase(u"msctls_trackbar32") == 0)
        w = new CSliderCtrl;
    else if (className.CompareNoCase(u"msctls_progress32") == 0)
        w = new CProgressCtrl;
    else if (className.CompareNoCase(u"SysDateTimePick32") == 0)
        w = new CDateTimeCtrl;
    else
        w = new CWnd;
    if (!w->CreateEx(exStyle, className.GetString(), text.GetString(), style | WS_CHILD, rect, pParent, nID)) {
        delete w;
        return nullptr;
    }
    return w;
}

} // namespace vx

// ---- CButton ----------------------------------------------------------------------------------

QWidget* CButton::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    QAbstractButton* b = nullptr;
    switch (DWORD(cs.style) & BS_TYPEMASK) {
    case BS_GROUPBOX:
        // Returns at once, because a group box is no QAbstractButton and has no click to connect.
        return new QGroupBox(parentWidget);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* c = new QCheckBox(parentWidget);
        c->setTristate((DWORD(cs.style) & BS_TYPEMASK) == BS_3STATE || (DWORD(cs.style) & BS_TYPEMASK) == BS_AUTO3STATE);
        b = c;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        b = new QRadioButton(parentWidget);
        // Groups follow WS_GROUP, not the Qt parent.
        b->setAutoExclusive(false);
        break;
    default: {
        auto* p = new QPushButton(parentWidget);
        // Otherwise Qt would let a push button in a dialog become the default one when it gets the
        // focus. Here only BS_DEFPUSHBUTTON decides.
        p->setAutoDefault(false);
        p->setDefault((DWORD(cs.style) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        b = p;
        break;
    }
    }
    // clicked is not raised when the check state is set from code, so ShowCheck cannot lead back
    // into Clicked.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { Clicked(); });
    return b;
}

namespace {

// The width a button leaves its text: after the indicator of a check box or radio button,
// inside the frame and margins of a push button.
int ButtonTextWidth(QAbstractButton* b)
{
    // The contents rectangle begins where the text does: a check box 100 wide with contents from
    // 20 leaves 80. A push button loses its frame on both sides, so 100 with a frame of 2 leaves
    // 96.
    QStyleOptionButton opt;
    opt.initFrom(b);
    if (qobject_cast<QCheckBox*>(b))
        return b->width() - b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).left();
    if (qobject_cast<QRadioButton*>(b))
        return b->width() - b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).left();
    const int inset = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
    return b->width() - 2 * inset;
}

// The text broken at blanks into lines of at most width pixels (a word longer than that keeps
// a line of its own); the line breaks it has stay.
QString WrappedButtonText(const QString& text, const QFontMetrics& fm, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        // Runs of blanks shrink to one, since empty parts are skipped and the words are joined
        // again with a single blank.
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // Measured with the mnemonic mark taken out, as the button draws it. If "Save all"
            // fits and "Save all files" does not, the lines are "Save all" and "files". The test
            // for an empty line keeps a too long first word from leaving a blank line before it.
            if (!line.isEmpty() && fm.size(Qt::TextShowMnemonic, longer).width() > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Adds the last line of the paragraph, and also the empty line that an empty paragraph
        // stands for.
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace

void CButton::ApplyText(const CString& text)
{
    // The group box needs its own branch because it shows a title and is not a QAbstractButton.
    if (auto* g = qobject_cast<QGroupBox*>(m_pWidget)) {
        g->setTitle(ToQ(text));
    } else if (auto* b = qobject_cast<QAbstractButton*>(m_pWidget)) {
        // A picture button keeps its text as its window text only.
        if (m_dwStyle & (BS_ICON | BS_BITMAP))
            b->setText(QString());
        else if (m_dwStyle & BS_MULTILINE)
            b->setText(WrappedButtonText(ToQ(text), QFontMetrics(b->font()), ButtonTextWidth(b)));
        else
            b->setText(ToQ(text));
    }
}

BOOL CButton::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    const auto type = static_cast<QEvent*>(qevent)->type();
    // Wraps again from the window title, which holds the text as it was set. The button's own text
    // already contains breaks made for the old width.
    if (watched == m_pWidget && (m_dwStyle & BS_MULTILINE) && (type == QEvent::Resize || type == QEvent::FontChange))
        ApplyText(FromQ(m_pWidget->windowTitle()));
    return vx::ControlWnd::TranslateWidgetEvent(watched, qevent);
}

static void ShowCheck(QWidget* w, int nCheck)
{
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b || !b->isCheckable())
        return;
    // Keeps Qt's toggle signals quiet while the widget is brought in line with m_nCheck.
    QSignalBlocker block(b);
    if (auto* c = qobject_cast<QCheckBox*>(b))
        c->setCheckState(nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked : nCheck ? Qt::Checked : Qt::Unchecked);
    else
        b->setChecked(nCheck != BST_UNCHECKED);
}

// Runs for the user's click and for BM_CLICK. Qt may already have flipped the widget by itself,
// but m_nCheck is what counts, and ShowCheck puts the widget back to it. A check box without the
// auto style therefore keeps its state until the program calls SetCheck.
void CButton::Clicked()
{
    switch (GetButtonStyle()) {
    case BS_AUTOCHECKBOX:
        m_nCheck = m_nCheck ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Goes from unchecked (0) to checked (1) to indeterminate (2) and back to unchecked.
        m_nCheck = (m_nCheck + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON: {
        // The other auto radio buttons of the group (up to the next WS_GROUP) go off.
        m_nCheck = BST_CHECKED;
        CWnd* parent = GetParent();
        if (parent) {
            std::vector<CWnd*> kids = parent->GetChildren();
            auto me = std::find(kids.begin(), kids.end(), this);
            if (me != kids.end()) {
                auto first = me;
                // Walks back to the nearest control with WS_GROUP, this button included, or to the
                // first child if there is none. With four radio buttons where the first and fourth
                // have WS_GROUP, a click on the third starts at the first, clears the first and
                // second, and stops at the fourth.
                while (first != kids.begin() && !((*first)->GetStyle() & WS_GROUP))
                    --first;
                for (auto it = first; it != kids.end(); ++it) {
                    if (it != first && ((*it)->GetStyle() & WS_GROUP))
                        break;
                    // Other kinds of control inside the group are passed over; only WS_GROUP ends
                    // it.
                    auto* b = dynamic_cast<CButton*>(*it);
                    if (b && b != this && b->GetButtonStyle() == BS_AUTORADIOBUTTON)
                        b->SetCheck(BST_UNCHECKED);
                }
            }
        }
        break;
    }
    default:
        break;
    }
    // The state is shown and stored before the notice goes out, so a parent that calls GetCheck in
    // its handler reads the new value.
    ShowCheck(m_pWidget, m_nCheck);
    Notify(BN_CLICKED);
}

int CButton::GetCheck() const { return int(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK:
        return m_nCheck;
    case BM_SETCHECK: {
        DWORD kind = GetButtonStyle();
        // These kinds have no check state, so the message is ignored.
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX)
            return 0;
        int n = int(wParam);
        // A button with two states shows indeterminate as checked. The next line treats a value
        // outside 0 to 2 the same way, so 5 is stored as 1.
        if (n == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)
            n = BST_CHECKED;
        m_nCheck = n < 0 || n > 2 ? BST_CHECKED : n;
        // Sends no BN_CLICKED: only a click, real or by BM_CLICK, tells the parent.
        ShowCheck(m_pWidget, m_nCheck);
        return 0;
    }
    case BM_CLICK:
        // A disabled button ignores BM_CLICK, as it ignores the mouse.
        if (IsWindowEnabled())
            Clicked();
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CEdit ------------------------------------------------------------------------------------

QWidget* CEdit::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    const DWORD style = DWORD(cs.style);
    if (style & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(parentWidget);
        e->setReadOnly(style & ES_READONLY);
        // Without ES_AUTOHSCROLL the lines wrap at the width of the widget; with it they run on
        // and the view scrolls.
        e->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
            // The window text is brought up to date first, so that the parent reads the new text
            // when it handles EN_CHANGE.
            ContentChanged(Contents());
            Notify(EN_CHANGE);
        });
        return e;
    }
    auto* e = new QLineEdit(parentWidget);
    e->setFrame(style & WS_BORDER);
    e->setReadOnly(style & ES_READONLY);
    e->setMaxLength(int(m_nLimit));
    if (style & ES_PASSWORD)
        e->setEchoMode(QLineEdit::Password);
    if (style & ES_NUMBER)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        ContentChanged(Contents());
        Notify(EN_CHANGE);
    });
    return e;
}

// Gives the text in its window form. A line break in a multi-line edit counts as two characters
// here but as one in Qt's text, so lengths from the two must not be mixed.
CString CEdit::Contents() const
{
    if (auto* e = qobject_cast<QLineEdit*>(m_pWidget))
        return FromQ(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(m_pWidget))
        return FromQ(ToCrLf(e->toPlainText()));
    return CString();
}

void CEdit::ApplyText(const CString& text)
{
    // ES_NUMBER only limits typing: text set by the program goes in as it is.
    if (auto* e = qobject_cast<QLineEdit*>(m_pWidget)) {
        QString s = ToQ(text);
        // The limit is for typing, but Qt cuts any text at its maximum length. For a text of 8
        // characters and a limit of 5 the maximum is raised to 8 first, so the whole text goes in.
        if (m_nLimit && s.size() > int(m_nLimit))
            e->setMaxLength(int(std::min<qsizetype>(s.size(), 0x7FFFFFFF)));
        e->setText(s);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        e->setPlainText(FromCrLf(ToQ(text)));
    }
}

void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) { SendMessage(EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar)); }

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    nStartChar = nEndChar = 0;
    if (auto* e = qobject_cast<QLineEdit*>(m_pWidget)) {
        // Without a selection a line edit reports its start as -1, so the cursor position is given
        // for both ends. QTextCursor, used for the multi-line edit, already does this by itself.
        if (e->hasSelectedText()) {
            nStartChar = int(e->selectionStart());
            nEndChar = int(e->selectionEnd());
        } else {
            nStartChar = nEndChar = int(e->cursorPosition());
        }
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        QTextCursor c = e->textCursor();
        nStartChar = int(c.selectionStart());
        nEndChar = int(c.selectionEnd());
    }
}

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL) { SendMessage(EM_REPLACESEL, 0, LPARAM(lpszNewText)); }

BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return SendMessage(EM_SETREADONLY, WPARAM(bReadOnly)) != 0; }

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* line = qobject_cast<QLineEdit*>(m_pWidget);
    auto* multi = qobject_cast<QPlainTextEdit*>(m_pWidget);
    switch (message) {
    case EM_LIMITTEXT:
        // 0 means as much as an edit holds.
        m_nLimit = wParam == 0 ? 0x7FFFFFFE : UINT(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        if (line) {
            // Qt sets the text again for a new limit, which loses the selection: a limit keeps it.
            const int start = int(line->selectionStart());
            const int length = int(line->selectedText().size());
            const int cursor = int(line->cursorPosition());
            line->setMaxLength(int(m_nLimit));
            const int size = int(line->text().size());
            // The old selection is cut to the shortened text. A cursor at the start means it was
            // made backwards, and a negative length restores that: in "abcdef" with 1 to 5
            // selected backwards, a limit of 3 leaves 1 to 3 selected and the cursor at 1.
            const int from = std::min(start, size), to = std::min(start + length, size);
            if (start >= 0 && to > from && cursor == start)
                line->setSelection(to, from - to);
            else if (start >= 0 && to > from)
                line->setSelection(from, to - from);
            else
                line->setCursorPosition(std::min(cursor, size));
        }
        return 0;
    case EM_SETSEL: {
        int start = int(wParam), end = int(lParam);
        int len = int(Contents().GetLength());
        if (line) {
            // A negative start removes the selection. A negative end means the end of the text, so
            // 0 and -1 select everything.
            if (start < 0) {
                line->deselect();
                return 0;
            }
            if (end < 0 || end > len)
                end = len;
            start = std::min(start, len);
            // Puts the ends in order, so 5 and 2 select the same characters as 2 and 5.
            if (start > end)
                std::swap(start, end);
            line->setSelection(start, end - start);
        } else if (multi) {
            QTextCursor c = multi->textCursor();
            // Positions in a multi-line edit are those of Qt's text: two letters with a line break
            // between them have length 3 here, but 4 in Contents.
            int plen = int(multi->toPlainText().size());
            if (start < 0) {
                c.clearSelection();
            } else {
                if (end < 0 || end > plen)
                    end = plen;
                start = std::min(start, plen);
                // The first call moves cursor and anchor together, the second only the cursor. An
                // end before the start therefore needs no swap; it gives a backward selection.
                c.setPosition(start);
                c.setPosition(end, QTextCursor::KeepAnchor);
            }
            // textCursor returns a copy, so nothing changes on screen until it is set again.
            multi->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL: {
        int s = 0, e = 0;
        GetSel(s, e);
        // Each end has 16 bits in the result; GetSel gives the full values.
        return LRESULT(MAKELONG(WORD(s), WORD(e)));
    }
    case EM_REPLACESEL:
        // Qt's insert replaces the selected text, or puts the new text at the cursor if nothing is
        // selected. The change raises textChanged, so the parent gets EN_CHANGE.
        if (line)
            line->insert(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        else if (multi)
            multi->insertPlainText(FromCrLf(ToQ(reinterpret_cast<LPCTSTR>(lParam))));
        return 0;
    case EM_SETREADONLY:
        if (line)
            line->setReadOnly(wParam != 0);
        if (multi)
            multi->setReadOnly(wParam != 0);
        // The style bit follows the widget, so code that reads the window style sees the present
        // state.
        m_dwStyle = wParam ? (m_dwStyle | ES_READONLY) : (m_dwStyle & ~ES_READONLY);
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CStatic ----------------------------------------------------------------------------------

QWidget* CStatic::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* l = new QLabel(parentWidget);
    const DWORD kind = DWORD(cs.style) & SS_TYPEMASK;
    l->setAlignment((kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                    Qt::AlignTop);
    if ((kind == SS_ICON || kind == SS_BITMAP) && (cs.style & SS_CENTERIMAGE))
        l->setAlignment(Qt::AlignCenter);
    // The left, centred and right text kinds come first in the numbering and wrap their lines; the
    // kinds after them do not.
    l->setWordWrap(kind <= SS_RIGHT);
    // Keeps Qt from reading text that looks like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void CStatic::ApplyText(const CString& text)
{
    auto* l = qobject_cast<QLabel*>(m_pWidget);
    // A picture static shows its picture, never its text.
    if (!l || IsPictureKind())
        return;
    // "&x" underlines x in the classic control; the label shows the letter without the mark.
    QString in = ToQ(text), out;
    // Each mark is skipped and the character after it copied without a further look: "&File" gives
    // "File", and "A && B" gives "A & B". A mark at the very end has nothing after it and is kept.
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'&' && i + 1 < in.size())
            ++i;
        out += in[i];
    }
    l->setText(out);
}

// ---- CComboBox --------------------------------------------------------------------------------

QWidget* CComboBox::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* c = static_cast<QComboBox*>((DWORD(cs.style) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
                                          ? CreateOwnerDrawWidget(parentWidget)
                                          : new QComboBox(parentWidget));
    // The low two bits hold the kind of box. Only the drop-down list has no edit field.
    const DWORD kind = DWORD(cs.style) & 0x3;
    c->setEditable(kind != CBS_DROPDOWNLIST);
    // Keeps Qt from adding the typed text to the list when the user presses Enter.
    c->setInsertPolicy(QComboBox::NoInsert);
    // The template height includes the drop-down list; the box itself keeps its own height.
    c->setMaxVisibleItems(10);
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [this, c](int) {
        // In an editable box the text is reported by editTextChanged below, so the index change
        // leaves the window text alone.
        if (!c->isEditable())
            ContentChanged(FromQ(c->currentText()));
        Notify(CBN_SELCHANGE);
    });
    QObject::connect(c, &QComboBox::editTextChanged, c, [this](const QString& s) {
        ContentChanged(FromQ(s));
        Notify(CBN_EDITCHANGE);
    });
    return c;
}

void CComboBox::ApplyText(const CString& text)
{
    auto* c = qobject_cast<QComboBox*>(m_pWidget);
    if (!c)
        return;
    // Setting the window text is the program's doing, so the parent must not get a selection or
    // edit notice for it.
    m_bSilent = true;
    if (c->isEditable()) {
        c->setEditText(ToQ(text));
    } else {
        // A drop-down list shows only its items: the text selects the matching one.
        int i = Find(-1, text, true);
        // A text that matches no item leaves the selection as it is.
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    m_bSilent = false;
}

int CComboBox::Find(int start, const CString& s, bool exact) const
{
    auto* c = qobject_cast<QComboBox*>(m_pWidget);
    if (!c)
        return CB_ERR;
    return FindItem(c->count(), start, ToQ(s), exact, [c](int i) { return c->itemText(i); });
}

// The getters go through messages too, so a handler for the message also governs what they return.
// SendMessage is not const, hence the cast.
int CComboBox::GetCount() const { return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL)); }

int CComboBox::GetLBTextLen(int nIndex) const
{
    return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, WPARAM(nIndex)));
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    auto* c = qobject_cast<QComboBox*>(m_pWidget);
    // Reads the widget directly, and an index out of range gives an empty string where the message
    // would return CB_ERR.
    rString = c && nIndex >= 0 && nIndex < c->count() ? FromQ(c->itemText(nIndex)) : CString();
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    return DWORD_PTR(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, WPARAM(nIndex)));
}

int CComboBox::GetDroppedWidth() const { return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDWIDTH)); }

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    return int(const_cast<CComboBox*>(this)->SendMessage(CB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind)));
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* c = qobject_cast<QComboBox*>(m_pWidget);
    // Before the widget exists, or once it is gone, the base class handles every message.
    if (!c)
        return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = c->count();
    auto item = [c](int i) { return c->itemText(i); };
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        QString s = ToQ(reinterpret_cast<LPCTSTR>(lParam));
        int at = count;
        // Sorting applies only to CB_ADDSTRING; CB_INSERTSTRING puts the item where it is told,
        // even in a sorted box. There -1 or the count itself appends, and a larger index is an
        // error.
        if (message == CB_ADDSTRING && (m_dwStyle & CBS_SORT))
            at = SortedPosition(count, s, item);
        else if (message == CB_INSERTSTRING && int(wParam) >= 0) {
            if (int(wParam) > count)
                return CB_ERR;
            at = int(wParam);
        }
        m_bSilent = true;
        c->insertItem(at, s);
        // Qt selects the first item of an empty list; the classic box selects nothing.
        if (count == 0 && !c->isEditable())
            c->setCurrentIndex(-1);
        m_bSilent = false;
        MeasureNewItem(at);
        return at;
    }
    case CB_DELETESTRING:
        if (int(wParam) < 0 || int(wParam) >= count)
            return CB_ERR;
        m_bSilent = true;
        c->removeItem(int(wParam));
        m_bSilent = false;
        // The result is the number of items left, not an index.
        return c->count();
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c->currentIndex();
    case CB_SETCURSEL: {
        int i = int(wParam);
        m_bSilent = true;
        // -1 is the way to clear the selection, yet it returns CB_ERR just like an index that is
        // too large. An editable box loses its typed text as well.
        if (i < 0 || i >= count) {
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->setEditText(QString());
            m_bSilent = false;
            return CB_ERR;
        }
        c->setCurrentIndex(i);
        m_bSilent = false;
        return i;
    }
    case CB_GETLBTEXT:
        if (int(wParam) < 0 || int(wParam) >= count)
            return CB_ERR;
        return CopyOut(c->itemText(int(wParam)), lParam);
    case CB_GETLBTEXTLEN:
        if (int(wParam) < 0 || int(wParam) >= count)
            return CB_ERR;
        return c->itemText(int(wParam)).size();
    case CB_GETITEMDATA:
        if (int(wParam) < 0 || int(wParam) >= count)
            return CB_ERR;
        // The data is kept as a 64-bit integer, wide enough for a pointer. An item that was never
        // given any returns 0.
        return LRESULT(c->itemData(int(wParam), Qt::UserRole).toLongLong());
    case CB_SETITEMDATA:
        if (int(wParam) < 0 || int(wParam) >= count)
            return CB_ERR;
        c->setItemData(int(wParam), qlonglong(lParam), Qt::UserRole);
        return 0;
    case CB_GETDROPPEDWIDTH:
        // CB_SETDROPPEDWIDTH stores the width as the minimum width of the list, so the answer is
        // the larger of that and the box.
        return c->view() ? std::max(c->view()->minimumWidth(), c->width()) : c->width();
    case CB_SETDROPPEDWIDTH:
        // The list is never narrower than the box itself.
        if (c->view())
            c->view()->setMinimumWidth(int(std::min<WPARAM>(wParam, 0x7FFF)));
        return std::max(int(std::min<WPARAM>(wParam, 0x7FFF)), c->width());
    case CB_RESETCONTENT:
        m_bSilent = true;
        c->clear();
        if (c->isEditable())
            c->setEditText(QString());
        m_bSilent = false;
        return 0;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindItem(count, int(wParam), ToQ(reinterpret_cast<LPCTSTR>(lParam)), message == CB_FINDSTRINGEXACT,
                        item);
    case CB_SELECTSTRING: {
        // Matches the beginning of an item, not the whole text. Without a match it returns -1 and
        // the selection stays.
        int i = FindItem(count, int(wParam), ToQ(reinterpret_cast<LPCTSTR>(lParam)), false, item);
        if (i >= 0) {
            m_bSilent = true;
            c->setCurrentIndex(i);
            m_bSilent = false;
        }
        return i;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CListBox ---------------------------------------------------------------------------------

QWidget* CListBox::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* l = new QListWidget(parentWidget);
    const DWORD style = DWORD(cs.style);
    if (style & LBS_NOTIFY)
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this](QListWidgetItem*) { Notify(LBN_DBLCLK); });
    // Tested first, so the extended mode wins when both styles are set.
    if (style & LBS_EXTENDEDSEL) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else if (style & LBS_MULTIPLESEL) {
        l->setSelectionMode(QAbstractItemView::MultiSelection);
    } else {
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        // Returns right after this so that a single-selection list has one source of
        // LBN_SELCHANGE. Connecting the signal below as well would report one change twice.
        QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int) { Notify(LBN_SELCHANGE); });
        return l;
    }
    // With several selected rows, a selection can change while the current row stays, so the
    // current row is no sign of it here.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] { Notify(LBN_SELCHANGE); });
    return l;
}

int CListBox::GetCount() const { return int(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return int(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL)); }
int CListBox::GetTextLen(int nIndex) const
{
    return int(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, WPARAM(nIndex)));
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    // Like CComboBox::GetLBText, this gives an empty string for an index out of range instead of
    // an error.
    rString = l && nIndex >= 0 && nIndex < l->count() ? FromQ(l->item(nIndex)->text()) : CString();
}

int CListBox::FindString(int nStartAfter, LPCTSTR lpszFind) const
{
    return int(const_cast<CListBox*>(this)->SendMessage(LB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszFind)));
}

DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    return DWORD_PTR(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, WPARAM(nIndex)));
}

int CListBox::GetSel(int nIndex) const { return int(const_cast<CListBox*>(this)->SendMessage(LB_GETSEL, WPARAM(nIndex))); }
int CListBox::GetSelCount() const { return int(const_cast<CListBox*>(this)->SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetCaretIndex() const { return int(const_cast<CListBox*>(this)->SendMessage(LB_GETCARETINDEX)); }

int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const
{
    return int(const_cast<CListBox*>(this)->SendMessage(LB_GETSELITEMS, WPARAM(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
}

int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem)
{
    // The classic message takes the range as first and last, backwards to deselect.
    return bSelect ? int(SendMessage(LB_SELITEMRANGEEX, WPARAM(nFirstItem), LPARAM(nLastItem)))
                   : int(SendMessage(LB_SELITEMRANGEEX, WPARAM(nLastItem), LPARAM(nFirstItem)));
}

int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    return int(const_cast<CListBox*>(this)->SendMessage(LB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind)));
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    if (!l)
        return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = l->count();
    auto item = [l](int i) { return l->item(i)->text(); };
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        QString s = ToQ(reinterpret_cast<LPCTSTR>(lParam));
        int at = count;
        // The same rules as in the combo box: LB_ADDSTRING follows the sort style, LB_INSERTSTRING
        // follows the index, and -1 appends.
        if (message == LB_ADDSTRING && (m_dwStyle & LBS_SORT))
            at = SortedPosition(count, s, item);
        else if (message == LB_INSERTSTRING && int(wParam) >= 0) {
            if (int(wParam) > count)
                return LB_ERR;
            at = int(wParam);
        }
        m_bSilent = true;
        l->insertItem(at, s);
        m_bSilent = false;
        return at;
    }
    case LB_DELETESTRING:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        m_bSilent = true;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete l->takeItem(int(wParam));
        m_bSilent = false;
        return l->count();
    case LB_RESETCONTENT:
        m_bSilent = true;
        l->clear();
        m_bSilent = false;
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        // A row can be current without being selected, for example after LB_SETCARETINDEX, and
        // then there is no selection to report.
        return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : LB_ERR;
    case LB_GETCARETINDEX:
        return l->currentRow() < 0 ? 0 : l->currentRow();
    case LB_SETCARETINDEX:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        m_bSilent = true;
        // NoUpdate moves the current row and leaves the selection alone; the plain setCurrentRow
        // would select the row too.
        l->setCurrentRow(int(wParam), QItemSelectionModel::NoUpdate);
        m_bSilent = false;
        return 0;
    case LB_GETITEMDATA:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        return LRESULT(l->item(int(wParam))->data(Qt::UserRole).toLongLong());
    case LB_SETITEMDATA:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        l->item(int(wParam))->setData(Qt::UserRole, qlonglong(lParam));
        return 0;
    case LB_FINDSTRING:
        return FindItem(count, int(wParam), ToQ(reinterpret_cast<LPCTSTR>(lParam)), false, item);
    case LB_SELECTSTRING: {
        // A list with multiple selection refuses this message and LB_SETCURSEL, while the messages
        // that count, list or set several selections refuse a single-selection list.
        if (IsMultiSel())
            return LB_ERR;
        int i = FindItem(count, int(wParam), ToQ(reinterpret_cast<LPCTSTR>(lParam)), false, item);
        if (i >= 0) {
            m_bSilent = true;
            l->setCurrentRow(i);
            m_bSilent = false;
        }
        return i;
    }
    case LB_GETSEL:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        return l->item(int(wParam))->isSelected() ? 1 : 0;
    case LB_GETSELCOUNT: {
        if (!IsMultiSel())
            return LB_ERR;
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += l->item(i)->isSelected() ? 1 : 0;
        return n;
    }
    case LB_GETSELITEMS: {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!IsMultiSel() || !out)
            return LB_ERR;
        int n = 0;
        // Stops when the caller's array is full. Indexes are written in rising order, and the
        // result is how many were written.
        for (int i = 0; i < count && n < int(wParam); ++i)
            if (l->item(i)->isSelected())
                out[n++] = i;
        return n;
    }
    case LB_SETSEL: {
        // The classic change by message does not notify.
        int i = int(lParam);
        if (!IsMultiSel() || i < -1 || i >= count)
            return LB_ERR;
        m_bSilent = true;
        // An index of -1 covers the whole list: with three items k runs from 0 to 2, while index 1
        // covers only item 1.
        for (int k = (i < 0 ? 0 : i); k < (i < 0 ? count : i + 1); ++k)
            l->item(k)->setSelected(wParam != 0);
        m_bSilent = false;
        return 0;
    }
    case LB_SELITEMRANGEEX: {
        int first = int(wParam), last = int(lParam);
        if (!IsMultiSel() || count == 0)
            return LB_ERR;
        // The order of the ends carries the meaning: 2 and 5 select items 2 to 5, while 5 and 2
        // deselect the same items.
        const bool select = first <= last;
        // Ends outside the list are moved inside it: in a list of four, 2 to 9 becomes 2 to 3. The
        // earlier test for an empty list matters here, because clamp needs an upper bound of at
        // least 0.
        int lo = std::clamp(std::min(first, last), 0, count - 1), hi = std::clamp(std::max(first, last), 0, count - 1);
        m_bSilent = true;
        for (int k = lo; k <= hi; ++k)
            l->item(k)->setSelected(select);
        m_bSilent = false;
        return 0;
    }
    case LB_SETCURSEL: {
        int i = int(wParam);
        if (IsMultiSel())
            return LB_ERR;
        m_bSilent = true;
        // Any index out of range clears the selection, but only -1 returns 0 for it; the others
        // return LB_ERR. The combo box differs, as it returns CB_ERR for -1 too.
        if (i < 0 || i >= count) {
            l->setCurrentRow(-1);
            l->clearSelection();
            m_bSilent = false;
            return i == -1 ? 0 : LB_ERR;
        }
        l->setCurrentRow(i);
        m_bSilent = false;
        return i;
    }
    case LB_GETTEXT:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        // CopyOut relies on the caller having asked LB_GETTEXTLEN first and left room for one more
        // character, the null.
        return CopyOut(l->item(int(wParam))->text(), lParam);
    case LB_GETTEXTLEN:
        if (int(wParam) < 0 || int(wParam) >= count)
            return LB_ERR;
        return l->item(int(wParam))->text().size();
    case LB_FINDSTRINGEXACT:
        return FindItem(count, int(wParam), ToQ(reinterpret_cast<LPCTSTR>(lParam)), true, item);
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
