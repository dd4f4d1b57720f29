// Another program of the user, for the frame's tests of requests between programs.
#pragma once

#include "vx/ipc/server.h"
#include "vx/testing/forkedpeer.h"

#include <cstdint>

#include <unistd.h>

// A server of the role in a process of its own, as another program of the user runs it: it
// writes down the payload of every request of one code.
class OtherProcessServer : public vx::test::ForkedPeer {
public:
    bool Start(const char* role, std::uint32_t code)
    {
        return ForkedPeer::Start([role, code](int out, const auto& serve) {
            vx::ipc::RequestServer s;
            serve(s.Start(role, [out, code](vx::ipc::Session&, vx::ipc::Request& r) {
                if (r.code == code)
                    [[maybe_unused]] ssize_t n = ::write(out, r.payload.data(), r.payload.size());
                return vx::ipc::Reply{};
            }));
            s.Stop();
        });
    }
};
