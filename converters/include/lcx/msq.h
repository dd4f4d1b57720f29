// msq message files to message transfer files.
#pragma once

#include "lcx/library.h"
#include "lcx/profile.h"
#include "lcx/tq3.h"

#include <string>

namespace lcx {

constexpr int kMessageCount = 10;
constexpr int kPrintCodes = 64;
constexpr int kDisplayCodes = 15;

void WriteMessageBody(Library& lib, const ProfileSource& source, Tq3File& file);
int ConvertMsq(Library& lib, const char* source, const char* destination);

} // namespace lcx
