#include "vx/textobj/oldformtext.h"

#include "vx/base/codepage.h"
#include "vx/gdi/gdidefs.h"

#include <string>
#include <utility>

namespace {

struct CharSetPage {
    BYTE charSet;
    UINT codePage;
};

// The character sets whose code page the old form's words follow; Japanese first, as the
// editor's own second language.
constexpr CharSetPage kCharSetPages[] = {
    {128, 932}, {134, 936}, {129, 949}, {136, 950}, {238, 1250}, {222, 874},
};

bool OldFormHolds(UINT codePage, char16_t c)
{
    // Every code page of the old form starts with ASCII.
    if (c < 0x80)
        return true;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    bool lossy = false;
    const std::u16string one(1, c);
    const std::string bytes = vx::WideToMultiByte(codePage, one, &lossy);
    // A best-fit stand-in is no more the character than '?' is.
    return !lossy && !bytes.empty() && bytes.size() <= 2 && vx::MultiByteToWide(codePage, bytes) == one;
}

// The pages a run may be stored in, the run's own first, then the ANSI code page.
std::vector<CharSetPage> CandidatePages(BYTE charSet)
{
    std::vector<CharSetPage> pages{{charSet, vx::OldFormCodePage(charSet)}};
    const UINT ansi = vx::GetAnsiCodePage();
    BYTE ansiSet = ::DEFAULT_CHARSET;
    for (const CharSetPage& p : kCharSetPages)
        if (p.codePage == ansi)
            ansiSet = p.charSet;
    auto add = [&pages](CharSetPage page) {
        for (const CharSetPage& p : pages)
            if (p.codePage == page.codePage)
                return;
        pages.push_back(page);
    };
    add({ansiSet, ansi});
    for (const CharSetPage& p : kCharSetPages)
        add(p);
    return pages;
}

} // namespace

namespace vx {

UINT OldFormCodePage(BYTE charSet)
{
    for (const CharSetPage& p : kCharSetPages)
        if (p.charSet == charSet)
            return p.codePage;
    return GetAnsiCodePage();
}

std::vector<OldFormPart> OldFormParts(std::u16string_view text, BYTE charSet)
{
    const std::vector<CharSetPage> pages = CandidatePages(charSet);
    std::vector<OldFormPart> parts;
    std::size_t current = pages.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (current < pages.size() && OldFormHolds(pages[current].codePage, text[i]))
            continue;
        std::size_t k = 0;
        while (k < pages.size() && !OldFormHolds(pages[k].codePage, text[i]))
            ++k;
        // A character no page holds stays where it is and becomes '?'.
        if (k == pages.size()) {
            if (current < pages.size())
                continue;
            k = 0;
        }
        if (!parts.empty())
            parts.back().end = i;
        parts.push_back(OldFormPart{i, text.size(), pages[k].charSet});
        current = k;
    }
    if (parts.empty())
        parts.push_back(OldFormPart{0, text.size(), charSet});
    return parts;
}

std::u16string OldFormUnheldChars(std::u16string_view text)
{
    const std::vector<CharSetPage> pages = CandidatePages(::DEFAULT_CHARSET);
    std::u16string unheld;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool held = false;
        for (std::size_t k = 0; k < pages.size() && !held; ++k)
            held = OldFormHolds(pages[k].codePage, text[i]);
        if (!held)
            unheld += text[i];
    }
    return unheld;
}

BYTE OldFormCharSetFor(std::u16string_view text, BYTE charSet)
{
    for (const CharSetPage& page : CandidatePages(charSet)) {
        bool all = true;
        for (std::size_t i = 0; i < text.size() && all; ++i)
            all = OldFormHolds(page.codePage, text[i]);
        if (all)
            return page.charSet;
    }
    return charSet;
}

std::u16string OldFormUnheldChars(std::u16string_view text, BYTE charSet)
{
    const UINT codePage = OldFormCodePage(charSet);
    std::u16string unheld;
    for (const char16_t c : text)
        if (!OldFormHolds(codePage, c))
            unheld += c;
    return unheld;
}

} // namespace vx
