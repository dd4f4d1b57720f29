// The ten-message body: per message its selected flag, print codes and display codes.
#include "lcx/msq.h"

#include "lcx/charcodes.h"
#include "lcx/profile.h"
#include "vx/base/fsutil.h"

namespace lcx {
namespace {

constexpr size_t kTextBuffer = 1000;

// Walks the text; convert yields (codes, bytes used) per character and emit writes them,
// returning false once the block is full.
template <typename Convert, typename Emit>
void Walk(const std::string& text, Convert convert, Emit emit)
{
    // Two zero bytes follow the text so that a converter looking at the byte after a lead byte in
    // last place finds a zero inside the buffer. The loop still ends at text.size(), so the
    // padding is not converted as characters of its own.
    std::string padded = text;
    padded += '\0';
    padded += '\0';
    const auto* p = reinterpret_cast<const unsigned char*>(padded.data());
    for (size_t i = 0; i < text.size();) {
        int used = 1;
        if (!emit(convert(p + i, used)))
            return;
        i += size_t(used);
    }
}

void Block(Tq3File& file, int limit, const std::string& text, const TextState& state, bool display)
{
    // The number of codes is known only after the walk, so the length word goes out as zero, is
    // overwritten at the end, and the position then returns to the end for the next block.
    const size_t at = file.Pos();
    file.Put16(0);
    int written = 0;
    auto put = [&](std::uint16_t code) {
        if (written >= limit)
            return false;
        file.Put16(code);
        ++written;
        return true;
    };
    // A display character takes one word or two; a second word of 0x20 means there is none and is
    // not written. If the block fills between the two, the first stays and the walk stops.
    if (display) {
        Walk(text, [&](const unsigned char* p, int& used) { auto d = MapDisplayCode(state, p); used = d.used; return d; },
             [&](const DisplayCode& d) { return put(d.first) && (d.second == 0x20 || put(d.second)); });
    } else {
        Walk(text, [&](const unsigned char* p, int& used) { auto c = MapPrintCode(state, p); used = c.used; return c.code; },
             [&](std::uint16_t code) { return put(code); });
    }
    // Zero fill keeps the block at limit + 1 words whatever the text length, so the blocks after
    // it keep their positions.
    for (int i = written; i < limit; ++i)
        file.Put16(0);
    const size_t end = file.Pos();
    file.Seek(at);
    // The length is in bytes and leaves out the fill: 5 codes give 10.
    file.Put16(std::uint16_t(2 * written));
    file.Seek(end);
}

} // namespace

void WriteMessageBody(Library& lib, const ProfileSource& source, Tq3File& file)
{
    // This comes before Text() is called, so the state used for the messages below is taken after
    // the mode change.
    if (lib.Model().languageQuery == LanguageQuery::LanguageValue)
        lib.SetTextMode(lib.LanguageValue() == '1' ? 1 : 0);
    const TextState state = lib.Text();
    file.WriteHeaderPlaceholder();
    file.Put16(kMessageCount);
    for (int k = 1; k <= kMessageCount; ++k) {
        const std::string section = "MsgData" + std::to_string(k);
        const int selected = ParseDecimal(source.Read(section, "Selected", 260), 0);
        file.Put16(selected != 0 ? 1 : 0);
        Block(file, kPrintCodes, source.Read(section, "PrintMsg", kTextBuffer), state, false);
        Block(file, kDisplayCodes, source.Read(section, "DispMsg", kTextBuffer), state, true);
    }
}

int ConvertMsq(Library& lib, const char* source, const char* destination)
{
    // Both fields are tested after the body is written; a value left from an earlier conversion
    // would make this one fail.
    lib.lastError = kErrNone;
    lib.overflow = 0;
    const std::string src = source ? source : "";
    const std::string dst = destination ? destination : "";
    if (!vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    // The file is read once: a large one is not parsed again for each of its 31 keys.
    const ProfileSource keys(lib, src);
    if (!lib.IsModelCode(keys.Read("Message", "PrinterID", kTextBuffer))) {
        lib.lastError = kErrPrinterId;
        return 0;
    }
    if (dst.empty()) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    Tq3File file(lib.Model());
    WriteMessageBody(lib, keys, file);
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindMessage, src, false))
        return 0;
    if (lib.lastError != kErrNone)
        return 0;
    // Tested after lastError, so a specific error recorded during the body is kept and not
    // replaced by this general one.
    if (lib.overflow) {
        lib.lastError = kErrCannotPrint;
        return 0;
    }
    // The output has been built in memory up to here, so the failure returns above come before the
    // new contents are written to the destination.
    if (!CommitFile(dst, file.Data())) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    return 1;
}

} // namespace lcx
