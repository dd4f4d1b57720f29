/*
 * Turns Japanese addresses into the postal customer barcode and matches them against number ranges
 * in place names. Texts are bytes in code page 932, where the second byte of a character can equal
 * an ASCII one, so the helpers step through them by character. BuildCustomerBarcodeData checks the
 * postal code, has NormalizeAddressNumber reduce the rest to digits, letters and hyphens, and
 * joins both. EncodeCustomerBarcode turns that string into bar values and PackBars puts them into
 * a fixed block. MatchRangeAnnotation and MatchNumberRange form a separate path that shares only
 * the character helpers.
 */
#include "vx/barcode/bcdpostal.h"

#include "vx/base/codepage.h"
#include "vx/data/textmap.h"

#include <algorithm>
#include <array>

namespace vx::postal {
namespace {

constexpr UINT kJapanese = 932;

std::string Sjis(std::u16string_view text) { return vx::WideToMultiByte(kJapanese, text); }

bool Lead(char c) { return vx::IsLeadByte(kJapanese, static_cast<unsigned char>(c)); }

// The characters of a text: their byte offsets, a double-byte character as one.
std::vector<std::size_t> CharStarts(std::string_view s)
{
    // A lead byte at the very end of the text counts as a character of one byte, so the step never
    // reads past the end.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i += (Lead(s[i]) && i + 1 < s.size()) ? 2 : 1)
        starts.push_back(i);
    return starts;
}

std::string CharAt(std::string_view s, std::size_t i)
{
    return std::string(s.substr(i, Lead(s[i]) && i + 1 < s.size() ? 2 : 1));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the character c (one or two bytes) is one of the characters of `set`.
bool InSet(const std::string& c, const std::string& set)
{
    // Compares character by character; a plain substring search could match the second byte of one
    // character together with the first byte of the next.
    for (const std::size_t i : CharStarts(set))
        if (CharAt(set, i) == c)
            return true;
    return false;
}

const std::string& KanjiNumerals()
{
    static const std::string s = Sjis(u"〇一二三四五六七八九十壱弐参百伍千万拾萬");
    return s;
}

const std::string& FullWidthAndKanjiNumerals()
{
    static const std::string s = Sjis(u"０１２３４５６７８９〇一二三四五六七八九十壱弐参百伍千万拾萬");
    return s;
}

const std::string& RangeSet()
{
    static const std::string s = Sjis(u"０１２３４５６７８９－0123456789-");
    return s;
}

// The value of a run of kanji numerals: digits in groups, 十 百 千 take the last digit before
// them (1 without one), 万 the group before it.
long long KanjiValue(const std::string& run)
{
    // A digit's position in this string is its value. 三百二十一 goes 3 into hundreds, 2 into tens and
    // leaves 1 in the group, giving 321; 二〇一 has no unit and stays the group "201".
    static const std::u16string digits = u"〇一二三四五六七八九";
    long long tenThousands = 0, thousands = 0, hundreds = 0, tens = 0;
    std::string group;
    auto last = [&] { return group.empty() ? 1 : group.back() - '0'; };
    // Cutting the group to 15 digits keeps std::stoll from throwing out_of_range on a long run.
    auto whole = [&] { return group.empty() ? 1LL : std::stoll(group.substr(0, 15)); };
    for (const std::size_t i : CharStarts(run)) {
        const std::u16string c = vx::MultiByteToWide(kJapanese, CharAt(run, i));
        const char16_t k = c.empty() ? 0 : c[0];
        const std::size_t d = digits.find(k);
        if (d != std::u16string::npos)
            group += char('0' + d);
        else if (k == u'壱')
            group += '1';
        else if (k == u'弐')
            group += '2';
        else if (k == u'参')
            group += '3';
        else if (k == u'伍')
            group += '5';
        else if (k == u'十' || k == u'拾')
            tens = last(), group.clear();
        else if (k == u'百')
            hundreds = last(), group.clear();
        else if (k == u'千')
            thousands = last(), group.clear();
        else if (k == u'万' || k == u'萬')
            tenThousands = whole(), group.clear();
    }
    const long long rest = group.empty() ? 0 : std::stoll(group.substr(0, 15));
    return tenThousands * 10000 + thousands * 1000 + hundreds * 100 + tens * 10 + rest;
}

// The single-byte form of a full-width character, or the character itself.
std::string HalfWidth(const std::string& c)
{
    if (c.size() != 2)
        return c;
    const std::u16string wide = vx::MultiByteToWide(kJapanese, c);
    char16_t out[4] = {};
    // A character that maps to more than one, such as a voiced katakana that splits into kana and
    // mark, gives n other than 1 and is returned unchanged, as is one the call fails on.
    const int n = LCMapStringW(0, LCMAP_HALFWIDTH, wide.c_str(), int(wide.size()), out, 4);
    if (n != 1)
        return c;
    const std::string narrow = vx::WideToMultiByte(kJapanese, std::u16string_view(out, 1));
    return narrow.size() == 1 ? narrow : c;
}

// A pair of numbers "first-second" (either may be missing, then 0).
std::pair<long long, long long> ParseNumberPair(const std::string& run)
{
    static const std::string fullHyphen = Sjis(u"－");
    static const std::string fullZero = Sjis(u"０");
    long long first = 0, second = 0;
    long long* current = &first;
    for (const std::size_t i : CharStarts(run)) {
        const std::string c = CharAt(run, i);
        if (c == "-" || c == fullHyphen) {
            current = &second;
            continue;
        }
        // The full-width digits are consecutive in code page 932, so the distance of the second
        // bytes is the digit. The run must hold nothing but RangeSet characters, as no other
        // character is filtered out here.
        const int digit = c.size() == 2 ? static_cast<unsigned char>(c[1]) - static_cast<unsigned char>(fullZero[1])
                                        : c[0] - '0';
        // Digits beyond the ninth are ignored once the value reaches 100000000, which keeps the
        // number far from overflow.
        if (*current < 100000000)
            *current = *current * 10 + digit;
    }
    return {first, second};
}

// One row per symbol: a digit, the hyphen or a control code CC1 to CC8, with the three bars that
// draw it.
struct BarEntry {
    const char* text;
    std::array<uint8_t, 3> bars;
};

// Index order is the check character's value.
const BarEntry kTable[] = {
    {"0", {1, 4, 4}},   {"1", {1, 1, 4}},   {"2", {1, 3, 2}},   {"3", {3, 1, 2}},   {"4", {1, 2, 3}},
    {"5", {1, 4, 1}},   {"6", {3, 2, 1}},   {"7", {2, 1, 3}},   {"8", {2, 3, 1}},   {"9", {4, 1, 1}},
    {"-", {4, 1, 4}},   {"CC1", {3, 2, 4}}, {"CC2", {3, 4, 2}}, {"CC3", {2, 3, 4}}, {"CC4", {4, 3, 2}},
    {"CC5", {2, 4, 3}}, {"CC6", {4, 2, 3}}, {"CC7", {4, 4, 1}}, {"CC8", {1, 1, 1}},
};
constexpr uint8_t kStart[] = {1, 3};
constexpr uint8_t kStop[] = {3, 1};
constexpr int kPositions = 20;

} // namespace

// Returns 7 for a full code, "1234567" or "123-4567"; 3 for a short one, "123", "12345" or
// "123-45"; and 0 for anything else. The length must match exactly, so callers cut the code off
// the text first.
int ClassifyPostalCode(std::string_view t)
{
    auto digits = [&](std::size_t from, std::size_t n) {
        return t.size() >= from + n && std::all_of(t.begin() + long(from), t.begin() + long(from + n), IsDigit);
    };
    if ((t.size() == 7 && digits(0, 7)) || (t.size() == 8 && digits(0, 3) && t[3] == '-' && digits(4, 4)))
        return 7;
    if ((t.size() == 3 && digits(0, 3)) || (t.size() == 5 && digits(0, 5)) ||
        (t.size() == 6 && digits(0, 3) && t[3] == '-' && digits(4, 2)))
        return 3;
    return 0;
}

bool CheckCustomerBarcodeData(std::string_view t)
{
    if (t.size() < 7)
        return false;
    const std::size_t n = t.size() >= 8 && t[3] == '-' ? 8 : 7;
    if (ClassifyPostalCode(t.substr(0, n)) != 7)
        return false;
    // An empty remainder passes, so a postal code alone is valid data.
    return std::all_of(t.begin() + long(n), t.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; });
}

// Works in stages that depend on each other: numerals must be converted before other kanji turn
// into hyphens, and hyphens can be merged only after that. "三丁目14番8号" becomes "3丁目14番8号", then
// "3----14--8--", then "3-14-8-" and finally "3-14-8".
std::string NormalizeAddressNumber(std::string_view input)
{
    // Kanji numerals in front of a number word become their value in digits.
    static const std::string words = Sjis(u"丁番号線のノ");
    static const std::string chiwari = Sjis(u"地割");
    std::string text;
    const std::string in(input);
    const std::vector<std::size_t> starts = CharStarts(in);
    for (std::size_t k = 0; k < starts.size();) {
        std::size_t end = k;
        while (end < starts.size() && InSet(CharAt(in, starts[end]), KanjiNumerals()))
            ++end;
        if (end == k) {
            text += CharAt(in, starts[k++]);
            continue;
        }
        const std::size_t runStart = starts[k], runEnd = end < starts.size() ? starts[end] : in.size();
        const std::string run = in.substr(runStart, runEnd - runStart);
        // A numeral run counts as a number only in front of one of these words. Elsewhere, as in a
        // place name like 三田, it stays kanji and ends up as hyphens.
        const bool before = end < starts.size() && (InSet(CharAt(in, starts[end]), words) ||
                                                    in.compare(runEnd, chiwari.size(), chiwari) == 0);
        text += before ? std::to_string(KanjiValue(run)) : run;
        k = end;
    }
    // Full width to single byte, upper case, and the separators that carry nothing dropped.
    std::string narrow;
    for (const std::size_t i : CharStarts(text)) {
        std::string c = HalfWidth(CharAt(text, i));
        if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z')
            c[0] = char(c[0] - 'a' + 'A');
        // These are dropped, not turned into hyphens, so "1.2" becomes "12". The byte A5 is the
        // half-width middle dot, which the full-width one has become by now.
        if (c == "&" || c == "/" || c == "\xA5" || c == ".")
            continue;
        narrow += c;
    }
    // Digits, hyphens and single letters stay; everything else is a hyphen.
    std::string out;
    for (std::size_t i = 0; i < narrow.size();) {
        const char c = narrow[i];
        if (IsDigit(c) || c == '-') {
            out += c;
            ++i;
        } else if (IsLetter(c)) {
            std::size_t j = i;
            while (j < narrow.size() && IsLetter(narrow[j]))
                ++j;
            // Two or more letters in a row count as a word and become hyphens. A single letter
            // stays, except an F right after a digit: "3F" gives "3-". The test for F relies on
            // the upper-casing above.
            if (j - i >= 2)
                out.append(j - i, '-');
            else
                out += c == 'F' && i > 0 && IsDigit(narrow[i - 1]) ? '-' : c;
            i = j;
        } else {
            const std::size_t n = Lead(c) && i + 1 < narrow.size() ? 2 : 1;
            out.append(n, '-');
            i += n;
        }
    }
    for (std::size_t at; (at = out.find("--")) != std::string::npos;)
        out.erase(at, 1);
    std::string cleaned;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A letter separates numbers by itself, so hyphens beside it go: "10-1-B" becomes "10-1B".
        if (out[i] == '-' && ((i > 0 && IsLetter(out[i - 1])) || (i + 1 < out.size() && IsLetter(out[i + 1]))))
            continue;
        cleaned += out[i];
    }
    // Doubled hyphens were merged above, so removing one at each end is enough.
    if (!cleaned.empty() && cleaned.front() == '-')
        cleaned.erase(0, 1);
    if (!cleaned.empty() && cleaned.back() == '-')
        cleaned.pop_back();
    return cleaned;
}

// Cuts the text in front of the two-byte numerals that end at pos, dropping everything behind them
// too: with pos at 丁, "霞が関１丁目" becomes "霞が関". pos must lie on a character boundary. When false is
// returned the text is unchanged.
bool AddressNumberPrefixCut(std::string& text, std::size_t pos)
{
    pos = std::min(pos, text.size());
    std::size_t at = pos;
    bool passed = false;
    while (at >= 2 && InSet(text.substr(at - 2, 2), FullWidthAndKanjiNumerals())) {
        at -= 2;
        passed = true;
    }
    // Without a numeral there is nothing to cut, and numerals reaching back to the start would
    // leave an empty text.
    if (!passed || at == 0)
        return false;
    text.resize(at);
    return true;
}

// Takes the number in front of the word in sv, or at its end if the word is empty, and tests it
// against the range A to B read from namev. "１２番地" lies in "（１～２０番地）", as 1 < 12 and 12 < 20.
bool MatchNumberRange(std::string_view sv, std::string_view namev, std::string_view word)
{
    const std::string s(sv), name(namev);
    std::size_t p = s.size();
    if (!word.empty()) {
        p = s.find(word);
        if (p == std::string::npos)
            return false;
    }
    // The run of digits and hyphens that ends in front of the word.
    const std::vector<std::size_t> starts = CharStarts(s);
    // Turns the byte offset into a character index, so the walk back goes by whole characters. At
    // the end of the text k equals the number of characters.
    std::size_t k = std::size_t(std::lower_bound(starts.begin(), starts.end(), p) - starts.begin());
    std::size_t first = k;
    while (first > 0 && InSet(CharAt(s, starts[first - 1]), RangeSet()))
        --first;
    if (first == k)
        return false;
    const std::string n = s.substr(starts[first], p - starts[first]);
    // A and B: the first two runs of the set in the name.
    std::string runs[2];
    int r = 0;
    bool inRun = false;
    for (const std::size_t i : CharStarts(name)) {
        const std::string c = CharAt(name, i);
        if (InSet(c, RangeSet())) {
            if (!inRun && r < 2)
                inRun = true;
            if (inRun)
                runs[r] += c;
        } else if (inRun) {
            inRun = false;
            if (++r >= 2)
                break;
        }
    }
    const auto [n1, n2] = ParseNumberPair(n);
    const auto [a1, a2] = ParseNumberPair(runs[0]);
    const auto [b1, b2] = ParseNumberPair(runs[1]);
    // The second numbers matter only when the first ones tie. For 12-3 against 10 to 12-5, 12 ties
    // with B and 3 <= 5 holds; 12-6 fails.
    if (a1 < n1)
        return n1 < b1 || (n1 == b1 && n2 <= b2);
    // Without a second run B is 0, so a lone number still matches itself through b1 != n1: "５" in
    // the name accepts 5 and 5-2, while 6 already failed above.
    if (a1 == n1) {
        if (a2 > n2)
            return false;
        return b1 != n1 || n2 <= b2;
    }
    return b1 == n1 && n2 <= b2;
}

bool MatchRangeAnnotation(std::string_view sv, std::string_view namev)
{
    const std::string s(sv), name(namev);
    auto has = [](const std::string& where, std::u16string_view what) {
        return where.find(Sjis(what)) != std::string::npos;
    };
    if ((has(name, u"（丁目）") && has(s, u"丁目")) || (has(name, u"（番地）") && has(s, u"番地")) ||
        (has(name, u"（大字）") && has(s, u"大字")))
        return true;
    if (has(name, u"番地）") && MatchNumberRange(s, name, Sjis(u"番地")))
        return true;
    if (has(name, u"号）") && MatchNumberRange(s, name, Sjis(u"号")))
        return true;
    // The character four bytes from the end is the one before a two-byte closing bracket. With a
    // digit or hyphen there the range names no unit, so the number must end the address.
    if (name.size() >= 4 && InSet(CharAt(name, name.size() - 4), RangeSet()) && MatchNumberRange(s, name, {}))
        return true;
    // Strips a two-byte bracket from each end and looks for what is inside. The size test keeps
    // out an empty inside, which would be found in any text.
    return name.size() > 4 && s.find(name.substr(2, name.size() - 4)) != std::string::npos;
}

// Returns start, 20 positions, check character and stop: 2 + 60 + 3 + 2 = 67 bars when each
// character has a row in kTable. Data beyond the 20 positions is cut off, and shorter data is
// filled up with CC4.
std::vector<uint8_t> EncodeCustomerBarcode(std::string_view data)
{
    // The 20 positions: a letter is a control code and a digit (two positions), the rest one.
    std::vector<std::string> code;
    for (const char raw : data) {
        if (int(code.size()) >= kPositions)
            break;
        const char c = raw >= 'a' && raw <= 'z' ? char(raw - 'a' + 'A') : raw;
        if (c >= 'A' && c <= 'Z') {
            // The control code picks the block of letters and the digit the place in it: M is CC2
            // and 2, as it is two after K. If just one position is left, the control code stands
            // there without its digit.
            const int group = c <= 'J' ? 1 : c <= 'T' ? 2 : 3;
            const char base = group == 1 ? 'A' : group == 2 ? 'K' : 'U';
            code.push_back("CC" + std::to_string(group));
            if (int(code.size()) < kPositions)
                code.push_back(std::string(1, char('0' + (c - base))));
        } else {
            code.push_back(std::string(1, c));
        }
    }
    while (int(code.size()) < kPositions)
        code.push_back("CC4");
    std::vector<uint8_t> bars(std::begin(kStart), std::end(kStart));
    int sum = 0;
    for (const std::string& item : code) {
        // A character without a row adds neither bars nor value, which would shorten the result;
        // the data should therefore be checked beforehand.
        for (int i = 0; i < int(std::size(kTable)); ++i)
            if (item == kTable[i].text) {
                bars.insert(bars.end(), kTable[i].bars.begin(), kTable[i].bars.end());
                sum += i;
                break;
            }
    }
    // Brings the sum to a multiple of 19. "1000001" has the digit sum 2 and 13 fillers worth 14
    // each, 184 in all; 184 % 19 is 13, so the check value is 6 and the total 190. A remainder of
    // 0 would give 19, which has no row, hence the reset to 0.
    int check = 19 - sum % 19;
    if (check == 19)
        check = 0;
    bars.insert(bars.end(), kTable[check].bars.begin(), kTable[check].bars.end());
    bars.insert(bars.end(), std::begin(kStop), std::end(kStop));
    return bars;
}

// Two bars share a byte, the first in the high half, so the start bars 1 and 3 give 0x13. The
// block always has 100 bytes: 67 bars fill 34 of them, the rest stays zero, and bars past 200 are
// dropped.
std::vector<uint8_t> PackBars(const std::vector<uint8_t>& bars)
{
    std::vector<uint8_t> block(100, 0);
    for (std::size_t i = 0; i < bars.size() && i / 2 < block.size(); ++i)
        block[i / 2] |= uint8_t((bars[i] & 0xF) << (i % 2 ? 0 : 4));
    return block;
}

// On failure data is empty and message holds a string id; on success message is 0. "100-0013"
// followed by "1丁目3番2号" gives "10000131-3-2".
bool BuildCustomerBarcodeData(std::string_view text, std::string& data, unsigned& message)
{
    message = 0;
    data.clear();
    const std::size_t n = text.size() >= 8 && text[3] == '-' ? 8 : 7;
    if (text.size() < 7 || ClassifyPostalCode(text.substr(0, n)) != 7) {
        message = 15856;
        return false;
    }
    std::string code(text.substr(0, n));
    code.erase(std::remove(code.begin(), code.end(), '-'), code.end());
    const std::string_view rest = text.substr(n);
    // The length is tested again after normalizing because numerals can grow: 万 before 番 takes two
    // bytes but becomes "10000".
    const std::string number = rest.size() <= kMaxAddressNumber ? NormalizeAddressNumber(rest) : std::string();
    // The address number's buffer is bounded: a number that would outgrow it is refused.
    if (rest.size() > kMaxAddressNumber || number.size() > kMaxAddressNumber) {
        message = 15856;
        return false;
    }
    data = code + number;
    return true;
}

} // namespace vx::postal
