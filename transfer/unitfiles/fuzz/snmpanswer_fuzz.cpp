// Reads the input as the PDU of a printer's SNMP answer (after the message's version and
// community): net-snmp decodes it, then readiness, a transfer status and a file-list record
// are read from it as the library does. Odd types, lengths and names must give no answer,
// never more.
#include "vx/transfer/unitfilesinternal.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<u_char> bytes(data, data + size);
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    size_t length = bytes.size();
    if (snmp_pdu_parse(pdu, bytes.data(), &length) == 0) {
        using namespace vx::unitfiles;
        std::uint8_t record[128];
        (void)ReadyInAnswer(pdu);
        static const std::uint32_t kStatus[] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 3, 0};
        (void)StatusInAnswer(pdu, kStatus, int(std::size(kStatus)), record);
        (void)FileRecordInAnswer(pdu, record);
    }
    snmp_free_pdu(pdu);
    return 0;
}
