// The private snmpd of the transfer tests.
#include "vx/testing/snmpagent.h"

#include "vx/testing/fakeprinter.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

namespace {

// These numeric OIDs have no leading dot and serve as the file names under the state folder. The
// first two lie in the second subtree that Start hands to the script with pass_persist, the other
// two in the first.
const char kReadyA[] = "1.3.6.1.4.1.11.2.3.9.1.1.2.14.0";
const char kReadyB[] = "1.3.6.1.4.1.11.2.3.9.1.1.2.18.0";
const char kStatus[] = "1.3.6.1.4.1.7093.3.3.9.1.6.3.0";
const char kCount[] = "1.3.6.1.4.1.7093.3.3.9.1.6.4.0";

// Uppercase pairs parted by single spaces: bytes 1B 69 give "1B 69", and no bytes give an empty
// string. The loop variable is unsigned so that a byte from 80 up cannot shift into a negative
// index.
std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    // Written beside and renamed, so the script never reads half a file.
    const std::string temp = path + ".new";
    {
        // The inner block closes the stream, and so flushes the text, before the rename puts the
        // file in place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Asks the agent for its uptime, with a session of our own, until it answers.
bool Answers(const std::string& address, int port, const std::string& community)
{
    // These switches hold for the whole library, so they are set once, before the first session
    // opens: the probe then reads no configuration of the host and saves none.
    static bool once = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
        return true;
    }();
    (void)once;
    const std::string peer = "udp:" + address + ":" + std::to_string(port);
    netsnmp_session init;
    snmp_sess_init(&init);
    init.version = SNMP_VERSION_1;
    init.peername = const_cast<char*>(peer.c_str());
    init.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    init.community_len = community.size();
    // One try of 200000 microseconds, 0.2 s, so that a silent daemon soon lets Start look again
    // whether the child has ended.
    init.retries = 0;
    init.timeout = 200000;
    void* s = snmp_sess_open(&init);
    if (!s)
        return false;
    const oid uptime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(pdu, uptime, OID_LENGTH(uptime));
    netsnmp_pdu* response = nullptr;
    // An SNMPv1 agent reports a refusal inside a valid response, so a successful exchange alone is
    // not enough: the error status must be clear too.
    const bool ok = snmp_sess_synch_response(s, pdu, &response) == STAT_SUCCESS && response &&
                    response->errstat == SNMP_ERR_NOERROR;
    // Only the response is ours to free; the synchronous call takes over the request.
    if (response)
        snmp_free_pdu(response);
    snmp_sess_close(s);
    return ok;
}

} // namespace

// Ends an earlier daemon, lays out a fresh folder, forks snmpd and polls it until it answers. On
// false, error() has the reason.
bool SnmpAgent::Start(const std::string& address, int port, const std::string& community)
{
    Stop();
    const char* daemon = "/usr/sbin/snmpd";
    if (access(daemon, X_OK) != 0) {
        error_ = "snmpd is not installed";
        return false;
    }
    char pattern[] = "/tmp/vxsnmp-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "no temporary folder";
        return false;
    }
    // From here on the setters write: with state_ empty they do nothing.
    folder_ = pattern;
    state_ = folder_ + "/state";
    mkdir(state_.c_str(), 0700);
    mkdir((state_ + "/filelist").c_str(), 0700);
    mkdir((folder_ + "/persist").c_str(), 0700);
    const std::string conf = folder_ + "/snmpd.conf";
    // Both subtrees run this same command, so their answers come from one state folder.
    const std::string script = std::string("/usr/bin/perl ") + VX_SNMP_SCRIPT + " " + state_;
    WriteFile(conf, "[snmp] persistentDir " + folder_ + "/persist\n" + "agentaddress udp:" + address + ":" +
                        std::to_string(port) + "\n" + "rocommunity " + community + " 127.0.0.0/8\n" +
                        "pass_persist .1.3.6.1.4.1.7093.3.3.9.1.6 " + script + "\n" +
                        "pass_persist .1.3.6.1.4.1.11.2.3.9.1.1.2 " + script + "\n");
    const std::string log = folder_ + "/snmpd.log";
    const std::string pidFile = folder_ + "/snmpd.pid";
    const std::string persist = "SNMP_PERSISTENT_DIR=" + folder_ + "/persist";
    // The paths are built before the fork, leaving the child only system calls to make before it
    // execs.
    const pid_t child = fork();
    if (child < 0) {
        error_ = "fork failed";
        return false;
    }
    if (child == 0) {
        // The daemon goes with the program that started it, however that ends, and holds none
        // of its pipes: a test runner waits for those to close.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal would come; having been
        // handed to process 1 shows it.
        if (getppid() == 1)
            _exit(127);
        if (const int null = open("/dev/null", O_RDWR); null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            // A descriptor of 0 to 2 is itself one of the standard streams and must stay open.
            if (null > 2)
                close(null);
        }
        // With -f the daemon stays in the foreground, so pid_ is the daemon itself; -C with -c
        // limits it to our configuration.
        char* argv[] = {const_cast<char*>(daemon), const_cast<char*>("-f"), const_cast<char*>("-C"),
                        const_cast<char*>("-c"), const_cast<char*>(conf.c_str()), const_cast<char*>("-Lf"),
                        const_cast<char*>(log.c_str()), const_cast<char*>("-p"), const_cast<char*>(pidFile.c_str()),
                        nullptr};
        char* envp[] = {const_cast<char*>(persist.c_str()), const_cast<char*>("MIBS="),
                        const_cast<char*>("PATH=/usr/sbin:/usr/bin:/bin"), nullptr};
        execve(daemon, argv, envp);
        // Not exit(), which would run the parent's exit handlers and flush its copied buffers a
        // second time. The parent's waitpid sees this end.
        _exit(127);
    }
    pid_ = child;
    // Up to ten seconds for the daemon to answer; a failed start ends earlier.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped here, so its number may be reused: Stop must not signal it.
            pid_ = -1;
            error_ = "snmpd ended at start; see " + log;
            return false;
        }
        if (Answers(address, port, community))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error_ = "snmpd did not answer; see " + log;
    Stop();
    return false;
}

// Allows about 2.5 s (50 waits of 50 ms) after SIGTERM before SIGKILL. Calling it again does
// nothing, as pid_ and folder_ are reset.
void SnmpAgent::Stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Zero means still running; a child already reaped in the loop gives -1 and skips the
        // kill.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::system(("rm -rf '" + folder_ + "'").c_str());
        folder_.clear();
    }
}

void SnmpAgent::WriteState(const std::string& name, const std::string& text)
{
    if (!state_.empty())
        WriteFile(state_ + "/" + name, text);
}

// A state file has the type on its first line and the value on its second: bytes 21 4A become
// "octet", then "21 4A".
void SnmpAgent::SetOctets(const std::string& oid, std::string_view bytes)
{
    WriteState(oid, "octet\n" + Hex(bytes) + "\n");
}

void SnmpAgent::SetInteger(const std::string& oid, long value)
{
    WriteState(oid, "integer\n" + std::to_string(value) + "\n");
}

void SnmpAgent::Remove(const std::string& oid)
{
    if (!state_.empty())
        unlink((state_ + "/" + oid).c_str());
}

void SnmpAgent::SetFileList(const std::vector<std::string>& values)
{
    if (state_.empty())
        return;
    const std::string folder = state_ + "/filelist";
    // Old entries go first, or a shorter list would leave the tail of the longer one. The star
    // stands outside the quotes so that the shell expands it.
    std::system(("rm -f '" + folder + "'/*").c_str());
    char name[32];
    for (size_t i = 0; i < values.size(); ++i) {
        // Zero padding makes name order match list order: 000002 sorts before 000010.
        std::snprintf(name, sizeof name, "%06zu", i);
        WriteFile(folder + "/" + name, "octet\n" + Hex(values[i]) + "\n");
    }
    // Written after the entries, so a new number appears only once the list is complete.
    WriteState("filelist.gen", std::to_string(++generation_) + "\n");
}

void SnmpAgent::SetReady(long first, long second)
{
    SetInteger(kReadyA, first);
    SetInteger(kReadyB, second);
}

void SnmpAgent::SetStatus(std::string_view record) { SetOctets(kStatus, record); }

void SnmpAgent::SetFileCount(uint16_t count)
{
    // Low byte first: 300 is 0x012C and goes out as 2C 01.
    const char bytes[2] = {char(count & 0xFF), char(count >> 8)};
    SetOctets(kCount, std::string_view(bytes, 2));
}

} // namespace vx::test

namespace vx::test {

// Copies the printer's present state; later changes there show only after another call. The files
// are fetched once, so count and list agree.
void SnmpAgent::ServeFrom(const FakePrinter& printer)
{
    const std::vector<std::string> files = printer.Files();
    SetReady(0, 0);
    SetStatus(printer.Status());
    SetFileCount(uint16_t(files.size()));
    SetFileList(files);
}

} // namespace vx::test
