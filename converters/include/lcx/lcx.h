// The converter interface that every per-model converter library (libLcx<model>.so) exports.
// Strings are NUL-terminated; paths are native paths. One conversion at a time per library.
#pragma once

#include <cstdint>

extern "C" {

// 1 always; the printer id as four hexadecimal digits.
typedef int (*LcxInitializeFn)(const char* modelCode);
// The reason of the last failed conversion (0 none).
typedef int (*LcxGetLastErrorFn)();
// Storage key name of a data kind (name buffer of 260 bytes, may be NULL) and their count.
typedef int (*LcxGetKeyInfoFn)(unsigned index, unsigned kind, char* name, unsigned* count);
typedef int (*LcxQueryInfoFn)(int type, int value, int unused);
// source first, destination second; 1 success, 0 failure.
typedef int (*LcxConvertFn)(const char* source, const char* destination);

// Settings of the host, kept in the library's own state (never the process's).
// The ANSI code page the library works in (1250 by default); 0 when not supported.
typedef int (*LcxSetAnsiCodePageFn)(unsigned codePage);
// "Now" fixed at a UTC FILETIME (100-ns ticks since 1601); 0 returns to the real clock.
typedef void (*LcxSetClockFn)(long long fileTimeUtc);
// Time zone of local times by Olson id; NULL or "" the default. 0 for an unknown id.
typedef int (*LcxSetTimeZoneFn)(const char* olsonId);
// The folder of the model data files; NULL or "" the default.
typedef void (*LcxSetModelDataFolderFn)(const char* folder);
// Of the generic library only: the build (by name, "LcxFV8") that the following Initialize
// takes when it serves the printer id, for models whose id another build would take too;
// NULL or "" chooses by the printer id alone.
typedef void (*LcxSetConverterFn)(const char* build);

}
