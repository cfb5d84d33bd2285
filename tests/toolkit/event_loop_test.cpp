// The event loop: timers fire at their deadline and never before, in the order of their
// deadlines; a cancelled or destroyed timer never fires; watched handles call back when ready
// and not before, a hang-up as a failure; a watch dropped by another callback of the same pass
// is not called; tasks and timers that keep renewing themselves cannot keep the loop from its
// handles; Run ends with Quit's code, or when nothing can wake it.

#include "toolkit/event_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace kt7604::toolkit {
namespace {

using namespace std::chrono_literals;

// Ends any test whose loop would otherwise never stop.
constexpr auto kDeadline = 5s;

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        CloseWrite();
        ::close(read);
    }
    void Put() { ASSERT_EQ(::write(write, "x", 1), 1); }
    void CloseWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

// Run with a guard: the loop quits with 99 once the deadline passes.
int RunGuarded(EventLoop& loop) {
    LoopTimer guard(loop, [&] { loop.Quit(99); });
    guard.ArmAt(SteadyClock::now() + kDeadline);
    return loop.Run();
}

TEST(EventLoop, TimersFireAtTheirDeadlinesInTheirOrder) {
    EventLoop loop;
    const SteadyClock::time_point start = SteadyClock::now();
    std::vector<std::pair<int, SteadyClock::time_point>> fired;
    const std::chrono::milliseconds after[] = {60ms, 20ms, 40ms};
    std::vector<std::unique_ptr<LoopTimer>> timers;
    for (int i = 0; i < 3; ++i) {
        timers.push_back(std::make_unique<LoopTimer>(loop, [&, i] {
            fired.emplace_back(i, SteadyClock::now());
            if (fired.size() == 3) {
                loop.Quit(7);
            }
        }));
        timers.back()->ArmAt(start + after[i]);
    }
    ASSERT_EQ(RunGuarded(loop), 7);
    ASSERT_EQ(fired.size(), 3U);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(fired[1].first, 2);
    EXPECT_EQ(fired[2].first, 0);
    for (const auto& [i, at] : fired) {
        EXPECT_GE(at - start, after[i]) << "timer " << i << " fired early";
    }
}

TEST(EventLoop, ACancelledOrDestroyedTimerNeverFiresAndArmingAgainReplaces) {
    EventLoop loop;
    int cancelledFired = 0;
    int replacedFired = 0;
    LoopTimer cancelled(loop, [&] { ++cancelledFired; });
    auto destroyed = std::make_unique<LoopTimer>(loop, [&] { ADD_FAILURE() << "fired"; });
    LoopTimer replaced(loop, [&] { ++replacedFired; });
    const SteadyClock::time_point start = SteadyClock::now();
    cancelled.ArmAt(start + 10ms);
    destroyed->ArmAt(start + 10ms);
    replaced.ArmAt(start + 10ms);
    replaced.ArmAt(start + 50ms);
    cancelled.Cancel();
    destroyed.reset();
    LoopTimer last(loop, [&] { loop.Quit(0); });
    last.ArmAt(start + 80ms);
    ASSERT_EQ(RunGuarded(loop), 0);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_EQ(replacedFired, 1);
    EXPECT_FALSE(replaced.Armed());
}

TEST(EventLoop, AWatchCallsBackWhenReadyAndAHangUpAsAFailure) {
    EventLoop loop;
    Pipe pipe;
    std::vector<Readiness> seen;
    bool written = false;
    const EventLoop::WatchId id = loop.Watch(pipe.read, true, false, [&](const Readiness& r) {
        EXPECT_TRUE(written) << "called before anything came";
        seen.push_back(r);
        char buffer[8];
        while (::read(pipe.read, buffer, sizeof buffer) > 0) {
        }
        if (seen.size() == 1) {
            pipe.CloseWrite();
        } else {
            loop.Unwatch(id);
            loop.Quit(3);
        }
    });
    LoopTimer put(loop, [&] {
        written = true;
        pipe.Put();
    });
    put.ArmAt(SteadyClock::now() + 20ms);
    ASSERT_EQ(RunGuarded(loop), 3);
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_TRUE(seen[0].readable);
    EXPECT_FALSE(seen[0].failed);
    EXPECT_TRUE(seen[1].failed);
}

TEST(EventLoop, WriteInterestOnlyWhileAsked) {
    EventLoop loop;
    Pipe pipe;
    int writable = 0;
    EventLoop::WatchId id = 0;
    id = loop.Watch(pipe.write, false, true, [&](const Readiness& r) {
        EXPECT_TRUE(r.writable);
        EXPECT_FALSE(r.readable);
        ++writable;
        loop.SetInterest(id, false, false);
    });
    LoopTimer end(loop, [&] { loop.Quit(0); });
    end.ArmAt(SteadyClock::now() + 30ms);
    ASSERT_EQ(RunGuarded(loop), 0);
    EXPECT_EQ(writable, 1);
}

TEST(EventLoop, AWatchDroppedByAnotherCallbackOfThePassIsNotCalled) {
    EventLoop loop;
    Pipe first;
    Pipe second;
    first.Put();
    second.Put();
    int calls = 0;
    EventLoop::WatchId a = 0;
    EventLoop::WatchId b = 0;
    // Whichever is called first drops the other; a new watch made meanwhile does no harm.
    a = loop.Watch(first.read, true, false, [&](const Readiness&) {
        ++calls;
        loop.Unwatch(b);
        loop.Unwatch(a);
        loop.Watch(first.write, false, false, [](const Readiness&) {});
    });
    b = loop.Watch(second.read, true, false, [&](const Readiness&) {
        ++calls;
        loop.Unwatch(a);
        loop.Unwatch(b);
    });
    LoopTimer end(loop, [&] { loop.Quit(0); });
    end.ArmAt(SteadyClock::now() + 30ms);
    ASSERT_EQ(RunGuarded(loop), 0);
    EXPECT_EQ(calls, 1);
}

TEST(EventLoop, TasksAndTimersThatRenewThemselvesLeaveRoomForHandles) {
    EventLoop loop;
    Pipe pipe;
    long tasks = 0;
    long ticks = 0;
    std::function<void()> again = [&] {
        ++tasks;
        loop.Post(again);
    };
    loop.Post(again);
    // Armed again for a time long past each time it fires: were it fired again in the same
    // pass, it would fire a thousand times before the pipe is looked at.
    std::function<void()> rearm;
    LoopTimer renewing(loop, [&] {
        if (++ticks > 1000) {
            loop.Quit(9);
        }
        rearm();
    });
    rearm = [&] { renewing.ArmAt(SteadyClock::time_point{}); };
    rearm();
    loop.Watch(pipe.read, true, false, [&](const Readiness&) { loop.Quit(5); });
    pipe.Put();
    ASSERT_EQ(RunGuarded(loop), 5);
    EXPECT_GE(tasks, 1);
    EXPECT_GE(ticks, 1);
}

TEST(EventLoop, PostedTasksRunInOrderFromTheLoopNotFromPost) {
    EventLoop loop;
    std::vector<int> order;
    loop.Post([&] {
        order.push_back(1);
        loop.Post([&] {
            order.push_back(3);
            loop.Quit(4);
        });
    });
    loop.Post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    ASSERT_EQ(RunGuarded(loop), 4);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventLoop, EndsWhenNothingCanWakeIt) {
    EventLoop loop;
    int ran = 0;
    loop.Post([&] { ++ran; });
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace kt7604::toolkit
