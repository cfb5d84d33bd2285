#include "ctl/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <variant>

#include "commands/parameter_commands.h"
#include "ctl/parameter_refusal.h"
#include "kt7604_version.h"
#include "sensor/number_input.h"
#include "sensor/registers.h"
#include "serial/line_settings.h"

namespace kt7604::ctl {

namespace {

std::string HelpFooter() {
    std::ostringstream f;
    f << "\n--port 可以是串口号（4 或 COM4，与主程序相同：环境变量 KT7604_COM<N> 指定的设备，"
         "否则 /dev/ttyS<N-1>）或设备路径（/dev/ttyUSB0、/dev/pts/3）。未给 --port 或 --baud 时，"
         "按主程序的方式读取程序旁的 comm.set。\n"
      << "超时默认 " << kDefaultTimeout.count()
      << " ms：9600 波特时最长的一次交换（8 字节请求、53 字节应答）在线路上约 64 ms，USB "
         "转换器每个方向最多延迟 16 ms，再留给传感器足够的应答时间；线路不通时也不会久等。"
         "超时从请求发完算起，到应答的第一个字节。scan 默认用自己的 "
      << kScanTimeout.count()
      << " ms 且不重试（给了 --timeout / --retries 时用给定值）。\n"
         "网络端口（tcp://主机:端口、rtu+tcp://主机:端口）的连接默认最多等 "
      << kDefaultConnectTimeout.count()
      << " ms（--connect-timeout 可改）：主机关机或不可达时，到时以退出状态 74 结束。\n"
         "所有数字均按十进制读取（010 即 10），不接受 0x 等前缀；除第 0 行参数外不接受小数。\n"
         "每个应答都经过校验（校验码、站号、功能码、字节数、长度）；错误的应答绝不作为读数输出。\n"
         "读数输出到标准输出（每行立即刷新），其他信息输出到标准错误；json 格式下错误也是一行 "
         "JSON：{\"error\":{\"category\":…,\"message\":…}}。\n\n"
      << ExitCodeTable();
    return f.str();
}

// CLI11's own texts in Chinese, so that --help speaks one language.
void ChineseLabels(CLI::App& app) {
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "用法");
    formatter->label("OPTIONS", "选项");
    formatter->label("SUBCOMMAND", "命令");
    formatter->label("SUBCOMMANDS", "命令");
    formatter->label("Positionals", "参数");
    formatter->label("REQUIRED", "必需");
    formatter->label("TEXT", "文本");
    formatter->label("INT", "整数");
    formatter->label("Excludes", "不可与之同用");
    formatter->label("Needs", "需要");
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
        return named + "：" + detail.substr(named.size() + 2) + "；用 --help 查看用法";
    }
    std::string what;
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        what = "多余的参数";
    } else if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        what = "缺少必需的命令或参数";
    } else if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) {
        what = "参数值无法识别";
    } else if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
        what = "参数值不在允许范围内";
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        what = "参数个数不对";
    } else if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
        what = "参数不能同时使用";
    } else {
        what = "命令行有误";
    }
    return what + (named.empty() ? "" : "：" + named) + "；用 --help 查看用法";
}

// Why `text` is not a decimal whole number in [lo, hi] for `what` (empty when it is one).
std::string WholeRefusal(const std::string& text, long long lo, long long hi,
                         const std::string& what) {
    const std::string range = what + "应为 " + std::to_string(lo) + ".." + std::to_string(hi);
    const std::optional<long long> v = ParseDecimalInteger(text);
    if (!v) {
        return "“" + text + "”不是十进制整数，" + range +
               "（如 010 即 10，不接受 0x 等前缀和小数）";
    }
    if (*v < lo || *v > hi) {
        return range + "，“" + text + "”不在其中";
    }
    return {};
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
// decimal rule: CLI11 alone would read "010" as octal 8 and "0x10" as 16.
template <class T>
CLI::Option* AddWhole(CLI::App* app, const std::string& name, T& target, long long lo, long long hi,
                      const std::string& what, const std::string& description) {
    CLI::Option* option = app->add_option_function<std::string>(
        name, [&target](const std::string& text) { Assign(target, *ParseDecimalInteger(text)); },
        description);
    option->check(CLI::Validator(
        [lo, hi, what](std::string& text) { return WholeRefusal(text, lo, hi, what); }, "", ""));
    return option;
}

// The words of a set, as a message lists them: "text、csv 或 json".
std::string Listed(const std::vector<std::string>& words) {
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        listed += (i == 0 ? "" : i + 1 == words.size() ? " 或 " : "、") + words[i];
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
    std::string text = "未知命令“" + word + "”";
    text += nearest.empty() ? "；可用的命令：" + Listed(commands) : "，最接近的是 " + nearest;
    return text + "；用 --help 查看用法";
}

// The command words of the command line, skipping the options and the values they take.
std::vector<std::string> CommandWords(const std::vector<std::string>& args) {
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
                                                         "--connect-timeout"};
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            break;  // what follows are values (param set 2 -- -1)
        }
        if (std::find(kTakeAValue.begin(), kTakeAValue.end(), a) != kTakeAValue.end()) {
            ++i;
        } else if (!a.empty() && a.front() != '-') {
            words.push_back(a);
        }
    }
    return words;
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

// The leaf commands a group adds, each with the Command it selects, and every command of
// the group (leaves and the words above them), for the help's sections.
struct CommandSet {
    std::vector<std::pair<CLI::App*, Command>> leaves;
    std::vector<CLI::App*> all;

    CLI::App* Group(CLI::App* sub) {
        all.push_back(sub);
        return sub;
    }
    CLI::App* Leaf(CLI::App* sub, Command command) {
        leaves.emplace_back(sub, command);
        return Group(sub);
    }
};

// The main program's texts, help and version.
void Describe(CLI::App& app) {
    ChineseLabels(app);
    app.option_defaults()->group("选项");
    app.set_help_flag("-h,--help", "显示帮助并退出");
    app.set_version_flag("--version", std::string("kt7604ctl ") + std::string(kVersion),
                         "显示版本并退出");
    app.footer(HelpFooter());
    app.require_subcommand(1, 1);
    app.fallthrough();
}

// The line every command talks over: port, baud rate, station, timeouts and retries.
void AddLineOptions(CLI::App& app, Options& o) {
    app.add_option("-p,--port", o.port, "串口：串口号、COMn 或设备路径")->type_name("P");
    std::vector<std::string> bauds;
    for (const int rate : kStandardBaudRates) {
        bauds.push_back(std::to_string(rate));
    }
    app.add_option_function<std::string>(
           "-b,--baud", [&o](const std::string& text) { o.baud = *ParseDecimalInteger(text); },
           "波特率（默认取自 comm.set，否则 9600）")
        ->type_name("B")
        ->check(CLI::Validator(
            [bauds](std::string& text) -> std::string {
                const std::optional<long long> v = ParseDecimalInteger(text);
                if (v && std::find(bauds.begin(), bauds.end(), std::to_string(*v)) != bauds.end()) {
                    return {};
                }
                return "波特率应为 " + Listed(bauds) + " 之一，“" + text + "”不在其中";
            },
            "", ""));
    AddWhole(&app, "-a,--station", o.station, sensor::kMinStation, sensor::kMaxStation, "站号",
             "站号 1..247（默认 1）")
        ->type_name("N");
    AddWhole(&app, "-t,--timeout", o.timeoutMs, 1, 60000, "应答超时",
             "应答超时，毫秒（默认 " + std::to_string(kDefaultTimeout.count()) + "）")
        ->type_name("MS");
    AddWhole(&app, "-r,--retries", o.retries, 0, 100, "重发次数",
             "超时或应答错误后重发的次数（默认 " + std::to_string(kDefaultRetries) + "）")
        ->type_name("N");
    AddWhole(
        &app, "--connect-timeout", o.connectTimeoutMs, 10, 600000, "连接超时",
        "网络端口的连接超时，毫秒（默认 " + std::to_string(kDefaultConnectTimeout.count()) + "）")
        ->type_name("MS");
}

void AddFormatOption(CLI::App& app, Options& o) {
    const std::vector<std::pair<std::string, Format>> formats{
        {"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}};
    std::vector<std::string> formatNames;
    for (const auto& [name, format] : formats) {
        formatNames.push_back(name);
    }
    app.add_option_function<std::string>(
           "-f,--format",
           [&o, formats](const std::string& text) {
               for (const auto& [name, format] : formats) {
                   if (name == text) {
                       o.format = format;
                   }
               }
           },
           "输出格式：text、csv 或 json（每行一个对象）")
        ->type_name("text|csv|json")
        ->check(CLI::Validator(
            [formatNames](std::string& text) -> std::string {
                if (std::find(formatNames.begin(), formatNames.end(), text) != formatNames.end()) {
                    return {};
                }
                return "输出格式应为 " + Listed(formatNames) + "，“" + text + "”不在其中";
            },
            "", ""));
}

constexpr long long kMostCount = 1000000000000LL;

// read, poll and monitor: measurements asked for or pushed.
void AddMeasurementCommands(CLI::App& app, Options& o, CommandSet& tree) {
    tree.Leaf(app.add_subcommand("read", "查询一次测量值（五个量）"), Command::Read);
    auto* poll = tree.Leaf(app.add_subcommand("poll", "按固定周期循环查询，Ctrl+C 结束并输出统计"),
                           Command::Poll);
    AddWhole(poll, "-i,--interval", o.intervalMs, 0, 86400000, "周期",
             "周期，毫秒（默认 1000；0 为连续查询）")
        ->type_name("MS");
    AddWhole(poll, "-n,--count", o.count, 1, kMostCount, "查询次数",
             "查询次数后结束（默认一直查询）")
        ->type_name("N");
    auto* monitor =
        tree.Leaf(app.add_subcommand("monitor", "解码传感器主动上传的数据帧"), Command::Monitor);
    AddWhole(monitor, "-n,--count", o.count, 1, kMostCount, "帧数",
             "收到多少帧后结束（默认一直监听）")
        ->type_name("N");
}

// param get, set, save and load.
void AddParameterCommands(CLI::App& app, Options& o, CommandSet& tree) {
    const long long lastRow = sensor::kParameterRows - 1;
    auto* param =
        tree.Group(app.add_subcommand("param", "读写参数行 0..7，保存到文件或从文件写入"));
    param->require_subcommand(1, 1);
    auto* get = tree.Leaf(param->add_subcommand("get", "读一行参数；不给 ROW 时读全部八行"),
                          Command::ParamGet);
    AddWhole(get, "ROW", o.row, 0, lastRow, "参数行", "参数行 0..7");
    auto* set =
        tree.Leaf(param->add_subcommand("set", "写一行参数，然后读回核对"), Command::ParamSet);
    AddWhole(set, "ROW", o.row, 0, lastRow, "参数行", "参数行 0..7")->required();
    set->add_option("VALUE", o.value, "写入值（第 0 行为缩放系数，如 1.2345）")->required();

    auto* save = tree.Leaf(param->add_subcommand("save", "读全部八行参数，存入 JSON 文件"),
                           Command::ParamSave);
    save->add_option("FILE", o.file, "参数文件")->required();
    auto* load = tree.Leaf(
        param->add_subcommand("load", "把参数文件中的各行按行号顺序写入 --station，逐行读回核对"),
        Command::ParamLoad);
    load->add_option("FILE", o.file, "参数文件（param save 所写）")->required();
    load->add_flag("--dry-run", o.dryRun, "只读出并显示将改变的行，不写入");
}

// address get and set.
void AddAddressCommands(CLI::App& app, Options& o, CommandSet& tree) {
    auto* address = tree.Group(app.add_subcommand("address", "读取或修改设备地址"));
    address->require_subcommand(1, 1);
    tree.Leaf(address->add_subcommand("get", "读取地址（设备要求线路上只接一个传感器）"),
              Command::AddressGet);
    auto* set =
        tree.Leaf(address->add_subcommand("set", "先确认新地址无人应答，再修改地址并在新地址确认"),
                  Command::AddressSet);
    AddWhole(set, "NEW", o.newAddress, sensor::kMinStation, sensor::kMaxStation, "新地址",
             "新地址 1..247")
        ->required();
    set->add_flag("--force", o.force, "不检查新地址是否已有站点应答");
}

void AddScanCommand(CLI::App& app, Options& o, CommandSet& tree) {
    auto* scan = tree.Leaf(app.add_subcommand("scan", "查找哪些站号应答测量查询（默认 1..247）"),
                           Command::Scan);
    AddWhole(scan, "--first", o.first, sensor::kMinStation, sensor::kMaxStation, "起始站号",
             "起始站号（默认 1）")
        ->type_name("A");
    AddWhole(scan, "--last", o.last, sensor::kMinStation, sensor::kMaxStation, "结束站号",
             "结束站号（默认 247）")
        ->type_name("B");
}

// Every command and its help option under the help's Chinese section names.
void GroupInHelp(const CommandSet& tree) {
    for (CLI::App* sub : tree.all) {
        sub->group("命令");
        if (CLI::Option* help = sub->get_help_ptr()) {
            help->group("选项");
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

// The checks that span more than one value of a parsed command line (a scan's range, a
// parameter value against its row); the refusal, or empty. Fills o.registerValue.
std::string CrossCheck(Options& o) {
    if (o.command == Command::Scan && o.first > o.last) {
        return "起始站号 " + std::to_string(o.first) + " 大于结束站号 " + std::to_string(o.last) +
               "；用 --help 查看用法";
    }
    if (o.command == Command::ParamSet) {
        const auto prepared = commands::PrepareParameterWrite(*o.row, o.value);
        if (const auto* refusal = std::get_if<commands::Refusal>(&prepared)) {
            return RefusalText(*refusal, *o.row) + "，未发送任何请求";
        }
        o.registerValue = std::get<std::uint16_t>(prepared);
    }
    return {};
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    CLI::App app("kt7604ctl：在终端和脚本中使用 KT7604 环境传感器（Modbus RTU）", "kt7604ctl");
    Describe(app);
    AddLineOptions(app, o);
    AddFormatOption(app, o);
    CommandSet tree;
    AddMeasurementCommands(app, o, tree);
    AddParameterCommands(app, o, tree);
    AddAddressCommands(app, o, tree);
    AddScanCommand(app, o, tree);
    GroupInHelp(tree);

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

}  // namespace kt7604::ctl
