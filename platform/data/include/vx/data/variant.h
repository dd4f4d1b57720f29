// A value as the database layer hands it around: the variant type code (VT_I4, VT_BSTR, ...) and
// its payload, plus the locale-aware conversions the variant functions of the classic platform
// performed (text to number and back, dates, currency).
#pragma once

#include "vx/base/locale.h"
#include "vx/data/adodefs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::data {

class Variant;
using VariantArray = std::vector<Variant>;

// Currency: a 64-bit count of ten-thousandths.
struct CY {
    std::int64_t int64 = 0;
    friend bool operator==(CY a, CY b) { return a.int64 == b.int64; }
};

class Variant {
public:
    Variant() = default;
    Variant(std::nullptr_t) = delete;
    static Variant Null() { Variant v; v.vt_ = VT_NULL; return v; }
    static Variant I2(std::int16_t v) { return Int(VT_I2, v); }
    static Variant I4(std::int32_t v) { return Int(VT_I4, v); }
    static Variant I8(std::int64_t v) { return Int(VT_I8, v); }
    static Variant I1(std::int8_t v) { return Int(VT_I1, v); }
    static Variant UI1(std::uint8_t v) { return Int(VT_UI1, v); }
    static Variant UI2(std::uint16_t v) { return Int(VT_UI2, v); }
    static Variant UI4(std::uint32_t v) { return Int(VT_UI4, v); }
    static Variant UI8(std::uint64_t v);
    static Variant R4(float v) { return Real(VT_R4, v); }
    static Variant R8(double v) { return Real(VT_R8, v); }
    // Decimals are carried as doubles with their own type code.
    static Variant Decimal(double v) { return Real(VT_DECIMAL, v); }
    static Variant Date(double oleDate) { return Real(VT_DATE, oleDate); }
    static Variant Currency(CY v) { return Int(VT_CY, v.int64); }
    static Variant Bool(bool v) { return Int(VT_BOOL, v ? VARIANT_TRUE : VARIANT_FALSE); }
    static Variant Error(HRESULT scode) { return Int(VT_ERROR, scode); }
    static Variant Bstr(std::u16string s);
    // VT_ARRAY | VT_UI1: raw bytes (pictures, binary columns).
    static Variant Bytes(std::vector<std::uint8_t> bytes);
    // VT_ARRAY | VT_VARIANT: field and value lists.
    static Variant Array(VariantArray items);
    // VT_ARRAY | elementType of plain values (the element type is kept, the items are variants).
    static Variant TypedArray(VARTYPE elementType, VariantArray items);

    Variant(std::int32_t v) : Variant(I4(v)) {}
    Variant(double v) : Variant(R8(v)) {}
    Variant(bool v) : Variant(Bool(v)) {}
    Variant(std::u16string s) : Variant(Bstr(std::move(s))) {}
    Variant(const char16_t* s) : Variant(Bstr(s ? std::u16string(s) : std::u16string())) {}

    VARTYPE vt() const { return vt_; }
    bool IsEmpty() const { return vt_ == VT_EMPTY; }
    bool IsNull() const { return vt_ == VT_NULL; }
    bool IsEmptyOrNull() const { return vt_ == VT_EMPTY || vt_ == VT_NULL; }
    bool IsArray() const { return (vt_ & VT_ARRAY) != 0; }
    void Clear() { *this = Variant(); }

    // The payload by kind. Each asserts nothing: a wrong kind gives 0, an empty text or list.
    std::int64_t AsInt64() const;
    std::uint64_t AsUInt64() const;
    double AsDouble() const;
    CY AsCurrency() const { return CY{AsInt64()}; }
    bool AsBool() const { return AsInt64() != 0; }
    const std::u16string& AsString() const;
    const std::vector<std::uint8_t>& AsBytes() const;
    const VariantArray& AsArray() const;

    // Same type and payload (the comparison the tests and bookmarks need, not SQL's).
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    static Variant Int(VARTYPE vt, std::int64_t v) { Variant r; r.vt_ = vt; r.v_ = v; return r; }
    static Variant Real(VARTYPE vt, double v) { Variant r; r.vt_ = vt; r.v_ = v; return r; }

    struct Heavy {
        std::vector<std::uint8_t> bytes;
        VariantArray items;
    };
    VARTYPE vt_ = VT_EMPTY;
    std::variant<std::monostate, std::int64_t, double, std::u16string, std::shared_ptr<const Heavy>> v_;
};

// Converts src to the type vt the way VariantChangeTypeEx does for the types above: numbers
// between each other (with range checks: DISP_E_OVERFLOW), text to numbers and dates with the
// locale's separators (DISP_E_TYPEMISMATCH when the text is not one), anything scalar to text
// with the locale's forms. Null converts only to null and to text is an error (DISP_E_TYPEMISMATCH)
// as in the classic function; empty converts to zero or the empty text.
HRESULT ChangeType(const Variant& src, VARTYPE vt, Variant* out, LCID lcid = LOCALE_USER_DEFAULT);

// The locale's text of a real, a currency value and a date, as VarBstrFromR8, VarBstrFromCy
// and VarBstrFromDate give them: up to 15 significant digits with the locale's decimal sign and
// no grouping; a date alone when the time is midnight, a time alone on day 0.
std::u16string TextFromDouble(double v, LCID lcid = LOCALE_USER_DEFAULT, int significantDigits = 15);
std::u16string TextFromCurrency(CY v, LCID lcid = LOCALE_USER_DEFAULT);
std::u16string TextFromDate(double oleDate, LCID lcid = LOCALE_USER_DEFAULT);
// Text to a date: ISO "yyyy-mm-dd[ hh:mm[:ss]]", the locale's short date order with any of
// "/", "-", "." or ". " between the numbers, and/or a time "h:mm[:ss]" with an optional AM/PM.
bool DateFromText(std::u16string_view text, double* oleDate, LCID lcid = LOCALE_USER_DEFAULT);
// Text to a double: optional sign, digits with the locale's grouping sign, the locale's decimal
// sign or '.', an optional exponent; surrounding blanks allowed.
bool DoubleFromText(std::u16string_view text, double* value, LCID lcid = LOCALE_USER_DEFAULT);

// The type names FormatFieldValue shows ("VT_I4"); empty for 14, 15, 17 and unknown codes.
const char16_t* VarTypeName(VARTYPE vt);

} // namespace vx::data

// The classic variant conversion entry points the access layer calls. dwFlags is ignored.
HRESULT VarI1FromStr(const char16_t* s, LCID lcid, ULONG flags, signed char* out);
HRESULT VarUI1FromStr(const char16_t* s, LCID lcid, ULONG flags, BYTE* out);
HRESULT VarI2FromStr(const char16_t* s, LCID lcid, ULONG flags, SHORT* out);
HRESULT VarUI2FromStr(const char16_t* s, LCID lcid, ULONG flags, USHORT* out);
HRESULT VarI4FromStr(const char16_t* s, LCID lcid, ULONG flags, LONG* out);
HRESULT VarUI4FromStr(const char16_t* s, LCID lcid, ULONG flags, ULONG* out);
HRESULT VarR4FromStr(const char16_t* s, LCID lcid, ULONG flags, float* out);
HRESULT VarR8FromStr(const char16_t* s, LCID lcid, ULONG flags, double* out);
HRESULT VarCyFromStr(const char16_t* s, LCID lcid, ULONG flags, vx::data::CY* out);
HRESULT VarDecFromStr(const char16_t* s, LCID lcid, ULONG flags, double* out);
HRESULT VarDateFromStr(const char16_t* s, LCID lcid, ULONG flags, double* out);
// And back to text; the BSTR is the string.
HRESULT VarBstrFromR4(float v, LCID lcid, ULONG flags, std::u16string* out);
HRESULT VarBstrFromR8(double v, LCID lcid, ULONG flags, std::u16string* out);
HRESULT VarBstrFromDec(double v, LCID lcid, ULONG flags, std::u16string* out);
HRESULT VarBstrFromCy(vx::data::CY v, LCID lcid, ULONG flags, std::u16string* out);
HRESULT VarBstrFromDate(double v, LCID lcid, ULONG flags, std::u16string* out);
