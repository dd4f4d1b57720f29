// qpk packages: a tq3 file made ready to go to the printer unchanged as one job.
#pragma once

#include "lcx/library.h"

#include <functional>
#include <string>
#include <string_view>

namespace lcx {

// The package of one tq3 file's bytes for the build.
std::string BuildPackage(const ModelInfo& model, std::string_view tq3);

// 1, or 0 with the last error: 3 the source cannot be read or is empty, 4 no memory,
// 6 the package cannot be written. A failure leaves the destination as it was.
int ConvertTq3ToQpk(Library& lib, const char* source, const char* destination);

// Runs the template conversion into a private intermediate file and packages it.
using TemplateConversion = std::function<int(const char* source, const char* destination)>;
int ConvertTdxToQpk(Library& lib, const char* source, const char* destination, const TemplateConversion& toTq3);

// The intermediate's name: the destination's file name before its last '.', in the user's
// temporary folder, made unique; empty when no such file can be made.
std::string MakeIntermediate(std::string_view destination);

} // namespace lcx
