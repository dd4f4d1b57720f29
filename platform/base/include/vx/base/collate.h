// Text comparison by the user locale's collation.
#pragma once
#include <string_view>

namespace vx {

// Compares in the user locale's order with case counting (lower before upper where the
// locale says so, accents count): negative, 0 or positive. Without a collator for the
// locale, the code units decide.
int CompareLocaleText(std::u16string_view a, std::u16string_view b);

} // namespace vx
