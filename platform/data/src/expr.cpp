// Criteria, sort keys and simple SELECTs, read and evaluated by the engine.
#include "expr.h"

#include "vx/base/crt.h"
#include "vx/data/error.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>

namespace vx::data::engine {

namespace {

// Folds one UTF-16 unit for matching without case. ASCII takes the short path; other characters
// use ICU's simple folding. A folded character that does not fit in one unit is dropped and the
// original kept, so pattern and text stay comparable unit by unit.
char16_t Fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return f <= 0xFFFF ? char16_t(f) : c;
}

struct Token {
    enum Kind { End, Name, Word, String, Number, Date, Op, LParen, RParen, Comma, Star, Dot, Semicolon } kind = End;
    std::u16string text; // name, word, string contents, operator
    // Offsets into the source text, with brackets and quotes inside the span. ParseSimpleSelect
    // cuts its clauses out of the statement with them, because text alone has lost the delimiters
    // and doubled quotes.
    std::size_t begin = 0, end = 0;
};

bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || (c >= 0x80 && !IsWhiteSpace(c));
}

// Being noreturn lets Predicate and ReadOperand end on a call to this without returning a value.
[[noreturn]] void Syntax(std::u16string_view what)
{
    ThrowComError(DB_E_ERRORSINCOMMAND, u"Syntax error in expression: " + std::u16string(what));
}

// Splits the text into tokens and ends the list with one End token, even for empty text. The
// readers below rely on it: looking one token past anything that is not End stays inside the list.
// Characters that start no token throw, so arithmetic such as a + b is refused here already.
std::vector<Token> Tokenize(std::u16string_view s)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && IsWhiteSpace(s[i]))
            ++i;
        Token t;
        t.begin = i;
        if (i >= s.size()) {
            t.end = i;
            out.push_back(t);
            return out;
        }
        char16_t c = s[i];
        if (c == u'[') {
            std::size_t close = s.find(u']', i + 1);
            if (close == std::u16string_view::npos)
                Syntax(u"missing ]");
            t.kind = Token::Name;
            t.text = std::u16string(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == u'`') {
            std::size_t close = s.find(u'`', i + 1);
            if (close == std::u16string_view::npos)
                Syntax(u"missing `");
            t.kind = Token::Name;
            t.text = std::u16string(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == u'\'' || c == u'"') {
            t.kind = Token::String;
            ++i;
            while (true) {
                if (i >= s.size())
                    Syntax(u"unterminated text");
                if (s[i] == c) {
                    // A doubled quote stands for one quote of the same kind: 'it''s' gives it's.
                    // The other kind of quote needs no doubling.
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        t.text.push_back(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text.push_back(s[i++]);
            }
        } else if (c == u'#') {
            std::size_t close = s.find(u'#', i + 1);
            if (close == std::u16string_view::npos)
                Syntax(u"missing #");
            t.kind = Token::Date;
            t.text = std::u16string(s.substr(i + 1, close - i - 1));
            // A sign belongs to the number only where an operand can start: at the beginning, or
            // after an operator, a parenthesis, a comma, AND, OR or NOT. In a>-5 the minus follows
            // an operator, so the tokens are a, > and -5; in 7-5 it follows a number and ends as a
            // syntax error.
            i = close + 1;
        } else if ((c >= u'0' && c <= u'9') ||
                   ((c == u'-' || c == u'+' || c == u'.') && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9' &&
                    (c == u'.' || out.empty() || out.back().kind == Token::Op || out.back().kind == Token::LParen ||
                     out.back().kind == Token::Comma ||
                     (out.back().kind == Token::Word && (vx::CompareNoCase(out.back().text, u"AND") == 0 ||
                                                         vx::CompareNoCase(out.back().text, u"OR") == 0 ||
                                                         vx::CompareNoCase(out.back().text, u"NOT") == 0))))) {
            t.kind = Token::Number;
            std::size_t j = i;
            if (s[j] == u'-' || s[j] == u'+')
                ++j;
            while (j < s.size() && ((s[j] >= u'0' && s[j] <= u'9') || s[j] == u'.'))
                ++j;
            // The exponent is taken only when a digit follows it, so 2e5 is one number while 2e
            // becomes the number 2 and the word e.
            if (j < s.size() && (s[j] == u'e' || s[j] == u'E')) {
                std::size_t k = j + 1;
                if (k < s.size() && (s[k] == u'-' || s[k] == u'+'))
                    ++k;
                if (k < s.size() && s[k] >= u'0' && s[k] <= u'9') {
                    j = k;
                    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9')
                        ++j;
                }
            }
            t.text = std::u16string(s.substr(i, j - i));
            i = j;
        } else if (IsWordChar(c)) {
            t.kind = Token::Word;
            std::size_t j = i;
            // A # inside a word is part of the name (Item#), but at the start it opens a date,
            // which the branch above has already taken.
            while (j < s.size() && (IsWordChar(s[j]) || (j > i && s[j] == u'#')))
                ++j;
            t.text = std::u16string(s.substr(i, j - i));
            i = j;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            t.kind = Token::Op;
            std::size_t j = i + 1;
            if (j < s.size() && ((c == u'<' && (s[j] == u'>' || s[j] == u'=')) || (c == u'>' && s[j] == u'=') ||
                                 (c == u'!' && s[j] == u'=')))
                ++j;
            t.text = std::u16string(s.substr(i, j - i));
            if (t.text == u"!")
                Syntax(u"!");
            i = j;
        } else if (c == u'(') { t.kind = Token::LParen; ++i; }
        else if (c == u')') { t.kind = Token::RParen; ++i; }
        else if (c == u',') { t.kind = Token::Comma; ++i; }
        else if (c == u'*') { t.kind = Token::Star; ++i; }
        else if (c == u'.') { t.kind = Token::Dot; ++i; }
        else if (c == u';') { t.kind = Token::Semicolon; ++i; }
        else
            Syntax(std::u16string(1, c));
        t.end = i;
        out.push_back(std::move(t));
    }
}

bool IsWord(const Token& t, std::u16string_view w) { return t.kind == Token::Word && vx::CompareNoCase(t.text, w) == 0; }

// Whole numbers within 32 bits become I4; everything else becomes R8. So 5 is I4, while 5.0 and
// 3000000000 are R8. from_chars does not accept a leading plus, hence the skip. It must consume
// the whole text, which refuses 1.2.3.
Variant NumberLiteral(const std::u16string& text)
{
    std::string n(text.begin(), text.end());
    const char* b = n.data();
    if (*b == '+')
        ++b;
    bool integral = n.find_first_of(".eE") == std::string::npos;
    if (integral) {
        long long v = 0;
        auto r = std::from_chars(b, n.data() + n.size(), v);
        if (r.ec == std::errc() && r.ptr == n.data() + n.size() && v >= INT32_MIN && v <= INT32_MAX)
            return Variant::I4(std::int32_t(v));
    }
    double d = 0;
    auto r = std::from_chars(b, n.data() + n.size(), d);
    if (r.ec != std::errc() || r.ptr != n.data() + n.size())
        Syntax(text);
    return Variant::R8(d);
}

// Recursive descent with one method per precedence level: Or calls And, And calls Not, Not calls
// Predicate. a=1 OR b=2 AND c=3 therefore becomes Or(a=1, And(b=2, c=3)). The resolver is held by
// reference and must outlive the parser.
class Parser {
public:
    Parser(std::u16string_view text, const ColumnResolver& columns) : tokens_(Tokenize(text)), columns_(columns) {}

    std::unique_ptr<Expr> Condition()
    {
        // Or stops at the first token it cannot use, so the check for End is what refuses trailing
        // text such as a=1 b=2. Empty text fails too, in ReadOperand, since a condition needs at
        // least one predicate.
        auto e = Or();
        if (Peek().kind != Token::End)
            Syntax(Peek().text.empty() ? u"unexpected text" : Peek().text);
        return e;
    }

private:
    // Criteria are short; a huge or deeply nested one is refused before it can exhaust the
    // stack of the recursive reader and evaluator.
    static constexpr int kMaxNodes = 2000;
    // Not and a parenthesis in Predicate each take a level, so n nested parentheses around a
    // comparison use 2n+1 levels: 49 of them reach 99 and pass, 50 reach 101 and are refused.
    static constexpr int kMaxDepth = 100;
    // Each node of the tree must be made here to be counted. Chains are not nested for the depth
    // limit, yet they grow a left-leaning tree that Evaluate descends recursively, so this count
    // is what bounds them: 1000 comparisons joined by AND take 1000 + 999 nodes, just under the
    // limit.
    std::unique_ptr<Expr> NewNode()
    {
        if (++nodes_ > kMaxNodes)
            Syntax(u"the condition is too long");
        return std::make_unique<Expr>();
    }
    struct Nest {
        explicit Nest(int& depth) : depth_(depth)
        {
            if (++depth_ > kMaxDepth)
                Syntax(u"the condition is nested too deeply");
        }
        ~Nest() { --depth_; }
        int& depth_;
    };

    // Clamps to the last token, which is End, so looking ahead near the end of the text keeps
    // returning End. The references returned here and by Next stay valid because the token list
    // does not change after construction.
    const Token& Peek(std::size_t ahead = 0) const
    {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const Token& Next() { const Token& t = Peek(); if (pos_ < tokens_.size() - 1) ++pos_; return t; }

    std::unique_ptr<Expr> Or()
    {
        auto l = And();
        while (IsWord(Peek(), u"OR")) {
            Next();
            auto e = NewNode();
            e->kind = Expr::Or;
            e->left = std::move(l);
            // Reading And on the right and looping makes the operator left-associative: a OR b OR
            // c becomes Or(Or(a, b), c).
            e->right = And();
            l = std::move(e);
        }
        return l;
    }
    std::unique_ptr<Expr> And()
    {
        auto l = Not();
        while (IsWord(Peek(), u"AND")) {
            Next();
            auto e = NewNode();
            e->kind = Expr::And;
            e->left = std::move(l);
            e->right = Not();
            l = std::move(e);
        }
        return l;
    }
    std::unique_ptr<Expr> Not()
    {
        Nest nest(depth_);
        if (IsWord(Peek(), u"NOT")) {
            Next();
            auto e = NewNode();
            e->kind = Expr::Not;
            // Calling itself allows NOT NOT a=1. NOT binds tighter than AND but looser than a
            // comparison, so NOT a=1 AND b=2 negates the first comparison alone.
            e->left = Not();
            return e;
        }
        return Predicate();
    }
    // A parenthesis opens a nested condition unless it holds a single operand.
    std::unique_ptr<Expr> Predicate()
    {
        if (Peek().kind == Token::LParen) {
            Next();
            Nest nest(depth_);
            // The contents are read as a whole condition from the lowest precedence, which is how
            // (a=1 OR b=2) AND c=3 overrides the usual order. No node is made for the parenthesis
            // itself.
            auto e = Or();
            if (Next().kind != Token::RParen)
                Syntax(u"missing )");
            return e;
        }
        auto e = NewNode();
        e->a = ReadOperand();
        const Token& t = Peek();
        if (t.kind == Token::Op) {
            Next();
            e->kind = Expr::Compare;
            e->op = t.text == u"=" ? Expr::Eq
                  : t.text == u"<>" || t.text == u"!=" ? Expr::Ne
                  : t.text == u"<" ? Expr::Lt
                  : t.text == u"<=" ? Expr::Le
                  : t.text == u">" ? Expr::Gt
                  : Expr::Ge;
            e->b = ReadOperand();
            return e;
        }
        bool negated = false;
        // NOT is consumed only when LIKE follows it, hence the look two tokens ahead. Any other
        // NOT after an operand falls through to the syntax error at the end.
        if (IsWord(t, u"NOT") && IsWord(Peek(1), u"LIKE")) {
            Next();
            negated = true;
        }
        if (IsWord(Peek(), u"LIKE")) {
            Next();
            e->kind = Expr::Like;
            e->negated = negated;
            e->b = ReadOperand();
            // The pattern must be a text literal because it is compiled once here and then reused
            // for each row evaluated; a pattern taken from a column would differ between rows.
            if (e->b.column >= 0 || e->b.literal.vt() != VT_BSTR)
                Syntax(u"LIKE needs a text");
            e->pattern = std::make_shared<LikePattern>(e->b.literal.AsString());
            return e;
        }
        if (IsWord(Peek(), u"IS")) {
            Next();
            e->kind = Expr::IsNull;
            if (IsWord(Peek(), u"NOT")) {
                Next();
                e->negated = true;
            }
            if (!IsWord(Next(), u"NULL"))
                Syntax(u"IS without NULL");
            return e;
        }
        Syntax(t.text.empty() ? u"missing operator" : t.text);
    }

    Operand ReadOperand()
    {
        Operand o;
        const Token& t = Next();
        switch (t.kind) {
        case Token::Name:
        case Token::Word: {
            // Only bare words can be constants. A column named Yes or Null is still reachable as
            // [Yes] or [Null], since bracketed names arrive as Token::Name.
            if (t.kind == Token::Word) {
                if (vx::CompareNoCase(t.text, u"NULL") == 0) { o.literal = Variant::Null(); return o; }
                if (vx::CompareNoCase(t.text, u"TRUE") == 0 || vx::CompareNoCase(t.text, u"YES") == 0 ||
                    vx::CompareNoCase(t.text, u"ON") == 0) { o.literal = Variant::Bool(true); return o; }
                if (vx::CompareNoCase(t.text, u"FALSE") == 0 || vx::CompareNoCase(t.text, u"NO") == 0 ||
                    vx::CompareNoCase(t.text, u"OFF") == 0) { o.literal = Variant::Bool(false); return o; }
            }
            std::u16string name = t.text;
            // A qualified name: the column is the last part.
            while (Peek().kind == Token::Dot && (Peek(1).kind == Token::Name || Peek(1).kind == Token::Word)) {
                Next();
                // Qualifiers are dropped without being checked: Orders.[Ship Date] looks up Ship
                // Date only.
                name = Next().text;
            }
            o.column = columns_(name);
            if (o.column < 0)
                ThrowComError(adErrItemNotFound, u"No column named '" + name + u"'.");
            return o;
        }
        case Token::String: o.literal = Variant::Bstr(t.text); return o;
        case Token::Number: o.literal = NumberLiteral(t.text); return o;
        case Token::Date: {
            double d = 0;
            if (!ParseJetDate(t.text, &d))
                Syntax(u"#" + t.text + u"#");
            o.literal = Variant::Date(d);
            o.dateLiteral = true;
            return o;
        }
        default: Syntax(t.text.empty() ? u"missing value" : t.text);
        }
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    const ColumnResolver& columns_;
    int nodes_ = 0;
    int depth_ = 0;
};

bool IsNumeric(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_UINT: case VT_R4: case VT_R8: case VT_DECIMAL: case VT_CY: case VT_BOOL: case VT_DATE:
    case VT_ERROR:
        return true;
    default:
        return false;
    }
}

// The types CompareValues may compare as 64-bit integers. VT_UI8 is left out because its upper
// half does not fit in a signed 64-bit value; it goes through double with the fractional types.
bool IsExactInteger(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UINT: case VT_BOOL:
        return true;
    default:
        return false;
    }
}

int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareText(std::u16string_view a, std::u16string_view b) { return vx::CompareNoCase(a, b); }

// Orders the text relative to the number, in that argument order. It first tries to read the text
// as a date or a number, so "10" against 9 gives 1, where comparing as text would put it first. If
// that fails, the number is turned into text: "abc" is compared with "9". No result means even
// that conversion failed.
std::optional<int> CompareTextWithNumber(const Variant& text, const Variant& number)
{
    if (number.vt() == VT_DATE) {
        double d = 0;
        if (DateFromText(text.AsString(), &d))
            return Sign(d, number.AsDouble());
    } else {
        double d = 0;
        // VARIANT true counts as -1, so the text "-1" equals True and "1" does not. Words such as
        // "True" are tried only after the numeric reading has failed.
        if (DoubleFromText(text.AsString(), &d))
            return Sign(d, number.vt() == VT_BOOL ? (number.AsBool() ? -1.0 : 0.0) : number.AsDouble());
        // Booleans also read as their words.
        if (number.vt() == VT_BOOL) {
            Variant b;
            if (SUCCEEDED(ChangeType(text, VT_BOOL, &b)))
                return Sign(b.AsBool() ? -1 : 0, number.AsBool() ? -1 : 0);
        }
    }
    Variant t;
    if (FAILED(ChangeType(number, VT_BSTR, &t)))
        return std::nullopt;
    return CompareText(text.AsString(), t.AsString());
}

} // namespace

// Compiles the pattern into items that are already case-folded. % and * match any run, _ matches
// one character, and [...] matches one character of a set; ? and # have no special meaning and
// stand for themselves.
LikePattern::LikePattern(std::u16string_view p)
{
    for (std::size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        Item it;
        if (c == u'%' || c == u'*') {
            // Adjacent runs match the same as one, so a%%b is stored as a, run, b.
            if (!items_.empty() && items_.back().kind == Item::AnyRun)
                continue;
            it.kind = Item::AnyRun;
        } else if (c == u'_') {
            it.kind = Item::AnyOne;
        } else if (c == u'[') {
            // A ] directly after the opening bracket is a member of the set, not its end, so the
            // search starts one further: []] matches a single ]. Without a closing bracket the [
            // is an ordinary character.
            std::size_t close = p.find(u']', i + 1 + (i + 1 < p.size() && p[i + 1] == u']' ? 1 : 0));
            if (close == std::u16string_view::npos) {
                it.ch = Fold(c);
            } else {
                std::u16string_view body = p.substr(i + 1, close - i - 1);
                it.kind = Item::Set;
                std::size_t k = 0;
                // The negation sign counts only when something follows it: [!a] is anything but a,
                // while [!] matches an exclamation mark.
                if (!body.empty() && (body[0] == u'!' || body[0] == u'^') && body.size() > 1) {
                    it.negated = true;
                    k = 1;
                }
                for (; k < body.size(); ++k) {
                    char16_t lo = Fold(body[k]), hi = lo;
                    // A range needs a character on both sides of the dash. [a-c] is stored as the
                    // pair (a, c); in [a-] the dash is last, so a and - are stored as two single
                    // characters. Both ends are folded, so [A-C] covers the same letters as [a-c].
                    if (k + 2 < body.size() && body[k + 1] == u'-') {
                        hi = Fold(body[k + 2]);
                        k += 2;
                    }
                    it.ranges.emplace_back(lo, hi);
                }
                i = close;
            }
        } else {
            it.ch = Fold(c);
        }
        items_.push_back(std::move(it));
    }
}

bool LikePattern::Matches(std::u16string_view text) const
{
    // Greedy match with backtracking to the last run.
    std::size_t t = 0, p = 0;
    // starP is the item of the last run and starT the text position up to which that run has
    // swallowed. With a%bc on abbc, the run starts empty at position 1, b matches, then c fails on
    // the second b; the run grows to starT = 2 and bc matches the rest. Going back to the latest
    // run is enough, since an earlier one growing could not give a match this one would miss.
    std::size_t starP = std::size_t(-1), starT = 0;
    auto one = [&](const Item& it, char16_t c) {
        c = Fold(c);
        switch (it.kind) {
        case Item::Literal: return it.ch == c;
        case Item::AnyOne: return true;
        case Item::Set: {
            bool in = false;
            for (auto& r : it.ranges)
                if (c >= r.first && c <= r.second) {
                    in = true;
                    break;
                }
            return in != it.negated;
        }
        default: return false;
        }
    };
    while (t < text.size()) {
        if (p < items_.size() && items_[p].kind == Item::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < items_.size() && one(items_[p], text[t])) {
            ++p;
            ++t;
        } else if (starP != std::size_t(-1)) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Runs left over when the text is used up match nothing, so a% matches a. Any other item left
    // means the text was too short.
    while (p < items_.size() && items_[p].kind == Item::AnyRun)
        ++p;
    return p == items_.size();
}

std::unique_ptr<Expr> ParseCondition(std::u16string_view text, const ColumnResolver& columns)
{
    Parser parser(text, columns);
    return parser.Condition();
}

// Gives the order of two values as negative, zero or positive, or no result when they have none: a
// null or empty value on either side, or kinds that do not mix, such as bytes with text. Evaluate
// turns no result into unknown, so callers must not read it as equal.
std::optional<int> CompareValues(const Variant& a, const Variant& b)
{
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull())
        return std::nullopt;
    const VARTYPE va = a.vt(), vb = b.vt();
    if (va == VT_BSTR && vb == VT_BSTR)
        return CompareText(a.AsString(), b.AsString());
    if (IsNumeric(va) && IsNumeric(vb)) {
        auto num = [](const Variant& v) { return v.vt() == VT_BOOL ? (v.AsBool() ? -1.0 : 0.0) : v.AsDouble(); };
        // Integers are compared exactly because a double holds only 53 bits of precision:
        // 9007199254740993 and 9007199254740992 would come out equal as doubles.
        if (IsExactInteger(va) && IsExactInteger(vb)) {
            auto iv = [](const Variant& v) { return v.vt() == VT_BOOL ? (v.AsBool() ? -1 : 0) : v.AsInt64(); };
            std::int64_t x = iv(a), y = iv(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return Sign(num(a), num(b));
    }
    if (va == VT_BSTR && IsNumeric(vb))
        return CompareTextWithNumber(a, b);
    if (vb == VT_BSTR && IsNumeric(va)) {
        auto r = CompareTextWithNumber(b, a);
        // The arguments were swapped to put the text first, so the sign is turned back.
        if (r)
            return -*r;
        return r;
    }
    if (a.IsArray() && b.IsArray()) {
        const auto& x = a.AsBytes();
        const auto& y = b.AsBytes();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return std::nullopt;
}

// Three-valued logic: 1 is true, -1 false and 0 unknown. With a null Age, both Age > 5 and NOT Age
// > 5 give 0, so callers must test for a positive result rather than non-zero. Column indexes are
// not checked: the row needs an entry for each column the condition names.
int Evaluate(const Expr& e, const std::vector<Variant>& row)
{
    auto value = [&](const Operand& o) -> const Variant& {
        return o.column >= 0 ? row[std::size_t(o.column)] : o.literal;
    };
    switch (e.kind) {
    case Expr::True: return 1;
    case Expr::Or: {
        int l = Evaluate(*e.left, row);
        if (l > 0)
            return 1;
        int r = Evaluate(*e.right, row);
        // Unknown survives unless one side settles the result: unknown OR true is 1, but unknown
        // OR false is 0. And mirrors this, with false as the settling value.
        return r > 0 ? 1 : (l < 0 && r < 0 ? -1 : 0);
    }
    case Expr::And: {
        int l = Evaluate(*e.left, row);
        if (l < 0)
            return -1;
        int r = Evaluate(*e.right, row);
        return r < 0 ? -1 : (l > 0 && r > 0 ? 1 : 0);
    }
    case Expr::Not: return -Evaluate(*e.left, row);
    case Expr::IsNull: {
        bool isNull = value(e.a).IsEmptyOrNull();
        return (isNull != e.negated) ? 1 : -1;
    }
    case Expr::Like: {
        const Variant& v = value(e.a);
        // Null stays unknown for NOT LIKE as well, so neither form picks rows without a value; IS
        // NULL has to ask for them.
        if (v.IsEmptyOrNull())
            return 0;
        bool m;
        if (v.vt() == VT_BSTR) {
            m = e.pattern->Matches(v.AsString());
        } else {
            Variant t;
            if (FAILED(ChangeType(v, VT_BSTR, &t)))
                return 0;
            m = e.pattern->Matches(t.AsString());
        }
        return (m != e.negated) ? 1 : -1;
    }
    case Expr::Compare: {
        auto c = CompareValues(value(e.a), value(e.b));
        // Comparing with NULL ends here even when both sides are null, so x = NULL is never true.
        if (!c)
            return 0;
        bool r = false;
        switch (e.op) {
        case Expr::Eq: r = *c == 0; break;
        case Expr::Ne: r = *c != 0; break;
        case Expr::Lt: r = *c < 0; break;
        case Expr::Le: r = *c <= 0; break;
        case Expr::Gt: r = *c > 0; break;
        case Expr::Ge: r = *c >= 0; break;
        }
        return r ? 1 : -1;
    }
    }
    return 0;
}

// Reads keys such as Name DESC, [Birth Date] into Name descending and Birth Date ascending, in
// order of importance. Empty text gives no keys. An unknown column or a trailing comma throws.
std::vector<SortKey> ParseSortKeys(std::u16string_view text, const ColumnResolver& columns)
{
    std::vector<SortKey> keys;
    auto tokens = Tokenize(text);
    std::size_t i = 0;
    while (tokens[i].kind != Token::End) {
        std::u16string name;
        // The first token is taken as the name whatever it says, so a column called Desc can be
        // sorted on: Desc DESC works.
        if (tokens[i].kind == Token::Name || tokens[i].kind == Token::Word) {
            name = tokens[i++].text;
            while (tokens[i].kind == Token::Dot && (tokens[i + 1].kind == Token::Name || tokens[i + 1].kind == Token::Word)) {
                name = tokens[i + 1].text;
                i += 2;
            }
        } else {
            Syntax(u"sort key");
        }
        SortKey k;
        k.column = columns(name);
        if (k.column < 0)
            ThrowComError(adErrItemNotFound, u"No column named '" + name + u"'.");
        if (IsWord(tokens[i], u"ASC")) {
            ++i;
        } else if (IsWord(tokens[i], u"DESC")) {
            k.descending = true;
            ++i;
        }
        keys.push_back(k);
        if (tokens[i].kind == Token::Comma) {
            ++i;
            if (tokens[i].kind == Token::End)
                Syntax(u",");
        } else if (tokens[i].kind != Token::End) {
            Syntax(tokens[i].text);
        }
    }
    return keys;
}

// Recognises SELECT with * or plain column names, one table, and optional WHERE and ORDER BY.
// Anything else gives nullopt instead of an exception, text that Tokenize refuses included.
// Columns are not looked up, and the condition and sort keys are returned as text without being
// parsed.
std::optional<SimpleSelect> ParseSimpleSelect(std::u16string_view sql)
{
    std::vector<Token> t;
    try {
        t = Tokenize(sql);
    } catch (const ComError&) {
        return std::nullopt;
    }
    std::size_t i = 0;
    if (!IsWord(t[i++], u"SELECT"))
        return std::nullopt;
    SimpleSelect s;
    if (t[i].kind == Token::Star) {
        ++i;
    } else {
        while (true) {
            if (t[i].kind != Token::Name && t[i].kind != Token::Word)
                return std::nullopt;
            // These are refused as bare words only; a column in brackets, such as [Top], passes.
            // Aliases and function calls are caught later, because FROM must follow the list
            // directly.
            if (IsWord(t[i], u"DISTINCT") || IsWord(t[i], u"TOP") || IsWord(t[i], u"FROM"))
                return std::nullopt;
            std::u16string name = t[i++].text;
            if (t[i].kind == Token::Dot)
                return std::nullopt;
            s.columns.push_back(std::move(name));
            if (t[i].kind == Token::Comma) {
                ++i;
                continue;
            }
            break;
        }
    }
    if (!IsWord(t[i++], u"FROM"))
        return std::nullopt;
    if (t[i].kind == Token::Name) {
        s.table = t[i++].text;
    } else if (t[i].kind == Token::Word && !IsWord(t[i], u"WHERE")) {
        // A bare name may hold dots ("data.csv").
        std::size_t from = t[i].begin;
        // The name is cut from the statement between token offsets, so data.csv, read as three
        // tokens, comes back in one piece.
        std::size_t to = t[i].end;
        ++i;
        while (t[i].kind == Token::Dot && t[i + 1].kind == Token::Word) {
            to = t[i + 1].end;
            i += 2;
        }
        s.table = std::u16string(sql.substr(from, to - from));
    } else {
        return std::nullopt;
    }
    auto atEnd = [&](std::size_t k) {
        return t[k].kind == Token::End || (t[k].kind == Token::Semicolon && t[k + 1].kind == Token::End);
    };
    // The condition runs up to ORDER BY outside parentheses.
    if (IsWord(t[i], u"WHERE")) {
        std::size_t from = t[i].end;
        ++i;
        int depth = 0;
        // The depth keeps an ORDER BY inside parentheses as part of the condition. Reaching End
        // always stops the loop, so looking at the token after ORDER stays in range.
        while (!atEnd(i) && !(depth == 0 && IsWord(t[i], u"ORDER") && IsWord(t[i + 1], u"BY"))) {
            if (IsWord(t[i], u"SELECT") || IsWord(t[i], u"GROUP") || IsWord(t[i], u"HAVING") || IsWord(t[i], u"UNION"))
                return std::nullopt;
            if (t[i].kind == Token::LParen)
                ++depth;
            else if (t[i].kind == Token::RParen)
                --depth;
            ++i;
        }
        s.where = std::u16string(sql.substr(from, t[i].begin - from));
        if (s.where.find_first_not_of(u" \t\r\n") == std::u16string::npos)
            return std::nullopt;
    }
    if (IsWord(t[i], u"ORDER") && IsWord(t[i + 1], u"BY")) {
        std::size_t from = t[i + 1].end;
        i += 2;
        while (!atEnd(i)) {
            // A number would be a column position, as in ORDER BY 2, and a parenthesis an
            // expression; ParseSortKeys handles only names.
            if (t[i].kind == Token::Number || t[i].kind == Token::LParen)
                return std::nullopt;
            ++i;
        }
        s.orderBy = std::u16string(sql.substr(from, t[i].begin - from));
    }
    // Whatever is still unread makes the statement not simple: a table alias, a join, a second
    // table or a second statement after a semicolon.
    if (!atEnd(i))
        return std::nullopt;
    return s;
}

// Accepts a lone table name with surrounding white space trimmed. [My Table] gives My Table, but
// My Table without brackets gives nullopt, as does a whole SELECT, because of the space.
std::optional<std::u16string> ParseTableName(std::u16string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsWhiteSpace(text[b]))
        ++b;
    while (e > b && IsWhiteSpace(text[e - 1]))
        --e;
    std::u16string_view s = text.substr(b, e - b);
    if (s.empty())
        return std::nullopt;
    // The first ] must also be the last character, so that [a].[b] does not lose its outer
    // brackets and become a].[b.
    if (s.front() == u'[' && s.back() == u']' && s.find(u']') == s.size() - 1)
        return std::u16string(s.substr(1, s.size() - 2));
    for (char16_t c : s)
        if (IsWhiteSpace(c) || c == u'(' || c == u')' || c == u',' || c == u'\'' || c == u'"' || c == u';' || c == u'=')
            return std::nullopt;
    return std::u16string(s);
}

// The order is fixed to month, day, year, so #3/4/2020# means 4 March.
bool ParseJetDate(std::u16string_view text, double* ole)
{
    return DateFromTextInOrder(text, ole, "mdy");
}

} // namespace vx::data::engine
