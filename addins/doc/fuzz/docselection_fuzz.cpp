// Reads the input as the word processor's selected text (UTF-16 units, lone surrogates and
// controls included) after two bytes that choose the postal-code language: the hand-over
// record of it must be built or refused, never more.
#include "vx/addin/dochook.h"
#include "vx/addin/strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The icon library's sets, with the language chosen by the input.
class FuzzStrings : public vx::addin::StringSource {
public:
    explicit FuzzStrings(unsigned language)
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", language);
        strings_[52] = u"0123456789";
        strings_[53] = u"-\u2010\u2011\u2012\u2013\u2212\uFE63\uFF0D";
        strings_[55] = u" \u3000";
        strings_[70] = CString(hex);
    }
    bool Find(UINT id, CString& out) const override
    {
        const auto it = strings_.find(id);
        if (it == strings_.end())
            return false;
        out = it->second;
        return true;
    }

private:
    std::map<UINT, CString> strings_;
};

constexpr unsigned kLanguages[] = {1033, 1025, 1028, 1029, 1030, 1031, 1037, 1038, 1041, 1042,
                                   1043, 1045, 1046, 1049, 1053, 1054, 1055, 1066, 2052, 2057, 2070};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const FuzzStrings strings(kLanguages[(data[0] | data[1] << 8) % std::size(kLanguages)]);
    std::u16string text((size - 2) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    std::u16string record;
    (void)vx::addin::BuildDocRecord(CString(text), strings, record);
    return 0;
}
