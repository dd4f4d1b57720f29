// Inside the network transfer library: the fixed waits, shortened by tests.
#pragma once

namespace vx::net {

struct Timings {
    int writableWaitMs = 30000; // each send waits this long for the socket to take data
    int fileDeadlineMs = 300000; // a whole file must be sent within this
    int afterWriteSleepMs = 200; // a one-shot write waits before it disconnects
    int sendBufferBytes = 0;     // 0: the system's; tests make it small to see a stalled peer
    int closeWaitMs = 2000;      // a close waits this long for the printer to end its side
};
void SetTimings(const Timings& t);
const Timings& GetTimings();

// The open socket, -1 when none (tests check that nothing leaks).
int CurrentSocket();

} // namespace vx::net
