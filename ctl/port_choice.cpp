/*
 * Settles which device and rate one run uses, from the optional arguments, the comm.set file and
 * the environment, and words the outcome for messages. ChoosePort does the deciding: it reads the
 * file only when an argument is missing, turns the port text into a device, then picks the rate
 * and builds the origin text. Failures come back as the variant's other type, with an exit code
 * that tells a bad argument from a bad file. DescribeLine and MissingPortHint later work from the
 * finished PortChoice and read neither file nor environment themselves.
 */
#include "ctl/port_choice.h"
#include "ctl/fault_text.h"
#include "ctl/texts.h"
#include "network/network_port.h"

#include "comm_settings/comm_set.h"
#include "serial/line_settings.h"

namespace kt7604::ctl {

namespace {

constexpr int kFallbackBaud = 9600;

// A path under the home directory as a user writes it: ~/.config/kt7604/comm.set.
std::string HomeShortened(const std::filesystem::path& path, const EnvironmentLookup& environment) {
    const std::string text = path.string();
    const std::optional<std::string> home = environment("HOME");
    // The slash belongs to the prefix so that only a whole directory name matches: with
    // HOME=/home/al, /home/al/x becomes ~/x while /home/alba/x stays as it is.
    if (home && !home->empty() && *home != "/" && text.starts_with(*home + "/")) {
        return "~" + text.substr(home->size());
    }
    return text;
}

}  // namespace

std::string DescribeLine(const PortChoice& choice) {
    if (network::IsNetworkPortText(choice.device)) {
        return Say(Text::LineOnNetwork,
                   {choice.device, choice.origin});  // the device server sets the rate
    }
    return Say(Text::LineOnSerial, {choice.device, std::to_string(choice.baud), choice.origin});
}

std::string MissingPortHint(const PortChoice& choice, const std::vector<std::string>& present) {
    std::string hint;
    // A choice made by a device path has no number, so the hint then starts directly with the list
    // of devices.
    if (choice.portNumber) {
        const std::string variable = PortDeviceVariable(*choice.portNumber);
        hint = Say(choice.namedByVariable ? Text::PortNamedByVariable : Text::PortByDefault,
                   {std::to_string(*choice.portNumber), choice.device, variable});
    }
    std::string listed;
    for (const std::string& device : present) {
        listed += (listed.empty() ? "" : Say(Text::ListComma)) + device;
    }
    hint += (hint.empty() ? "" : Say(Text::HintSeparator)) +
            (listed.empty() ? Say(Text::NoSerialDevices) : Say(Text::SerialDevicesAre, {listed}));
    return hint;
}

std::variant<PortChoice, PortChoiceError> ChoosePort(const std::optional<std::string>& port,
                                                     const std::optional<int>& baud,
                                                     const std::filesystem::path& commSet,
                                                     const EnvironmentLookup& environment) {
    std::optional<CommSet> saved;
    // With both arguments given the file is not even opened, so a damaged comm.set cannot stop
    // such a run.
    if (!port || !baud) {
        if (const std::optional<std::string> text = ReadCommSetText(commSet)) {
            const ParsedCommSet parsed = ParseCommSet(*text);
            // An unreadable file and an invalid one end alike, with saved empty; the two fields
            // are dereferenced only after Valid().
            if (parsed.Valid()) {
                saved = CommSet{*parsed.CommNum, *parsed.CommRate};
            }
        }
    }
    if (!port && !saved) {
        return PortChoiceError{kExitConfig, Say(Text::NoPortNoCommSet, {commSet.string()})};
    }
    PortChoice choice;
    // Without a port, saved is known to be set here, as the return above took the other case.
    const std::string portText = port ? *port : std::to_string(saved->CommNum);
    const std::optional<std::string> device = DeviceForPortText(portText, environment);
    if (!device) {
        return PortChoiceError{
            port ? kExitUsage : kExitConfig,
            Say(Text::BadPortNumber, {portText, std::to_string(kLastPortNumber)})};
    }
    choice.device = *device;
    if (network::IsNetworkPortText(choice.device)) {
        // Parsed only to catch a bad address early; the choice keeps the text form.
        const auto parsed = network::ParseNetworkPort(choice.device);
        if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
            return PortChoiceError{
                port ? kExitUsage : kExitConfig,
                Say(Text::BadNetworkPort, {choice.device, NetworkAddressFaultText(*fault)})};
        }
    }
    choice.portNumber = PortNumberOf(portText);
    if (choice.portNumber) {
        const std::optional<std::string> named =
            environment(PortDeviceVariable(*choice.portNumber));
        // A variable set to nothing counts as unset.
        choice.namedByVariable = named && !named->empty();
    }
    const std::string file = HomeShortened(commSet, environment);
    std::string portOrigin = file;
    if (port) {
        portOrigin = "--port";
        if (choice.portNumber) {
            portOrigin = Say(
                choice.namedByVariable ? Text::OriginNumberNamed : Text::OriginNumberIs,
                {*port, std::to_string(*choice.portNumber),
                 choice.namedByVariable ? PortDeviceVariable(*choice.portNumber) : choice.device});
        }
    } else if (choice.namedByVariable) {
        portOrigin = Say(Text::OriginFileNamed, {file, std::to_string(*choice.portNumber),
                                                 PortDeviceVariable(*choice.portNumber)});
    }
    std::string baudOrigin;
    if (baud) {
        choice.baud = *baud;
        baudOrigin = Say(Text::BaudFromOption);
    } else if (saved) {
        choice.baud = saved->CommRate != 0 ? saved->CommRate : kFallbackBaud;
        baudOrigin = Say(Text::BaudFromFile, {file});
    } else {
        // Reached only with a port argument, no rate and no usable file.
        choice.baud = kFallbackBaud;
        baudOrigin = Say(Text::BaudByDefault);
    }
    // Both given: one text covers both. Neither given: the file's origin stands alone. One given:
    // the two sources differ and both are named.
    if (port && baud) {
        // Chinese puts no blank after a closing bracket of its own.
        choice.origin =
            Say(portOrigin.ends_with("）") ? Text::OriginBracketAndBaud : Text::OriginAndBaud,
                {portOrigin});
    } else if (!port && !baud) {
        choice.origin = portOrigin;
    } else {
        choice.origin = Say(Text::OriginWithBaud, {portOrigin, baudOrigin});
    }
    if (network::IsNetworkPortText(choice.device)) {
        choice.origin = portOrigin;  // the device server or gateway sets the line's rate
    }
    // Tests the final rate, after a saved 0 has become 9600, so the 0 itself is not what gets
    // judged.
    if (!IsStandardBaudRate(choice.baud)) {
        return PortChoiceError{kExitConfig, Say(Text::BadCommSetBaud,
                                                {commSet.string(), std::to_string(choice.baud)})};
    }
    return choice;
}

}  // namespace kt7604::ctl
