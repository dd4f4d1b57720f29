// Pasted HTML of any bytes: decoded, read, styled and built into an element tree, never past
// the data, never fetching anything.
#include "vx/view/htmlelement.h"
#include "vx/view/htmlimport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        SetHtmlFetcher([](const std::u16string&, size_t, std::string&) { return false; });
        return true;
    }();
    (void)once;
    CHtmlImport imp(DecodeHtmlBytes(data, size));
    imp.GetBodyElements();
    if (!imp.Elements().empty())
        NormalizeTree(imp.Elements()[0].get());
    std::u16string url;
    CHtmlImport single(DecodeHtmlBytes(data, size));
    single.GetSingleImageUrl(url);
    return 0;
}
