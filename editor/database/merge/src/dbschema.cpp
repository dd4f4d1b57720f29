// Schema lists, the record search on the scan clone, the sort, the table with working columns
// and the column questions of the grid.
#include "vx/merge/dbctl.h"

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/data/sqltext.h"
#include "vx/data/textmap.h"
#include "vx/ui/cursor.h"

#include <unicode/unum.h>

using vx::data::BracketName;
using vx::data::ComError;
using vx::data::QuoteLikePattern;
using vx::data::QuoteText;
using vx::data::Recordset;
using vx::data::Variant;

namespace {

// A text shorter than the prefix gives a shorter piece and so compares unequal. Case matters.
bool StartsWith(const CString& s, const char16_t* prefix)
{
    return s.View().substr(0, std::u16string_view(prefix).size()) == prefix;
}

// A server procedure name carries its group number after the last ";".
CString CutGroupNumber(const CString& name)
{
    // "Orders;1" becomes "Orders". A name without ";" is kept, and so is one whose last ";" is its
    // first character, as cutting it would leave nothing.
    const int semi = name.ReverseFind(u';');
    return semi > 0 ? name.Left(semi) : name;
}

CString Mapped(const CString& text, DWORD flags) { return CString(vx::data::MapText(text.View(), flags)); }

// Both sides are mapped with the same flags, so a difference that the flags fold away cannot
// prevent a match.
bool Contains(const CString& value, const CString& text, DWORD flags)
{
    return Mapped(value, flags).Find(Mapped(text, flags).GetString()) >= 0;
}

// The three foldings used by the search tests. The first ignores case and width, the second keeps
// case apart, the third keeps width apart. LCMAP_KATAKANA is in each of them, so hiragana and
// katakana match whichever options are set.
constexpr DWORD kFoldAll = LCMAP_LOWERCASE | LCMAP_KATAKANA | LCMAP_HALFWIDTH;
constexpr DWORD kKeepCase = LCMAP_KATAKANA | LCMAP_HALFWIDTH;
constexpr DWORD kKeepWidth = LCMAP_KATAKANA | LCMAP_LOWERCASE;

// The user locale's monetary grouping sign, currency symbol and currency digits.
struct CurrencySymbols {
    std::u16string grouping, symbol;
    // Stays 2, with both texts empty, if the locale's number format cannot be opened.
    int digits = 2;
};

CurrencySymbols LocaleCurrencySymbols()
{
    CurrencySymbols s;
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* nf = unum_open(UNUM_CURRENCY, nullptr, 0, vx::UserLocaleId().c_str(), nullptr, &status);
    if (U_FAILURE(status))
        return s;
    // Asks for at most 31 units of the 32 in the buffer. A symbol that is missing or too long
    // comes back empty, and RemoveAll then skips it.
    auto symbol = [&](UNumberFormatSymbol which) {
        UChar buf[32] = {};
        UErrorCode st = U_ZERO_ERROR;
        const int32_t n = unum_getSymbol(nf, which, buf, 31, &st);
        return U_FAILURE(st) || n <= 0 ? std::u16string() : std::u16string(reinterpret_cast<char16_t*>(buf), std::size_t(n));
    };
    s.grouping = symbol(UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL).substr(0, 1);
    s.symbol = symbol(UNUM_CURRENCY_SYMBOL);
    s.digits = unum_getAttribute(nf, UNUM_FRACTION_DIGITS);
    unum_close(nf);
    return s;
}

// The search goes on at the place of the erased piece, so neighbouring matches are caught:
// removing "," from "1,,2" gives "12". An empty piece must be turned away first, since it would be
// found again at the same place without end.
void RemoveAll(std::u16string& s, std::u16string_view what)
{
    if (what.empty())
        return;
    for (std::size_t p = s.find(what); p != std::u16string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

} // namespace

// Schema lists.

long CDBCtl::GetTableCount()
{
    // -1 stands for "not connected" and for an error, so 0 can be taken as a truly empty list.
    if (!m_bConnected)
        return -1;
    try {
        return m_pCatalog->Tables().GetCount();
    } catch (const ComError& e) {
        ReportComError(e);
        return -1;
    }
}

long CDBCtl::GetQueryCount()
{
    if (!m_bConnected)
        return -1;
    try {
        // Counts the catalog's procedures; views are listed separately by GetViewNames.
        return m_pCatalog->Procedures().GetCount();
    } catch (const ComError& e) {
        ReportComError(e);
        return -1;
    }
}

// Hidden procedures keep their ordinal and give an empty name, so callers must skip blanks when
// they walk up to GetQueryCount.
CString CDBCtl::GetQueryName(long ordinal)
{
    if (!m_bConnected)
        return CString();
    try {
        auto& procedures = m_pCatalog->Procedures();
        if (ordinal < 0 || ordinal >= procedures.GetCount())
            return CString();
        return QueryDisplayName(CString(procedures.Item(ordinal).Name), m_bServer);
    } catch (const ComError&) {
        return CString();
    }
}

// An empty result means that the query is not shown. On a server "sp_help;1" is hidden by its
// prefix and "Orders;1" is shown as "Orders"; on a file database both names stay as they are. The
// prefixes are compared with case.
CString CDBCtl::QueryDisplayName(const CString& name, BOOL server)
{
    if (StartsWith(name, u"~sq_"))
        return CString();
    if (!server)
        return name;
    for (const char16_t* p : {u"sp_", u"xp_", u"dt_", u"dm_", u"fn_"})
        if (StartsWith(name, p))
            return CString();
    return CutGroupNumber(name);
}

long CDBCtl::GetViewNames(CStringArray& names)
{
    names.RemoveAll();
    if (!m_bConnected)
        return 0;
    try {
        // A server's views are picked out of the schema rowset of tables, while a file database
        // lists them in the catalog.
        if (m_bServer) {
            auto rs = m_pConnection->OpenSchema(adSchemaTables);
            for (; !rs->GetEOF(); rs->MoveNext()) {
                // The type is checked before the text is read, so a row with a null TABLE_TYPE is
                // passed over.
                const Variant type = rs->GetFields().Item(u"TABLE_TYPE").GetValue();
                if (type.vt() == VT_BSTR && type.AsString() == u"VIEW")
                    names.Add(CString(rs->GetFields().Item(u"TABLE_NAME").GetValue().AsString()));
            }
        } else {
            m_pCatalog->PutActiveConnection(m_pConnection);
            auto& views = m_pCatalog->Views();
            for (long i = 0; i < views.GetCount(); ++i)
                names.Add(CString(views.Item(i).Name));
        }
        return long(names.GetSize());
    } catch (const ComError& e) {
        ReportComError(e);
        return 0;
    }
}

// Returns the place in the catalog's procedure list, or -1 if the name is absent, the connection
// is missing or an error occurs; callers cannot tell these apart. The index is good only while
// that list is unchanged.
long CDBCtl::FindProcedure(const CString& name)
{
    if (!m_bConnected)
        return -1;
    try {
        m_pCatalog->PutActiveConnection(m_pConnection);
        auto& procedures = m_pCatalog->Procedures();
        for (long i = 0; i < procedures.GetCount(); ++i) {
            CString n(procedures.Item(i).Name);
            // The name passed in must come without its group number, as QueryDisplayName returns
            // it. With several groups of one name the first is returned.
            if (m_bServer)
                n = CutGroupNumber(n);
            if (n == name)
                return i;
        }
        return -1;
    } catch (const ComError&) {
        return -1;
    }
}

// Works like FindProcedure on the views, but compares the names whole on a server too.
long CDBCtl::FindView(const CString& name)
{
    if (!m_bConnected)
        return -1;
    try {
        m_pCatalog->PutActiveConnection(m_pConnection);
        auto& views = m_pCatalog->Views();
        for (long i = 0; i < views.GetCount(); ++i)
            if (CString(views.Item(i).Name) == name)
                return i;
        return -1;
    } catch (const ComError&) {
        return -1;
    }
}

// Sort.

BOOL CDBCtl::SortByField(const CString& field1, const CString& field2, const CString& field3, short dir1, short dir2,
                         short dir3)
{
    CWaitCursor wait;
    try {
        // Sorts the recordset already open, without reading the table again.
        CString keys;
        const CString* names[] = {&field1, &field2, &field3};
        const short dirs[] = {dir1, dir2, dir3};
        for (int i = 0; i < 3; ++i) {
            // A direction of 0 switches the key off, 1 sorts descending and other values
            // ascending. This is wider than SortKey in the opening code, which accepts just -1 and
            // 1.
            if (names[i]->IsEmpty() || dirs[i] == 0)
                continue;
            if (!keys.IsEmpty())
                keys += u", ";
            keys += CString(BracketName(names[i]->View(), u".!"));
            keys += dirs[i] == 1 ? u" DESC" : u" ASC";
        }
        // Without a usable key the recordset keeps the sort it has, and the result is still TRUE.
        if (!keys.IsEmpty() && m_pRecordset)
            m_pRecordset->PutSort(keys.View());
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// The search.

BOOL CDBCtl::CloseClone()
{
    // m_nCloneState tells what the scan clone holds: 0 nothing in use, 1 the criterion of a
    // "contains" search, 2 that of an exact search, 3 the table's own filter.
    if (m_nCloneState == 0)
        return TRUE;
    try {
        // Cleared before the closing, so that a failed Close cannot leave a state that promises a
        // usable clone. The pointer m_pClone is kept, which is why users of the clone must look at
        // the state and not just at the pointer.
        m_nCloneState = 0;
        if (m_pClone && m_pClone->GetState() == adStateOpen)
            m_pClone->Close();
        return TRUE;
    } catch (const ComError&) {
        return FALSE;
    }
}

// Narrows the scan clone to records that may match, with one LIKE term per suitable field joined
// by OR. This is a first sieve; SearchTestByMode then decides field by field, with the case and
// width options. FALSE means that no field suits the text or that an error occurred.
BOOL CDBCtl::OpenSearchClone(const CString& text, const CUIntArray& fields, BOOL exact)
{
    if (!m_pRecordset)
        return FALSE;
    try {
        CloseClone();
        m_pClone = m_pRecordset->Clone(adLockReadOnly);
        m_pClone->PutFilter(m_pRecordset->GetFilter());
        // The clone counts as plainly filtered until the search criterion is in place.
        m_nCloneState = 3;
        CString criterion;
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            const long ordinal = long(fields[i]);
            const long t = GetFieldType(ordinal);
            if (!exact) {
                // A "contains" search leaves these types out; the exact branch below parses most
                // of them as numbers, currency or dates. The continue goes on with the next field
                // of the outer loop, not with the code after the switch.
                switch (t) {
                case -1: case 2: case 3: case 4: case 5: case 6: case 7: case 11: case 14:
                case 16: case 17: case 18: case 19: case 20: case 21: case 131: case 133: case 134: case 135:
                    continue;
                default:
                    break;
                }
            } else {
                // In an exact search a field takes part only if the text can be read as its type,
                // following the user's locale. The text "40000" is too large for VarI2FromStr, so
                // a field of type 2 is left out, while type 3 accepts it. Just the success of the
                // conversion counts; the converted value is not used.
                const char16_t* s = text.GetString();
                bool fits = true;
                union {
                    signed char i1;
                    BYTE ui1;
                    SHORT i2;
                    USHORT ui2;
                    LONG i4;
                    ULONG ui4;
                    float r4;
                    double r8;
                } v{};
                vx::data::CY cy;
                const LCID lcid = LOCALE_USER_DEFAULT;
                switch (t) {
                case 2: fits = SUCCEEDED(VarI2FromStr(s, lcid, 0, &v.i2)); break;
                case 3: case 20: fits = SUCCEEDED(VarI4FromStr(s, lcid, 0, &v.i4)); break;
                case 4: fits = SUCCEEDED(VarR4FromStr(s, lcid, 0, &v.r4)); break;
                case 5: fits = SUCCEEDED(VarR8FromStr(s, lcid, 0, &v.r8)); break;
                case 6: fits = SUCCEEDED(VarCyFromStr(s, lcid, 0, &cy)); break;
                case 14: case 131: fits = SUCCEEDED(VarDecFromStr(s, lcid, 0, &v.r8)); break;
                case 16: fits = SUCCEEDED(VarI1FromStr(s, lcid, 0, &v.i1)); break;
                case 17: fits = SUCCEEDED(VarUI1FromStr(s, lcid, 0, &v.ui1)); break;
                case 18: fits = SUCCEEDED(VarUI2FromStr(s, lcid, 0, &v.ui2)); break;
                case 19: case 21: fits = SUCCEEDED(VarUI4FromStr(s, lcid, 0, &v.ui4)); break;
                case 7: case 133: case 134: case 135: fits = SUCCEEDED(VarDateFromStr(s, lcid, 0, &v.r8)); break;
                // These two take no part in an exact search, whatever the text. Types not named in
                // the switch are searched without a conversion.
                case 11: case -1: fits = false; break;
                default: break;
                }
                if (!fits)
                    continue;
            }
            if (!criterion.IsEmpty())
                criterion += u" OR ";
            // The text matches itself: quotes doubled, wildcards bracketed.
            criterion += CString(BracketName(GetFieldNameText(ordinal).View()));
            criterion += u" LIKE ";
            // "Contains" puts a % on both sides of the text; an exact search passes the text
            // alone.
            criterion += CString(exact ? QuoteLikePattern(text.View()) : QuoteLikePattern(text.View(), u"%", u"%"));
        }
        // An empty criterion would lift the filter and offer the whole table as matches, so the
        // search ends here.
        if (criterion.IsEmpty()) {
            CloseClone();
            return FALSE;
        }
        // This replaces the table's filter set above, so the clone can now show records that the
        // table hides. FindMatching sorts those out by their position.
        m_pClone->PutFilter(criterion.View());
        // The state equals the search mode plus 1, and "find next" relies on that to recognise its
        // clone.
        m_nCloneState = exact ? 2 : 1;
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Tests the clone's current record. The loosest comparison runs first, then a stricter one for
// each option set: "abc" is found in "ABC" by the first test and rejected by the second if
// matchCase is on.
BOOL CDBCtl::CloneFieldContains(long ordinal, const CString& text, BOOL matchCase, BOOL matchWidth)
{
    if (!m_pClone)
        return FALSE;
    try {
        const CString value = FormatFieldValue(m_pClone->GetFields().Item(ordinal).GetValue(), 1);
        if (!Contains(value, text, kFoldAll))
            return FALSE;
        if (matchCase && !Contains(value, text, kKeepCase))
            return FALSE;
        if (matchWidth && !Contains(value, text, kKeepWidth))
            return FALSE;
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Compares the whole displayed value with the text, at first without regard to case, width and
// kana. Currency gets a second attempt in a plain form, because the displayed value may carry a
// symbol and grouping signs that the user did not type, or typed differently.
BOOL CDBCtl::CloneFieldEquals(long ordinal, const CString& text, BOOL matchCase, BOOL matchWidth)
{
    if (!m_pClone)
        return FALSE;
    try {
        const Variant raw = m_pClone->GetFields().Item(ordinal).GetValue();
        CString value = FormatFieldValue(raw, 1);
        CString wanted = text;
        bool equal = Mapped(value, kKeepCase).CompareNoCase(Mapped(wanted, kKeepCase)) == 0;
        if (!equal && raw.vt() == VT_CY) {
            // Currency: the typed text without grouping, blanks and symbol against the value's
            // plain form with all its decimals.
            const CurrencySymbols sym = LocaleCurrencySymbols();
            std::u16string t = wanted.Str();
            // The signs come from the user's locale. Where the grouping is "," and the symbol "$",
            // the typed "$1,234.00" becomes "1234.00".
            RemoveAll(t, sym.grouping);
            RemoveAll(t, u" ");
            RemoveAll(t, sym.symbol);
            std::u16string v = Mapped(CString(vx::data::TextFromCurrency(raw.AsCurrency())), kKeepCase).Str();
            char16_t decimal[10] = {};
            GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 10);
            // A value without a decimal sign gets one with as many zeros as the currency has
            // digits: "1234" with 2 digits becomes "1234.00" and so equals the text above.
            // Currencies without decimals are left alone.
            if (decimal[0] && v.find(decimal) == std::u16string::npos && sym.digits > 0)
                v += decimal + std::u16string(std::size_t(sym.digits), u'0');
            // Both texts are replaced, so that the case and width tests below compare the same
            // plain forms that were found equal.
            wanted = CString(t);
            value = CString(v);
            equal = Mapped(value, kKeepCase).CompareNoCase(Mapped(wanted, kKeepCase)) == 0;
        }
        if (!equal)
            return FALSE;
        // The texts are already equal apart from case, width and kana, so looking for one in the
        // other now serves to test the remaining difference.
        if (matchCase && !Contains(value, wanted, kKeepCase))
            return FALSE;
        if (matchWidth && !Contains(value, wanted, kKeepWidth))
            return FALSE;
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::SearchTestByMode(int mode, long ordinal, const CString& text, BOOL option1, BOOL option2)
{
    using Test = BOOL (CDBCtl::*)(long, const CString&, BOOL, BOOL);
    // Modes 0 and 2 share one test. They differ in the clone that is scanned: mode 0 has a search
    // criterion on it, mode 2 the table's filter. The two options are case and width, in this
    // order.
    static const Test tests[3] = {&CDBCtl::CloneFieldContains, &CDBCtl::CloneFieldEquals, &CDBCtl::CloneFieldContains};
    if (mode < 0 || mode > 2)
        return FALSE;
    return (this->*tests[mode])(ordinal, text, option1, option2);
}

namespace {

// Lets one scan loop run both ways. In a backward search the first position is the highest and the
// last the lowest.
struct Direction {
    bool backward;
    bool AtEnd(Recordset& rs) const { return backward ? rs.GetBOF() : rs.GetEOF(); }
    void Next(Recordset& rs) const { backward ? rs.MovePrevious() : rs.MoveNext(); }
    void Start(Recordset& rs) const { backward ? rs.MoveLast() : rs.MoveFirst(); }
    // The clone lies before the first position in the direction of the search.
    bool BeforeFirst(long position, long first) const { return backward ? position > first : position < first; }
    // The last position belongs to the range: with last = 10 a forward search still takes 10 and
    // stops at 11; with last = 3 a backward one takes 3 and stops at 2.
    bool WithinLast(long position, long last) const { return backward ? position >= last : position <= last; }
};

bool InList(const CUIntArray& list, long value)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (long(list[i]) == value)
            return true;
    return false;
}

} // namespace

// The search for both directions. An empty start opens a new scan clone and begins at the first
// position; a bookmark in start continues on the existing clone after the previous match. On a
// hit, found and fieldCursor describe the place and are what the caller passes in for the next
// call. With results given it gathers positions in place of stopping.
static BOOL FindMatching(CDBCtl& ctl, bool backward, Variant& found, const Variant& start, const CString& text,
                         const CUIntArray& fields, int& fieldCursor, BOOL matchCase, BOOL matchWidth, long first,
                         long last, const CUIntArray* allowed, CUIntArray* results, int mode)
{
    const Direction dir{backward};
    if (!ctl.m_pRecordset)
        return FALSE;
    try {
        if (!start.IsEmptyOrNull()) {
            // Find next: the fields after the last match on the same record, then onwards.
            if (ctl.m_nCloneState != mode + 1 || !ctl.m_pClone)
                return FALSE;
            Recordset& clone = *ctl.m_pClone;
            if (dir.AtEnd(clone))
                return FALSE;
            clone.PutBookmark(start);
            // Steps past the field that matched last. A cursor of -1 becomes 0, so the record is
            // then tested from its first field.
            ++fieldCursor;
            for (INT_PTR i = fieldCursor < 0 ? 0 : fieldCursor; i < fields.GetSize(); ++i) {
                if (ctl.SearchTestByMode(mode, long(fields[i]), text, matchCase, matchWidth)) {
                    fieldCursor = int(i);
                    found = clone.GetBookmark();
                    return TRUE;
                }
            }
            // The rest of this record held no match, so the scan below starts on the following
            // one.
            dir.Next(clone);
        } else {
            // Mode 2 scans the table's visible records without a criterion, so field types that
            // OpenSearchClone leaves out are tested as well.
            if (mode == 2) {
                ctl.CloseClone();
                ctl.m_pClone = ctl.m_pRecordset->Clone(adLockReadOnly);
                ctl.m_pClone->PutFilter(ctl.m_pRecordset->GetFilter());
                ctl.m_nCloneState = 3;
            } else if (!ctl.OpenSearchClone(text, fields, mode == 1)) {
                return FALSE;
            }
            if (ctl.m_pClone->GetRecordCount() < 1) {
                ctl.m_nCloneState = 0;
                return FALSE;
            }
            dir.Start(*ctl.m_pClone);
        }
        Recordset& clone = *ctl.m_pClone;
        // There is no current record, for instance when the step above has run past the end. The
        // caller's bookmark and field cursor are reset so that the next search starts anew.
        if (clone.GetAbsolutePosition() <= 0) {
            found.Clear();
            fieldCursor = -1;
            return FALSE;
        }
        // The limits, the allowed list and the results are positions of the table recordset (the
        // grid's rows). The criterion of modes 0 and 1 replaces the table's filter on the scan
        // clone, so there each record's position is read from a clone with the table's filter;
        // a record that filter hides has no position (0) and is passed over.
        vx::data::RecordsetPtr rows;
        if (mode != 2) {
            rows = ctl.m_pRecordset->Clone(adLockReadOnly);
            rows->PutFilter(ctl.m_pRecordset->GetFilter());
        }
        auto tablePosition = [&]() -> long {
            if (!rows)
                return clone.GetAbsolutePosition();
            const Variant mark = clone.GetBookmark();
            // Comparing the mark with itself asks whether this clone can place the record at all.
            // It has to come before PutBookmark, which may be used just for records the filter
            // shows.
            if (rows->CompareBookmarks(mark, mark) == adCompareNotComparable) // hidden there
                return 0;
            rows->PutBookmark(mark);
            return rows->GetAbsolutePosition();
        };
        if (!dir.AtEnd(clone)) {
            if (mode == 2) {
                // In mode 2 the clone's positions are the grid's rows, so one relative move is
                // enough. Forward from row 1 to first = 5 is a move of 4; backward from row 9 to 5
                // is a move of -4.
                if (dir.BeforeFirst(clone.GetAbsolutePosition(), first))
                    clone.Move(first - clone.GetAbsolutePosition());
            } else {
                // Both clones keep the table's order: on to the first record at the first position.
                for (; !dir.AtEnd(clone); dir.Next(clone)) {
                    // Positions may have gaps here, as the clone holds just the candidates, so the
                    // start has to be looked for record by record.
                    const long position = tablePosition();
                    if (position > 0 && !dir.BeforeFirst(position, first))
                        break;
                }
            }
        }
        // When the range reaches to the end of the table and no list restricts it, the check of
        // the last position is dropped. With 200 records a forward search with last = 200 is such
        // a case.
        const bool unlimited =
            !allowed && mode == 2 && (backward ? last == 0 : clone.GetRecordCount() == last);
        for (; !dir.AtEnd(clone); dir.Next(clone)) {
            const long position = tablePosition();
            if (position <= 0)
                continue;
            // Positions run in the direction of the search, so once one lies beyond the last, the
            // following ones do too and the scan can stop.
            if (!unlimited && !dir.WithinLast(position, last))
                break;
            // Unlike the limit this skips one record and goes on, since the allowed rows may lie
            // apart.
            if (allowed && !InList(*allowed, position))
                continue;
            for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
                if (!ctl.SearchTestByMode(mode, long(fields[i]), text, matchCase, matchWidth))
                    continue;
                found = clone.GetBookmark();
                // With no results list the first match ends the search, and the field is kept for
                // "find next".
                if (!results) {
                    fieldCursor = int(i);
                    return TRUE;
                }
                // Find all: each record once.
                results->Add(UINT(position));
                break;
            }
        }
        // A search that gathers results ends here too, so its outcome is in the results list and
        // not in the return value.
        fieldCursor = -1;
        return FALSE;
    } catch (const ComError& e) {
        ctl.ReportComError(e);
        return FALSE;
    }
}

// Here firstPosition is the lowest row of the range and lastPosition the highest.
BOOL CDBCtl::FindMatchingRecords(Variant& found, const Variant& start, const CString& text, const CUIntArray& fields,
                                 int& fieldCursor, BOOL matchCase, BOOL matchWidth, long firstPosition,
                                 long lastPosition, const CUIntArray* allowed, CUIntArray* results, int mode)
{
    return FindMatching(*this, false, found, start, text, fields, fieldCursor, matchCase, matchWidth, firstPosition,
                        lastPosition, allowed, results, mode);
}

// The range is given in the order of travel: firstPosition is the highest row and lastPosition the
// lowest, with 0 for no lower limit.
BOOL CDBCtl::FindMatchingRecordsBackward(Variant& found, const Variant& start, const CString& text,
                                         const CUIntArray& fields, int& fieldCursor, BOOL matchCase, BOOL matchWidth,
                                         long firstPosition, long lastPosition, const CUIntArray* allowed,
                                         CUIntArray* results, int mode)
{
    return FindMatching(*this, true, found, start, text, fields, fieldCursor, matchCase, matchWidth, firstPosition,
                        lastPosition, allowed, results, mode);
}

// Moves the table recordset itself, not a clone, so the current record changes. If the number is
// not found, the first record becomes current and the result is FALSE.
BOOL CDBCtl::FindRecordByValue(const CString& fieldName, long number)
{
    if (!m_pRecordset)
        return FALSE;
    try {
        const std::u16string criterion =
            BracketName(fieldName.View()) + u" = " + QuoteText(vx::FromUtf8(std::to_string(number)));
        m_pRecordset->MoveFirst();
        m_pRecordset->Find(criterion, 0, adSearchForward);
        if (m_pRecordset->GetEOF()) {
            m_pRecordset->MoveFirst();
            return FALSE;
        }
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Collects INDEX in the table's order through a clone, which leaves the current record where it
// is. This takes the place of a search clone, so a "find next" cannot continue afterwards. No
// recordset or no records gives TRUE with an empty list.
BOOL CDBCtl::GetIndexColumnValues(CUIntArray& values)
{
    try {
        if (m_nCloneState != 0)
            CloseClone();
        values.RemoveAll();
        if (!m_pRecordset || m_pRecordset->GetRecordCount() <= 0)
            return TRUE;
        m_pClone = m_pRecordset->Clone(adLockReadOnly);
        m_pClone->PutFilter(m_pRecordset->GetFilter());
        m_nCloneState = 3;
        if (m_pClone->GetBOF())
            return FALSE;
        for (m_pClone->MoveFirst(); !m_pClone->GetEOF(); m_pClone->MoveNext()) {
            const Variant v = m_pClone->GetFields().Item(u"INDEX").GetValue();
            // One value that is not a 32-bit integer, a null included, ends the reading. The list
            // is then incomplete and must not be used.
            if (v.vt() != VT_I4) {
                CloseClone();
                return FALSE;
            }
            values.Add(UINT(v.AsInt64()));
        }
        CloseClone();
        return TRUE;
    } catch (const ComError&) {
        return FALSE;
    }
}

// The table with working columns.

BOOL CDBCtl::CreateTableWithWorkingColumns(const CString& tableName, const CStringArray& names, const CUIntArray& types)
{
    if (!m_pCatalog)
        return FALSE;
    try {
        // The table is first described in memory. Nothing reaches the database before AppendTable,
        // so an error up to that point leaves no half-made table.
        vx::data::Table table(tableName.Str());
        if (!m_pCatalog->GetActiveConnection())
            m_pCatalog->PutActiveConnection(m_pConnection);
        // The catalog is set before the columns are given properties, since provider properties
        // such as Autoincrement are known only through it.
        table.ParentCatalog = m_pCatalog.get();
        // Stops at the shorter of the two lists, so a name without a type, or the reverse, is
        // ignored.
        for (INT_PTR i = 0; i < names.GetSize() && i < types.GetSize(); ++i) {
            const auto type = DataTypeEnum(types[i]);
            table.Columns().Append(vx::data::Column(names[i].Str(), type, 0));
            // Other columns may stay empty; a yes/no column does not take null in this kind of
            // database.
            if (type != adBoolean)
                table.Columns().Items().back()->Attributes = adColNullable;
        }
        // INDEX numbers the rows by itself and is the column both keys below refer to. The
        // caller's names must therefore not include INDEX or Temporary.
        table.Columns().Append(vx::data::Column(u"INDEX", adInteger, 0));
        table.Columns().Items().back()->GetProperties().Set(u"Autoincrement", Variant::Bool(true));
        table.Columns().Append(vx::data::Column(u"Temporary", adInteger, 0));
        table.Columns().Items().back()->Attributes = adColNullable;

        vx::data::Key primary;
        primary.Type = adKeyPrimary;
        primary.Name = u"PrimaryKey";
        primary.RelatedTable = tableName.Str();
        primary.Columns().Append(vx::data::Column(u"INDEX", adVarWChar, 0));
        table.Keys().Append(std::move(primary));
        vx::data::Key unique;
        unique.Type = adKeyUnique;
        unique.Name = u"UniqueKey";
        unique.RelatedTable = tableName.Str();
        unique.Columns().Append(vx::data::Column(u"INDEX", adInteger, 0));
        table.Keys().Append(std::move(unique));

        // The description is moved into the catalog and must not be used after this line.
        m_pCatalog->AppendTable(std::move(table));
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Column metadata.

void CDBCtl::GetColumnProperty(Variant& out, const CString& property, const CString& table, long ordinal)
{
    // This method raises its errors to the caller in place of reporting them, so a call needs its
    // own handler.
    if (!m_pRecordset || !m_pCatalog)
        vx::data::ThrowComError(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
    // The field's name is looked up as a column of the given table, so the two names must agree.
    // BaseColumn goes by the base names and has no such limit.
    const std::u16string column = m_pRecordset->GetFields().Item(ordinal).GetName();
    out = m_pCatalog->Tables().Item(table.View()).Columns().Item(column).GetProperties().Item(property.View()).value;
}

// An empty Variant stands for a missing catalog or an error; the latter has then been reported.
Variant CDBCtl::GetColumnDefault(const CString& table, const CString& column)
{
    if (!m_pCatalog)
        return Variant();
    try {
        return m_pCatalog->Tables().Item(table.View()).Columns().Item(column.View()).GetProperties().Item(u"Default").value;
    } catch (const ComError& e) {
        ReportComError(e);
        return Variant();
    }
}

namespace {
// The catalog column behind a field of the table recordset.
vx::data::Column& BaseColumn(CDBCtl& ctl, const CString& fieldName)
{
    // Goes by the base table and column names, so a field that a query shows under another name
    // still leads to its real column. The reference belongs to the catalog. Errors pass to the
    // callers, which catch them.
    auto& props = ctl.m_pRecordset->GetFields().Item(fieldName.View()).GetProperties();
    const std::u16string table = props.Item(u"BASETABLENAME").value.AsString();
    const std::u16string column = props.Item(u"BASECOLUMNNAME").value.AsString();
    return ctl.m_pCatalog->Tables().Item(table).Columns().Item(column);
}
} // namespace

long CDBCtl::GetColumnAttributesOfField(const CString& fieldName)
{
    if (!m_bTableOpen)
        return 0;
    try {
        // The result is 0 when the column cannot be found, as with a calculated field, and this is
        // not reported; 0 therefore does not prove that a column has no attributes.
        return BaseColumn(*this, fieldName).Attributes;
    } catch (const ComError&) {
        return 0;
    }
}

BOOL CDBCtl::AllowsZeroLength(const CString& fieldName)
{
    if (!m_bTableOpen)
        return FALSE;
    try {
        // The property belongs to the Jet provider. Where it does not exist the lookup fails, and
        // the field counts as not allowing empty text.
        return BaseColumn(*this, fieldName).GetProperties().Item(u"Jet OLEDB:Allow Zero Length").value.AsBool();
    } catch (const ComError&) {
        return FALSE;
    }
}

BOOL CDBCtl::IsAutoIncrementField(const CString& fieldName)
{
    if (!m_bTableOpen)
        return FALSE;
    try {
        // Read from the field of the open recordset, so the catalog is not needed here.
        return m_pRecordset->GetFields().Item(fieldName.View()).GetProperties().Item(u"ISAUTOINCREMENT").value.AsBool();
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Looks through the indexes marked as primary, not through the keys. In a key of several columns
// each of them gives TRUE, so this alone does not mean that the column is unique.
BOOL CDBCtl::IsPrimaryKeyField(const CString& table, const CString& column)
{
    if (!m_pCatalog)
        return FALSE;
    try {
        auto& indexes = m_pCatalog->Tables().Item(table.View()).Indexes();
        for (auto& index : indexes.Items()) {
            if (!index->PrimaryKey)
                continue;
            for (auto& c : index->Columns().Items())
                if (c->Name == column.Str())
                    return TRUE;
        }
        return FALSE;
    } catch (const ComError&) {
        return FALSE;
    }
}

// TRUE if the column belongs to at least one foreign key, alone or with others. IsFieldUpdatable
// turns this into its result 2, and GetColumnValues follows such a key to list the values. An
// unknown table gives FALSE without a message.
BOOL CDBCtl::IsForeignKeyColumn(const CString& table, const CString& column)
{
    if (!m_pCatalog)
        return FALSE;
    try {
        auto& keys = m_pCatalog->Tables().Item(table.View()).Keys();
        for (auto& key : keys.Items()) {
            if (key->Type != adKeyForeign)
                continue;
            for (auto& c : key->Columns().Items())
                if (c->Name == column.Str())
                    return TRUE;
        }
        return FALSE;
    } catch (const ComError&) {
        return FALSE;
    }
}
