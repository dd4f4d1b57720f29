// A private snmpd for tests: own temporary folder and configuration, listening only on a
// unique loopback address, serving the printer's objects from a state folder through a
// pass_persist script. Stopped when the object goes away. The machine's own agent and its
// configuration are never touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace vx::test {

class FakePrinter;

class SnmpAgent {
public:
    SnmpAgent() = default;
    ~SnmpAgent() { Stop(); }
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Starts snmpd on address:port with the given read community and waits until it answers.
    // False when snmpd is missing or did not come up (the reason is in error()).
    bool Start(const std::string& address, int port, const std::string& community = "vorlak");
    void Stop();
    const std::string& error() const { return error_; }

    // Objects are given as dotted identifiers without the leading dot.
    void SetOctets(const std::string& oid, std::string_view bytes);
    void SetInteger(const std::string& oid, long value);
    void Remove(const std::string& oid);
    // The headers that successive reads of the file-list object answer, in turn from the first.
    void SetFileList(const std::vector<std::string>& values);

    // The printer's objects by name.
    void SetReady(long first, long second);
    void SetStatus(std::string_view record);
    void SetFileCount(uint16_t count);
    // Serves what the fake printer holds now: ready, its status, its file count and list.
    void ServeFrom(const FakePrinter& printer);

private:
    void WriteState(const std::string& name, const std::string& text);

    std::string folder_, state_, error_;
    pid_t pid_ = -1;
    unsigned generation_ = 0;
};

} // namespace vx::test
