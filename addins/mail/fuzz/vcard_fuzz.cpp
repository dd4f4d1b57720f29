// Reads the input as a vCard file, as the send program reads one (UTF-8, every card of it):
// folded, escaped, quoted-printable and cut cards must give contacts or none, never more.
#include "vx/addin/contacts.h"
#include "vx/base/codepage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString text(vx::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    (void)vx::addin::ParseVCards(text, 1u << 16);
    // The mail client hands each chosen item over as one card.
    (void)vx::addin::ParseVCard(text);
    return 0;
}
