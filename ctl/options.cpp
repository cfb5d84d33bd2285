#include "ctl/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "kt7604_version.h"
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

std::string UsageMessage(const CLI::ParseError& e) {
    const std::string named = NamedIn(e.what());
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

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    CLI::App app("kt7604ctl：在终端和脚本中使用 KT7604 环境传感器（Modbus RTU）", "kt7604ctl");
    ChineseLabels(app);
    app.option_defaults()->group("选项");
    app.set_help_flag("-h,--help", "显示帮助并退出");
    app.set_version_flag("--version", std::string("kt7604ctl ") + std::string(kVersion),
                         "显示版本并退出");
    app.footer(HelpFooter());
    app.require_subcommand(1, 1);
    app.fallthrough();

    app.add_option("-p,--port", o.port, "串口：串口号、COMn 或设备路径")->type_name("P");
    app.add_option("-b,--baud", o.baud, "波特率（默认取自 comm.set，否则 9600）")
        ->type_name("B")
        ->check(
            CLI::IsMember(std::vector<int>(kStandardBaudRates.begin(), kStandardBaudRates.end()))
                .description(""));
    app.add_option("-a,--station", o.station, "站号 1..247（默认 1）")
        ->type_name("N")
        ->check(CLI::Range(sensor::kMinStation, sensor::kMaxStation).description(""));
    app.add_option("-t,--timeout", o.timeoutMs,
                   "应答超时，毫秒（默认 " + std::to_string(kDefaultTimeout.count()) + "）")
        ->type_name("MS")
        ->check(CLI::Range(1, 60000).description(""));
    app.add_option("-r,--retries", o.retries,
                   "超时或应答错误后重发的次数（默认 " + std::to_string(kDefaultRetries) + "）")
        ->type_name("N")
        ->check(CLI::Range(0, 100).description(""));
    std::map<std::string, Format> formats{
        {"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}};
    app.add_option("-f,--format", o.format, "输出格式：text、csv 或 json（每行一个对象）")
        ->type_name("text|csv|json")
        ->transform(CLI::CheckedTransformer(formats).description(""));

    auto* read = app.add_subcommand("read", "查询一次测量值（五个量）");
    auto* poll = app.add_subcommand("poll", "按固定周期循环查询，Ctrl+C 结束并输出统计");
    poll->add_option("-i,--interval", o.intervalMs, "周期，毫秒（默认 1000；0 为连续查询）")
        ->type_name("MS")
        ->check(CLI::Range(0, 86400000).description(""));
    poll->add_option("-n,--count", o.count, "查询次数后结束（默认一直查询）")
        ->type_name("N")
        ->check(CLI::Range(1LL, 1000000000000LL).description(""));
    auto* monitor = app.add_subcommand("monitor", "解码传感器主动上传的数据帧");
    monitor->add_option("-n,--count", o.count, "收到多少帧后结束（默认一直监听）")
        ->type_name("N")
        ->check(CLI::Range(1LL, 1000000000000LL).description(""));

    auto* param = app.add_subcommand("param", "读写参数行 0..7");
    param->require_subcommand(1, 1);
    auto* paramGet = param->add_subcommand("get", "读一行参数；不给 ROW 时读全部八行");
    paramGet->add_option("ROW", o.row, "参数行 0..7")->check(CLI::Range(0, 7).description(""));
    auto* paramSet = param->add_subcommand("set", "写一行参数，然后读回核对");
    paramSet->add_option("ROW", o.row, "参数行 0..7")
        ->required()
        ->check(CLI::Range(0, 7).description(""));
    paramSet->add_option("VALUE", o.value, "写入值（第 0 行为缩放系数，如 1.2345）")->required();

    auto* address = app.add_subcommand("address", "读取或修改设备地址");
    address->require_subcommand(1, 1);
    auto* addressGet = address->add_subcommand("get", "读取地址（设备要求线路上只接一个传感器）");
    auto* addressSet = address->add_subcommand("set", "修改地址，然后在新地址确认");
    addressSet->add_option("NEW", o.newAddress, "新地址 1..247")
        ->required()
        ->check(CLI::Range(sensor::kMinStation, sensor::kMaxStation).description(""));

    auto* scan = app.add_subcommand("scan", "查找哪些站号应答测量查询（默认 1..247）");
    scan->add_option("--first", o.first, "起始站号（默认 1）")
        ->type_name("A")
        ->check(CLI::Range(sensor::kMinStation, sensor::kMaxStation).description(""));
    scan->add_option("--last", o.last, "结束站号（默认 247）")
        ->type_name("B")
        ->check(CLI::Range(sensor::kMinStation, sensor::kMaxStation).description(""));

    for (CLI::App* sub : {read, poll, monitor, param, address, scan}) {
        sub->group("命令");
    }
    for (CLI::App* sub : {paramGet, paramSet, addressGet, addressSet}) {
        sub->group("命令");
    }
    for (CLI::App* sub :
         {read, poll, monitor, param, address, scan, paramGet, paramSet, addressGet, addressSet}) {
        if (CLI::Option* help = sub->get_help_ptr()) {
            help->group("选项");
        }
    }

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
        outcome.error = UsageMessage(e);
        return outcome;
    }

    if (read->parsed()) {
        o.command = Command::Read;
    } else if (poll->parsed()) {
        o.command = Command::Poll;
    } else if (monitor->parsed()) {
        o.command = Command::Monitor;
    } else if (paramGet->parsed()) {
        o.command = Command::ParamGet;
    } else if (paramSet->parsed()) {
        o.command = Command::ParamSet;
    } else if (addressGet->parsed()) {
        o.command = Command::AddressGet;
    } else if (addressSet->parsed()) {
        o.command = Command::AddressSet;
    } else {
        o.command = Command::Scan;
    }
    if (o.command == Command::Scan && o.first > o.last) {
        outcome.exitCode = kExitUsage;
        outcome.error = "起始站号 " + std::to_string(o.first) + " 大于结束站号 " +
                        std::to_string(o.last) + "；用 --help 查看用法";
        return outcome;
    }
    outcome.options = o;
    return outcome;
}

}  // namespace kt7604::ctl
