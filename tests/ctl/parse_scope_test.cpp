// How much of the command-line tree a parse builds: the one command a command line names with
// the options it names, or, for anything else, the whole tree.

#include "ctl/parse_scope.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kt7604::ctl {
namespace {

// One command line and what its scope must and must not contain. An empty list checks nothing, so
// a case fills only the lists that matter to it.
struct Scoped {
    std::string name;
    std::vector<std::string> args;
    std::vector<Word> holds;           // commands the tree must hold
    std::vector<Word> leaves;          // commands it must leave out
    // Options are spelled with their short and long names joined by a comma, as in "-p,--port",
    // even when the command line used just one of the two.
    std::vector<std::string> options;  // options it must hold ...
    std::vector<std::string> without;  // ... and leave out
    friend void PrintTo(const Scoped& c, std::ostream* os) { *os << c.name; }
};

// The cases cover the ways an option can be written: value as the next word, joined by "=", or
// joined to the short name as in -t250. A longer name such as --timeoutx must not match --timeout,
// and a word after "--", such as -1, is a value. A command inside a group brings the group along
// but not its siblings.
const std::vector<Scoped> kScoped = {
    {"ReadAlone",
     {"read"},
     {Word::Read},
     {Word::Poll, Word::Param, Word::ParamGet, Word::Find},
     {},
     {"-p,--port", "-h,--help", "--version", "-n,--count"}},
    {"PortBeforeTheCommand",
     {"-p", "/dev/ttyUSB0", "read"},
     {Word::Read},
     {Word::Monitor},
     {"-p,--port"},
     {"-b,--baud", "-t,--timeout", "--connect-timeout"}},
    {"LongOptionWithItsValueJoined",
     {"--port=/dev/ttyUSB0", "-f", "json", "poll"},
     {Word::Poll},
     {Word::Read},
     {"-p,--port", "-f,--format"},
     {"-a,--station"}},
    {"ShortOptionWithItsValueJoined", {"-t250", "read"}, {Word::Read}, {}, {"-t,--timeout"}, {}},
    {"ALongerNameIsNotTheOption",
     {"read", "--timeoutx", "5", "--connect-timeout", "9"},
     {Word::Read},
     {},
     {"--connect-timeout"},
     {"-t,--timeout"}},
    {"HelpAfterTheCommand", {"poll", "--help"}, {Word::Poll}, {}, {"-h,--help"}, {"--version"}},
    {"ParamGetAndItsGroup",
     {"param", "get", "3"},
     {Word::Param, Word::ParamGet},
     {Word::ParamSet, Word::ParamLoad, Word::Address, Word::AddressGet},
     {},
     {}},
    {"AddressGetAndItsGroup",
     {"-a", "7", "address", "get"},
     {Word::Address, Word::AddressGet},
     {Word::Param, Word::ParamGet, Word::AddressSet},
     {"-a,--station"},
     {}},
    {"DoctorWithItsCount",
     {"-a", "1-8", "doctor", "-n", "5"},
     {Word::Doctor},
     {Word::Poll, Word::Monitor},
     {"-a,--station", "-n,--count"},
     {}},
    {"ValuesAfterTheMark",
     {"param", "set", "2", "--", "-1"},
     {Word::Param, Word::ParamSet},
     {Word::ParamGet},
     {},
     {"-p,--port"}},
};

class NamedScope : public ::testing::TestWithParam<Scoped> {};

// Both directions are needed: a scope that held everything would pass the `holds` and `options`
// loops and fail only on `leaves`, `without` and whole().
TEST_P(NamedScope, HoldsWhatTheCommandLineNamesAndNoMore) {
    const Scoped& c = GetParam();
    const std::optional<ParseScope> scope = ParseScope::Named(c.args);
    // ASSERT, not EXPECT, because the lines below dereference the optional and must not run when
    // it is empty.
    ASSERT_TRUE(scope);
    EXPECT_FALSE(scope->whole());
    for (const Word w : c.holds) {
        // The command's name is streamed so that a failure inside the loop says which word it was
        // about.
        EXPECT_TRUE(scope->HoldsCommand(w)) << NameOf(w);
    }
    for (const Word w : c.leaves) {
        EXPECT_FALSE(scope->HoldsCommand(w)) << NameOf(w);
    }
    for (const std::string& o : c.options) {
        EXPECT_TRUE(scope->HoldsOption(o)) << o;
    }
    for (const std::string& o : c.without) {
        EXPECT_FALSE(scope->HoldsOption(o)) << o;
    }
}

INSTANTIATE_TEST_SUITE_P(ParseScope, NamedScope, ::testing::ValuesIn(kScoped),
                         [](const auto& info) { return info.param.name; });

// Has no lists of contents, as an empty result from Named is all that is expected for these.
struct Unscoped {
    std::string name;
    std::vector<std::string> args;
    friend void PrintTo(const Unscoped& c, std::ostream* os) { *os << c.name; }
};

// Command lines the whole tree parses: no command named whole, or a command's name where the
// whole tree may take it for one.
class WholeTree : public ::testing::TestWithParam<Unscoped> {};

TEST_P(WholeTree, IsWhatTheyAreParsedOn) {
    // Converts the optional to bool, so this passes only on nullopt, not on a scope that holds
    // everything.
    EXPECT_FALSE(ParseScope::Named(GetParam().args));
}

// A repeated or misplaced command word is enough to give up the narrow scope. In "param save read"
// the last word is a value, and in "-p read read" the first "read" is the port, yet both yield
// nullopt, as does "address set 5 get", whose last word also names a command in another group. A
// group without one of its own commands, or such a word without its group, names no command
// either.
INSTANTIATE_TEST_SUITE_P(
    ParseScope, WholeTree,
    ::testing::Values(Unscoped{"NoCommand", {"-p", "COM4"}}, Unscoped{"HelpAlone", {"--help"}},
                      Unscoped{"Misspelled", {"reed"}},
                      Unscoped{"GroupWithoutItsCommand", {"param"}},
                      Unscoped{"GroupWithAWordNotInIt", {"param", "sett"}},
                      Unscoped{"WordOfAGroupAlone", {"get"}},
                      Unscoped{"TwoCommands", {"read", "scan"}},
                      Unscoped{"AValueNamedLikeACommand", {"param", "save", "read"}},
                      Unscoped{"AnOptionsValueNamedLikeACommand", {"-p", "read", "read"}},
                      Unscoped{"AWordOfAnotherGroup", {"address", "set", "5", "get"}}),
    [](const auto& info) { return info.param.name; });

TEST(ParseScope, WholeHoldsEveryCommandAndOption) {
    const ParseScope whole = ParseScope::Whole();
    EXPECT_TRUE(whole.whole());
    // A sample across the tree: a plain command, one from each group, and the one that the narrow
    // cases above combine with --count.
    for (const Word w : {Word::Read, Word::ParamLoad, Word::AddressSet, Word::Doctor}) {
        EXPECT_TRUE(whole.HoldsCommand(w)) << NameOf(w);
    }
    // An option with a long name only, so it is asked for without the comma-joined form.
    EXPECT_TRUE(whole.HoldsOption("--connect-timeout"));
}

}  // namespace
}  // namespace kt7604::ctl
