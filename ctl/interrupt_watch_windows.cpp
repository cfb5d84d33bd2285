#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

#include "ctl/interrupt_watch.h"

// Ctrl+C, Ctrl+Break and the console window's closing as the same event on Qt's event loop:
// Windows calls the handler on a thread of its own, which only hands the event to the loop.

namespace kt7604::ctl {

namespace {

std::atomic<InterruptWatch*> watching{nullptr};
std::function<void()>* pending = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (watching.load() == nullptr || QCoreApplication::instance() == nullptr) {
        return FALSE;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (watching.load() != nullptr && pending != nullptr) {
                (*pending)();
            }
        },
        Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> interrupted)
    : interrupted_(std::move(interrupted)) {
    pending = &interrupted_;
    watching.store(this);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    watching.store(nullptr);
    pending = nullptr;
}

}  // namespace kt7604::ctl
