// The kinds of medium a printer's media record names (its 16-bit media kind). The editor's
// paper takes the kind from the record and only compares it.
#pragma once
#include "vx/base/types.h"

constexpr WORD MEDIA_KIND_TAPE = 0;       // tape media
constexpr WORD MEDIA_KIND_SHEET = 2;      // a paper before any printer is bound; a printer without its info library
constexpr WORD MEDIA_KIND_TAPE_ALT = 4;   // tape media of the second kind
constexpr WORD MEDIA_KIND_STAMP = 10;     // stamp media
