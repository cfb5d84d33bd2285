// The signal inbox: each stop or reload signal sent to the process is held, makes the handle
// ready at once and is taken once; signals it was not asked for keep their effect, and once it
// is gone the ones it took act as before, a signal left untaken included.

#include "platform/control_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <vector>

namespace kt7604::platform {
namespace {

constexpr ControlSignal kAll[] = {ControlSignal::Interrupt, ControlSignal::Terminate,
                                  ControlSignal::Hangup};

// Whether the handle becomes readable within `wait`.
bool Ready(const SignalInbox& inbox, std::chrono::milliseconds wait) {
    pollfd p{static_cast<int>(inbox.Handle()), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && (p.revents & POLLIN);
}

bool Blocked(int number) {
    sigset_t now;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return ::sigismember(&now, number) == 1;
}

struct SignalCase {
    int number;
    ControlSignal signal;
    const char* words;  // the log's words for it
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.words;
}

class SignalInboxEach : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalInboxEach, HoldsTheSignalUntilTakenOnce) {
    const SignalCase& c = GetParam();
    SignalInbox inbox(kAll);
    ASSERT_TRUE(inbox.ok()) << inbox.Error();
    EXPECT_FALSE(Ready(inbox, std::chrono::milliseconds(0)));

    ASSERT_EQ(::raise(c.number), 0);
    ASSERT_TRUE(Ready(inbox, std::chrono::milliseconds(5000)));
    // Sent twice before it is taken: one signal waits.
    ASSERT_EQ(::raise(c.number), 0);
    EXPECT_EQ(inbox.Take(), std::vector<ControlSignal>{c.signal});
    EXPECT_FALSE(Ready(inbox, std::chrono::milliseconds(0)));
    EXPECT_TRUE(inbox.Take().empty());
    EXPECT_EQ(DescribeSignal(c.signal), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalInboxEach,
    ::testing::Values(SignalCase{SIGINT, ControlSignal::Interrupt, "Interrupt"},
                      SignalCase{SIGTERM, ControlSignal::Terminate, "Terminated"},
                      SignalCase{SIGHUP, ControlSignal::Hangup, "Hangup"}));

TEST(SignalInbox, TakesBothOfTwoKindsThatCameTogether) {
    SignalInbox inbox(kAll);
    ASSERT_TRUE(inbox.ok()) << inbox.Error();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(Ready(inbox, std::chrono::milliseconds(5000)));
    std::vector<ControlSignal> got = inbox.Take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<ControlSignal>{ControlSignal::Terminate, ControlSignal::Hangup}));
}

TEST(SignalInbox, LeavesOtherSignalsAloneAndGivesItsOwnBackWhenGone) {
    {
        constexpr ControlSignal kInterrupts[] = {ControlSignal::Interrupt,
                                                 ControlSignal::Terminate};
        SignalInbox inbox(kInterrupts);
        ASSERT_TRUE(inbox.ok()) << inbox.Error();
        EXPECT_TRUE(Blocked(SIGINT));
        EXPECT_TRUE(Blocked(SIGTERM));
        EXPECT_FALSE(Blocked(SIGHUP));
        // Left waiting when the inbox goes: dropped, not delivered (which would end the test).
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_TRUE(Ready(inbox, std::chrono::milliseconds(5000)));
    }
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
    sigset_t pending;
    ::sigpending(&pending);
    EXPECT_EQ(::sigismember(&pending, SIGINT), 0);
}

}  // namespace
}  // namespace kt7604::platform
