// Code pages: the system's ANSI code page is a setting (default 1250), every conversion goes
// through ICU, and the process C locale is never touched.
#pragma once

#include "vx/base/types.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

namespace vx {

// The ANSI code page of the process (CP_ACP). Supported: 1250 (default), 1252, 932, 936, 949,
// 950 and 874. Returns false and changes nothing for any other page.
UINT GetAnsiCodePage();
bool SetAnsiCodePage(UINT codePage);
bool IsCodePageSupported(UINT codePage);

// Wide to multibyte. A character the page cannot hold becomes '?' and sets *lossy.
// CP_ACP means the ANSI code page; CP_UTF8 is exact.
std::string WideToMultiByte(UINT codePage, std::u16string_view text, bool* lossy = nullptr);
// Multibyte to wide; a byte sequence the page does not define becomes U+FFFD (or, for a
// single-byte page, the character the page's table gives).
std::u16string MultiByteToWide(UINT codePage, std::string_view bytes);

inline std::string ToAnsi(std::u16string_view s, bool* lossy = nullptr) { return WideToMultiByte(CP_ACP, s, lossy); }
inline std::u16string FromAnsi(std::string_view s) { return MultiByteToWide(CP_ACP, s); }
inline std::string ToUtf8(std::u16string_view s) { return WideToMultiByte(CP_UTF8, s); }
inline std::u16string FromUtf8(std::string_view s) { return MultiByteToWide(CP_UTF8, s); }

// Outside text without a byte-order mark (CSV and text files, text other programs hand over):
// bytes that are valid UTF-8 are UTF-8, as every Linux program writes them; anything else is
// in the ANSI code page. With prefix set the bytes are the head of a longer text, so a
// sequence cut off at their end still counts as UTF-8.
bool IsValidUtf8(std::string_view bytes, bool prefix = false);
// CP_UTF8 or CP_ACP by that rule.
UINT OutsideTextCodePage(std::string_view bytes, bool prefix = false);
inline std::u16string FromOutsideText(std::string_view s) { return MultiByteToWide(OutsideTextCodePage(s), s); }

// True when the byte starts a two-byte character in a double-byte page (932, 936, 949, 950).
bool IsLeadByte(UINT codePage, BYTE b);

} // namespace vx

// The classic entry points, with the classic size protocol: a zero output size asks for the
// size needed; a short buffer gives 0.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstSize);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
BOOL IsDBCSLeadByte(BYTE b);
UINT GetACP();
