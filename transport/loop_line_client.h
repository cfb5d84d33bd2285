#pragma once
// LineClient on the toolkit's event loop (toolkit/event_loop.h), for programs that load no
// Qt: the client over a byte link (link_line_client.h) timed by the loop's own timers.

#include "toolkit/event_loop.h"
#include "transport/client_loop.h"
#include "transport/link_line_client.h"

namespace kt7604::transport {

class ToolkitClientLoop : public ClientLoop {
public:
    explicit ToolkitClientLoop(toolkit::EventLoop& loop) : loop_(loop) {}
    std::unique_ptr<ClientTimer> MakeTimer(std::function<void()> fired) override;
    void Post(std::function<void()> step) override { loop_.Post(std::move(step)); }

private:
    toolkit::EventLoop& loop_;
};

namespace detail {
// Made before the client that uses it.
struct ToolkitClientLoopHolder {
    explicit ToolkitClientLoopHolder(toolkit::EventLoop& loop) : toolkitLoop(loop) {}
    ToolkitClientLoop toolkitLoop;
};
}  // namespace detail

class LoopLineClient : private detail::ToolkitClientLoopHolder, public LinkLineClient {
public:
    LoopLineClient(ByteLink& link, toolkit::EventLoop& loop, ClientDefaults defaults = {})
        : ToolkitClientLoopHolder(loop), LinkLineClient(link, toolkitLoop, defaults) {}
};

}  // namespace kt7604::transport
