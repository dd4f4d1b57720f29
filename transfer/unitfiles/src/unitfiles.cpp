// Readiness, transfer status and file list of a network printer, over SNMP with net-snmp.
#include "vx/transfer/vxunitfiles.h"

#include "vx/transfer/unitfilesinternal.h"

#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <arpa/inet.h>

namespace vx::unitfiles {

namespace {

constexpr size_t kAnswer = 128;

const oid kFileListOid[] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 5, 0};
const oid kReadyOidA[] = {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 1, 1, 2, 14, 0};
const oid kReadyOidB[] = {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 1, 1, 2, 18, 0};

std::mutex g_mutex; // guards the fields below
bool g_open = false;
bool g_busy = false;
Session g_session;
std::function<void()> g_hook;
std::atomic<int> g_exchanges{0};

// The busy flag for one query; a query that finds it taken does nothing.
class Busy {
public:
    Busy()
    {
        std::lock_guard lock(g_mutex);
        if (g_open && !g_busy)
            taken_ = g_busy = true;
        session_ = g_session;
        hook_ = g_hook;
    }
    ~Busy()
    {
        if (taken_) {
            std::lock_guard lock(g_mutex);
            g_busy = false;
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    explicit operator bool() const { return taken_; }
    const Session& session() const { return session_; }
    void BeforeExchange() const
    {
        if (hook_)
            hook_();
    }

private:
    bool taken_ = false;
    Session session_;
    std::function<void()> hook_;
};

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // No configuration files, no MIB files and no persistent state: the library only
        // sends numbered gets, and must leave nothing behind on the machine. The full
        // start-up of the library (certificates, MIBs) is not wanted; opening a session
        // sets up the little a get needs.
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_QUICK_PRINT, 1);
        netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
        netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    });
}

// One SNMP session to the printer, open while the object lives.
class Agent {
public:
    Agent(const char* address, const Session& s)
    {
        // The address is IPv4 text; anything else (a transport prefix, a port) is refused.
        in_addr a{};
        if (!address || inet_pton(AF_INET, address, &a) != 1)
            return;
        const std::string community = Community();
        const std::string peer = "udp:" + std::string(address) + ":" + std::to_string(s.port > 0 ? s.port : AgentPort());
        netsnmp_session init;
        snmp_sess_init(&init);
        init.version = SNMP_VERSION_1;
        init.peername = const_cast<char*>(peer.c_str());
        init.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
        init.community_len = community.size();
        init.retries = s.retries;
        init.timeout = long(s.timeoutMs) * 1000;
        handle_ = snmp_sess_open(&init);
    }
    ~Agent()
    {
        if (handle_)
            snmp_sess_close(handle_);
    }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;
    explicit operator bool() const { return handle_ != nullptr; }

    // A get of the objects; null unless the agent answered without an error. timedOut tells
    // that nothing came back at all.
    netsnmp_pdu* Get(const std::vector<std::pair<const oid*, size_t>>& objects, bool* timedOut = nullptr)
    {
        if (!handle_)
            return nullptr;
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
        for (const auto& [name, length] : objects)
            snmp_add_null_var(pdu, name, length);
        netsnmp_pdu* response = nullptr;
        ++g_exchanges;
        const int status = snmp_sess_synch_response(handle_, pdu, &response);
        if (timedOut)
            *timedOut = status == STAT_TIMEOUT;
        if (status != STAT_SUCCESS || !response || response->errstat != SNMP_ERR_NOERROR) {
            if (response)
                snmp_free_pdu(response);
            return nullptr;
        }
        return response;
    }

private:
    void* handle_ = nullptr;
};

struct Answer {
    netsnmp_pdu* pdu = nullptr;
    ~Answer()
    {
        if (pdu)
            snmp_free_pdu(pdu);
    }
};

// Asks once more when the first get brings nothing, as a busy printer may drop one.
netsnmp_pdu* GetTwice(Agent& agent, const std::vector<std::pair<const oid*, size_t>>& objects)
{
    if (netsnmp_pdu* r = agent.Get(objects))
        return r;
    return agent.Get(objects);
}

const netsnmp_variable_list* Find(const netsnmp_pdu* pdu, const oid* name, size_t length)
{
    for (const netsnmp_variable_list* v = pdu ? pdu->variables : nullptr; v; v = v->next_variable)
        if (snmp_oid_compare(v->name, v->name_length, name, length) == 0)
            return v;
    return nullptr;
}

// Readiness reads the value as a number; anything else means not ready.
bool IsZero(const netsnmp_variable_list* v)
{
    if (!v || !v->val.integer)
        return false;
    switch (v->type) {
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
        return *v->val.integer == 0;
    default:
        return false;
    }
}

// Copies an octet-string value into a 128-byte record: never more than the value holds, the
// rest zero. False for any other type.
bool CopyString(const netsnmp_variable_list* v, uint8_t* out)
{
    if (!v || (v->type != ASN_OCTET_STR && v->type != ASN_OPAQUE) || (v->val_len && !v->val.string))
        return false;
    const size_t n = std::min(v->val_len, kAnswer);
    if (n)
        std::memcpy(out, v->val.string, n);
    std::memset(out + n, 0, kAnswer - n);
    return true;
}

} // namespace

bool ReadyInAnswer(const snmp_pdu* answer)
{
    return IsZero(Find(answer, kReadyOidA, OID_LENGTH(kReadyOidA))) &&
           IsZero(Find(answer, kReadyOidB, OID_LENGTH(kReadyOidB)));
}

bool StatusInAnswer(const snmp_pdu* answer, const std::uint32_t* numbers, int length, std::uint8_t* record)
{
    if (!numbers || length < 1 || length > MAX_OID_LEN)
        return false;
    const std::vector<oid> name(numbers, numbers + length);
    return CopyString(Find(answer, name.data(), name.size()), record);
}

bool FileRecordInAnswer(const snmp_pdu* answer, std::uint8_t* record)
{
    const netsnmp_variable_list* v = Find(answer, kFileListOid, OID_LENGTH(kFileListOid));
    return v && v->type == ASN_OCTET_STR && v->val_len >= 1 && v->val.string && v->val.string[0] == 0x90 &&
           CopyString(v, record);
}

std::string Community()
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, reinterpret_cast<LPCWSTR>(kSettingsKey), 0, KEY_QUERY_VALUE, &key) != 0)
            continue;
        WCHAR text[256] = {};
        DWORD type = 0, size = sizeof text - sizeof(WCHAR);
        const LONG r = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kCommunityValue), nullptr, &type,
                                        reinterpret_cast<LPBYTE>(text), &size);
        RegCloseKey(key);
        if (r == 0 && type == REG_SZ) {
            std::u16string value(reinterpret_cast<const char16_t*>(text), size / sizeof(WCHAR));
            while (!value.empty() && value.back() == u'\0')
                value.pop_back();
            if (!value.empty())
                return vx::ToAnsi(value);
        }
    }
    return kDefaultCommunity;
}

int AgentPort()
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        DWORD value = 0;
        if (ReadRegTypedDword(root, reinterpret_cast<LPCWSTR>(kSettingsKey), reinterpret_cast<LPCWSTR>(kPortValue), value) &&
            value > 0 && value < 65536)
            return int(value);
    }
    return kDefaultAgentPort;
}

void SetSession(const Session& s)
{
    std::lock_guard lock(g_mutex);
    g_session = s;
}

void SetExchangeHook(std::function<void()> hook)
{
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

int ExchangeCount() { return g_exchanges; }

} // namespace vx::unitfiles

using namespace vx::unitfiles;

extern "C" {

int Open(void)
{
    InitLibrary();
    std::lock_guard lock(g_mutex);
    if (!g_open) {
        g_open = true;
        g_busy = false;
    }
    return 1;
}

void Close(void)
{
    std::lock_guard lock(g_mutex);
    g_open = false;
}

int DllMain(void*, uint32_t, void*) { return 1; }

int IsReady(const char* address)
{
    if (!address)
        return 0;
    Busy busy;
    if (!busy)
        return 0;
    busy.BeforeExchange();
    Agent agent(address, busy.session());
    Answer a{GetTwice(agent, {{kReadyOidA, OID_LENGTH(kReadyOidA)}, {kReadyOidB, OID_LENGTH(kReadyOidB)}})};
    return a.pdu && vx::unitfiles::ReadyInAnswer(a.pdu) ? 1 : 0;
}

int GetTransferStatus(const char* address, const uint32_t* numbers, int length, void* out)
{
    if (!address || !out || !numbers || length < 1 || length > MAX_OID_LEN)
        return 0;
    Busy busy;
    if (!busy)
        return 0;
    std::vector<oid> name(numbers, numbers + length);
    busy.BeforeExchange();
    Agent agent(address, busy.session());
    Answer a{GetTwice(agent, {{name.data(), name.size()}})};
    uint8_t record[kAnswer];
    if (!a.pdu || !vx::unitfiles::StatusInAnswer(a.pdu, numbers, length, record))
        return 0;
    std::memcpy(out, record, kAnswer);
    return 1;
}

int GetFileList(const char* address, void* buffer, int count)
{
    if (!address || (count > 0 && !buffer))
        return 0;
    Busy busy;
    if (!busy)
        return 0;
    busy.BeforeExchange();
    // Every read of the list moves the printer on to its next file, so a repeated request
    // would skip one: the list is read with one long try per record instead of retries.
    Session once = busy.session();
    once.timeoutMs *= once.retries + 1;
    once.retries = 0;
    Agent agent(address, once);
    if (!agent)
        return 0;
    auto* records = static_cast<uint8_t*>(buffer);
    // The whole list has a time of its own: a count of thousands with a try each must not
    // hold the caller for hours. A record that gets no answer at all ends the list (a silent
    // printer leaves the rest untouched instead of timing out on each).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(once.listBudgetMs);
    // The printer answers each read of the object with its next file's header.
    for (int i = 0; i < count && std::chrono::steady_clock::now() < until; ++i) {
        bool silent = false;
        Answer a{agent.Get({{kFileListOid, OID_LENGTH(kFileListOid)}}, &silent)};
        if (silent)
            break;
        if (a.pdu)
            vx::unitfiles::FileRecordInAnswer(a.pdu, records + size_t(i) * kAnswer);
    }
    return 1;
}

} // extern "C"
