/*
 * Fits the toolkit's LoopTimer to the ClientTimer interface, so that LinkLineClient can arm and
 * cancel its deadlines without knowing which event loop runs them. The expiry callback passes
 * through unchanged.
 */
#include "transport/loop_line_client.h"

namespace kt7604::transport {
namespace {

class ToolkitClientTimer : public ClientTimer {
public:
    ToolkitClientTimer(toolkit::EventLoop& loop, std::function<void()> fired)
        : timer_(loop, std::move(fired)) {}
    void ArmAt(SteadyClock::time_point when) override { timer_.ArmAt(when); }
    void Cancel() override { timer_.Cancel(); }

private:
    toolkit::LoopTimer timer_;
};

}  // namespace

std::unique_ptr<ClientTimer> ToolkitClientLoop::MakeTimer(std::function<void()> fired) {
    return std::make_unique<ToolkitClientTimer>(loop_, std::move(fired));
}

}  // namespace kt7604::transport
