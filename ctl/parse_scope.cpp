/*
 * Decides how much of the command tree a command line needs. ParseScope::Named picks out the
 * command words, looks them up in one table of words and groups, and gives a scope only if no
 * command name stands elsewhere in the arguments. Code that builds the tree can then ask
 * HoldsCommand and HoldsOption what to include; a whole scope answers yes to both. Doubtful cases
 * lean towards including more, since a surplus option costs little and a missing one would change
 * the parse.
 */
#include "ctl/parse_scope.h"

#include <algorithm>
#include <iterator>

namespace kt7604::ctl {

namespace {

struct WordRow {
    Word word;
    std::string_view name;
    std::optional<Word> under;       // the group it stands in; none: a command of its own
    std::optional<Command> selects;  // none: a group
};

// "get" and "set" each appear twice, so a name identifies a row only together with its group.
// Every Word needs a row here, because RowOf dereferences its search result without checking for
// the end.
constexpr WordRow kWords[] = {
    {Word::Read, "read", std::nullopt, Command::Read},
    {Word::Poll, "poll", std::nullopt, Command::Poll},
    {Word::Monitor, "monitor", std::nullopt, Command::Monitor},
    {Word::Param, "param", std::nullopt, std::nullopt},
    {Word::ParamGet, "get", Word::Param, Command::ParamGet},
    {Word::ParamSet, "set", Word::Param, Command::ParamSet},
    {Word::ParamSave, "save", Word::Param, Command::ParamSave},
    {Word::ParamLoad, "load", Word::Param, Command::ParamLoad},
    {Word::Address, "address", std::nullopt, std::nullopt},
    {Word::AddressGet, "get", Word::Address, Command::AddressGet},
    {Word::AddressSet, "set", Word::Address, Command::AddressSet},
    {Word::Scan, "scan", std::nullopt, Command::Scan},
    {Word::Find, "find", std::nullopt, Command::Find},
    {Word::Doctor, "doctor", std::nullopt, Command::Doctor},
};

const WordRow& RowOf(Word word) {
    return *std::find_if(std::begin(kWords), std::end(kWords),
                         [word](const WordRow& r) { return r.word == word; });
}

// The word named `name` in the group `under` (none: a command of its own), or nullptr.
const WordRow* RowNamed(std::string_view name, std::optional<Word> under) {
    const auto* row = std::find_if(std::begin(kWords), std::end(kWords), [&](const WordRow& r) {
        // Two empty optionals compare equal, so passing no group finds only words that stand
        // alone: "get" without a group finds nothing.
        return r.name == name && r.under == under;
    });
    return row == std::end(kWords) ? nullptr : row;
}

bool IsCommandName(std::string_view text) {
    // Groups are ignored on purpose: "get" counts as a command name wherever it stands, which is
    // what the count in Named relies on.
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [text](const WordRow& r) { return r.name == text; });
}

// Whether `arg` may name the option `name` ("-t" or "--timeout") to CLI11.
bool MayName(std::string_view arg, std::string_view name) {
    if (name.substr(0, 2) == "--") {
        // "--timeout" is matched by "--timeout" and "--timeout=5" but not by "--timeouts", as the
        // character after the name must be an equals sign.
        return arg == name || (arg.substr(0, name.size()) == name && arg.size() > name.size() &&
                               arg[name.size()] == '=');
    }
    return arg.substr(0, name.size()) == name;  // "-t", "-t5", "-hp"
}

}  // namespace

std::string_view NameOf(Word word) {
    return RowOf(word).name;
}

std::optional<Command> Selects(Word word) {
    return RowOf(word).selects;
}

std::vector<std::string> CommandWords(const std::vector<std::string>& args) {
    // Must list every option that takes its value as a separate argument. If one were left out,
    // its value would be taken for a command word: "-p COM3 read" would begin with "COM3".
    static const std::vector<std::string> kTakeAValue = {"-p",
                                                         "--port",
                                                         "-b",
                                                         "--baud",
                                                         "-a",
                                                         "--station",
                                                         "-t",
                                                         "--timeout",
                                                         "-r",
                                                         "--retries",
                                                         "-f",
                                                         "--format",
                                                         "-i",
                                                         "--interval",
                                                         "-n",
                                                         "--count",
                                                         "--first",
                                                         "--last",
                                                         "--connect-timeout",
                                                         "--from",
                                                         "--lang"};
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            break;  // what follows are values (param set 2 -- -1)
        }
        if (std::find(kTakeAValue.begin(), kTakeAValue.end(), a) != kTakeAValue.end()) {
            // Skips the option's value as well. An option standing last moves the index past the
            // end, which simply ends the loop. A joined form such as "--timeout=5" is not in the
            // list and is dropped by the branch below as a single argument.
            ++i;
        } else if (!a.empty() && a.front() != '-') {
            words.push_back(a);
        }
    }
    return words;
}

ParseScope ParseScope::Whole() {
    return ParseScope();
}

std::optional<ParseScope> ParseScope::Named(const std::vector<std::string>& args) {
    const std::vector<std::string> words = CommandWords(args);
    if (words.empty()) {
        return std::nullopt;
    }
    const WordRow* row = RowNamed(words[0], std::nullopt);
    std::size_t length = 1;
    // A group selects nothing by itself, so the second word must name a row under it. "param"
    // alone, or "param scan", leaves the row null and so gets no scope.
    if (row != nullptr && !row->selects) {
        row = words.size() > 1 ? RowNamed(words[1], row->word) : nullptr;
        length = 2;
    }
    // A command's name anywhere else may be a command to the whole tree (a second one, or one
    // a positional argument stops at): only the whole tree parses it as it would.
    const auto names = static_cast<std::size_t>(std::count_if(
        args.begin(), args.end(), [](const std::string& a) { return IsCommandName(a); }));
    // The count runs over all arguments, including option values and what follows "--". "param get
    // 4" has two names for a length of 2 and is accepted; "read -p scan" has two for a length of 1
    // and is left to the whole tree.
    if (row == nullptr || names != length) {
        return std::nullopt;
    }
    ParseScope scope;
    // Only the address is kept, so the caller's vector must outlive the scope and stay in place. A
    // null pointer here is what marks a whole scope.
    scope.args_ = &args;
    scope.leaf_ = row->word;
    return scope;
}

bool ParseScope::HoldsCommand(Word word) const {
    // For "param get" this holds for ParamGet and its group Param, but not for ParamSet. A command
    // without a group has an empty optional, which equals no word.
    return whole() || word == leaf_ || RowOf(leaf_).under == word;
}

bool ParseScope::HoldsOption(std::string_view names) const {
    if (whole()) {
        return true;
    }
    // Tries the comma-separated names one by one. For "-t,--timeout" and the argument
    // "--timeout=5", "-t" does not match and "--timeout" does. After the last name the view
    // becomes empty, which ends the loop.
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        if (std::any_of(args_->begin(), args_->end(),
                        [name](const std::string& a) { return MayName(a, name); })) {
            return true;
        }
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return false;
}

}  // namespace kt7604::ctl
