#include "ctl/port_choice.h"

#include "ctl/fault_text.h"
#include "network/network_port.h"

#include <algorithm>

#include "comm_settings/comm_set.h"
#include "serial/line_settings.h"

namespace kt7604::ctl {

namespace {

constexpr int kFallbackBaud = 9600;

}  // namespace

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
    if (baud) {
        choice.baud = *baud;
    } else if (saved && saved->CommRate != 0) {
        choice.baud = saved->CommRate;
    } else {
        choice.baud = kFallbackBaud;
    }
    if (std::find(kStandardBaudRates.begin(), kStandardBaudRates.end(), choice.baud) ==
        kStandardBaudRates.end()) {
        return PortChoiceError{
            kExitConfig, commSet.string() + " 中的波特率 " + std::to_string(choice.baud) + " 无效"};
    }
    return choice;
}

}  // namespace kt7604::ctl
