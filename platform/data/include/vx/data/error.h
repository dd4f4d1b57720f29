// The COM error of the database layer: what the ADO wrappers raised. Every operation of the
// objects below that fails throws a ComError; callers catch it and turn it into their own
// failure value, as the access object's operations do.
#pragma once

#include "vx/data/adodefs.h"

#include <exception>
#include <string>

namespace vx::data {

class ComError : public std::exception {
public:
    ComError(HRESULT hr, std::u16string description, std::u16string source = u"Vellix data")
        : hr_(hr), description_(std::move(description)), source_(std::move(source)) {}
    HRESULT Error() const noexcept { return hr_; }
    const std::u16string& Description() const noexcept { return description_; }
    const std::u16string& Source() const noexcept { return source_; }
    const char* what() const noexcept override;

private:
    HRESULT hr_;
    std::u16string description_;
    std::u16string source_;
    mutable std::string what_;
};

[[noreturn]] void ThrowComError(HRESULT hr, std::u16string description);

} // namespace vx::data
