// kt7604ctl's unit tests hear it in Chinese unless a test says otherwise (speaking.h).

#include <gtest/gtest.h>

#include "ctl/texts.h"

namespace {

class SpeakingChinese : public ::testing::Environment {
public:
    void SetUp() override { kt7604::ctl::SpeakIn(kt7604::Language::Chinese); }
};

[[maybe_unused]] const ::testing::Environment* const kChinese =
    ::testing::AddGlobalTestEnvironment(new SpeakingChinese);

}  // namespace
