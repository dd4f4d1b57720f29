// The filter dialog and its filter text.
#include "vx/dbwindow/dbfilter.h"

#include "vx/base/locale.h"
#include "vx/data/adodefs.h"
#include "vx/data/sqltext.h"
#include "vx/data/variant.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <cmath>

namespace vx::dbwindow {

// Turns up to three dialog rows of field, condition and value into one filter text whose
// conditions are joined by AND. A field's type code picks a kind, and the kind decides both which
// conditions FillRow offers and how BuildFilterCondition reads the value. The dialog keeps m_field
// and m_kind per row up to date as the user picks fields, and UpdateOK and OnOK rely on them. OnOK
// checks the values, builds the text through BuildFilterText, and stores the rows in the document
// for the next opening only when that succeeds.
int FilterKindOfType(long type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
        return kFilterNumber;
    case 6:
        return kFilterCurrency;
    case 7: case 133: case 134: case 135:
        return kFilterDate;
    case 11: case -1:
        return kFilterYesNo;
    default:
        return kFilterText;
    }
}

// One such character anywhere refuses the whole value. Text values are later put between single
// quotes without escaping, and "_" is a wildcard in a Like pattern, so neither may get through.
bool IsRefusedFilterValue(const CString& value)
{
    for (char16_t ch : value.View())
        if (ch == u'"' || ch == u'|' || ch == u'[' || ch == u']' || ch == u'\'' || ch == u'_' || ch == 0xFF3B)
            return true;
    return false;
}

namespace {

BOOL Refuse(BOOL messages)
{
    if (messages)
        RtlAwareMessageBoxId(IDS_DB_TYPE_MISMATCH, MB_OK);
    return FALSE;
}

// A number as the filter reader takes it: invariant digits, '.' as the decimal sign.
CString NumberText(double v)
{
    // A whole number is written without decimals or exponent, so 1500.0 gives "1500". The bound of
    // 1e15 keeps the cast well inside the range of long long, where a double still holds whole
    // numbers exactly.
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        return CString(std::to_string(static_cast<long long>(v)).c_str());
    return CString(vx::data::TextFromDouble(v, 0x0409).c_str());
}

} // namespace

// TRUE with an empty out means that the row adds no condition; FALSE means that the value could
// not be read as the kind demands. Text is not checked for quotes here, so a caller must first
// pass it through IsRefusedFilterValue, as BuildFilterText does.
BOOL BuildFilterCondition(const CString& value, int kind, int condition, BOOL messages, CString& out)
{
    out.Empty();
    static const char16_t* const kCompare[] = {u" = ", u" <> ", u" > ", u" >= ", u" < ", u" <= "};
    static const char16_t* const kDate[] = {u" = #", u" <> #", u" > #", u" >= #", u" < #", u" <= #"};
    // This comes before the test for an empty value because a yes/no row has no value: its
    // condition alone decides.
    if (kind == kFilterYesNo) {
        if (condition == 0)
            out = u" = -1";
        else if (condition == 1)
            out = u" = 0";
        return TRUE;
    }
    if (value.IsEmpty())
        return TRUE;
    switch (kind) {
    case kFilterNumber:
    case kFilterCurrency: {
        double v = 0;
        // The value is read by the user's locale but written in a fixed one. Where the comma is
        // the decimal sign, "1,5" with condition 2 becomes " > 1.5".
        if (!vx::data::DoubleFromText(value.View(), &v, LOCALE_USER_DEFAULT))
            return Refuse(messages);
        // A combo without a selection gives -1, which must not index the table; out then stays
        // empty.
        if (condition >= 0 && condition < 6)
            out = CString(kCompare[condition]) + NumberText(v);
        return TRUE;
    }
    case kFilterDate: {
        double date = 0;
        if (!vx::data::DateFromText(value.View(), &date, LOCALE_USER_DEFAULT))
            return Refuse(messages);
        if (condition >= 0 && condition < 6)
            out = CString(kDate[condition]) + CString(vx::data::TextFromDate(date, 0x0409).c_str()) + u"#";
        return TRUE;
    }
    default: {
        CString v = value;
        // The user's "*" becomes the wildcard "%" of Like. "Sm*th" with condition 2 gives " Like
        // 'Sm%th%'".
        v.Replace(u"*", u"%");
        switch (condition) {
        case 0: out = u" Like '" + v + u"'"; break;
        case 1: out = u" Not Like '" + v + u"'"; break;
        case 2: out = u" Like '" + v + u"%'"; break;
        case 3: out = u"Not Like '" + v + u"%'"; break;
        case 4: out = u" Like '%" + v + u"'"; break;
        case 5: out = u"Not Like '%" + v + u"'"; break;
        case 6: out = u" Like '%" + v + u"%'"; break;
        case 7: out = u" Not Like '%" + v + u"%'"; break;
        default: break;
        }
        return TRUE;
    }
    }
}

BOOL BuildFilterText(const FilterRow (&rows)[3], CString& out)
{
    out.Empty();
    // Values are checked in every row first, even in rows without a field, so nothing is built
    // from a set holding a refused one.
    for (const FilterRow& row : rows)
        if (IsRefusedFilterValue(row.value))
            return Refuse(TRUE);
    BOOL failed = FALSE;
    for (const FilterRow& row : rows) {
        if (row.fieldName.IsEmpty())
            continue;
        CString condition;
        // Only the first unreadable row shows a message, since !failed is FALSE from then on.
        // Later rows are still built, but the result is FALSE, and out must then not be used.
        if (!BuildFilterCondition(row.value, row.kind, row.condition, !failed, condition)) {
            failed = TRUE;
            continue;
        }
        if (condition.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += u" AND ";
        out += CString(vx::data::BracketName(row.fieldName.View()).c_str()) + condition;
    }
    return !failed;
}

} // namespace vx::dbwindow

using namespace vx::dbwindow;

namespace {
// These three tables are indexed by row, so the same index gives the controls that belong
// together.
constexpr int kFieldCombo[3] = {11350, 11353, 11356};
constexpr int kConditionCombo[3] = {11352, 11355, 11358};
constexpr int kValueEdit[3] = {11351, 11354, 11357};

CComboBox* Combo(CWnd& dlg, int id) { return dynamic_cast<CComboBox*>(dlg.GetDlgItem(id)); }
} // namespace

CDBAutoFilterDlg::CDBAutoFilterDlg(CDBView* view, CDBDoc* doc) : CDialog(IDD_DB_FILTER), m_pView(view), m_pDoc(doc) {}

BOOL CDBAutoFilterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (!ctl || !ctl->m_bTableOpen)
        return TRUE;
    auto* ex = dynamic_cast<CDBDocEx*>(m_pDoc);
    long count = ctl->GetFieldCount();
    // In label list mode the last two fields are not offered.
    if (ex && ex->IsLabelListMode())
        count -= 2;
    for (long i = 0; i < count; ++i) {
        const long type = ctl->GetFieldType(i);
        if (!IsFieldTypeAllowed(VX_FIELDS_LONG_TEXT, type))
            continue;
        const CString name = ctl->GetFieldName(i);
        for (int row = 0; row < 3; ++row)
            if (CComboBox* combo = Combo(*this, kFieldCombo[row])) {
                // The field index travels as item data, because skipped field types, or a sorted
                // combo, make the position in the list differ from it.
                const int at = combo->AddString(name);
                combo->SetItemData(at, DWORD_PTR(i));
            }
    }
    for (int row = 0; row < 3; ++row) {
        if (CComboBox* combo = Combo(*this, kFieldCombo[row]))
            combo->SetCurSel(m_pDoc->m_filterConditions[row].field);
        // FillRow must come between the two selections: it reads the chosen field, and it resets
        // the condition list to its first entry, which would undo a comparison restored earlier.
        FillRow(row);
        if (CComboBox* cond = Combo(*this, kConditionCombo[row]))
            cond->SetCurSel(m_pDoc->m_filterConditions[row].comparison);
        if (m_kind[row] != kFilterYesNo)
            SetDlgItemText(kValueEdit[row], m_pDoc->m_filterConditions[row].value);
    }
    UpdateOK();
    return TRUE;
}

// Brings one row in line with its selected field: the field index, the kind, the conditions
// offered and whether a value can be typed. A row without a field counts as text.
void CDBAutoFilterDlg::FillRow(int row)
{
    CComboBox* field = Combo(*this, kFieldCombo[row]);
    const int sel = field ? field->GetCurSel() : -1;
    m_field[row] = sel >= 0 ? int(field->GetItemData(sel)) : -1;
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (!ctl)
        return;
    CComboBox* cond = Combo(*this, kConditionCombo[row]);
    if (cond)
        cond->ResetContent();
    m_kind[row] = m_field[row] >= 0 ? FilterKindOfType(ctl->GetFieldType(m_field[row])) : kFilterText;
    const UINT list = m_kind[row] == kFilterText    ? IDS_DB_FILTER_TEXT_CONDITIONS
                      : m_kind[row] == kFilterYesNo ? IDS_DB_FILTER_YESNO_CONDITIONS
                                                    : IDS_DB_FILTER_NUMBER_CONDITIONS;
    const CString items = vx::LoadStringOrEmpty(list);
    if (cond) {
        int start = 0;
        while (start < items.GetLength()) {
            // The string holds the conditions separated by "|". For "a|b" the first pass adds "a"
            // and moves start to 2; the second finds no bar, adds "b" and ends the loop.
            int bar = items.Find(u'|', start);
            if (bar < 0)
                bar = items.GetLength();
            cond->AddString(items.Mid(start, bar - start));
            start = bar + 1;
        }
        cond->SetCurSel(0);
    }
    if (CWnd* edit = GetDlgItem(kValueEdit[row])) {
        edit->EnableWindow(m_kind[row] != kFilterYesNo);
        if (m_kind[row] == kFilterYesNo)
            edit->SetWindowText(u"");
    }
}

// One usable row is enough. A yes/no field needs no value; elsewhere the edit must hold some text.
void CDBAutoFilterDlg::UpdateOK()
{
    BOOL enable = FALSE;
    for (int row = 0; row < 3; ++row) {
        CString value;
        GetDlgItemText(kValueEdit[row], value);
        if ((m_field[row] >= 0 && m_kind[row] == kFilterYesNo) || !value.IsEmpty())
            enable = TRUE;
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(enable);
}

BOOL CDBAutoFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const int code = int(HIWORD(wParam));
    for (int row = 0; row < 3; ++row) {
        if (id == kFieldCombo[row] && code == CBN_SELCHANGE) {
            // FillRow goes first, since UpdateOK reads the m_field and m_kind it sets.
            FillRow(row);
            UpdateOK();
            return TRUE;
        }
        if (id == kValueEdit[row] && code == EN_CHANGE) {
            UpdateOK();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDBAutoFilterDlg::OnOK()
{
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    FilterRow rows[3];
    int conditions[3] = {0, 0, 0};
    int fields[3] = {-1, -1, -1};
    for (int row = 0; row < 3; ++row) {
        GetDlgItemText(kValueEdit[row], m_value[row]);
        rows[row].value = m_value[row];
        rows[row].kind = m_kind[row];
        CComboBox* cond = Combo(*this, kConditionCombo[row]);
        conditions[row] = cond ? cond->GetCurSel() : 0;
        rows[row].condition = conditions[row];
        CComboBox* field = Combo(*this, kFieldCombo[row]);
        // The position in the combo is kept, not the field index, because OnInitDialog hands it
        // back to SetCurSel.
        fields[row] = field ? field->GetCurSel() : -1;
        if (ctl && m_field[row] >= 0)
            rows[row].fieldName = ctl->GetFieldName(m_field[row]);
    }
    for (const FilterRow& row : rows)
        if (IsRefusedFilterValue(row.value)) {
            RtlAwareMessageBoxId(IDS_DB_TYPE_MISMATCH, MB_OK);
            return;
        }
    if (!m_pDoc)
        return;
    CString text;
    // A failure leaves the dialog open and the document's stored conditions untouched, so the user
    // can correct the value.
    if (!BuildFilterText(rows, text))
        return;
    m_strFilter = text;
    for (int row = 0; row < 3; ++row) {
        m_pDoc->m_filterConditions[row].field = fields[row];
        m_pDoc->m_filterConditions[row].comparison = conditions[row];
        m_pDoc->m_filterConditions[row].value = m_value[row];
    }
    EndDialog(IDOK);
}
