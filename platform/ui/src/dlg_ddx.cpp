// Dialog data exchange: members <-> controls, with the classic refusals.
#include "vx/dlg.h"

#include "vx/codepage.h"
#include "vx/exceptions.h"
#include "vx/msgbox.h"

#include <charconv>
#include <string>

namespace vx {
bool ParseDialogInteger(const CString& text, bool allowMinus, long long limit, long long& out);

DataExchangeTexts& DataExchangeMessages()
{
    static DataExchangeTexts texts;
    return texts;
}
} // namespace vx

namespace {

CWnd* Control(CDataExchange* pDX, int nIDC)
{
    CWnd* w = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!w)
        throw CInvalidArgException(u"The dialog has no control " + std::u16string(CString(std::to_string(nIDC).c_str()).GetString()));
    return w;
}

[[noreturn]] void Refuse(CDataExchange* pDX, const CString& text)
{
    AfxMessageBox(text.GetString(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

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
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString s;
        w->GetWindowText(s);
        long long v = 0;
        if (!vx::ParseDialogInteger(s, isSigned, limit, v))
            Refuse(pDX, message);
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
    m_bEditLastControl = TRUE;
    return h;
}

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
    ExchangeInteger(pDX, nIDC, value, true, 0x7FFFFFFFLL, vx::DataExchangeMessages().parseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeInteger(pDX, nIDC, value, false, 0xFFFFFFFFLL, vx::DataExchangeMessages().parseUInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString s;
        w->GetWindowText(s);
        s.Trim();
        // Numbers are ASCII; anything else is not one.
        std::string a;
        for (int i = 0; i < s.GetLength(); ++i) {
            char16_t c = s[i];
            if (c > 0x7F)
                Refuse(pDX, vx::DataExchangeMessages().parseReal);
            a += char(c);
        }
        const char* first = a.c_str();
        const char* last = first + a.size();
        if (first != last && *first == '+')
            ++first;
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (a.empty() || ec != std::errc() || ptr != last)
            Refuse(pDX, vx::DataExchangeMessages().parseReal);
        value = v;
    } else {
        // Fifteen significant digits, as the classic "%.15g".
        char buf[64];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
        std::u16string u(buf, ec == std::errc() ? ptr : buf);
        w->SetWindowText(u.c_str());
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* w = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(w->SendMessage(BM_GETCHECK));
    else
        w->SendMessage(BM_SETCHECK, WPARAM(value));
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* first = Control(pDX, nIDC);
    pDX->PrepareCtrl(nIDC);
    std::vector<CWnd*> kids = pDX->m_pDlgWnd->GetChildren();
    auto it = std::find(kids.begin(), kids.end(), first);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (auto i = it; i != kids.end(); ++i) {
        if (i != it && ((*i)->GetStyle() & WS_GROUP))
            break;
        auto* b = dynamic_cast<CButton*>(*i);
        if (!b || (b->GetButtonStyle() != BS_RADIOBUTTON && b->GetButtonStyle() != BS_AUTORADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (b->GetCheck() == BST_CHECKED && value < 0)
                value = index;
        } else {
            b->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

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

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Refuse(pDX, WithArgs(vx::DataExchangeMessages().rangeInt, IntText(minVal), IntText(maxVal)));
}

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
