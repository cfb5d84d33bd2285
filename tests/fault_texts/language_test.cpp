#include "fault_texts/language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kt7604 {
namespace {

struct LocaleRow {
    const char* locale;
    Language expected;
    friend void PrintTo(const LocaleRow& r, std::ostream* os) { *os << '"' << r.locale << '"'; }
};

class LanguageOfLocaleTest : public ::testing::TestWithParam<LocaleRow> {};

TEST_P(LanguageOfLocaleTest, IsChineseForZhAlone) {
    EXPECT_EQ(LanguageOfLocale(GetParam().locale), GetParam().expected) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageOfLocaleTest,
    ::testing::Values(
        LocaleRow{"zh_CN.UTF-8", Language::Chinese}, LocaleRow{"zh_TW", Language::Chinese},
        LocaleRow{"zh", Language::Chinese}, LocaleRow{"zh-Hans", Language::Chinese},
        LocaleRow{"zh.GB18030", Language::Chinese}, LocaleRow{"zh@pinyin", Language::Chinese},
        LocaleRow{"en_US.UTF-8", Language::English}, LocaleRow{"de_DE", Language::English},
        LocaleRow{"C", Language::English}, LocaleRow{"C.UTF-8", Language::English},
        LocaleRow{"POSIX", Language::English}, LocaleRow{"", Language::English},
        LocaleRow{"z", Language::English},
        // Another language whose code begins with the same letters.
        LocaleRow{"zha_CN", Language::English}, LocaleRow{"ZH_CN", Language::English}));

TEST(FillTest, PutsEachValueWhereItsLanguageNamesIt) {
    EXPECT_EQ(Fill("{0} of {1}", {"7", "15"}), "7 of 15");
    EXPECT_EQ(Fill("{1}，应为 {0}", {"15", "7"}), "7，应为 15");
    EXPECT_EQ(Fill("{0} and {0}", {"x"}), "x and x");
    // A value is put in as it is: braces in it are not read again.
    EXPECT_EQ(Fill("[{0}] {1}", {"{1}", "b"}), "[{1}] b");
    // A place beyond the values given, and braces that name no place, stay.
    EXPECT_EQ(Fill("{0} {1}", {"a"}), "a {1}");
    EXPECT_EQ(Fill("{x} {} {", {"a"}), "{x} {} {");
    EXPECT_EQ(Fill("{0}", {}), "{0}");
}

}  // namespace
}  // namespace kt7604
