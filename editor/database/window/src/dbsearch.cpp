// The search and sort dialogs.
#include "vx/dbwindow/dbsearch.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "vx/base/locale.h"
#include "vx/data/textmap.h"
#include "vx/data/variant.h"
#include "vx/document/fieldtypes.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <memory>

namespace {
// Holds the dialogs that search the database grid and choose its sort keys, and the tests that
// tell whether a search text is refused or can be read as a number or date. The search dialog
// copies its settings from the view, writes them back before each search and on cancel, and leaves
// the searching to the view. While it works it repaints grid cells, which RestoreColors has to
// undo before the dialog closes. The sort dialog only writes up to three keys and directions into
// the document.
std::u16string Icu(const icu::UnicodeString& s) { return std::u16string(s.getBuffer(), std::size_t(s.length())); }

// The separator of a short date or time pattern: its first sign that is no field letter.
std::u16string PatternSeparator(icu::DateFormat* format)
{
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    // Letters, blanks and quotes are passed over, so "M/d/yy" gives "/" and "h:mm a" gives ":". A
    // pattern without any other sign gives an empty string.
    for (char16_t ch : Icu(pattern))
        if (!(ch >= u'a' && ch <= u'z') && !(ch >= u'A' && ch <= u'Z') && ch != u' ' && ch != u'\'')
            return std::u16string(1, ch);
    return {};
}

// The signs a number or date of the locale is written with.
std::vector<std::u16string> NumberSigns(const icu::Locale& loc)
{
    std::vector<std::u16string> out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(loc, status);
    if (U_SUCCESS(status)) {
        using S = icu::DecimalFormatSymbols;
        const S::ENumberFormatSymbol digits[] = {S::kZeroDigitSymbol, S::kOneDigitSymbol, S::kTwoDigitSymbol,
                                                 S::kThreeDigitSymbol, S::kFourDigitSymbol, S::kFiveDigitSymbol,
                                                 S::kSixDigitSymbol, S::kSevenDigitSymbol, S::kEightDigitSymbol,
                                                 S::kNineDigitSymbol};
        for (auto d : digits)
            out.push_back(Icu(symbols.getSymbol(d)));
        out.push_back(Icu(symbols.getSymbol(S::kMonetarySeparatorSymbol)));
        out.push_back(Icu(symbols.getSymbol(S::kMonetaryGroupingSeparatorSymbol)));
        out.push_back(Icu(symbols.getSymbol(S::kDecimalSeparatorSymbol)));
        out.push_back(Icu(symbols.getSymbol(S::kGroupingSeparatorSymbol)));
        out.push_back(Icu(symbols.getSymbol(S::kMinusSignSymbol)).substr(0, 1));
    }
    std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
    out.push_back(PatternSeparator(date.get()));
    out.push_back(PatternSeparator(time.get()));
    // Grouping by a no-break space is typed as a plain one.
    for (std::size_t i = 0, n = out.size(); i < n; ++i)
        if (out[i] == u"\u00A0" || out[i] == u"\u202F")
            out.push_back(u" ");
    // Empty entries must go: every text starts with an empty string, so a single one would make
    // IsNumericSearchText accept any sign.
    std::erase_if(out, [](const std::u16string& s) { return s.empty(); });
    return out;
}

std::u16string CurrencySymbol(const icu::Locale& loc)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(loc, status);
    return U_SUCCESS(status) ? Icu(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol)) : std::u16string();
}

// Gives an empty string when the locale has no such text or the call fails.
std::u16string LocaleText(LCTYPE type)
{
    char16_t buf[64] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 64) > 0 ? std::u16string(buf) : std::u16string();
}
} // namespace

namespace vx::dbwindow {
// A single such sign anywhere refuses the text. Run then shows a message and leaves before it
// hands the settings to the view.
bool IsRefusedSearchText(const CString& text)
{
    for (char16_t ch : text.View())
        if (ch == u'"' || ch == u'|' || ch == u'[' || ch == u']' || ch == u'\'' || ch == 0xFF3B)
            return true;
    return false;
}

// Accepts a text made up only of the locale's number and date signs without trying a conversion.
// The first other sign settles the matter for the whole text at once, so the loop never goes past
// it.
bool IsNumericSearchText(const CString& typed)
{
    // Full-width digits and signs become their plain forms first, so that they match the locale's
    // list.
    const std::u16string text = vx::data::MapText(typed.View(), LCMAP_HALFWIDTH | LCMAP_KATAKANA);
    if (text.empty())
        return false;
    const icu::Locale loc(vx::UserLocaleId().c_str());
    const std::vector<std::u16string> signs = NumberSigns(loc);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::u16string_view rest = std::u16string_view(text).substr(i);
        if (std::any_of(signs.begin(), signs.end(), [&](const std::u16string& s) { return rest.starts_with(s); }))
            continue;
        // Another sign: the text may still be a number or a date as the locale converts them
        // ("1e3", "12 Mar 2024"), but no fragment of a currency sign or a day-half name.
        const std::u16string lower = vx::data::MapText(text, LCMAP_LOWERCASE);
        // The test asks whether the word contains the typed text, not the reverse. Where the day
        // halves are AM and PM, "p" is turned down here, but "3 pm" goes on to the conversions.
        for (const std::u16string& word : {CurrencySymbol(loc), LocaleText(LOCALE_S1159), LocaleText(LOCALE_S2359)})
            if (vx::data::MapText(word, LCMAP_LOWERCASE).find(lower) != std::u16string::npos)
                return false;
        const char16_t* s = lower.c_str();
        double d = 0;
        LONG l = 0;
        ULONG ul = 0;
        vx::data::CY cy;
        return SUCCEEDED(VarDecFromStr(s, LOCALE_USER_DEFAULT, 0, &d)) ||
               SUCCEEDED(VarR8FromStr(s, LOCALE_USER_DEFAULT, 0, &d)) ||
               SUCCEEDED(VarI4FromStr(s, LOCALE_USER_DEFAULT, 0, &l)) ||
               SUCCEEDED(VarUI4FromStr(s, LOCALE_USER_DEFAULT, 0, &ul)) ||
               SUCCEEDED(VarCyFromStr(s, LOCALE_USER_DEFAULT, 0, &cy)) ||
               SUCCEEDED(VarDateFromStr(s, LOCALE_USER_DEFAULT, 0, &d));
    }
    return true;
}

// Dates count as numeric here: 7 and 133 to 135 are the codes that ImportValueFits turns into
// VT_DATE. Boolean fields (11) and the text types do not count.
bool HasNumericField(const std::vector<long>& types)
{
    return std::any_of(types.begin(), types.end(), [](long t) {
        return (t >= 2 && t <= 7) || t == 14 || (t >= 16 && t <= 21) || t == 131 || (t >= 133 && t <= 135);
    });
}
} // namespace vx::dbwindow

namespace {
constexpr int kText = 11171;
constexpr int kMatchCase = 11173;
constexpr int kWhole = 11175;
constexpr int kSelected = 11176;
constexpr int kSelectFound = 11178;
constexpr int kMarkFound = 11179;
constexpr int kFirst = 11180;
constexpr int kNext = 11181;

// The system colours the search paints with: highlight (13) and its text (14), window (5)
// and its text (8), inactive caption (3) and its text (19).
constexpr long kHighlight = 0xD77800;
constexpr long kHighlightText = 0xFFFFFF;
constexpr long kWindow = 0xFFFFFF;
constexpr long kWindowText = 0x000000;
constexpr long kInactiveCaption = 0xDBCDBF;
constexpr long kInactiveCaptionText = 0x000000;

void Paint(CDBGrid& g, long row1, long col1, long row2, long col2, long back, long fore)
{
    g.SetCell(flexcpBackColor, row1, col1, row2, col2, back);
    g.SetCell(flexcpForeColor, row1, col1, row2, col2, fore);
}

BOOL IsXml(CDBView* view)
{
    CDBDoc* doc = view ? view->GetDBDoc() : nullptr;
    return doc && doc->m_strKind.CompareNoCase(u"xml") == 0;
}

void Enable(CWnd& dlg, int id, BOOL on)
{
    if (CWnd* w = dlg.GetDlgItem(id))
        w->EnableWindow(on);
}
} // namespace

CDBSearchDlg::CDBSearchDlg(CDBView* view) : CDialog(IDD_DB_SEARCH), m_pView(view) {}

BOOL CDBSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CDBGrid* g = m_pView ? m_pView->GetGrid() : nullptr;
    if (!g || !m_pView->GetDBDoc()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Holds the selection at opening as row, column, end row and end column. The ends are not
    // sorted, so code that paints the range has to take the minimum and maximum itself.
    m_range[0] = g->GetRow();
    m_range[1] = g->GetCol();
    m_range[2] = g->GetRowSel() < 0 ? g->GetRow() : g->GetRowSel();
    m_range[3] = g->GetColSel();
    m_bSelectedOnly = m_pView->m_bSearchSelected;
    m_bWhole = m_pView->m_bSearchWhole;
    m_bMatchCase = m_pView->m_bSearchMatchCase;
    m_bMarkFound = m_pView->m_bSearchMarkFound;
    m_strText = m_pView->m_strSearchText;
    // Searching only the selection is offered for several rows or for a grid in list selection. A
    // selection across columns within one row does not count.
    const BOOL rows = m_range[0] != m_range[2] || g->GetSelectionMode() == flexSelectionListBox;
    Enable(*this, kSelected, rows);
    if (!rows)
        m_bSelectedOnly = 0;
    // XML sources can neither be limited to the selection nor have the found rows selected,
    // whatever was decided above.
    if (IsXml(m_pView)) {
        m_bSelectedOnly = 0;
        Enable(*this, kSelectFound, FALSE);
        Enable(*this, kSelected, FALSE);
    }
    CheckDlgButton(kSelected, m_bSelectedOnly);
    CheckDlgButton(kWhole, m_bWhole);
    CheckDlgButton(kMatchCase, m_bMatchCase);
    CheckDlgButton(kMarkFound, m_bMarkFound);
    SetDlgItemText(kText, m_strText);
    TextRule();
    return TRUE;
}

// Runs after each change of the text. Besides setting the buttons it marks the next search as a
// new one, so the next button starts over instead of going on from a hit for the old text.
void CDBSearchDlg::TextRule()
{
    CString text;
    GetDlgItemText(kText, text);
    Enable(*this, kFirst, !text.IsEmpty());
    Enable(*this, kNext, !text.IsEmpty());
    Enable(*this, kSelectFound, !text.IsEmpty() && !IsXml(m_pView));
    m_nRestart = 1;
}

void CDBSearchDlg::TakeControls()
{
    GetDlgItemText(kText, m_strText);
    // Only the copy is cut to 256 characters; the edit field keeps what was typed.
    if (m_strText.GetLength() > 256)
        m_strText = m_strText.Left(256);
    m_bWhole = int(IsDlgButtonChecked(kWhole));
    m_bMatchCase = int(IsDlgButtonChecked(kMatchCase));
    m_bSelectedOnly = int(IsDlgButtonChecked(kSelected));
    m_bMarkFound = int(IsDlgButtonChecked(kMarkFound));
}

// Stores the settings in the view, which outlives the dialog, so that OnInitDialog finds them at
// the next opening.
void CDBSearchDlg::HandBack()
{
    TakeControls();
    m_pView->m_strSearchText = m_strText;
    m_pView->m_bSearchWhole = m_bWhole;
    m_pView->m_bSearchMatchCase = m_bMatchCase;
    m_pView->m_bSearchSelected = m_bSelectedOnly;
    m_pView->m_bSearchMarkFound = m_bMarkFound;
}

// Runs one search. With restart it begins anew, otherwise it goes on from the last hit unless
// m_nRestart asks for a fresh start; collectAll gathers all hits and closes the dialog if there
// are any.
void CDBSearchDlg::Run(BOOL restart, BOOL collectAll)
{
    TakeControls();
    if (vx::dbwindow::IsRefusedSearchText(m_strText)) {
        RtlAwareMessageBoxId(IDS_DB_SEARCH_REFUSED, MB_OK);
        return;
    }
    HandBack();
    CWaitCursor wait;
    CDBGrid* g = m_pView->GetGrid();
    if (g && g->GetSelectionMode() == flexSelectionListBox) {
        // The selected rows stay visible in the highlight colours once the rows are let go.
        g->SetCol(2);
        for (long r = 1; r < g->GetRows(); ++r)
            if (g->GetIsSelected(r)) {
                // The rows are remembered so that RestoreColors can find them again. Free
                // selection is set right after the loop, so a later run in that mode does not
                // collect them twice.
                m_highlightRows.push_back(r);
                if (g->GetCols() > 2)
                    Paint(*g, r, 2, r, g->GetCols() - 1, kHighlight, kHighlightText);
            }
        g->SetSelectionMode(flexSelectionFree);
    }
    if (g) {
        g->SetSelectionColors(COLORREF(0x000000), COLORREF(0xFFFFFF));
        // A range of more than one cell stays visible while the search walks it.
        const BOOL anew = restart || m_nRestart;
        if (anew && (m_range[0] != m_range[2] || m_range[1] != m_range[3]))
            Paint(*g, std::min(m_range[0], m_range[2]), std::min(m_range[1], m_range[3]), std::max(m_range[0], m_range[2]),
                  std::max(m_range[1], m_range[3]), kHighlight, kHighlightText);
    }
    const long* range = m_bSelectedOnly ? m_range : nullptr;
    if (collectAll) {
        if (!m_pView->SearchFromDialog(TRUE, TRUE, range)) {
            if (g)
                g->SetCol(m_range[1]);
            RtlAwareMessageBoxId(IDS_DB_SEARCH_DONE, MB_OK);
            m_nRestart = 1;
            return;
        }
        // The found rows are selected first, then the dialog's colours are removed while the grid
        // can still be reached through the view.
        m_pView->SelectFoundRows(m_bMarkFound);
        RestoreColors();
        EndDialog(IDOK);
        return;
    }
    if (m_pView->SearchFromDialog(restart || m_nRestart, FALSE, range)) {
        // After a hit the next button goes on from there; after a miss m_nRestart is set, so the
        // same button starts again from the beginning.
        m_nRestart = 0;
        return;
    }
    RtlAwareMessageBoxId(IDS_DB_SEARCH_DONE, MB_OK);
    m_nRestart = 1;
}

BOOL CDBSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const int code = int(HIWORD(wParam));
    if (id == kText && code == EN_CHANGE) {
        TextRule();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kFirst: Run(TRUE, FALSE); return TRUE;
        case kNext: Run(FALSE, FALSE); return TRUE;
        case kSelectFound: Run(TRUE, TRUE); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Undoes the painting that Run did. It works from m_range and m_highlightRows, so both have to
// stay as they were until this has run.
void CDBSearchDlg::RestoreColors()
{
    CDBGrid* g = m_pView ? m_pView->GetGrid() : nullptr;
    if (!g)
        return;
    const long lastRow = g->GetRows() - 1, lastCol = g->GetCols() - 1;
    // Clipped to row 1 and column 2 upwards and to the grid's present size. A range from row 0 to
    // 5 is repainted from 1 to 5, and a range lying wholly outside gives row1 > row2 and is
    // skipped.
    const long row1 = std::max(1L, std::min(m_range[0], m_range[2])), row2 = std::min(lastRow, std::max(m_range[0], m_range[2]));
    const long col1 = std::max(2L, std::min(m_range[1], m_range[3])), col2 = std::min(lastCol, std::max(m_range[1], m_range[3]));
    if (row1 <= row2 && col1 <= col2)
        Paint(*g, row1, col1, row2, col2, kWindow, kWindowText);
    for (long r : m_highlightRows)
        if (r >= 1 && r <= lastRow && lastCol >= 2)
            Paint(*g, r, 2, r, lastCol, kWindow, kWindowText);
    m_highlightRows.clear();
    m_pView->SetSavedCellColors(kWindow, kWindowText);
    CFrameWnd* frame = m_pView->GetParentFrame();
    // The selection takes the highlight colours only if this view is the frame's active one,
    // otherwise the inactive ones.
    if (frame && frame->GetActiveView() == m_pView)
        g->SetSelectionColors(COLORREF(kHighlight), COLORREF(kHighlightText));
    else
        g->SetSelectionColors(COLORREF(kInactiveCaption), COLORREF(kInactiveCaptionText));
}

// Cancelling only closes the dialog: text and options are still kept for the next time, and the
// grid gets its colours back.
void CDBSearchDlg::OnCancel()
{
    HandBack();
    RestoreColors();
    CDialog::OnCancel();
}

// ---- sort

namespace {
constexpr int kKeyCombo[3] = {11201, 11205, 11209};
constexpr int kAscending[3] = {11202, 11206, 11210};
constexpr int kDescending[3] = {11203, 11207, 11211};

CComboBox* Combo(CWnd& dlg, int id) { return dynamic_cast<CComboBox*>(dlg.GetDlgItem(id)); }
} // namespace

CDBSortDlg::CDBSortDlg(CDBView* view) : CDialog(IDD_DB_SORT), m_pView(view) {}

BOOL CDBSortDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString none = vx::LoadStringOrEmpty(IDS_DB_SORT_NONE);
    // Entry 0 of each list is the empty choice, so a field name stands one place higher in the
    // list than in m_names.
    for (int key = 0; key < 3; ++key)
        if (CComboBox* c = Combo(*this, kKeyCombo[key])) {
            c->AddString(none);
            c->SetCurSel(0);
        }
    CDBGrid* g = m_pView ? m_pView->GetGrid() : nullptr;
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    CDBCtl* ctl = doc ? doc->GetDBCtl() : nullptr;
    auto* ex = dynamic_cast<CDBDocEx*>(doc);
    const BOOL labelList = ex && ex->IsLabelListMode();
    if (g && ctl) {
        // The first two columns hold no fields, and in label list mode the last two are left out
        // as well. Of 10 columns, 2 to 9 are offered normally and 2 to 7 for a label list.
        const long count = g->GetCols() - (labelList ? 4 : 2);
        for (long i = 0; i < count; ++i) {
            const long field = m_pView->GetColumnField(2 + i);
            if (field < 0)
                continue;
            const long type = ctl->GetFieldType(field);
            if (!IsFieldTypeAllowed(labelList ? VX_FIELDS_LONG_TEXT : VX_FIELDS_TEXT, type))
                continue;
            const CString name = ctl->GetFieldName(field);
            for (int key = 0; key < 3; ++key) {
                CComboBox* c = Combo(*this, kKeyCombo[key]);
                if (!c)
                    continue;
                const int at = c->AddString(name);
                // m_names has to grow in step with the list, because OnOK finds the name by
                // position. This holds only while the combo boxes keep the order of insertion.
                m_names[key].Add(name);
                if (doc->m_sortKey[key] == name)
                    c->SetCurSel(at);
            }
        }
    }
    for (int key = 0; key < 3; ++key) {
        // Only a direction above 0 means descending; both -1 and 0, the value of an unused key,
        // show as ascending.
        const BOOL descending = doc && doc->m_sortDir[key] > 0;
        CheckRadioButton(kAscending[key], kDescending[key], descending ? kDescending[key] : kAscending[key]);
    }
    EnableRule();
    return TRUE;
}

// The direction buttons follow their own key's choice, and OK needs at least one chosen key. Entry
// 0 and no selection (-1) both count as not chosen.
void CDBSortDlg::EnableRule()
{
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    BOOL any = FALSE;
    for (int key = 0; key < 3; ++key) {
        CComboBox* c = Combo(*this, kKeyCombo[key]);
        const BOOL chosen = c && c->GetCurSel() > 0;
        any = any || chosen;
        Enable(*this, kAscending[key], chosen);
        // Descending keys need an engine that sorts.
        Enable(*this, kDescending[key], chosen && doc);
    }
    Enable(*this, IDOK, any);
}

BOOL CDBSortDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (HIWORD(wParam) == CBN_SELCHANGE && (id == kKeyCombo[0] || id == kKeyCombo[1] || id == kKeyCombo[2])) {
        EnableRule();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Writes the choice into the document and closes; the sorting itself is not started here. An
// unused key is cleared with direction 0, and a gap is kept: with only the second key chosen, the
// first stays empty.
void CDBSortDlg::OnOK()
{
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    if (!doc)
        return;
    for (int key = 0; key < 3; ++key) {
        CComboBox* c = Combo(*this, kKeyCombo[key]);
        const int sel = c ? c->GetCurSel() : 0;
        // Entry 2 of the list is name 1 in m_names. The upper bound keeps a position without a
        // stored name from being used.
        if (sel > 0 && sel - 1 < m_names[key].GetSize()) {
            doc->m_sortKey[key] = m_names[key][sel - 1];
            doc->m_sortDir[key] = IsDlgButtonChecked(kDescending[key]) ? 1 : -1;
        } else {
            doc->m_sortKey[key].Empty();
            doc->m_sortDir[key] = 0;
        }
    }
    EndDialog(IDOK);
}
