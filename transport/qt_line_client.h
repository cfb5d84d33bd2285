#pragma once
// LineClient on Qt's event loop, for the bridge: the client over a byte link
// (link_line_client.h) timed by a DeadlineTimer, its posted steps queued calls.

#include "transport/client_loop.h"
#include "transport/link_line_client.h"

namespace kt7604::transport {

class QtClientLoop : public ClientLoop {
public:
    std::unique_ptr<ClientTimer> MakeTimer(std::function<void()> fired) override;
    void Post(std::function<void()> step) override;
};

namespace detail {
// Made before the client that uses it.
struct QtClientLoopHolder {
    QtClientLoop qtLoop;
};
}  // namespace detail

class QtLineClient : private detail::QtClientLoopHolder, public LinkLineClient {
public:
    explicit QtLineClient(ByteLink& link, ClientDefaults defaults = {})
        : LinkLineClient(link, qtLoop, defaults) {}
};

}  // namespace kt7604::transport
