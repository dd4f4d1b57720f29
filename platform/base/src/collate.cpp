/*
 * Orders two strings by the user locale's collation rules as -1, 0 or 1, falling back to UTF-16
 * unit order when the collator cannot be made or fails.
 */
#include "vx/base/collate.h"

#include "vx/base/locale.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

int vx::CompareLocaleText(std::u16string_view a, std::u16string_view b)
{
    // One collator per thread, made again when the user locale changes.
    thread_local std::unique_ptr<icu::Collator> collator;
    thread_local std::string collatorLocale;
    thread_local bool made = false;
    const std::string id = UserLocaleId();
    if (!made || collatorLocale != id) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale(id.c_str()), status));
        if (U_FAILURE(status))
            collator.reset();
        else
            collator->setStrength(icu::Collator::TERTIARY);
        // Recorded after a failure too, so a locale without a collator is not tried again on each
        // call, only once the locale changes.
        collatorLocale = id;
        made = true;
    }
    if (!collator)
        return a < b ? -1 : (b < a ? 1 : 0);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        collator->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return a < b ? -1 : (b < a ? 1 : 0);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}
