// A shortest Code 128 encoding by dynamic programming over the three code sets, so that
// function codes and a leading FNC1 stand exactly where the data puts them.
#include "code128.h"

#include <array>
#include <climits>
#include <cstddef>

namespace vx::bcenc::detail {

namespace {

// Bar and space widths of the 106 symbol characters; the stop character has seven elements.
constexpr const char* kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

enum Set : int { kA = 0, kB = 1, kC = 2 };
constexpr int kShift = 98;
constexpr int kStop = 106;
constexpr int kStartOf[3] = {103, 104, 105};
// The character that latches from one set to another: [from][to].
constexpr int kLatch[3][3] = {{-1, 100, 99}, {101, -1, 99}, {101, 100, -1}};

bool IsDigit(int item) { return item >= '0' && item <= '9'; }

// The value of a function code in a set, -1 when the set lacks it.
int FunctionValue(int item, int set)
{
    switch (item) {
    case kFnc1: return 102;
    case kFnc2: return set == kC ? -1 : 97;
    case kFnc3: return set == kC ? -1 : 96;
    case kFnc4: return set == kA ? 101 : set == kB ? 100 : -1;
    default: return -1;
    }
}

// The value of a 7-bit character in set A or B, -1 when the set lacks it.
int CharValue(int c, int set)
{
    if (set == kA)
        return c < 32 ? c + 64 : c < 96 ? c - 32 : -1;
    if (set == kB)
        return c >= 32 && c < 128 ? c - 32 : -1;
    return -1;
}

// One way to encode the item at a position in a set: how many items it takes and its values.
struct Step {
    int items = 0;
    std::array<int, 3> values{};
    int count = 0;
};

// The ways to encode the item(s) at i while staying in `set`: at most one.
bool StepAt(const std::vector<int>& in, size_t i, int set, Step& step)
{
    const int item = in[i];
    step = Step{};
    if (item >= kFnc1) {
        const int v = FunctionValue(item, set);
        if (v < 0)
            return false;
        step.items = 1;
        step.values[step.count++] = v;
        return true;
    }
    if (set == kC) {
        if (i + 1 < in.size() && IsDigit(item) && IsDigit(in[i + 1])) {
            step.items = 2;
            step.values[step.count++] = (item - '0') * 10 + (in[i + 1] - '0');
            return true;
        }
        return false;
    }
    const bool extended = item >= 128;
    const int base = item & 0x7F;
    step.items = 1;
    // An extended character is FNC4 and its lower half.
    if (extended)
        step.values[step.count++] = FunctionValue(kFnc4, set);
    int v = CharValue(base, set);
    if (v >= 0) {
        step.values[step.count++] = v;
        return true;
    }
    // One character of the other set through the shift.
    v = CharValue(base, set == kA ? kB : kA);
    step.values[step.count++] = kShift;
    step.values[step.count++] = v;
    return true;
}

} // namespace

std::vector<int> Code128Values(const std::vector<int>& in)
{
    const size_t n = in.size();
    for (int item : in)
        if (item < 0 || item > kFnc4)
            return {};
    constexpr int kInf = INT_MAX / 2;
    // arrive[i][s]: shortest way to have encoded items [0, i) with set s current, reached by
    // the start character or an encoding step; best[i][s] also allows one latch at i.
    struct Back {
        int fromSet = -1;   // set before the step or latch
        int fromItem = -1;  // item index before the step (-1: start or latch)
    };
    std::vector<std::array<int, 3>> arrive(n + 1), best(n + 1);
    std::vector<std::array<Back, 3>> arriveBack(n + 1), bestBack(n + 1);
    for (auto& a : arrive)
        a.fill(kInf);
    for (int s = 0; s < 3; ++s)
        arrive[0][s] = 1;
    // Sets in order of preference when two encodings are equally short.
    constexpr int kOrder[3] = {kB, kC, kA};
    for (size_t i = 0; i <= n; ++i) {
        for (int t : kOrder) {
            best[i][t] = arrive[i][t];
            bestBack[i][t] = Back{t, -2};  // -2: as arrived
            for (int s : kOrder) {
                if (s != t && arrive[i][s] + 1 < best[i][t]) {
                    best[i][t] = arrive[i][s] + 1;
                    bestBack[i][t] = Back{s, -1};
                }
            }
        }
        if (i == n)
            break;
        for (int s : kOrder) {
            if (best[i][s] >= kInf)
                continue;
            Step step;
            if (!StepAt(in, i, s, step))
                continue;
            const size_t j = i + step.items;
            const int cost = best[i][s] + step.count;
            if (cost < arrive[j][s]) {
                arrive[j][s] = cost;
                arriveBack[j][s] = Back{s, static_cast<int>(i)};
            }
        }
    }
    int set = -1;
    for (int s : kOrder)
        if (best[n][s] < kInf && (set < 0 || best[n][s] < best[n][set]))
            set = s;
    if (set < 0)
        return {};
    // Walk back: each position holds its latch (in best) and its step (in arrive).
    std::vector<int> reversed;
    size_t i = n;
    for (;;) {
        const Back lb = bestBack[i][set];
        if (lb.fromItem == -1) {  // a latch from lb.fromSet to set at i
            reversed.push_back(kLatch[lb.fromSet][set]);
            set = lb.fromSet;
        }
        if (i == 0)
            break;
        const Back ab = arriveBack[i][set];
        Step step;
        StepAt(in, static_cast<size_t>(ab.fromItem), ab.fromSet, step);
        for (int k = step.count - 1; k >= 0; --k)
            reversed.push_back(step.values[k]);
        i = static_cast<size_t>(ab.fromItem);
        set = ab.fromSet;
    }
    std::vector<int> values;
    values.reserve(reversed.size() + 3);
    values.push_back(kStartOf[set]);
    values.insert(values.end(), reversed.rbegin(), reversed.rend());
    long sum = values[0];
    for (size_t k = 1; k < values.size(); ++k)
        sum += static_cast<long>(k) * values[k];
    values.push_back(static_cast<int>(sum % 103));
    values.push_back(kStop);
    return values;
}

std::vector<uint8_t> Code128Modules(const std::vector<int>& values)
{
    std::vector<uint8_t> modules;
    modules.reserve(values.size() * 11 + 2);
    for (int v : values) {
        if (v < 0 || v > kStop)
            return {};
        uint8_t bar = 1;
        for (const char* w = kPatterns[v]; *w; ++w, bar ^= 1)
            modules.insert(modules.end(), static_cast<size_t>(*w - '0'), bar);
    }
    return modules;
}

} // namespace vx::bcenc::detail
