// Inside the SNMP library: settings and the hooks the tests turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct snmp_pdu;

namespace vx::unitfiles {

// Where the community name is kept (HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE).
inline constexpr char16_t kSettingsKey[] = u"Software\\Vellix\\vxunitfiles";
inline constexpr char16_t kCommunityValue[] = u"Community";
inline constexpr char kDefaultCommunity[] = "vorlak";
std::string Community();
// The agent's UDP port, beside the community: value "Port" (a number), default 161.
inline constexpr char16_t kPortValue[] = u"Port";
inline constexpr int kDefaultAgentPort = 161;
int AgentPort();

struct Session {
    int port = 0;          // the agent's UDP port; 0: the "Port" setting
    int timeoutMs = 1000;  // per try
    int retries = 2;
    int listBudgetMs = 60000; // the whole file list, however many records its count gives
};
void SetSession(const Session& s);

// Runs while a query holds the busy flag, before its exchange (tests start a second query there).
void SetExchangeHook(std::function<void()> hook);

// The exchanges made, for tests that check a refused query sent nothing.
int ExchangeCount();

// What an agent's answer says, once net-snmp has decoded it: both readiness objects read as
// zero; the transfer status of the object named by numbers, and the file list's next header
// (an octet string beginning 0x90), each copied into a 128-byte record (false: none copied).
bool ReadyInAnswer(const snmp_pdu* answer);
bool StatusInAnswer(const snmp_pdu* answer, const std::uint32_t* numbers, int length, std::uint8_t* record);
bool FileRecordInAnswer(const snmp_pdu* answer, std::uint8_t* record);

} // namespace vx::unitfiles
