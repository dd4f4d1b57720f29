// Dialog data exchange: members <-> controls, with the classic refusals.
#include "vx/ui/dlg.h"

#include "vx/base/codepage.h"
#include "vx/base/exceptions.h"
#include "vx/base/locale.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vx {
// Moves values between dialog members and controls, in the direction given by m_bSaveAndValidate,
// and checks them on the way back. Each DDX function finds its control and records it in the
// CDataExchange; a DDV function has no control id and relies on that record, so it must directly
// follow the DDX call for its field. A refusal shows a message, returns the focus to the recorded
// control and throws CUserException, which ends the exchange. DDX_Control instead puts a member
// window in the place of a template control, carrying its state over.
bool ParseDialogInteger(const CString& text, bool allowMinus, long long limit, long long& out);

// One shared set of texts, returned by reference, so a change made through it shows in later
// refusals.
DataExchangeTexts& DataExchangeMessages()
{
    static DataExchangeTexts texts;
    return texts;
}
} // namespace vx

namespace {

// Throws instead of returning null, so callers use the result unchecked. This is a different
// exception from a refusal, which is what UpdateData catches.
CWnd* Control(CDataExchange* pDX, int nIDC)
{
    CWnd* w = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!w)
        throw CInvalidArgException(u"The dialog has no control " + std::u16string(CString(std::to_string(nIDC).c_str()).GetString()));
    return w;
}

// The box comes first, so the focus set by Fail is not lost to it. Fail throws on each path, which
// is what makes noreturn true.
[[noreturn]] void Refuse(CDataExchange* pDX, const CString& text)
{
    AfxMessageBox(text.GetString(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Takes the text by value, so the shared message keeps its placeholders. "%1 to %2" with 1 and 10
// becomes "1 to 10".
CString WithArgs(CString text, const CString& a1, const CString& a2 = CString())
{
    text.Replace(u"%1", a1.GetString());
    text.Replace(u"%2", a2.GetString());
    return text;
}

CString IntText(long long v)
{
    CString s;
    s.Format(u"%lld", v);
    return s;
}

template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, bool isSigned, long long limit, const CString& message)
{
    CWnd* w = Control(pDX, nIDC);
    // Recorded before parsing, so that a refusal knows which edit to return to.
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString s;
        w->GetWindowText(s);
        long long v = 0;
        if (!vx::ParseDialogInteger(s, isSigned, limit, v))
            Refuse(pDX, message);
        // Reached only after a good parse, since Refuse throws; the member keeps its old value on
        // bad input.
        value = T(v);
    } else {
        w->SetWindowText(IntText((long long)value).GetString());
    }
}

} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Clears the edit flag, so Fail and DDV_MaxChars do not treat a check box or list as an edit.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    CWnd* w = Control(this, nIDC);
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return w->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // Must come after PrepareCtrl, which resets the flag.
    m_bEditLastControl = TRUE;
    return h;
}

// Throws even when no control has been recorded; focus and selection are only a help to the user.
void CDataExchange::Fail()
{
    if (m_pDlgWnd && m_idLastControl) {
        if (CWnd* w = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            w->SetFocus();
            if (auto* e = dynamic_cast<CEdit*>(w); e && m_bEditLastControl)
                e->SetSel(0, -1);
        }
    }
    throw CUserException();
}

// Takes text of any length; DDV_MaxChars is what limits it.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        w->GetWindowText(value);
    else
        w->SetWindowText(value.GetString());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeInteger(pDX, nIDC, value, true, 0x7FFFFFFFLL, vx::DataExchangeMessages().parseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    // Input is held to the 32-bit range even where long is wider.
    ExchangeInteger(pDX, nIDC, value, true, 0x7FFFFFFFLL, vx::DataExchangeMessages().parseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    // No minus sign is accepted, not even "-0"; the largest value is 4294967295.
    ExchangeInteger(pDX, nIDC, value, false, 0xFFFFFFFFLL, vx::DataExchangeMessages().parseUInt);
}

namespace {

CString LocaleText(LCTYPE type, const char16_t* fallback)
{
    char16_t buf[16] = {};
    // The count returned includes the terminator, so 0 is failure and 1 an empty setting; both use
    // the fallback.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 16) <= 1)
        return CString(fallback);
    return CString(buf);
}

template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString s;
        w->GetWindowText(s);
        double v = 0;
        // Tested as a double before narrowing: "3.5e38" parses well but is beyond a float, so it
        // is refused here.
        if (!vx::ParseDialogReal(s, v) || (sizeof(T) < sizeof(double) && std::isfinite(v) &&
                                           std::fabs(v) > double(std::numeric_limits<T>::max())))
            Refuse(pDX, vx::DataExchangeMessages().parseReal);
        value = T(v);
    } else {
        w->SetWindowText(vx::FormatDialogReal(double(value), digits).GetString());
    }
}

} // namespace

// Here digits counts significant digits, not decimals: 1234567 with 6 gives "1.23457e+06".
CString vx::FormatDialogReal(double value, int digits)
{
    // As the classic "%.*g", then the locale's mark in place of the point.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    // to_chars writes no terminator, so the end pointer bounds the text; an error gives an empty
    // string.
    std::u16string u(buf, ec == std::errc() ? ptr : buf);
    CString out(u.c_str());
    CString mark = LocaleText(LOCALE_SDECIMAL, u".");
    if (mark != CString(u"."))
        out.Replace(u".", mark.GetString());
    return out;
}

// Rewrites the locale's decimal mark as a point, then reads the number without regard to locale.
// With a comma as mark, "1,5" gives 1.5. Digit grouping is refused, and out changes only on
// success.
bool vx::ParseDialogReal(const CString& text, double& out)
{
    CString s = text;
    s.Trim();
    const CString mark = LocaleText(LOCALE_SDECIMAL, u".");
    const CString group = LocaleText(LOCALE_STHOUSAND, u",");
    // Numbers are ASCII once the locale's mark is a point; anything else is not one.
    std::string a;
    for (int i = 0; i < s.GetLength(); ++i) {
        if (mark.GetLength() > 0 && s.Mid(i, mark.GetLength()) == mark) {
            a += '.';
            // The mark may be several characters long; the loop's own increment steps over the
            // last one.
            i += mark.GetLength() - 1;
            continue;
        }
        char16_t c = s[i];
        // A typed point also counts as the decimal mark, unless the locale groups digits with it.
        // There "1.234" is refused rather than taken for a little over one.
        if (c == u'.' && group != CString(u".")) {
            a += '.';
            continue;
        }
        // Characters beyond ASCII must stop here, because the cast below would cut them down to
        // some other character.
        if (c > 0x7F || c == u'.')
            return false;
        a += char(c);
    }
    const char* first = a.c_str();
    // from_chars accepts no leading plus, so it is skipped by hand.
    const char* last = first + a.size();
    if (first != last && *first == '+')
        ++first;
    // Only plain decimal numbers: from_chars would also take "inf", "nan" and hex.
    for (const char* p = first; p != last; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '-' || *p == '+'))
            return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be used up: "1.5.2" stops at the second point and fails. "1e999" fails
    // as out of range.
    if (a.empty() || ec != std::errc() || ptr != last || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Fifteen significant digits are what a double holds reliably in decimal, and six for a float, so
// 0.1 shows as "0.1" without binary noise.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { ExchangeReal(pDX, nIDC, value, 15); }

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { ExchangeReal(pDX, nIDC, value, 6); }

// The number is the button's check state, not a plain yes or no, so a three-state box can also
// give 2.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(w->SendMessage(BM_GETCHECK));
    else
        w->SendMessage(BM_SETCHECK, WPARAM(value));
}

// Here nIDC names the first button of a group, and value is the zero-based position among its
// radio buttons. The group runs in child order up to the next control with WS_GROUP.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* first = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    std::vector<CWnd*> kids = pDX->m_pDlgWnd->GetChildren();
    auto it = std::find(kids.begin(), kids.end(), first);
    // Stays -1 when no button is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (auto i = it; i != kids.end(); ++i) {
        // The first button normally carries WS_GROUP itself, so it is exempt from the test.
        if (i != it && ((*i)->GetStyle() & WS_GROUP))
            break;
        auto* b = dynamic_cast<CButton*>(*i);
        // Other controls between the buttons take no number: radio, label, radio gives indexes 0
        // and 1.
        if (!b || (b->GetButtonStyle() != BS_RADIOBUTTON && b->GetButtonStyle() != BS_AUTORADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (b->GetCheck() == BST_CHECKED && value < 0)
                value = index;
        } else {
            // A value outside the group, such as -1, clears all its buttons.
            b->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = int(w->SendMessage(CB_GETCURSEL));
    else
        w->SendMessage(CB_SETCURSEL, WPARAM(index));
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        w->GetWindowText(value);
        return;
    }
    // Selects the first item that begins with the text, so "Ab" can pick "Abc". With no match the
    // text goes into the edit part; a drop-down list has none, so its selection is left as it was.
    if (w->SendMessage(CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR &&
        (w->GetStyle() & 0x3) != CBS_DROPDOWNLIST)
        w->SetWindowText(value.GetString());
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = int(w->SendMessage(LB_GETCURSEL));
    else
        w->SendMessage(LB_SETCURSEL, WPARAM(index));
}

// Checks only when saving, so a member already out of range can still be displayed. Both bounds
// are allowed values.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeInt, IntText(minVal), IntText(maxVal)));
}

// On loading it limits typing in the edit just exchanged; on saving it checks the length, and
// exactly nChars still passes.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_bEditLastControl && pDX->m_idLastControl)
            if (CWnd* w = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl))
                w->SendMessage(EM_LIMITTEXT, WPARAM(nChars));
        return;
    }
    if (value.GetLength() > nChars)
        Refuse(pDX, WithArgs(vx::DataExchangeMessages().maxChars, IntText(nChars)));
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeInt, IntText(minVal), IntText(maxVal)));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    // IntText takes a long long, so a bound such as 4294967295 is not printed as negative.
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeInt, IntText(minVal), IntText(maxVal)));
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    // Written as a test for being inside the range, so a NaN, which fails both comparisons, is
    // refused.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeReal, vx::FormatDialogReal(minVal, 15),
                         vx::FormatDialogReal(maxVal, 15)));
}

void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeReal, vx::FormatDialogReal(minVal, 6),
                         vx::FormatDialogReal(maxVal, 6)));
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(w->SendMessage(TBM_GETPOS));
    else
        w->SendMessage(TBM_SETPOS, TRUE, LPARAM(value));
}

// Loading gives the slider recorded by the preceding DDX call its range; saving checks the value
// against the same bounds.
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_idLastControl)
            if (CWnd* w = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)) {
                w->SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(minVal));
                // Only the second message asks for a redraw, so the slider is painted once.
                w->SendMessage(TBM_SETRANGEMAX, TRUE, LPARAM(maxVal));
            }
        return;
    }
    if (value < minVal || value > maxVal)
        Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeInt, IntText(minVal), IntText(maxVal)));
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    auto* box = dynamic_cast<CListBox*>(w);
    if (pDX->m_bSaveAndValidate) {
        value.Empty();
        int i = int(w->SendMessage(LB_GETCURSEL));
        // With no selection the index is negative and value stays empty.
        if (box && i >= 0)
            box->GetText(i, value);
        return;
    }
    // A search by beginning, from the top of the list. No match gives -1, which clears the
    // selection.
    int i = int(w->SendMessage(LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())));
    w->SendMessage(LB_SETCURSEL, WPARAM(i));
}

// Unlike DDX_CBString, the whole item must match: "Ab" does not select "Abc".
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        w->GetWindowText(value);
        return;
    }
    int i = int(w->SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())));
    if (i >= 0)
        w->SendMessage(CB_SETCURSEL, WPARAM(i));
    else if ((w->GetStyle() & 0x3) != CBS_DROPDOWNLIST)
        w->SetWindowText(value.GetString());
}

// Acts in either direction but only once: later exchanges find the member attached and return at
// once. It should come before other DDX calls for the same control, since it replaces the window.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    // Called for its exception when the id does not exist.
    Control(pDX, nIDC);
    if (!vx::ReplaceDlgItem(rControl, nIDC, pDX->m_pDlgWnd))
        throw CInvalidArgException(u"The control " + std::u16string(CString(std::to_string(nIDC).c_str()).GetString()) +
                                   u" cannot be made");
}

// Reads the old control's state, destroys it, creates the member's window in its place and applies
// the state again. Only what is read here survives; list items, for example, are not copied.
BOOL vx::ReplaceDlgItem(CWnd& rControl, int nIDC, CWnd* parent)
{
    CWnd* old = parent ? parent->GetDlgItem(nIDC) : nullptr;
    // A member that already has a window succeeds only if it is itself the control with this id.
    if (!old || rControl.m_hWnd)
        return old == &rControl;
    // Everything the member needs to stand in for the template's control.
    const CString cls = old->GetClassName();
    CString text;
    old->GetWindowText(text);
    const DWORD style = old->GetStyle();
    const DWORD exStyle = old->GetExStyle();
    QWidget* ow = old->GetWidget();
    const CRect rc = ow ? CRect(ow->x(), ow->y(), ow->x() + ow->width(), ow->y() + ow->height()) : CRect();
    // Asks whether the control was hidden itself, because in a dialog not yet shown no child is
    // visible.
    const bool visible = ow && !ow->isHidden();
    const bool enabled = old->IsWindowEnabled();
    const LRESULT check = dynamic_cast<CButton*>(old) ? old->SendMessage(BM_GETCHECK) : 0;
    HWND buddy = nullptr;
    int lower = 0, upper = 0, pos = 0;
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(old);
    // A spin button's partner, range and position live in the control, so they must be read before
    // it is destroyed.
    if (spin) {
        buddy = reinterpret_cast<HWND>(spin->SendMessage(UDM_GETBUDDY));
        spin->GetRange32(lower, upper);
        pos = spin->GetPos32();
    }
    QWidget* before = nullptr;
    if (ow && ow->parentWidget()) {
        // The widget that comes next in the focus chain keeps its place after the member.
        before = ow->nextInFocusChain();
        if (before == ow || !before || before->parentWidget() != ow->parentWidget())
            before = nullptr;
    }
    // The member takes the old control's place in the child order (tab and group walks).
    HWND previous = nullptr;
    {
        const std::vector<CWnd*> kids = parent->GetChildren();
        auto at = std::find(kids.begin(), kids.end(), old);
        if (at != kids.end() && at != kids.begin())
            previous = (*(at - 1))->m_hWnd;
    }
    // A control owned by the dialog is deleted with its window; one it does not own just loses the
    // window. Nothing may use old after this.
    if (auto* dlg = dynamic_cast<CDialog*>(parent); !dlg || !dlg->ReleaseTemplateControl(old))
        old->DestroyWindow();
    // Created hidden, so it is not seen before its place and state are right. On failure the old
    // control is already gone.
    if (!rControl.CreateEx(exStyle, cls.GetString(), text.GetString(), (style & ~WS_VISIBLE) | WS_CHILD, rc, parent,
                           UINT(nIDC)))
        return FALSE;
    CWnd* prevWnd = CWnd::FromHandle(previous);
    // Goes right behind the earlier sibling, or to the front if the old control was the first
    // child. DDX_Radio and the tab walk depend on this order.
    rControl.SetWindowPos(prevWnd ? prevWnd : &CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (rControl.GetWidget() && before)
        rControl.GetWidget()->stackUnder(before);
    // Tab reaches the member where it reached the old control, not after every other one: the
    // focus chain follows the child order again.
    QWidget* prevFocusable = nullptr;
    // Links each focusable child to the one before it; those that take no focus are passed over.
    for (CWnd* kid : parent->GetChildren()) {
        QWidget* kw = kid->GetWidget();
        if (!kw || kw->focusPolicy() == Qt::NoFocus)
            continue;
        if (prevFocusable)
            QWidget::setTabOrder(prevFocusable, kw);
        prevFocusable = kw;
    }
    if (dynamic_cast<CButton*>(&rControl))
        rControl.SendMessage(BM_SETCHECK, WPARAM(check));
    if (auto* s = dynamic_cast<CSpinButtonCtrl*>(&rControl); s && spin) {
        // The range comes before the position, which could otherwise be clipped to the new
        // control's default range.
        s->SetRange32(lower, upper);
        s->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy));
        s->SetPos32(pos);
    }
    rControl.EnableWindow(enabled);
    if (visible)
        rControl.ShowWindow(SW_SHOW);
    return TRUE;
}

// Replaces the template's control with a new window of this object instead of hooking into the
// existing one, so handles to the old control become invalid.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    return pParent ? vx::ReplaceDlgItem(*this, int(nID), pParent) : FALSE;
}
