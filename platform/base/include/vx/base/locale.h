// The user's locale, taken from the environment the way a Linux desktop sets it and read
// through ICU, with the classic locale queries and the classic number formatting on top.
#pragma once

#include "vx/base/types.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Accepted in an LCTYPE or in the flags of GetNumberFormatW and ignored: there are no user
// overrides on top of the locale data.
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;

constexpr LCTYPE LOCALE_SLIST = 0x0C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
constexpr LCTYPE LOCALE_SGROUPING = 0x10;
constexpr LCTYPE LOCALE_IDIGITS = 0x11;
constexpr LCTYPE LOCALE_ILZERO = 0x12;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x19;
constexpr LCTYPE LOCALE_S1159 = 0x28;
constexpr LCTYPE LOCALE_S2359 = 0x29;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x59;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x5A;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;

namespace vx {

// Replaces the user locale with an ICU locale id ("hu_HU", "de-DE"); nullptr or "" goes back
// to the environment default. Meant for tests and for a program's own locale setting.
void SetUserLocale(const char* icuId);
// Goes back to the locale of the environment, read again at the next use.
void ResetUserLocale();
// The ICU id of the user locale in effect ("hu_HU").
std::string UserLocaleId();
// The ICU id of the locale of dates and times: the one SetUserLocale set, else the
// environment's (LC_ALL, LC_TIME, LANG); where that is the C locale or none is named, the
// program's language (hu_HU).
std::string TimeLocaleId();
// GetLocaleInfoW of the locale of dates and times (designators, first day of the week).
int GetTimeLocaleInfo(LCTYPE type, char16_t* buf, int cch);

} // namespace vx

// The classic numeric LCID of the user locale; 0x0409 for a locale without a known LCID.
LCID GetUserDefaultLCID();

// Locale data with the classic size protocol: cch 0 returns the size needed including the
// NUL, a short buffer returns 0. The LCID is the user or system default (both are the user
// locale) or one of the classic LCIDs that GetUserDefaultLCID knows; anything else returns 0.
int GetLocaleInfoW(LCID locale, LCTYPE type, char16_t* buf, int cch);

struct NUMBERFMTW {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;
    char16_t* lpDecimalSep;
    char16_t* lpThousandSep;
    UINT NegativeOrder;
};

// Formats a number given as text ("-1234.5") with the classic rules; a null fmt takes every
// setting from the locale (flags then may be LOCALE_NOUSEROVERRIDE; with a fmt they must be 0).
// Same size protocol as GetLocaleInfoW; 0 for a malformed value or format or an unknown LCID.
int GetNumberFormatW(LCID locale, DWORD flags, const char16_t* value, const NUMBERFMTW* fmt, char16_t* out,
                     int cch);
