#pragma once
// How much of kt7604ctl's command-line tree a parse needs. Building every command with its
// options and texts costs more than the rest of a one-shot read's start, so a command line
// that names one command whole, and no command's name anywhere else, is parsed on a tree of
// that command and of the options the command line names. Any other command line, and any
// that tree does not run (help, version, a usage error), is parsed on the whole tree, which
// says exactly what it always said.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/options.h"

namespace kt7604::ctl {

// Every word of a command: a command of its own, a group (param, address) or a word under one.
enum class Word {
    Read,
    Poll,
    Monitor,
    Param,
    ParamGet,
    ParamSet,
    ParamSave,
    ParamLoad,
    Address,
    AddressGet,
    AddressSet,
    Scan,
    Find,
    Doctor
};

// The word's name on the command line.
std::string_view NameOf(Word word);
// The command the word selects; none for a group.
std::optional<Command> Selects(Word word);

// The command words of a command line, skipping the options and the values they take.
std::vector<std::string> CommandWords(const std::vector<std::string>& args);

class ParseScope {
public:
    // Every command and option: for help, and to say what is wrong with a command line.
    static ParseScope Whole();
    // The one command `args` names, with the options it names; none when `args` names no
    // command whole, or a command's name stands anywhere else in it (a second command, or a
    // value the whole tree would take for one).
    static std::optional<ParseScope> Named(const std::vector<std::string>& args);

    bool whole() const { return args_ == nullptr; }
    // The command named and the group it stands in.
    bool HoldsCommand(Word word) const;
    // An option of CLI11's `names` ("-t,--timeout"): one of them stands in the command line,
    // alone, with its value joined ("--timeout=5", "-t5") or first in a group of short flags.
    bool HoldsOption(std::string_view names) const;

private:
    ParseScope() = default;
    const std::vector<std::string>* args_ = nullptr;
    Word leaf_ = Word::Read;
};

}  // namespace kt7604::ctl
