#pragma once
// Driving a line from a test: open it, or run one request, and run the event loop until the
// outcome is in (at most kLineWait).

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/qt_wait.h"
#include "transport/line.h"

namespace kt7604::transport {

inline constexpr std::chrono::milliseconds kLineWait{15000};

// The outcome of opening `line`; it never comes from inside Open.
inline std::optional<LinkFailure> OpenOutcome(Line& line) {
    std::optional<LinkFailure> got;
    line.Open([&](const LinkFailure& outcome) { got = outcome; });
    EXPECT_FALSE(got.has_value());
    testing::WaitUntil([&] { return got.has_value(); }, kLineWait);
    return got;
}

// The result of one request.
inline std::optional<Result> Exchange(LineClient& client, Request request) {
    std::optional<Result> got;
    client.Submit(std::move(request), [&](const Result& r) { got = r; });
    testing::WaitUntil([&] { return got.has_value(); }, kLineWait);
    return got;
}

}  // namespace kt7604::transport
