#include "ctl/port_choice.h"

#include "ctl/fault_text.h"
#include "network/network_port.h"

#include <algorithm>

#include "comm_settings/comm_set.h"
#include "serial/line_settings.h"

namespace kt7604::ctl {

namespace {

constexpr int kFallbackBaud = 9600;

// A path under the home directory as a user writes it: ~/.config/kt7604/comm.set.
std::string HomeShortened(const std::filesystem::path& path, const EnvironmentLookup& environment) {
    const std::string text = path.string();
    const std::optional<std::string> home = environment("HOME");
    if (home && !home->empty() && *home != "/" && text.starts_with(*home + "/")) {
        return "~" + text.substr(home->size());
    }
    return text;
}

}  // namespace

std::string DescribeLine(const PortChoice& choice) {
    if (network::IsNetworkPortText(choice.device)) {
        return choice.device + "，来自 " + choice.origin;  // the device server sets the rate
    }
    return choice.device + "，" + std::to_string(choice.baud) + " 波特，来自 " + choice.origin;
}

std::string MissingPortHint(const PortChoice& choice, const std::vector<std::string>& present) {
    std::string hint;
    if (choice.portNumber) {
        const std::string variable = PortDeviceVariable(*choice.portNumber);
        hint = "COM" + std::to_string(*choice.portNumber) + " 对应 " + choice.device +
               (choice.namedByVariable ? "（由环境变量 " + variable + " 指定）"
                                       : "；可用环境变量 " + variable + " 指定其他设备（如 " +
                                             variable + "=/dev/ttyUSB0）") +
               "，或用 --port 直接给出设备路径";
    }
    std::string listed;
    for (const std::string& device : present) {
        listed += (listed.empty() ? "" : "、") + device;
    }
    hint += (hint.empty() ? "" : "；") +
            (listed.empty() ? std::string("本机没有找到串口设备（USB 转换器是否已插好？）")
                            : "本机现有的串口设备：" + listed);
    return hint;
}

std::variant<PortChoice, PortChoiceError> ChoosePort(const std::optional<std::string>& port,
                                                     const std::optional<int>& baud,
                                                     const std::filesystem::path& commSet,
                                                     const EnvironmentLookup& environment) {
    std::optional<CommSet> saved;
    if (!port || !baud) {
        if (const std::optional<std::string> text = ReadCommSetText(commSet)) {
            const ParsedCommSet parsed = ParseCommSet(*text);
            if (parsed.Valid()) {
                saved = CommSet{*parsed.CommNum, *parsed.CommRate};
            }
        }
    }
    if (!port && !saved) {
        return PortChoiceError{kExitConfig, "未给 --port，且无法读取 " + commSet.string() +
                                                "（应为一行“串口号,波特率”，如 4,9600）"};
    }
    PortChoice choice;
    const std::string portText = port ? *port : std::to_string(saved->CommNum);
    const std::optional<std::string> device = DeviceForPortText(portText, environment);
    if (!device) {
        return PortChoiceError{
            port ? kExitUsage : kExitConfig,
            "串口号 " + portText + " 无效（应为 1.." + std::to_string(kLastPortNumber) + "）"};
    }
    choice.device = *device;
    if (network::IsNetworkPortText(choice.device)) {
        const auto parsed = network::ParseNetworkPort(choice.device);
        if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
            return PortChoiceError{
                port ? kExitUsage : kExitConfig,
                "网络端口 " + choice.device + " 无效：" + NetworkAddressFaultText(*fault)};
        }
    }
    choice.portNumber = PortNumberOf(portText);
    if (choice.portNumber) {
        const std::optional<std::string> named =
            environment(PortDeviceVariable(*choice.portNumber));
        choice.namedByVariable = named && !named->empty();
    }
    const std::string file = HomeShortened(commSet, environment);
    std::string portOrigin = file;
    if (port) {
        portOrigin = "--port";
        if (choice.portNumber) {
            portOrigin +=
                " " + *port + "（COM" + std::to_string(*choice.portNumber) +
                (choice.namedByVariable ? " 由 " + PortDeviceVariable(*choice.portNumber) + " 指定"
                                        : " 即 " + choice.device) +
                "）";
        }
    } else if (choice.namedByVariable) {
        portOrigin += "（COM" + std::to_string(*choice.portNumber) + " 由 " +
                      PortDeviceVariable(*choice.portNumber) + " 指定）";
    }
    std::string baudOrigin;
    if (baud) {
        choice.baud = *baud;
        baudOrigin = "来自 --baud";
    } else if (saved) {
        choice.baud = saved->CommRate != 0 ? saved->CommRate : kFallbackBaud;
        baudOrigin = "来自 " + file;
    } else {
        choice.baud = kFallbackBaud;
        baudOrigin = "为默认值";
    }
    if (port && baud) {
        choice.origin = portOrigin + (portOrigin.ends_with("）") ? "和 --baud" : " 和 --baud");
    } else if (!port && !baud) {
        choice.origin = portOrigin;
    } else {
        choice.origin = portOrigin + "，波特率" + baudOrigin;
    }
    if (network::IsNetworkPortText(choice.device)) {
        choice.origin = portOrigin;  // the device server or gateway sets the line's rate
    }
    if (std::find(kStandardBaudRates.begin(), kStandardBaudRates.end(), choice.baud) ==
        kStandardBaudRates.end()) {
        return PortChoiceError{
            kExitConfig, commSet.string() + " 中的波特率 " + std::to_string(choice.baud) + " 无效"};
    }
    return choice;
}

}  // namespace kt7604::ctl
