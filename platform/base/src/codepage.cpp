/*
 * Converts text between UTF-16 and byte code pages, with ICU doing the mapping. The two system
 * aliases are first resolved to one process-wide ANSI page; UTF-8 then goes through ICU's string
 * functions, and the table's pages go through converters cached per thread, whose callbacks decide
 * what becomes of text that does not map. Tables of lead bytes and of single-byte characters are
 * built from those converters on first use and shared between threads under a mutex. The global
 * functions at the end check arguments and add the classic size protocol around the same
 * conversions.
 */
#include "vx/base/codepage.h"

#include "vx/base/error.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct PageInfo {
    UINT page;
    const char* icuName;
};

// ICU's tables for the pages as the classic system defines them (with the euro sign).
constexpr PageInfo kPages[] = {
    {1250, "ibm-5346_P100-1998"}, {1252, "ibm-5348_P100-1997"}, {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},    {949, "windows-949-2000"},    {950, "windows-950-2000"},
    {874, "windows-874-2000"},
};

// Holds a page of kPages at all times: it starts as 1250, and SetAnsiCodePage refuses a page
// outside the table. Resolving an alias therefore gives neither UTF-8 nor another alias.
std::atomic<UINT> ansiPage{1250};

const PageInfo* FindPage(UINT page)
{
    for (const auto& p : kPages)
        if (p.page == page)
            return &p;
    return nullptr;
}

// Both aliases give the ANSI page. Other numbers pass through unchecked, so callers still have to
// test whether the page is supported.
UINT Resolve(UINT page)
{
    return (page == CP_ACP || page == CP_OEMCP) ? ansiPage.load() : page;
}

struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

// Context for the ICU callbacks. Decoding reads only singleByte; encoding also reads substitute
// and sets lossy, which ToPage looks at after the conversion.
struct CallbackState {
    bool lossy = false;
    bool singleByte = false;
    char substitute = '?';
};

// Unmappable text becomes the substitute and is reported; in a single-byte page a C1 control
// the page leaves undefined maps to the byte of the same value, so such bytes survive a round trip.
void FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                         UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err)
{
    // The higher reasons are reset, close and clone notices, which carry no text. They can arrive
    // after the conversion that owned the state has returned, as when a thread ends and its cached
    // converters close, so return before touching the context.
    if (reason > UCNV_IRREGULAR)
        return;
    // The const comes only from ICU's signature: the state is a non-const local of ToPage, so it
    // may be written. Clearing the error afterwards is what lets ICU go on past the character.
    auto* state = static_cast<CallbackState*>(const_cast<void*>(context));
    *err = U_ZERO_ERROR;
    char out = state->substitute;
    if (state->singleByte && reason == UCNV_UNASSIGNED && codePoint >= 0x80 && codePoint <= 0x9F)
        out = char(codePoint);
    else
        state->lossy = true;
    ucnv_cbFromUWriteBytes(args, &out, 1, 0, err);
}

void ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char* bytes, int32_t length,
                       UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    auto* state = static_cast<const CallbackState*>(context);
    *err = U_ZERO_ERROR;
    UChar out = 0xFFFD;
    // On a single-byte page a byte without a mapping keeps its own value as the character.
    // Elsewhere the whole bad sequence becomes one U+FFFD, however many bytes it has.
    if (state->singleByte && length == 1)
        out = UChar(static_cast<unsigned char>(bytes[0]));
    ucnv_cbToUWriteUChars(args, &out, 1, 0, err);
}

// Converters are not thread-safe; each thread keeps its own, one per page.
UConverter* ConverterFor(UINT page)
{
    // Owns the converters until the thread ends, so callers must not close the returned pointer or
    // pass it to another thread. A failed open is not cached and is tried again on the next call.
    thread_local std::map<UINT, ConverterPtr> cache;
    auto it = cache.find(page);
    if (it != cache.end())
        return it->second.get();
    const PageInfo* info = FindPage(page);
    if (!info)
        return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(info->icuName, &err));
    if (U_FAILURE(err) || !conv)
        return nullptr;
    // Fallback mappings go one way only. With them off, a character that has just such a mapping
    // (private use aside) reaches the callback and is reported as lossy.
    ucnv_setFallback(conv.get(), false);
    return cache.emplace(page, std::move(conv)).first->second.get();
}

struct LeadTable {
    std::array<bool, 256> lead{};
};

// The reference stays valid after the lock is released: map nodes do not move when others are
// added, and no entry is erased or changed.
const LeadTable& LeadBytesFor(UINT page)
{
    static std::mutex mutex;
    static std::map<UINT, LeadTable> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it != tables.end())
        return it->second;
    LeadTable table;
    // Only a page with characters of more than one byte has lead bytes. For other pages, or when
    // ICU fails, the table stays all false and is cached that way.
    if (UConverter* conv = ConverterFor(page); conv && ucnv_getMaxCharSize(conv) > 1) {
        UBool starters[256] = {};
        UErrorCode err = U_ZERO_ERROR;
        ucnv_getStarters(conv, starters, &err);
        if (U_SUCCESS(err))
            for (int i = 0; i < 256; ++i)
                table.lead[i] = starters[i];
    }
    return tables.emplace(page, table).first->second;
}

std::u16string DecodeWithConverter(UINT codePage, std::string_view bytes)
{
    std::u16string out;
    UConverter* conv = ConverterFor(codePage);
    if (!conv || bytes.empty())
        return out;
    CallbackState state;
    state.singleByte = ucnv_getMaxCharSize(conv) == 1;
    UErrorCode err = U_ZERO_ERROR;
    // Set on each call because the context is a local of this call. It also has to come before the
    // reset, which notifies the callback currently installed.
    ucnv_setToUCallBack(conv, ToUnicodeCallback, &state, nullptr, nullptr, &err);
    ucnv_resetToUnicode(conv);
    // A byte yields at most one UTF-16 unit on these pages, so the output fits in a single pass;
    // the resize after the conversion cuts it to what was written.
    out.resize(bytes.size() + 2);
    UChar* target = reinterpret_cast<UChar*>(out.data());
    const char* source = bytes.data();
    err = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, target + out.size(), &source, source + bytes.size(), nullptr, true, &err);
    out.resize(size_t(target - reinterpret_cast<UChar*>(out.data())));
    return out;
}

// A single-byte page decodes each byte alone: its 256 characters, taken from the converter
// once (with the same callback), serve long texts without a call per byte run. Null for a page
// of two-byte characters.
using ByteTable = std::array<char16_t, 256>;

const ByteTable* SingleByteTableFor(UINT page)
{
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<ByteTable>> tables;
    // Held while the table is built. ConverterFor and DecodeWithConverter do not take this mutex,
    // so calling them here cannot deadlock.
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it != tables.end())
        return it->second.get();
    std::unique_ptr<ByteTable> table;
    if (UConverter* conv = ConverterFor(page); conv && ucnv_getMaxCharSize(conv) == 1) {
        table = std::make_unique<ByteTable>();
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const std::u16string one = DecodeWithConverter(page, std::string_view(&byte, 1));
            // The table is usable only if each byte gives exactly one unit. Otherwise it is
            // dropped and null is cached, which sends callers to the converter.
            if (one.size() != 1) {
                table.reset();
                break;
            }
            (*table)[size_t(b)] = one[0];
        }
    }
    return tables.emplace(page, std::move(table)).first->second.get();
}

std::string Utf16ToUtf8(std::u16string_view text, bool* lossy)
{
    std::string out;
    if (text.empty())
        return out;
    int32_t needed = 0;
    int32_t subs = 0;
    UErrorCode err = U_ZERO_ERROR;
    // A first pass with no buffer only measures. ICU reports the overflow error together with the
    // needed length, so that error is the expected result here.
    u_strToUTF8WithSub(nullptr, 0, &needed, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                       0xFFFD, &subs, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return out;
    out.resize(size_t(needed));
    err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, &needed, reinterpret_cast<const UChar*>(text.data()),
                       int32_t(text.size()), 0xFFFD, &subs, &err);
    // Each unpaired surrogate is replaced by U+FFFD and counted in subs. The flag is only ever
    // raised here, so the caller has to clear it first.
    if (lossy && subs > 0)
        *lossy = true;
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    int32_t needed = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &needed, bytes.data(), int32_t(bytes.size()), 0xFFFD, nullptr, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return out;
    out.resize(size_t(needed));
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), needed, &needed, bytes.data(),
                         int32_t(bytes.size()), 0xFFFD, nullptr, &err);
    return out;
}

// The substitute applies to table pages only; UTF-8 output uses U+FFFD. Empty text, or a page
// without a converter, gives an empty string and leaves lossy as it was.
std::string ToPage(UINT page, std::u16string_view text, bool* lossy, char substitute)
{
    page = Resolve(page);
    if (page == CP_UTF8)
        return Utf16ToUtf8(text, lossy);
    std::string out;
    UConverter* conv = ConverterFor(page);
    if (!conv || text.empty())
        return out;
    CallbackState state;
    state.singleByte = ucnv_getMaxCharSize(conv) == 1;
    state.substitute = substitute;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, FromUnicodeCallback, &state, nullptr, nullptr, &err);
    ucnv_resetFromUnicode(conv);
    // Room for the widest character per UTF-16 unit: 3 units on a page of at most 2 bytes get 3 *
    // 2 + 4 = 10 bytes, cut afterwards to the length written.
    out.resize(text.size() * size_t(ucnv_getMaxCharSize(conv)) + 4);
    char* target = out.data();
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(conv, &target, out.data() + out.size(), &source, source + text.size(), nullptr, true, &err);
    out.resize(size_t(target - out.data()));
    if (lossy && (state.lossy || U_FAILURE(err)))
        *lossy = true;
    return out;
}

} // namespace

namespace vx {

UINT GetAnsiCodePage() { return ansiPage.load(); }

// Aliases are not resolved here, so CP_ACP itself is reported as unsupported; the global functions
// call Resolve first.
bool IsCodePageSupported(UINT codePage)
{
    return codePage == CP_UTF8 || FindPage(codePage) != nullptr;
}

bool SetAnsiCodePage(UINT codePage)
{
    if (!FindPage(codePage))
        return false;
    ansiPage.store(codePage);
    return true;
}

std::string WideToMultiByte(UINT codePage, std::u16string_view text, bool* lossy)
{
    if (lossy)
        *lossy = false;
    return ToPage(codePage, text, lossy, '?');
}

std::u16string MultiByteToWide(UINT codePage, std::string_view bytes)
{
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8)
        return Utf8ToUtf16(bytes);
    // Only texts at least as long as the table has entries use it; shorter ones go straight to the
    // converter. Both ways give the same characters, since the table was filled by the same
    // decoder.
    if (bytes.size() >= 256) {
        if (const ByteTable* table = SingleByteTableFor(codePage)) {
            std::u16string out(bytes.size(), u'\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                out[i] = (*table)[static_cast<unsigned char>(bytes[i])];
            return out;
        }
    }
    return DecodeWithConverter(codePage, bytes);
}

// With prefix set, a sequence cut off by the end of the bytes is accepted if what is there fits:
// E2 82 passes as the start of a three-byte character, while E0 80 fails because its second byte
// must be at least A0.
bool IsValidUtf8(std::string_view bytes, bool prefix)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF; // the range of the second byte: no overlong forms,
        if (c >= 0xC2 && c <= 0xDF)    // no surrogates, nothing above U+10FFFF
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return prefix;
            const unsigned b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
                return false;
        }
        i += len;
    }
    return true;
}

// Plain ASCII and empty input count as UTF-8. One malformed sequence, such as E9 followed by a
// blank, makes the whole text ANSI.
UINT OutsideTextCodePage(std::string_view bytes, bool prefix)
{
    return IsValidUtf8(bytes, prefix) ? CP_UTF8 : CP_ACP;
}

bool IsLeadByte(UINT codePage, BYTE b)
{
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8 || !FindPage(codePage))
        return false;
    return LeadBytesFor(codePage).lead[b];
}

} // namespace vx

namespace {

// The classic size protocol: 0 asks for the size, a short buffer fails with nothing counted.
template <class Ch>
int CopyOut(const std::basic_string<Ch>& text, Ch* dst, int dstSize)
{
    // Sizes count units of Ch, not bytes. A terminator is included only if the converted text had
    // one.
    if (dstSize == 0)
        return int(text.size());
    if (int(text.size()) > dstSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, text.data(), text.size() * sizeof(Ch));
    return int(text.size());
}

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    if (!src || srcLen == 0 || dstSize < 0 || (dstSize > 0 && !dst) || !vx::IsCodePageSupported(Resolve(codePage))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means NUL-terminated text, and the + 1 converts the terminator too: "abc"
    // with -1 gives 4 units, with length 3 it gives 3 and no terminator.
    const size_t n = srcLen < 0 ? std::char_traits<char16_t>::length(src) + 1 : size_t(srcLen);
    bool lossy = false;
    const char substitute = (defaultChar && *defaultChar) ? *defaultChar : '?';
    std::string out = ToPage(codePage, std::u16string_view(src, n), &lossy, substitute);
    if (usedDefault)
        *usedDefault = lossy ? TRUE : FALSE;
    return CopyOut(out, dst, dstSize);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLen, LPWSTR dst, int dstSize)
{
    if (!src || srcLen == 0 || dstSize < 0 || (dstSize > 0 && !dst) || !vx::IsCodePageSupported(Resolve(codePage))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = srcLen < 0 ? std::strlen(src) + 1 : size_t(srcLen);
    std::u16string out = vx::MultiByteToWide(codePage, std::string_view(src, n));
    return CopyOut(out, dst, dstSize);
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) { return vx::IsLeadByte(codePage, b) ? TRUE : FALSE; }
BOOL IsDBCSLeadByte(BYTE b) { return vx::IsLeadByte(CP_ACP, b) ? TRUE : FALSE; }
UINT GetACP() { return vx::GetAnsiCodePage(); }
