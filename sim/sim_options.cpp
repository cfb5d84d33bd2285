/*
 * Turns the command line into SimOptions or one error text, and holds the help text. ParseOptions
 * registers the options with CLI11; their callbacks check each value and fill the options while
 * the line is parsed, and the first refusal is kept. Rules that join several options are tested
 * only after parsing, so they do not depend on the order in which the options were typed. The two
 * list parsers above it return nothing on a bad item, and the callbacks word the message.
 */
#include "sim/sim_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/line_speed.h"
#include "sim/station_settings.h"
#include "toolkit/whole_number.h"

namespace kt7604::sim {
namespace {

// The centres --temperature takes, in degC: the range of a sensor for indoor and outdoor air.
constexpr long kLeastTemperature = -60;
// HelpText repeats both ends as -60..100, so a change here needs one there.
constexpr long kGreatestTemperature = 100;

// A whole number by the one rule of every program; the callers hold it to their ranges.
std::optional<long> ParseLong(std::string_view text) {
    // The bounds are those of long, whose width differs between platforms, so the cast below can't
    // lose digits.
    const std::optional<long long> value = toolkit::WholeNumberIn(
        text, std::numeric_limits<long>::min(), std::numeric_limits<long>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<long>(*value);
}

// Five whole numbers 0..65535 separated by commas; the temperature may also be -32768..-1,
// sent in two's complement as the sensor sends a temperature below zero.
std::optional<Readings> ParseReadings(std::string_view text) {
    Readings readings{};
    for (int i = 0; i < sensor::kMeasurementCount; ++i) {
        const std::size_t comma = text.find(',');
        // A comma must follow each value but the last. Four values fail at the fourth, which has
        // no comma after it; six fail at the fifth, which has one.
        if ((comma == std::string_view::npos) != (i == sensor::kMeasurementCount - 1)) {
            return std::nullopt;
        }
        const std::optional<long> value = ParseLong(text.substr(0, comma));
        const long least = i == sensor::kTemperature ? -32768 : 0;
        if (!value || *value < least || *value > 65535) {
            return std::nullopt;
        }
        // Keeping the low 16 bits gives the two's complement form: -5 becomes 65531, while
        // 0..65535 stay as they are.
        readings[i] = static_cast<std::uint16_t>(*value & 0xFFFF);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return readings;
}

// A list of stations: "5", "1,2,5", "1-8" or a mix ("1-4,7"), each in 1..247, none twice.
std::optional<std::vector<int>> ParseAddressList(std::string_view text) {
    std::vector<int> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const std::optional<long> first = ParseLong(item.substr(0, dash));
        // A single number is treated as a range of one, so "5" runs through the same checks as
        // "5-5".
        const std::optional<long> last =
            dash == std::string_view::npos ? first : ParseLong(item.substr(dash + 1));
        // Testing the low end against the least station and the high end against the greatest is
        // enough, because the last test keeps the two in order. "8-1" is refused by that test.
        if (!first || !last || *first < sensor::kMinStation || *last > sensor::kMaxStation ||
            *first > *last) {
            return std::nullopt;
        }
        for (long a = *first; a <= *last; ++a) {
            // Overlaps between items count as repeats: "1-4,3" is refused when the 3 is met. The
            // range check above has already limited this loop to 247 turns.
            if (std::find(out.begin(), out.end(), a) != out.end()) {
                return std::nullopt;
            }
            out.push_back(static_cast<int>(a));
        }
        if (comma == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

// Exactly one half of the result is filled: options with an empty error, or no options and a
// message. Refused values are reported first, then unknown options, then conflicts between
// options. The callbacks refer to locals of this function, so parsing has to finish before it
// returns.
OptionsParse ParseOptions(std::span<const std::string_view> args) {
    SimOptions o;
    // The first refusal of the command line, in its order: each option's callback runs as the
    // option is met.
    std::string error;
    const auto refuse = [&error](std::string why) {
        // Later refusals are ignored, so the user sees the first problem on the line, and the
        // general messages after parsing can't replace a precise one.
        if (error.empty()) {
            error = std::move(why);
        }
    };
    CLI::App app("kt7604-sim");
    // --help and --version are flags like the others; the caller prints the texts.
    app.set_help_flag();
    // Unknown arguments are collected instead of thrown, so that they can be reported below in
    // this program's own words.
    app.allow_extras();
    // CLI11 copies these defaults into an option when it is added, so this must come before the
    // options below. A repeated option is then accepted and its last value stands.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("-h,--help", o.help);
    app.add_flag("--version", o.version);
    app.add_flag("--log", o.log);
    app.add_flag("--paced", o.paced);
    app.add_flag("--absent-unit-exception", o.absentUnitException);
    app.add_flag("--fault-pushes", o.faults.pushes);

    // The options that take a value, for the message when one is given none.
    std::vector<std::string> valued;
    const auto withValue = [&](const std::string& name,
                               std::function<void(const std::string&)> take) {
        // Recording the name here is what lets the handler below say which option lacks its value.
        // An option added without this helper would get only the general message.
        valued.push_back(name);
        // The callback runs at each appearance of the option, not once at the end. "--baud 0
        // --baud 9600" is therefore refused for its first value, although the second is fine.
        app.add_option_function<std::string>(name, std::move(take))->trigger_on_parse();
    };
    // Options that take a whole number, with the least and greatest value allowed.
    const auto number = [&](const std::string& name, long least, long greatest,
                            std::function<void(long)> set) {
        // The name, the limits and `set` are copied, since the callback runs during the parse,
        // long after this helper has returned. Only `refuse`, which lives as long as the parse, is
        // taken by reference.
        withValue(name, [=, &refuse](const std::string& text) {
            const std::optional<long> value = ParseLong(text);
            if (!value || *value < least || *value > greatest) {
                refuse(name + " takes a whole number from " + std::to_string(least) + " to " +
                       std::to_string(greatest) + ", not '" + text + "'");
                return;
            }
            set(*value);
        });
    };
    // The lower limit keeps the rate from being zero, which InterFrameSilence divides by, and the
    // upper one fits an int. A number in range such as 12345 passes here and is refused at the end
    // as not a standard rate.
    number("--baud", 1, 4'000'000, [&](long v) {
        o.baud = static_cast<int>(v);
        o.baudGiven = true;
    });
    number("--drop-every", 1, 1'000'000, [&](long v) { o.faults.dropEvery = v; });
    number("--bad-crc-every", 1, 1'000'000, [&](long v) { o.faults.badCrcEvery = v; });
    number("--short-every", 1, 1'000'000, [&](long v) { o.faults.shortEvery = v; });
    number("--split-every", 1, 1'000'000, [&](long v) { o.faults.splitEvery = v; });
    number("--stray-every", 1, 1'000'000, [&](long v) { o.faults.strayEvery = v; });
    number("--wrong-station-every", 1, 1'000'000, [&](long v) { o.faults.wrongStationEvery = v; });
    number("--split-gap-ms", 0, 60'000,
           [&](long v) { o.faults.splitGap = std::chrono::milliseconds(v); });
    number("--delay-ms", 0, 60'000, [&](long v) { o.faults.delay = std::chrono::milliseconds(v); });
    number("--temperature", kLeastTemperature, kGreatestTemperature,
           [&](long v) { o.temperatureCentre = static_cast<int>(v); });

    const auto list = [&](const std::string& name, std::vector<int>& out) {
        // `name` is a parameter of the helper and has to be copied, while `out` refers to a field
        // of `o`, which is still there when the callback runs.
        withValue(name, [&, name](const std::string& text) {
            std::optional<std::vector<int>> parsed = ParseAddressList(text);
            if (!parsed) {
                refuse(name + " takes a whole number from " + std::to_string(sensor::kMinStation) +
                       " to " + std::to_string(sensor::kMaxStation) +
                       ", a list such as 1,2,5 or a range such as 1-8 (each station once), not '" +
                       text + "'");
                return;
            }
            // The new list replaces the old one whole: "--address 5" drops the default station 1,
            // and a repeated option does not add to the earlier list.
            out = std::move(*parsed);
        });
    };
    list("--address", o.addresses);
    list("--silent", o.silent);
    list("--twin", o.twins);

    std::string listen;
    const auto path = [&](const std::string& name, std::string& out) {
        withValue(name, [&, name](const std::string& text) {
            // An empty path is refused because the checks below read an empty string as "option
            // not given".
            if (text.empty()) {
                refuse(name + " needs a non-empty path");
                return;
            }
            out = text;
        });
    };
    path("--link", o.link);
    path("--device", o.device);
    path("--state", o.state);
    path("--listen", listen);

    const std::string kMeasurementsRule =
        "--measurements takes five whole numbers from 0 to 65535 separated by commas (the "
        "temperature may be below zero, from -32768), for example 500,600,22,45,1013 or "
        "500,600,-5,45,1013";
    withValue("--measurements", [&](const std::string& text) {
        // The parsed readings are stored and tested in one step. A refused text leaves the field
        // empty, but the options are not returned in that case.
        if (!(o.measurements = ParseReadings(text))) {
            refuse(kMeasurementsRule);
        }
    });

    // CLI11 takes its arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        // An option at the end, or before another option, with no value of its own.
        for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
            const bool takesValue =
                std::find(valued.begin(), valued.end(), args[i]) != valued.end();
            if (takesValue && (i + 1 == args.size() || args[i + 1].starts_with("-"))) {
                refuse(args[i] == "--measurements" ? kMeasurementsRule
                                                   : std::string(args[i]) + " needs a value");
            }
        }
        // The fallback when the search names no option; it does nothing if an error is already
        // set.
        refuse("the command line does not fit the options; see --help");
    } catch (const CLI::ParseError& e) {
        refuse(e.what());
    }
    if (!error.empty()) {
        return {std::nullopt, error};
    }
    if (const std::vector<std::string> unknown = app.remaining(); !unknown.empty()) {
        return {std::nullopt, "unknown option '" + unknown.front() + "'"};
    }
    if (!listen.empty()) {
        // Two kinds of fault get two messages: text that is no network port shows both accepted
        // forms, while a port text with a faulty address gets the reason for that fault.
        if (!network::IsNetworkPortText(listen)) {
            return {std::nullopt,
                    "--listen takes tcp://HOST:PORT (Modbus TCP) or "
                    "rtu+tcp://HOST:PORT (RTU over TCP), not '" +
                        listen + "'"};
        }
        const auto parsed = network::ParseNetworkPort(listen, network::AddressUse::Listen);
        if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
            return {std::nullopt,
                    "--listen " + listen + " " + std::string(network::AddressFaultText(*fault))};
        }
        o.listen = std::get<network::NetworkPort>(parsed);
        if (!o.device.empty() || !o.link.empty()) {
            return {std::nullopt,
                    "--listen serves the network instead of a line; it does not go "
                    "with --device or --link"};
        }
    }
    // The first test guards the second, so the mode is read only when --listen was given. An
    // rtu+tcp listener is refused here just like a missing one.
    if (o.absentUnitException && (!o.listen || o.listen->mode != network::NetworkMode::ModbusTcp)) {
        return {std::nullopt,
                "--absent-unit-exception is how a Modbus TCP gateway answers; it "
                "needs --listen tcp://..."};
    }
    if (!o.device.empty() && !o.link.empty()) {
        return {std::nullopt,
                "--link makes a link to a pseudo-terminal; it does not go with --device"};
    }
    if (o.paced && o.listen) {
        return {std::nullopt,
                "--paced gives the replies on a line its wire time; it does not go "
                "with --listen"};
    }
    // Checked against the final address list, so "--silent 2 --address 1,2" is accepted in either
    // order. "--silent 2" alone is refused, because the default list holds only station 1.
    for (int s : o.silent) {
        if (std::find(o.addresses.begin(), o.addresses.end(), s) == o.addresses.end()) {
            return {std::nullopt, "--silent " + std::to_string(s) +
                                      " names a station that --address does not put on the line"};
        }
    }
    for (int s : o.twins) {
        if (std::find(o.addresses.begin(), o.addresses.end(), s) == o.addresses.end()) {
            return {std::nullopt, "--twin " + std::to_string(s) +
                                      " names a station that --address does not put on the line"};
        }
    }
    // The list is never empty here: it starts as {1}, and ParseAddressList returns at least one
    // station or refuses. The order typed counts, so "--address 5,1" gives 5.
    o.address = o.addresses.front();
    if (!IsStandardRate(o.baud)) {
        return {std::nullopt, "--baud " + std::to_string(o.baud) + " is not a standard line rate"};
    }
    return {o, {}};
}

std::string HelpText() {
    // A raw string, printed as it stands: line breaks and indents are part of the output, and a
    // closing parenthesis directly followed by a double quote would end it. The limits and
    // defaults are typed by hand, so they must follow changes in ParseOptions and SimOptions. The
    // 27.97 ms under --paced is 8 request and 15 reply bytes at 10 bits each, 230 / 9600 s = 23.96
    // ms, plus the 4.01 ms of InterFrameSilence(9600).
    return R"(Usage: kt7604-sim [options]

A simulated KT7604 environmental sensor: a Modbus RTU station on a pseudo-terminal.
The first line on stdout is the device path for the tool (e.g. /dev/pts/7). Runs until
SIGINT or SIGTERM.

Line:
  --link PATH        also make a symlink PATH to that device (removed on exit)
  --device PATH      serve an existing serial device instead of a pseudo-terminal
  --baud N           line rate, default 9600; also sets the inter-frame silence
                     (3.5 characters, 1.75 ms above 19200). Given on a pseudo-
                     terminal, the station hears only this rate, as a real sensor:
                     a request sent while the far end has set the line to another
                     rate is ignored (and said so in --log)
  --paced            answer as a sensor on a real line at --baud does: each reply
                     is written whole once the request's and the reply's bytes (10
                     bits each, 8N1) and the silence after the request would have
                     taken their time on the wire (27.97 ms for a read of five
                     registers at 9600 baud); --delay-ms adds to it

Network (instead of a line; the first line on stdout is then the address listened
at, with the port the system chose for port 0):
  --listen tcp://HOST:PORT
                     serve the stations as a Modbus TCP gateway: the unit id
                     addresses the station, replies carry the request's
                     transaction id (port 502 when none is given)
  --listen rtu+tcp://HOST:PORT
                     serve them as a serial device server in transparent mode:
                     RTU frames with check codes over TCP; pushes go to every client
                     HOST defaults to 127.0.0.1 (tcp://:1502); 0.0.0.0 or [::] for
                     every address. Several clients, answered one request at a time.
  --absent-unit-exception
                     (tcp:// only) answer a request for a unit that does not reply
                     with exception 0B, as many gateways do, instead of nothing

Stations:
  --address LIST     bus addresses 1..247, default 1: one (5), a list (1,2,5), a range
                     (1-8) or a mix (1-4,7); each station keeps its own registers and
                     state and only the addressed one answers
  --silent LIST      stations of --address that hear everything and never answer,
                     as a dead sensor on the bus
  --twin LIST        stations of --address with a twin: a second sensor at the same
                     address that answers every request too, 10 ms after the first
                     (on a line, not with --listen)
  --measurements L,C,T,H,P
                     hold registers 0..4 of every station still at these raw values
                     (before the parameter rows' scaling and corrections) instead of
                     drifting; T may be below zero (-5 is sent as 65531)
  --temperature C    let the temperature drift around C degC (-60..100) instead of
                     22; below zero it is sent in two's complement (-5 as 65531),
                     and -1 degC travels as 65535, which readers take as no value
  --state FILE       keep the first station's address and parameters in FILE across
                     restarts; when FILE exists its address wins over --address

Faults (each K counts replies from 1; upload pushes are not affected unless
--fault-pushes is given; over Modbus TCP the check-code fault spoils the
transaction id and the wrong station is the unit id):
  --drop-every K     send no reply to every K-th request
  --bad-crc-every K  invert the low check-code byte of every K-th reply
  --short-every K    send only the first half of every K-th reply
  --split-every K    send every K-th reply in two writes ...
  --split-gap-ms N   ... N ms apart (default 10)
  --stray-every K    send the bytes 00 FF 5A before every K-th reply
  --wrong-station-every K
                     answer every K-th request as the next station up (CRC right)
  --delay-ms N       start every reply N ms after the request
  --fault-pushes     shape pushed upload frames with the faults too, counted with
                     the replies

Other:
  --log              print each request and reply as hex with a timestamp on stderr
  --help             this text
  --version          the version

Registers (function 3 reads, function 6 writes one):
  0 illuminance (lux)   1 CO2 (ppm)   2 temperature (degC, signed)
  3 humidity (%RH)      4 air pressure (hPa)
  5..12 parameter rows 0..7, written at 0x0A05..0x0A0C (or 5..12):
    row 0 range scaling x 10000, 2000..50000 (scales illuminance), default 10000
    row 1 communication mode, 1 query, 2 active upload + query, default 1
    row 2 upload interval in 100 ms steps, 1..50000, default 10 (1 s)
    rows 3..7 corrections of registers 0..4, 1..1000, default 500 (500 = none;
      the reading moves by value - 500 raw units)
  Address read: FA 25 02 00 00 01 CRC -> FA 25 02 aa 00 CRC (aa: the address),
    answered by the first station that is not silent.
  Address change: function 6 to 0x0B00, value 1..247 -> ss 06 02 nn 00 CRC, sent
    from the old address ss; nn is the new address.
  Reads beyond register 12 get exception 2, counts 0 or above 125 exception 3,
  other functions exception 1. Requests with a wrong CRC or for another station
  (station 0 included) get no reply.
)";
}

}  // namespace kt7604::sim
