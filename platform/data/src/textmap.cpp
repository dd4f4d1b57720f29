/*
 * Maps text between kana scripts, character widths and letter cases with ICU, behind a function of
 * the Win32 LCMapStringW shape. LCMapStringW checks the buffers and settles the lengths, then
 * MapText converts through transliterators that Get creates on first use and keeps per thread.
 */
#include "vx/data/textmap.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace vx::data {

namespace {

// Transliterators are not safe to share between threads: one set per thread.
icu::Transliterator* Get(const char* id)
{
    thread_local std::unique_ptr<icu::Transliterator> cache[4];
    static const char* const ids[4] = {"Hiragana-Katakana", "Katakana-Hiragana", "Fullwidth-Halfwidth",
                                       "Halfwidth-Fullwidth"};
    for (int i = 0; i < 4; ++i) {
        if (std::string_view(ids[i]) != id)
            continue;
        // A failed creation leaves the slot empty, so the caller skips that mapping and the next
        // call tries again.
        if (!cache[i]) {
            UErrorCode status = U_ZERO_ERROR;
            cache[i].reset(icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                cache[i].reset();
        }
        return cache[i].get();
    }
    return nullptr;
}

} // namespace

std::u16string MapText(std::u16string_view text, DWORD flags, LCID lcid)
{
    (void)lcid;
    icu::UnicodeString s(text.data(), int32_t(text.size()));
    auto apply = [&](const char* id) {
        if (auto* t = Get(id))
            t->transliterate(s);
    };
    // Kana conversion must precede the width step: hiragana has no halfwidth form, so it has to
    // become katakana first.
    if (flags & LCMAP_KATAKANA)
        apply("Hiragana-Katakana");
    else if (flags & LCMAP_HIRAGANA)
        apply("Katakana-Hiragana");
    if (flags & LCMAP_HALFWIDTH)
        apply("Fullwidth-Halfwidth");
    else if (flags & LCMAP_FULLWIDTH)
        apply("Halfwidth-Fullwidth");
    icu::Locale locale(UserLocaleId().c_str());
    if (flags & LCMAP_LOWERCASE)
        s.toLower(locale);
    else if (flags & LCMAP_UPPERCASE)
        s.toUpper(locale);
    return std::u16string(s.getBuffer(), std::size_t(s.length()));
}

} // namespace vx::data

int LCMapStringW(LCID lcid, DWORD flags, const char16_t* src, int cchSrc, char16_t* dest, int cchDest)
{
    if (!src || cchSrc == 0 || cchDest < 0 || (cchDest > 0 && !dest))
        return 0;
    std::u16string_view in;
    bool withNul = cchSrc < 0;
    if (withNul)
        in = std::u16string_view(src);
    else
        in = std::u16string_view(src, std::size_t(cchSrc));
    std::u16string out = vx::data::MapText(in, flags, lcid);
    // With a negative cchSrc the terminator is part of the result and of the count: "ab" returns
    // 3.
    if (withNul)
        out.push_back(u'\0');
    // A size query. Case mapping can change the length, so the source length is no substitute for
    // asking.
    if (cchDest == 0)
        return int(out.size());
    if (int(out.size()) > cchDest)
        return 0;
    std::copy(out.begin(), out.end(), dest);
    return int(out.size());
}
