#pragma once
// The language kt7604ctl's unit tests hear it in. They read its Chinese messages, as a user
// under LANG=zh_CN.UTF-8 does: the suite's environment (speaking_chinese.cpp) sets Chinese
// before any test runs; a test of another language speaks it for its own length.

#include "ctl/texts.h"

namespace kt7604::testing {

class SpeakingIn {
public:
    explicit SpeakingIn(Language language) : before_(ctl::Speaking()) { ctl::SpeakIn(language); }
    ~SpeakingIn() { ctl::SpeakIn(before_); }
    SpeakingIn(const SpeakingIn&) = delete;
    SpeakingIn& operator=(const SpeakingIn&) = delete;

private:
    Language before_;
};

}  // namespace kt7604::testing
