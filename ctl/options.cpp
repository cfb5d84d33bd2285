#include "ctl/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <variant>

#include "commands/parameter_commands.h"
#include "commands/station_list.h"
#include "ctl/bus_texts.h"
#include "ctl/language_choice.h"
#include "ctl/parameter_refusal.h"
#include "ctl/parse_scope.h"
#include "ctl/texts.h"
#include "kt7604_version.h"
#include "sensor/registers.h"
#include "serial/line_settings.h"
#include "toolkit/whole_number.h"

namespace kt7604::ctl {

namespace {

// The greatest a baud rate is read up to before it is held to the standard rates.
constexpr long long kMostBaud = 4'000'000;

std::string HelpFooter() {
    return Say(Text::HelpFooter,
               {std::to_string(kDefaultTimeout.count()), std::to_string(kScanTimeout.count()),
                std::to_string(kDefaultConnectTimeout.count()), ExitCodeTable()});
}

// CLI11's own texts in the language of the help, so that it speaks one language.
void Labels(CLI::App& app) {
    auto formatter = std::make_shared<CLI::Formatter>();
    const std::pair<const char*, Text> labels[] = {
        {"Usage", Text::LabelUsage},
        {"OPTIONS", Text::LabelOptions},
        {"SUBCOMMAND", Text::LabelSubcommand},
        {"SUBCOMMANDS", Text::LabelSubcommands},
        {"Positionals", Text::LabelPositionals},
        {"REQUIRED", Text::LabelRequired},
        {"TEXT", Text::LabelText},
        {"INT", Text::LabelInt},
        {"Excludes", Text::LabelExcludes},
        {"Needs", Text::LabelNeeds},
    };
    for (const auto& [key, text] : labels) {
        formatter->label(key, Say(text));
    }
    formatter->column_width(34);
    app.formatter(formatter);
}

// The option or argument a CLI11 message names ("--station: Value 300 not in range...",
// "The following argument was not expected: --what", "ROW is required"), or empty.
std::string NamedIn(const std::string& detail) {
    if (const std::size_t at = detail.find("expected: "); at != std::string::npos) {
        return detail.substr(at + 10);
    }
    if (const std::size_t at = detail.find(" is required");
        at != std::string::npos && detail.find(' ') == at) {
        return detail.substr(0, at);
    }
    // "--station: ..." or "NEW: ...": an option or a positional argument names itself first.
    if (const std::size_t colon = detail.find(':');
        colon != std::string::npos && colon > 0 &&
        detail.substr(0, colon).find(' ') == std::string::npos) {
        return detail.substr(0, colon);
    }
    return {};
}

// A usage error as the user reads it: what is wrong, with the option it concerns; our own
// validators' texts (ranges, sets, decimal numbers) are passed on whole.
std::string UsageMessage(const CLI::ParseError& e) {
    const std::string detail = e.what();
    const std::string named = NamedIn(detail);
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr && !named.empty() &&
        detail.size() > named.size() + 2) {
        return Say(Text::NamedIs, {named, detail.substr(named.size() + 2)}) + Say(Text::SeeHelp);
    }
    std::string what;
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        what = Say(Text::ExtraArguments);
    } else if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        what = Say(Text::MissingArgument);
    } else if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) {
        what = Say(Text::UnreadableValue);
    } else if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
        what = Say(Text::ValueOutOfRange);
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        what = Say(Text::ArgumentCount);
    } else if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
        what = Say(Text::Excluded);
    } else {
        what = Say(Text::CommandLineWrong);
    }
    return (named.empty() ? what : Say(Text::NamedIs, {what, named})) + Say(Text::SeeHelp);
}

// Why `text` is not a decimal whole number in [lo, hi] for `what` (empty when it is one).
std::string WholeRefusal(const std::string& text, long long lo, long long hi,
                         const std::string& what) {
    const toolkit::WholeNumber read = toolkit::ReadWholeNumber(text, lo, hi);
    const auto* refused = std::get_if<toolkit::NumberRefusal>(&read);
    if (refused == nullptr) {
        return {};
    }
    const std::string range = Say(
        Text::RangeIs, {what, std::to_string(refused->least), std::to_string(refused->greatest)});
    if (refused->fault == toolkit::NumberRefusal::Fault::OutOfRange) {
        return Say(Text::NotInRange, {range, text});
    }
    return Say(Text::NotDecimal, {text, range});
}

template <class T>
void Assign(T& target, long long v) {
    target = static_cast<T>(v);
}
template <class T>
void Assign(std::optional<T>& target, long long v) {
    target = static_cast<T>(v);
}

// An option or positional argument that takes a whole number in [lo, hi], read by the
// decimal rule: CLI11 alone would read "010" as octal 8 and "0x10" as 16. `what` names the
// value in a refusal.
template <class T>
CLI::Option* AddWhole(CLI::App* app, const std::string& name, T& target, long long lo, long long hi,
                      Text what, const std::string& description) {
    CLI::Option* option = app->add_option_function<std::string>(
        name,
        [&target, lo, hi](const std::string& text) {
            Assign(target, *toolkit::WholeNumberIn(text, lo, hi));
        },
        description);
    option->check(CLI::Validator(
        [lo, hi, what](std::string& text) { return WholeRefusal(text, lo, hi, Say(what)); }, "",
        ""));
    return option;
}

// The words of a set, as a message lists them: "text、csv 或 json", "text, csv or json".
std::string Listed(const std::vector<std::string>& words) {
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        listed +=
            (i == 0 ? "" : Say(i + 1 == words.size() ? Text::ListOr : Text::ListComma)) + words[i];
    }
    return listed;
}

// Edit distance (insertions, deletions, substitutions), for the nearest command.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The message for a word where a command was expected: the nearest of `commands` when one
// is near (at most two edits, and fewer than the word has letters), else the whole list.
std::string UnknownCommand(const std::string& word, const std::vector<std::string>& commands) {
    std::string nearest;
    std::size_t best = 3;
    for (const std::string& c : commands) {
        const std::size_t d = Distance(word, c);
        if (d < best && d < word.size()) {
            best = d;
            nearest = c;
        }
    }
    std::string text = Say(Text::UnknownCommand, {word});
    text += nearest.empty() ? Say(Text::CommandsAre, {Listed(commands)})
                            : Say(Text::NearestIs, {nearest});
    return text + Say(Text::SeeHelp);
}

// A word where a command was expected that is none, with the commands expected there.
std::optional<std::pair<std::string, std::vector<std::string>>> MisspelledCommand(
    const CLI::App& app, const std::vector<std::string>& args) {
    const CLI::App* level = &app;
    for (const std::string& word : CommandWords(args)) {
        std::vector<std::string> commands;
        const CLI::App* next = nullptr;
        for (const CLI::App* sub : level->get_subcommands({})) {
            commands.push_back(sub->get_name());
            if (sub->get_name() == word) {
                next = sub;
            }
        }
        if (commands.empty()) {
            return std::nullopt;  // a command's own arguments: not a command word
        }
        if (next == nullptr) {
            return std::make_pair(word, commands);
        }
        level = next;
    }
    return std::nullopt;
}

// The tree as it is built: what it holds, the leaves with the Command each selects, and every
// command (leaves and the words above them), for the help's sections.
struct CommandSet {
    ParseScope scope;
    std::vector<std::pair<CLI::App*, Command>> leaves;
    std::vector<CLI::App*> all;

    // Adds `word` under `parent` when the tree holds it; the subcommand, or nullptr.
    template <class TextKind>
    CLI::App* Add(CLI::App* parent, Word word, TextKind description) {
        if (parent == nullptr || !scope.HoldsCommand(word)) {
            return nullptr;
        }
        CLI::App* sub = parent->add_subcommand(std::string(NameOf(word)), Say(description));
        if (const std::optional<Command> command = Selects(word)) {
            leaves.emplace_back(sub, *command);
        } else {
            sub->require_subcommand(1, 1);
        }
        all.push_back(sub);
        return sub;
    }

    // Adds the option of `names` by `add(names)` when the tree holds it.
    template <class Adds>
    void Option(const std::string& names, Adds add) const {
        if (scope.HoldsOption(names)) {
            add(names);
        }
    }
};

// What the main program's parse rests on: its help and version flags, one command.
void Shape(CLI::App& app, const CommandSet& tree) {
    tree.Option("-h,--help",
                [&](const std::string& names) { app.set_help_flag(names, Say(Text::HelpFlag)); });
    tree.Option("--version", [&](const std::string& names) {
        app.set_version_flag(names, std::string("kt7604ctl ") + std::string(kVersion),
                             Say(Text::VersionFlag));
    });
    app.require_subcommand(1, 1);
    app.fallthrough();
}

// The main program's help: its labels, sections and footer; the options added after it are
// in the options' section.
void Describe(CLI::App& app) {
    Labels(app);
    app.option_defaults()->group(Say(Text::GroupOptions));
    app.footer(HelpFooter() + Say(BusText::HelpExamples));
}

// The line every command talks over: port, baud rate, station, timeouts and retries.
void AddLineOptions(CLI::App& app, Options& o, const CommandSet& tree) {
    tree.Option("-p,--port", [&](const std::string& names) {
        app.add_option(names, o.port, Say(Text::PortOption))->type_name("P");
    });
    tree.Option("-b,--baud", [&](const std::string& names) {
        std::vector<std::string> bauds;
        for (const int rate : kStandardBaudRates) {
            bauds.push_back(std::to_string(rate));
        }
        app.add_option_function<std::string>(
               names,
               [&o](const std::string& text) {
                   o.baud = *toolkit::WholeNumberIn(text, 0, kMostBaud);
               },
               Say(Text::BaudOption))
            ->type_name("B")
            ->check(CLI::Validator(
                [bauds](std::string& text) -> std::string {
                    const std::optional<long long> v = toolkit::WholeNumberIn(text, 0, kMostBaud);
                    if (v &&
                        std::find(bauds.begin(), bauds.end(), std::to_string(*v)) != bauds.end()) {
                        return {};
                    }
                    return Say(Text::BaudOneOf, {Listed(bauds), text});
                },
                "", ""));
    });
    tree.Option("-a,--station", [&](const std::string& names) {
        app.add_option_function<std::string>(
               names,
               [&o](const std::string& text) {
                   o.stations = std::get<std::vector<int>>(commands::ParseStationList(text));
                   o.station = o.stations.front();
                   o.stationsTyped = text;
               },
               Say(BusText::StationOption))
            ->type_name("LIST")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    const auto read = commands::ParseStationList(text);
                    const auto* error = std::get_if<commands::StationListError>(&read);
                    return error == nullptr ? std::string() : StationListRefusal(*error, text);
                },
                "", ""));
    });
    tree.Option("-t,--timeout", [&](const std::string& names) {
        AddWhole(&app, names, o.timeoutMs, 1, 60000, Text::WhatTimeout,
                 Say(Text::TimeoutOption, {std::to_string(kDefaultTimeout.count())}))
            ->type_name("MS");
    });
    tree.Option("-r,--retries", [&](const std::string& names) {
        AddWhole(&app, names, o.retries, 0, 100, Text::WhatRetries,
                 Say(Text::RetriesOption, {std::to_string(kDefaultRetries)}))
            ->type_name("N");
    });
    tree.Option("--connect-timeout", [&](const std::string& names) {
        AddWhole(&app, names, o.connectTimeoutMs, 10, 600000, Text::WhatConnectTimeout,
                 Say(Text::ConnectTimeoutOption, {std::to_string(kDefaultConnectTimeout.count())}))
            ->type_name("MS");
    });
}

void AddFormatOption(CLI::App& app, Options& o, const CommandSet& tree) {
    tree.Option("-f,--format", [&](const std::string& names) {
        const std::vector<std::pair<std::string, Format>> formats{
            {"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}};
        std::vector<std::string> formatNames;
        for (const auto& [name, format] : formats) {
            formatNames.push_back(name);
        }
        app.add_option_function<std::string>(
               names,
               [&o, formats](const std::string& text) {
                   for (const auto& [name, format] : formats) {
                       if (name == text) {
                           o.format = format;
                       }
                   }
               },
               Say(Text::FormatOption))
            ->type_name("text|csv|json")
            ->check(CLI::Validator(
                [formatNames](std::string& text) -> std::string {
                    if (std::find(formatNames.begin(), formatNames.end(), text) !=
                        formatNames.end()) {
                        return {};
                    }
                    return Say(Text::FormatOneOf, {Listed(formatNames), text});
                },
                "", ""));
    });
}

constexpr long long kMostCount = 1000000000000LL;

// --lang: the language was taken from the command line before it was parsed (everything the
// parse says is in it); here it is checked and shown in the help.
void AddLanguageOption(CLI::App& app, const CommandSet& tree) {
    tree.Option("--lang", [&](const std::string& names) {
        app.add_option_function<std::string>(
               names, [](const std::string&) {}, Say(Text::LanguageOption))
            ->type_name("zh|en")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    if (LanguageNamed(text)) {
                        return {};
                    }
                    return Say(Text::LanguageOneOf, {Listed({"zh", "en"}), text});
                },
                "", ""));
    });
}

// read, poll and monitor: measurements asked for or pushed.
void AddMeasurementCommands(CLI::App& app, Options& o, CommandSet& tree) {
    tree.Add(&app, Word::Read, Text::ReadCommand);
    if (auto* poll = tree.Add(&app, Word::Poll, Text::PollCommand)) {
        tree.Option("-i,--interval", [&](const std::string& names) {
            AddWhole(poll, names, o.intervalMs, 0, 86400000, Text::WhatInterval,
                     Say(Text::IntervalOption))
                ->type_name("MS");
        });
        tree.Option("-n,--count", [&](const std::string& names) {
            AddWhole(poll, names, o.count, 1, kMostCount, Text::WhatPolls,
                     Say(Text::PollCountOption))
                ->type_name("N");
        });
    }
    if (auto* monitor = tree.Add(&app, Word::Monitor, Text::MonitorCommand)) {
        tree.Option("-n,--count", [&](const std::string& names) {
            AddWhole(monitor, names, o.count, 1, kMostCount, Text::WhatFrames,
                     Say(Text::MonitorCountOption))
                ->type_name("N");
        });
    }
}

// param get, set, save and load.
void AddParameterCommands(CLI::App& app, Options& o, CommandSet& tree) {
    const long long lastRow = sensor::kParameterRows - 1;
    auto* param = tree.Add(&app, Word::Param, Text::ParamCommand);
    if (auto* get = tree.Add(param, Word::ParamGet, Text::ParamGetCommand)) {
        AddWhole(get, "ROW", o.row, 0, lastRow, Text::WhatRow, Say(Text::RowArgument));
    }
    if (auto* set = tree.Add(param, Word::ParamSet, Text::ParamSetCommand)) {
        AddWhole(set, "ROW", o.row, 0, lastRow, Text::WhatRow, Say(Text::RowArgument))->required();
        set->add_option("VALUE", o.value, Say(Text::ValueArgument))->required();
    }
    if (auto* save = tree.Add(param, Word::ParamSave, Text::ParamSaveCommand)) {
        save->add_option("FILE", o.file, Say(Text::FileArgument))->required();
    }
    if (auto* load = tree.Add(param, Word::ParamLoad, Text::ParamLoadCommand)) {
        load->add_option("FILE", o.file, Say(Text::LoadFileArgument))->required();
        tree.Option("--dry-run", [&](const std::string& names) {
            load->add_flag(names, o.dryRun, Say(Text::DryRunFlag));
        });
        tree.Option("--from", [&](const std::string& names) {
            AddWhole(load, names, o.from, sensor::kMinStation, sensor::kMaxStation,
                     Text::WhatStation, Say(BusText::FromOption))
                ->type_name("S");
        });
    }
}

// address get and set.
void AddAddressCommands(CLI::App& app, Options& o, CommandSet& tree) {
    auto* address = tree.Add(&app, Word::Address, Text::AddressCommand);
    tree.Add(address, Word::AddressGet, Text::AddressGetCommand);
    if (auto* set = tree.Add(address, Word::AddressSet, Text::AddressSetCommand)) {
        AddWhole(set, "NEW", o.newAddress, sensor::kMinStation, sensor::kMaxStation,
                 Text::WhatNewAddress, Say(Text::NewArgument))
            ->required();
        tree.Option("--force", [&](const std::string& names) {
            set->add_flag(names, o.force, Say(Text::ForceFlag));
        });
    }
}

void AddScanCommand(CLI::App& app, Options& o, CommandSet& tree) {
    auto* scan = tree.Add(&app, Word::Scan, Text::ScanCommand);
    if (scan == nullptr) {
        return;
    }
    tree.Option("--first", [&](const std::string& names) {
        AddWhole(scan, names, o.first, sensor::kMinStation, sensor::kMaxStation, Text::WhatFirst,
                 Say(Text::FirstOption))
            ->type_name("A");
    });
    tree.Option("--last", [&](const std::string& names) {
        AddWhole(scan, names, o.last, sensor::kMinStation, sensor::kMaxStation, Text::WhatLast,
                 Say(Text::LastOption))
            ->type_name("B");
    });
}

// find and doctor: a sensor nobody wrote down, and what is wrong with a bus.
void AddBusCommands(CLI::App& app, Options& o, CommandSet& tree) {
    if (auto* find = tree.Add(&app, Word::Find, BusText::FindCommand)) {
        tree.Option("--all", [&](const std::string& names) {
            find->add_flag(names, o.findAll, Say(BusText::FindAllOption));
        });
    }
    if (auto* doctor = tree.Add(&app, Word::Doctor, BusText::DoctorCommand)) {
        tree.Option("-n,--count", [&](const std::string& names) {
            AddWhole(doctor, names, o.count, 1, 100000, Text::WhatPolls,
                     Say(BusText::DoctorCountOption))
                ->type_name("N");
        });
    }
}

// Every command and its help option under the help's Chinese section names.
void GroupInHelp(const CommandSet& tree) {
    for (CLI::App* sub : tree.all) {
        sub->group(Say(Text::GroupCommands));
        if (CLI::Option* help = sub->get_help_ptr()) {
            help->group(Say(Text::GroupOptions));
        }
    }
}

// Runs CLI11 over `args`; what to answer instead of running a command (help, version, a
// usage error), or nothing when a command was given whole.
std::optional<ParseOutcome> Parse(CLI::App& app, const std::vector<std::string>& args) {
    ParseOutcome outcome;
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        outcome.out = app.help();
        return outcome;
    } catch (const CLI::CallForVersion&) {
        outcome.out = std::string("kt7604ctl ") + std::string(kVersion) + "\n";
        return outcome;
    } catch (const CLI::ParseError& e) {
        // Help for a command (`kt7604ctl param --help`) names that command.
        if (e.get_exit_code() == 0) {
            outcome.out = app.help();
            return outcome;
        }
        outcome.exitCode = kExitUsage;
        const auto misspelled = MisspelledCommand(app, args);
        outcome.error =
            misspelled ? UnknownCommand(misspelled->first, misspelled->second) : UsageMessage(e);
        return outcome;
    }
    return std::nullopt;
}

// Why the command refuses a list of stations in -a, or empty when it goes over the list: a
// command that speaks to a station speaks to each in turn; the others below have no use for
// one, and a list given them is refused rather than cut to its first station.
std::string ListRefusal(const Options& o) {
    const std::string& list = o.stationsTyped;
    switch (o.command) {
        case Command::AddressSet:
            // Two stations given one new address would garble each other's replies for good.
            return Say(BusText::OneStationOnly, {"address set", list});
        case Command::AddressGet:
            return Say(BusText::AddressGetOneOnly, {list});
        case Command::Scan:
            return Say(BusText::ScanHasItsRange, {list});
        case Command::Monitor:
            return Say(BusText::MonitorHearsAll, {list});
        case Command::Find:
            return Say(BusText::FindTriesEveryOne, {list});
        case Command::Read:
        case Command::Poll:
        case Command::ParamGet:
        case Command::ParamSet:
        case Command::ParamSave:
        case Command::ParamLoad:
        case Command::Doctor:
            return {};
    }
    return {};
}

// The checks that span more than one value of a parsed command line (a scan's range, a
// parameter value against its row); the refusal, or empty. Fills o.registerValue.
std::string CrossCheck(Options& o) {
    if (o.command == Command::Scan && o.first > o.last) {
        return Say(Text::FirstAfterLast, {std::to_string(o.first), std::to_string(o.last)}) +
               Say(Text::SeeHelp);
    }
    if (o.stations.size() > 1) {
        if (const std::string refused = ListRefusal(o); !refused.empty()) {
            return refused + Say(Text::SeeHelp);
        }
    }
    if (o.command == Command::ParamSet) {
        const auto prepared = commands::PrepareParameterWrite(*o.row, o.value);
        if (const auto* refusal = std::get_if<commands::Refusal>(&prepared)) {
            return RefusalText(*refusal, *o.row) + Say(Text::NothingSent);
        }
        o.registerValue = std::get<std::uint16_t>(prepared);
    }
    return {};
}

// Builds the tree `scope` holds and parses `args` on it.
ParseOutcome ParseOn(const ParseScope& scope, const std::vector<std::string>& args) {
    Options o;
    CLI::App app(scope.whole() ? Say(Text::AppDescription) : std::string(), "kt7604ctl");
    CommandSet tree{scope, {}, {}};
    if (scope.whole()) {
        Describe(app);
    }
    Shape(app, tree);
    AddLineOptions(app, o, tree);
    AddFormatOption(app, o, tree);
    AddLanguageOption(app, tree);
    AddMeasurementCommands(app, o, tree);
    AddParameterCommands(app, o, tree);
    AddAddressCommands(app, o, tree);
    AddScanCommand(app, o, tree);
    AddBusCommands(app, o, tree);
    if (scope.whole()) {
        GroupInHelp(tree);
    }

    if (std::optional<ParseOutcome> stop = Parse(app, args)) {
        return *stop;
    }
    for (const auto& [sub, command] : tree.leaves) {
        if (sub->parsed()) {
            o.command = command;
        }
    }
    ParseOutcome outcome;
    if (std::string refusal = CrossCheck(o); !refusal.empty()) {
        outcome.exitCode = kExitUsage;
        outcome.error = std::move(refusal);
        return outcome;
    }
    outcome.options = o;
    return outcome;
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    if (const std::optional<ParseScope> named = ParseScope::Named(args)) {
        ParseOutcome outcome = ParseOn(*named, args);
        if (outcome.options) {
            return outcome;  // the whole tree runs it alike
        }
    }
    return ParseOn(ParseScope::Whole(), args);
}

}  // namespace kt7604::ctl
