// A converter library for the binding's tests: it records every call, writes plain tq3 files
// (64-byte header, the source's bytes as the body) and answers its queries from settings the
// tests make through four extra exports. Built with all twelve names and with eleven.
#include <cstdio>
#include <cstring>
#include <string>

// Acts as the converter library for the binding's tests: most conversions go through one writer
// that copies the source behind a fresh header, and queries answer from fixed rules or from values
// set by the tests. The log, error code and settings are globals that last as long as the library
// stays loaded, so a case has to reset them. C linkage keeps the export names plain, so that dlsym
// finds them.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
int g_error = 0;
int g_perKind = 0;
int g_multi = 0;

// Logs the source before opening it, so failed attempts show too. An unopenable file gives error
// 3; success sets the error to 0 and so wipes a code set through FakeLcxSet.
int Write(const char* source, const char* destination, unsigned kind)
{
    g_log += std::string("convert ") + source + "\n";
    FILE* in = std::fopen(source, "rb");
    if (!in) {
        g_error = 3;
        return 0;
    }
    std::string body;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        body.append(buf, n);
    std::fclose(in);
    // Id, sum, length and title stay zero, so a test that finds them filled knows the caller
    // stamped them.
    std::string header(64, '\0');
    header[0] = char(0x90);
    header[1] = 64;
    header[6] = char(kind & 0xFF);
    header[7] = char(kind >> 8);
    FILE* out = std::fopen(destination, "wb");
    if (!out) {
        g_error = 3;
        return 0;
    }
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
    g_error = 0;
    return 1;
}
} // namespace

// The pointer holds only until the log next changes; callers copy the text at once.
FAKE_EXPORT const char* FakeLcxLog() { return g_log.c_str(); }
// A binding released while another holder keeps the library loaded leaves its state: a case
// starts from none.
FAKE_EXPORT void FakeLcxReset()
{
    g_log.clear();
    g_error = g_perKind = g_multi = 0;
}
FAKE_EXPORT void FakeLcxSet(int error, int perKind, int multi)
{
    g_error = error;
    g_perKind = perKind;
    g_multi = multi;
}

FAKE_EXPORT int Initialize(const char* code)
{
    g_log += std::string("Initialize ") + code + "\n";
    return 1;
}
FAKE_EXPORT int TcGetLastError() { return g_error; }
// A null name asks for the count alone. With a name, kind 0x100 and index 7 give "7" and 1, index
// 0 gives "-" and 1, and kind 0xA00 gives "-" and 0.
FAKE_EXPORT int GetKeyInfo(unsigned index, unsigned kind, char* name, unsigned* count)
{
    const bool message = kind >= 0x900 && kind <= 0x9FF;
    if (count)
        *count = message ? 10 : 99;
    if (!name)
        return message ? 0 : 1;
    const bool keyed = kind == 0 || (kind >= 0x100 && kind <= 0x1FF) || (kind >= 0x800 && kind <= 0x8FF);
    if (keyed && index <= 99) {
        if (index == 0)
            std::strcpy(name, "-");
        else
            std::snprintf(name, 260, "%u", index);
        return 1;
    }
    std::strcpy(name, "-");
    return 0;
}
FAKE_EXPORT int QueryInfo(int type, int value, int)
{
    g_log += "QueryInfo " + std::to_string(type) + " " + std::to_string(value) + "\n";
    switch (type) {
    // 0x900 is missing here, so messages count as unsupported.
    case 1: return value == 0x100 || value == 0x200 || value == 0x800;
    case 2: return 10;
    case 3: return value == 1 ? 64 : (value == 0 || value == 2) ? 15 : 0;
    case 4: return value == 1;
    case 5: return g_perKind;
    case 6: return 1;
    case 8: return g_multi;
    default: return 0;
    }
}
FAKE_EXPORT int CnvTdxToTq3(const char* s, const char* d) { return Write(s, d, 0x100); }
FAKE_EXPORT int CnvCsvToTq3(const char* s, const char* d) { return Write(s, d, 0x200); }
FAKE_EXPORT int CnvBmpToTq3(const char* s, const char* d) { return Write(s, d, 0x800); }
FAKE_EXPORT int CnvMsqToTq3(const char* s, const char* d) { return Write(s, d, 0x900); }
// Reports success without writing a file or a log line.
FAKE_EXPORT int CnvTq3ToMsq(const char*, const char*) { return 1; }
FAKE_EXPORT int CnvTq3ToQpk(const char* s, const char* d)
{
    // Adds its own line before the writer's, so tests can count packagings apart from conversions.
    g_log += std::string("package ") + s + "\n";
    return Write(s, d, 0xA00);
}
FAKE_EXPORT int CnvTdxToQpk(const char* s, const char* d) { return Write(s, d, 0xA00); }
#if FAKELCX_NAMES == 12
FAKE_EXPORT int CnvBinToTq3(const char* s, const char* d) { return Write(s, d, 0xB00); }
#endif
