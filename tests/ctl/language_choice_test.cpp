// Which language kt7604ctl speaks, from the environment a user runs it in and --lang.

#include "ctl/language_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/message_locale.h"

namespace kt7604::testing {
namespace {

constexpr Language zh = Language::Chinese;
constexpr Language en = Language::English;

// nullptr: the variable is not set at all; "" is set and empty.
struct EnvironmentRow {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> args;
    Language expected;
    friend void PrintTo(const EnvironmentRow& r, std::ostream* os) { *os << r.name; }
};

// Sets or unsets a variable for the length of a test.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) {
            before_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Variable() {
        if (before_) {
            ::setenv(name_, before_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

class LanguageOfTheEnvironment : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(LanguageOfTheEnvironment, IsTheFirstSetAndNonEmptyOneOrLang) {
    const EnvironmentRow& row = GetParam();
    const Variable all("LC_ALL", row.lcAll);
    const Variable messages("LC_MESSAGES", row.lcMessages);
    const Variable lang("LANG", row.lang);
    EXPECT_EQ(ctl::ChooseLanguage(row.args, platform::MessageLocaleName()), row.expected);
}

const std::vector<std::string> kRead = {"read"};

INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageOfTheEnvironment,
    ::testing::Values(
        EnvironmentRow{"NothingSet", nullptr, nullptr, nullptr, kRead, en},
        EnvironmentRow{"LangChinese", nullptr, nullptr, "zh_CN.UTF-8", kRead, zh},
        EnvironmentRow{"LangTaiwan", nullptr, nullptr, "zh_TW", kRead, zh},
        EnvironmentRow{"LangBare", nullptr, nullptr, "zh", kRead, zh},
        EnvironmentRow{"LangEnglish", nullptr, nullptr, "en_US.UTF-8", kRead, en},
        EnvironmentRow{"LangGerman", nullptr, nullptr, "de_DE.UTF-8", kRead, en},
        EnvironmentRow{"LangC", nullptr, nullptr, "C", kRead, en},
        EnvironmentRow{"LangPosix", nullptr, nullptr, "POSIX", kRead, en},
        EnvironmentRow{"LangCUtf8", nullptr, nullptr, "C.UTF-8", kRead, en},
        EnvironmentRow{"MessagesBeforeLang", nullptr, "zh_CN.UTF-8", "en_US.UTF-8", kRead, zh},
        EnvironmentRow{"MessagesCBeforeLang", nullptr, "C", "zh_CN.UTF-8", kRead, en},
        EnvironmentRow{"AllBeforeMessages", "en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", kRead, en},
        EnvironmentRow{"AllChinese", "zh_CN.UTF-8", "C", "en_US.UTF-8", kRead, zh},
        EnvironmentRow{"AllCOverAll", "C", "zh_CN.UTF-8", "zh_CN.UTF-8", kRead, en},
        // An empty variable counts as not set: the next one decides.
        EnvironmentRow{"EmptyAllPassesOn", "", "zh_TW", "en_US.UTF-8", kRead, zh},
        EnvironmentRow{"EmptyAllAndMessages", "", "", "zh_CN.UTF-8", kRead, zh},
        EnvironmentRow{"AllEmpty", "", "", "", kRead, en},
        // --lang overrides whatever the environment says, in either spelling.
        EnvironmentRow{
            "LangOptionEnglish", "zh_CN.UTF-8", nullptr, nullptr, {"--lang", "en", "read"}, en},
        EnvironmentRow{"LangOptionChinese", nullptr, nullptr, "C", {"read", "--lang", "zh"}, zh},
        EnvironmentRow{"LangOptionJoined", nullptr, nullptr, "C", {"--lang=zh", "read"}, zh},
        // A value that names no language leaves the environment's (the parse refuses it).
        EnvironmentRow{
            "LangOptionUnknown", nullptr, nullptr, "zh_CN.UTF-8", {"--lang", "fr", "read"}, zh},
        // After "--" come values: a parameter value is not an option.
        EnvironmentRow{"AfterTheMark",
                       nullptr,
                       nullptr,
                       "zh_CN.UTF-8",
                       {"param", "set", "2", "--", "--lang", "en"},
                       zh}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::testing
