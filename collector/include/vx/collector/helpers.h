// The small functions every part of the collector builds its paths, names and 8-bit files with.
#pragma once

#include "vx/base/registry.h"
#include "vx/base/regvalue.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::collector {

// The longest printer, driver or file name (in ANSI bytes) the output tree takes.
constexpr size_t kMaxNameBytes = 259;

// folder + "/" + name; no second separator when the folder ends with one; the name alone for an
// empty folder. Native (UTF-8) paths.
std::string CombinePath(std::string_view folder, std::string_view name);
// "QVXC_%04d%02d%02d" of the local date: the default archive name.
std::u16string MakeOutputFolderName();
// A new private folder (0700) "QVXC_<date>-XXXXXX" in the user's temporary folder, made for
// this run only; empty when none can be made (no relative fallback).
std::string MakeOutputFolder();
// Every regular file below the folder (links are not followed), full paths, sorted.
std::vector<std::string> ListFilesRecursive(const std::string& folder);
// Deletes the folder with everything in it (links are removed, not followed).
bool RemoveFolderTree(const std::string& folder);

// Whether a printer or driver name may name a file or folder of the output tree: not empty,
// not "." or "..", no "/", "\" or NUL, at most kMaxNameBytes in the ANSI code page.
bool IsPlainName(std::u16string_view name);
// The native path piece of a name.
std::string NamePath(std::u16string_view name);

// A quoted CSV value: the text in double quotes, a double quote inside doubled.
std::u16string Quoted(std::u16string_view text);

// Writes the bytes as a new file at the path (replacing a file there, never through a link).
// On failure errno tells why and the second flag whether opening failed.
bool WriteNewFile(const std::string& path, std::string_view bytes, bool* openFailed = nullptr);

} // namespace vx::collector
