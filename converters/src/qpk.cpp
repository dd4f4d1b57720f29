// Packages: prologue, model name, transfer commands, then the tq3 file with its body length
// repeated after the header.
#include "lcx/qpk.h"

#include "lcx/tq3.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <cstdio>
#include <new>

namespace lcx {
namespace {

constexpr size_t kMaxSource = size_t(1) << 30;
constexpr std::string_view kPrologue = "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x0A\x1B\x0D!12355F";
constexpr std::string_view kTransfer = "\x1BiFI\x1BiFD";
constexpr size_t kHeader = 64;

} // namespace

// Lays out the prologue, the model name with its zero byte, the transfer commands and the tq3
// data. Bytes 16 to 19 of the header are put in a second time between header and body.
std::string BuildPackage(const ModelInfo& model, std::string_view tq3)
{
    // A hex escape takes in all hex digits after it, so an edit of the literal can silently change
    // its bytes; the length check catches such a slip.
    static_assert(kPrologue.size() == 42);
    std::string out;
    out.reserve(tq3.size() + 128);
    out += kPrologue;
    out += model.packageName;
    out += '\0';
    // The transfer commands start at an even offset: 42 bytes, a name of 6 and its zero make 49,
    // so one more zero is added.
    if (out.size() % 2)
        out += '\0';
    out += kTransfer;
    out += tq3.substr(0, kHeader);
    if (tq3.size() > kHeader) {
        out += tq3.substr(16, 4);
        out += tq3.substr(kHeader);
    }
    // Testing the tq3 size is enough, since all that was added before and within it has an even
    // length.
    if (tq3.size() % 2)
        out += '\0';
    return out;
}

int ConvertTq3ToQpk(Library& lib, const char* source, const char* destination)
{
    const std::string src = source ? source : "";
    const std::string dst = destination ? destination : "";
    if (!vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    std::string bytes;
    // An empty file counts as a failed read.
    if (src.empty() || !vx::ReadWholeFile(std::string_view(src), bytes, kMaxSource) || bytes.empty()) {
        lib.lastError = kErrHeaderFile;
        return 0;
    }
    std::string package;
    try {
        package = BuildPackage(lib.Model(), bytes);
    } catch (const std::bad_alloc&) {
        lib.lastError = kErrMemory;
        return 0;
    }
    if (dst.empty() || !CommitFile(dst, package)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    return 1;
}

// Just the last extension goes: "label.old.qpk" gives the prefix "label.old-". The caller takes an
// empty result as failure.
std::string MakeIntermediate(std::string_view destination)
{
    std::string_view name = FileNamePart(destination);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return vx::CreateTempFile(vx::FromUtf8(std::string(name) + "-"), u".TQ3");
}

int ConvertTdxToQpk(Library& lib, const char* source, const char* destination, const TemplateConversion& toTq3)
{
    const std::string dst = destination ? destination : "";
    // Refused before the intermediate is made: nothing is converted for a place we would not fill.
    if (!vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    const std::string intermediate = MakeIntermediate(dst);
    if (intermediate.empty()) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    // A result other than 1 is passed on unchanged and skips the second step; the intermediate is
    // removed either way.
    int result = toTq3(source, intermediate.c_str());
    if (result == 1)
        result = ConvertTq3ToQpk(lib, intermediate.c_str(), destination);
    std::remove(intermediate.c_str());
    return result;
}

} // namespace lcx
