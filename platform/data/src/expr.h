// The engine's own reading of Jet's criteria and simple SELECTs: filter and WHERE conditions,
// Find's one comparison, sort keys, and the SELECT forms it evaluates without the provider.
#pragma once

#include "vx/data/provider.h"
#include "vx/data/variant.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {
// DateFromText with the order of the date's numbers given ("mdy", "dmy", "ymd").
bool DateFromTextInOrder(std::u16string_view text, double* ole, const char* dateOrder);
} // namespace vx::data

namespace vx::data::engine {

// A LIKE pattern, folded and split once: '%' and '*' any run, '_' one character, [set] with
// ranges and '!' or '^' for "not"; every other character itself, case ignored.
class LikePattern {
public:
    explicit LikePattern(std::u16string_view pattern);
    bool Matches(std::u16string_view text) const;

private:
    struct Item {
        enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
        char16_t ch = 0;
        std::vector<std::pair<char16_t, char16_t>> ranges;
        bool negated = false;
    };
    std::vector<Item> items_;
};

struct Operand {
    int column = -1; // >= 0: a column of the row
    Variant literal;
    bool dateLiteral = false;
};

struct Expr {
    enum Kind { Or, And, Not, Compare, Like, IsNull, True } kind = True;
    std::unique_ptr<Expr> left, right;
    Operand a, b;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    bool negated = false; // NOT LIKE, IS NOT NULL
    std::shared_ptr<LikePattern> pattern;
};

// Resolves a column name (case ignored) to its ordinal, -1 when unknown.
using ColumnResolver = std::function<int(std::u16string_view)>;

// Throws ComError: DB_E_ERRORSINCOMMAND for bad syntax, adErrItemNotFound for an unknown
// column (the filter's and Find's code in ADO is adErrInvalidArgument, which the callers use).
std::unique_ptr<Expr> ParseCondition(std::u16string_view text, const ColumnResolver& columns);

// -1 false, 0 unknown (a null took part), 1 true.
int Evaluate(const Expr& e, const std::vector<Variant>& row);

// SQL's order of two values, ignoring case for text; nullopt when either is null. Text and a
// number compare as numbers when the text reads as one, as text otherwise.
std::optional<int> CompareValues(const Variant& a, const Variant& b);

struct SortKey {
    int column = -1;
    bool descending = false;
};
// "[a] ASC, b DESC"; adErrItemNotFound for an unknown column.
std::vector<SortKey> ParseSortKeys(std::u16string_view text, const ColumnResolver& columns);

// The SELECTs the engine runs itself over one table.
struct SimpleSelect {
    std::u16string table;
    std::vector<std::u16string> columns; // empty: "*"
    std::u16string where;                 // the condition text, empty when none
    std::u16string orderBy;               // the ORDER BY list, empty when none
};
// nullopt for anything else (joins, expressions, other statements).
std::optional<SimpleSelect> ParseSimpleSelect(std::u16string_view sql);

// A bare table name ("t", "[a b]", "data#csv"); nullopt when the text is a statement.
std::optional<std::u16string> ParseTableName(std::u16string_view text);

// #date# as Jet reads it: month first unless the year leads.
bool ParseJetDate(std::u16string_view text, double* ole);

} // namespace vx::data::engine
