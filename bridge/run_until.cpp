/*
 * Polls the condition every 2 ms in a nested event loop, which the limit also ends; the last check
 * decides, so a condition met just then counts.
 */
#include "bridge/run_until.h"

#include <QEventLoop>
#include <QTimer>

namespace kt7604::bridge {

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

}  // namespace kt7604::bridge
