// The binding to the generic converter library (libLcx.so in the program folder): loading,
// initialisation per printer id, the capability queries and the conversions, each followed by
// a re-stamp of the new file's header.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <string>

namespace vx::xfer {

// The library's file name, and the name the messages give it.
inline constexpr const char* kConverterLibraryFile = "libLcx.so";
inline constexpr const char16_t* kConverterLibraryName = u"Lcx.dll";

// The folder the converter loads from (the program folder when empty; tests point elsewhere).
void SetConverterFolder(const std::string& folder);
std::string ConverterFolder();

bool BindConverterLibrary();
void UnbindConverterLibrary();
bool IsConverterLoaded();
WORD InitialisedPrinterId();

bool CnvInitializeForPrinter(DWORD printerId);
int CnvGetLastError();
CString CnvGetKeyName(unsigned index, unsigned kind);
unsigned CnvGetKeyCount(unsigned kind);
bool CnvGetKeyInfo(unsigned kind);
bool CnvIsKindSupported(unsigned kind);
int CnvGetLimit(int value);
bool CnvSupportsOption(int value);
bool CnvSetLanguage(char digit);
bool CnvAllowsMultiFilePackage();
// QueryInfo of any type (type 5: key numbers counted per data kind).
int CnvQueryInfo(int type, int value);

int ConvertTdxToTq3(const CString& source, const CString& destination, WORD key);
int ConvertCsvToTq3(const CString& source, const CString& destination, WORD key);
int ConvertBmpToTq3(const CString& source, const CString& destination, WORD key);
int ConvertMsqToTq3(const CString& source, const CString& destination, WORD key);
int ConvertBinToTq3(const CString& source, const CString& destination, WORD key);
int ConvertTq3ToQpk(const CString& source, const CString& destination);
int ConvertByExtension(const CString& source, const CString& destination, WORD key);
int ConvertToPackage(const CString& source, const CString& destination, WORD key, bool refuseUnkeyed, bool restamp);
void ReportConverterError(const CString& path);
// The message id of a converter error code.
UINT ConverterErrorMessageId(int code);
// The language digit the conversions pass: byte 5 of the last status, else the resource
// library's first language; 0 when the resource library's file is not known.
char ConversionLanguageDigit();

} // namespace vx::xfer
