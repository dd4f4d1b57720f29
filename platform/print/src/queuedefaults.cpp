// A queue's default job settings from the spooler: its attributes, and the user's lpoptions.
#include "vx/print/devmode.h"
#include "vx/print/printers.h"

#include "vx/base/codepage.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vx::print {

namespace {

// Hundredths of a millimetre to tenths; a size below zero is none (0).
int Hundredths(int v) { return v < 0 ? 0 : int((std::int64_t(v) + 5) / 10); }

// The size of a medium by name: the spooler's size names first, then the queue's PPD.
void SizeOfMedium(std::u16string_view printer, const std::string& name, QueueDefaults& out)
{
    // Without a name there is nothing to look up, and the size in out stays as it was.
    if (name.empty()) return;
    // The three tables know different spellings: PWG names such as na_letter_8.5x11in, PPD names
    // such as Letter, and older ones such as na-letter. The entry found belongs to the CUPS
    // library and is not freed here.
    pwg_media_t* m = pwgMediaForPWG(name.c_str());
    if (!m) m = pwgMediaForPPD(name.c_str());
    if (!m) m = pwgMediaForLegacy(name.c_str());
    if (m) {
        // The library's sizes are in hundredths of a millimetre: an A4 width of 21000 becomes
        // 2100.
        out.widthMm10 = Hundredths(m->width);
        out.lengthMm10 = Hundredths(m->length);
        return;
    }
    // Names unknown to those tables, such as a tape width that just this queue's PPD defines, are
    // searched among the queue's own papers. Those sizes are in tenths already. If nothing
    // matches, out is left alone.
    DeviceInfo info;
    if (!ReadDeviceInfo(printer, info)) return;
    for (const auto& p : info.papers) {
        if (!strcasecmp(p.keyword.c_str(), name.c_str())) {
            out.widthMm10 = int(p.widthMm10);
            out.lengthMm10 = int(p.lengthMm10);
            return;
        }
    }
}

bool IsTrue(const char* v)
{
    return v && (!strcasecmp(v, "true") || !strcasecmp(v, "yes") || !strcasecmp(v, "on") || !std::strcmp(v, "1"));
}

// The queue's own defaults from the spooler's answer; false for a failed request.
bool TakeQueueAttributes(ipp_t* response, QueueDefaults& out)
{
    // The IPP success codes are the lowest ones, 0 to 2, and IPP_STATUS_OK_CONFLICTING is the last
    // of them. A higher status returns before out is touched.
    if (ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) return false;
    // An attribute missing from the answer leaves its field alone, so the value set by the
    // caller's reset stands.
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies-default", IPP_TAG_INTEGER)) out.copies = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "orientation-requested-default", IPP_TAG_ENUM))
        out.landscape = ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
    if (ipp_attribute_t* a = ippFindAttribute(response, "multiple-document-handling-default", IPP_TAG_KEYWORD)) {
        const char* v = ippGetString(a, 0, nullptr);
        out.collate = v && !std::strcmp(v, "separate-documents-collated-copies");
    }
    // IPP_TAG_ZERO matches a value of any type, because a medium can be sent as a keyword or as a
    // name.
    if (ipp_attribute_t* a = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
        if (const char* v = ippGetString(a, 0, nullptr)) out.media = v;
    }
    // The size lies two collections deep: media-col-default holds media-size, which holds the two
    // dimensions.
    if (ipp_attribute_t* a = ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
        if (ipp_t* col = ippGetCollection(a, 0)) {
            if (ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
                if (ipp_t* s = ippGetCollection(size, 0)) {
                    ipp_attribute_t* x = ippFindAttribute(s, "x-dimension", IPP_TAG_INTEGER);
                    ipp_attribute_t* y = ippFindAttribute(s, "y-dimension", IPP_TAG_INTEGER);
                    // Width and length are taken together or not at all, so a half-filled size
                    // does not arise here.
                    if (x && y) {
                        out.widthMm10 = Hundredths(ippGetInteger(x, 0));
                        out.lengthMm10 = Hundredths(ippGetInteger(y, 0));
                    }
                }
            }
        }
    }
    return true;
}

// Asks the local spooler for one queue and hands the answer to TakeQueueAttributes. False means no
// answer or a failed status.
bool ReadQueueAttributes(const std::string& name, QueueDefaults& out)
{
    char uri[1024];
    // The coding flag escapes characters in the queue name that a URI cannot hold, and port 0
    // leaves the port out of the URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // Naming the attributes keeps the answer to the five that TakeQueueAttributes reads. A new one
    // must be added in both places.
    static const char* const wanted[] = {"copies-default", "orientation-requested-default", "media-default",
                                         "media-col-default", "multiple-document-handling-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    // cupsDoRequest frees the request whether or not it succeeds, so just the response is deleted
    // below.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return false;
    const bool ok = TakeQueueAttributes(response, out);
    ippDelete(response);
    return ok;
}

} // namespace

// Reads the same answer as ReadQueueAttributes, but from bytes in memory, so the parsing works
// without a spooler.
bool ParseQueueAttributes(const std::uint8_t* data, std::size_t size, QueueDefaults& out)
{
    out = QueueDefaults();
    struct Source {
        const std::uint8_t* p;
        std::size_t left;
    } source{data, size};
    // Hands out at most what is left and moves the source on. At the end it returns 0, which makes
    // ippReadIO fail on a message cut short and not read past the buffer.
    const auto readBytes = [](void* context, ipp_uchar_t* buffer, size_t bytes) -> ssize_t {
        auto* s = static_cast<Source*>(context);
        const size_t n = std::min(bytes, s->left);
        std::memcpy(buffer, s->p, n);
        s->p += n;
        s->left -= n;
        return ssize_t(n);
    };
    ipp_t* response = ippNew();
    // IPP_STATE_DATA means the message was read up to its end tag. Any other state makes the
    // result false, and the attributes are not looked at.
    const bool read = ippReadIO(&source, readBytes, 1, nullptr, response) == IPP_STATE_DATA;
    const bool ok = read && TakeQueueAttributes(response, out);
    ippDelete(response);
    return ok;
}

// Fills out in layers: the struct's defaults, then the queue's attributes, then the user's options
// if asked for. A later layer replaces just what it states.
bool ReadQueueDefaults(std::u16string_view printer, bool withUserOptions, QueueDefaults& out)
{
    out = QueueDefaults();
    const std::string name = vx::ToUtf8(printer);
    if (name.empty()) return false;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // A null instance asks for the queue itself. The result points into dests, so the list has to
    // live until the last option is read.
    cups_dest_t* d = cupsGetDest(name.c_str(), nullptr, n, dests);
    if (!d || !ReadQueueAttributes(name, out)) {
        cupsFreeDests(n, dests);
        return false;
    }
    // A size from media-col-default wins; the medium's name is looked up just when that gave no
    // width.
    if (out.media.size() && !out.widthMm10) SizeOfMedium(printer, out.media, out);
    if (withUserOptions) {
        // The user's lpoptions are the destination's options of the same names.
        auto opt = [d](const char* key) { return cupsGetOption(key, d->num_options, d->options); };
        // Zero, negative or non-numeric copies are passed over and the queue's own number stays.
        if (const char* v = opt("copies"); v && std::atoi(v) > 0) out.copies = std::atoi(v);
        if (const char* v = opt("orientation-requested")) out.landscape = std::atoi(v) == IPP_ORIENT_LANDSCAPE;
        else if (opt("landscape")) out.landscape = true;
        // The standard option is preferred; the PPD-style Collate, in either spelling, is
        // consulted just when it is absent.
        if (const char* v = opt("multiple-document-handling")) out.collate = !std::strcmp(v, "separate-documents-collated-copies");
        else if (const char* c = opt("Collate") ? opt("Collate") : opt("collate")) out.collate = IsTrue(c);
        const char* media = opt("media") ? opt("media") : opt("PageSize");
        if (media && *media) {
            // "media" may list several keywords (size, type, source); the first names the size.
            std::string m = media;
            // For "na_letter_8.5x11in,stationery" this leaves "na_letter_8.5x11in". Without a
            // comma, npos keeps the whole text.
            m = m.substr(0, m.find(','));
            out.media = m;
            // The queue's size belongs to its own default medium. Clearing it first means a user
            // medium that cannot be found ends up with size 0 and not with the other medium's
            // measures.
            out.widthMm10 = out.lengthMm10 = 0;
            SizeOfMedium(printer, m, out);
        }
    }
    cupsFreeDests(n, dests);
    return true;
}

} // namespace vx::print
