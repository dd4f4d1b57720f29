// Shapes and measures 10,000 label strings of 20-60 characters and prints the time per
// string: once cold (every string new to the cache) and once warm (all cached).
#include "vx/text/font.h"
#include "vx/text/shape.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a repeatable set of label strings, then times one measuring pass over them twice. Both
// passes must get the same vector in the same order of calls, since the first fills what the
// second reuses. The width sum runs through both and ends up in the printed checksum.
std::vector<std::u16string> MakeStrings(int count) {
  static const char16_t* words[] = {u"Ország", u"utca", u"12", u"Budapest", u"Kft.", u"label", u"ÁRVÍZTŰRŐ",
                                    u"tükörfúrógép", u"2026-12-15", u"No.", u"#4711", u"Tel:", u"+36 1 234 5678"};
  std::mt19937 rng(42);
  std::vector<std::u16string> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    // The remainder is 0 to 40, so lengths run from 20 to 60.
    size_t len = 20 + rng() % 41;
    std::u16string s;
    // The index prefix keeps strings distinct: 9999 takes four units, well inside the shortest
    // length, so the final cut never removes it.
    for (char c : std::to_string(i)) s += char16_t(c);
    while (s.size() < len) {
      s += u' ';
      s += words[rng() % (sizeof words / sizeof *words)];
    }
    s.resize(len);
    out.push_back(std::move(s));
  }
  return out;
}

// Adds to total without resetting it; strings must not be empty, as the time is divided by their
// count.
double Pass(const vx::Font& font, const std::vector<std::u16string>& strings, long long& total) {
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& s : strings) total += vx::MeasureLine(font, s);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / double(strings.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Optional: a fontconfig file, as the tests use.
  if (argc > 1 && !vx::SetFontConfigFile(std::filesystem::absolute(argv[1]).string())) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  vx::LogFont lf;
  // Negative heights select the em height, not the cell height.
  lf.lfHeight = -100;
  vx::SetFaceName(lf, u"Arial");
  auto font = vx::Font::Get(lf);
  if (!font) {
    std::fprintf(stderr, "no font\n");
    return 1;
  }
  auto strings = MakeStrings(10000);
  long long total = 0;
  double cold = Pass(*font, strings, total);
  double warm = Pass(*font, strings, total);
  std::printf("%zu strings in %s: %.2f us per string shaped, %.2f us per string cached (checksum %lld)\n",
              strings.size(), std::string(font->FilePath()).c_str(), cold, warm, total);
  return 0;
}
