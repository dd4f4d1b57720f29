// The loaded-tape query of a printer of the family: which medium the spooler reports as ready
// on the watched queue. A queue without that report, or a spooler that cannot be reached,
// gives no answer.
#include "medianame.h"

#include <cups/cups.h>

#include <cstring>
#include <mutex>
#include <string>

#define VXMW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using vx::mediawatch::ParseMediaName;
using vx::mediawatch::Ready;

std::mutex g_lock;
std::string g_printer;
bool g_watching = false;

bool QueryReady(const std::string& printer, Ready& out)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest)
        return false;
    bool found = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* ready = cupsFindDestReady(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA))
            found = ParseMediaName(ippGetString(ready, 0, nullptr), out);
        cupsFreeDestInfo(info);
    }
    // A queue may also carry the loaded medium as its own option.
    if (!found)
        found = ParseMediaName(cupsGetOption("media-ready", dest->num_options, dest->options), out);
    cupsFreeDests(1, dest);
    return found;
}

} // namespace

VXMW_EXPORT int Initialize()
{
    return 1;
}

VXMW_EXPORT int InitializeEx(const char* printerName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_watching = false;
    if (!printerName || !*printerName)
        return 0;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName, nullptr);
    if (!dest)
        return 0;
    cupsFreeDests(1, dest);
    g_printer = printerName;
    g_watching = true;
    return 1;
}

VXMW_EXPORT void ExitVXInfo()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_watching = false;
    g_printer.clear();
}

// first and second are the printer's own words and stay 0 here.
VXMW_EXPORT int GetVXInfoOnTime(int* first, int* second, unsigned char* material, unsigned char* length,
                                unsigned char* width)
{
    std::string printer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_watching)
            return 0;
        printer = g_printer;
    }
    Ready ready;
    if (!QueryReady(printer, ready))
        return 0;
    if (first)
        *first = 0;
    if (second)
        *second = 0;
    if (material)
        *material = static_cast<unsigned char>(ready.material);
    if (length)
        *length = static_cast<unsigned char>(ready.lengthMm);
    if (width)
        *width = static_cast<unsigned char>(ready.widthMm);
    return 1;
}

// The tape code of the last answer: width in the high half, length in the low one.
VXMW_EXPORT unsigned int GetVXTapeCode()
{
    unsigned char material = 0, length = 0, width = 0;
    if (!GetVXInfoOnTime(nullptr, nullptr, &material, &length, &width))
        return 0;
    return (unsigned(width) << 16) | length;
}

VXMW_EXPORT int ReadStart()
{
    return 1;
}

VXMW_EXPORT int ReadStop()
{
    return 1;
}
