// The database value merged into an object for the current record, apart from the merge
// binding so that every object header can hold one without parsing the binding.
#pragma once
#include <string>
#include <variant>

using VxMergeValue = std::variant<std::monostate, long long, double, std::u16string>;
