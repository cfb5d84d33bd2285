/*
 * Gives LinkLineClient its timers and deferred steps on Qt: deadlines go to a DeadlineTimer,
 * posted steps to the application object's event queue.
 */
#include "transport/qt_line_client.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "transport/deadline_timer.h"

namespace kt7604::transport {
namespace {

class QtClientTimer : public ClientTimer {
public:
    explicit QtClientTimer(std::function<void()> fired) : timer_(std::move(fired)) {}
    void ArmAt(SteadyClock::time_point when) override { timer_.ArmAt(when); }
    void Cancel() override { timer_.Cancel(); }

private:
    DeadlineTimer timer_;
};

}  // namespace

std::unique_ptr<ClientTimer> QtClientLoop::MakeTimer(std::function<void()> fired) {
    return std::make_unique<QtClientTimer>(std::move(fired));
}

// Queued even when called from the application's own thread, so the step never runs inside Post.
void QtClientLoop::Post(std::function<void()> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

}  // namespace kt7604::transport
