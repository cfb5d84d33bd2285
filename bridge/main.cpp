// kt7604-bridge: polls every configured KT7604 on one or more serial lines and publishes the
// readings to an MQTT broker.

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <QTimer>

#include <algorithm>
#include <iostream>
#include <memory>

#include "bridge/bridge_config.h"
#include "bridge/bridge_service.h"
#include "bridge/event_log.h"
#include "bridge/line_load.h"
#include "bridge/line_schedule.h"
#include "kt7604_version.h"
#include "platform/control_signals.h"

namespace {

using namespace kt7604::bridge;

// sysexits.h values.
constexpr int kExitUsage = 64;
// Returned when the file or password source is refused at start, and when a running service
// reports through OnRefused that it was refused.
constexpr int kExitConfig = 78;
// Used when BridgeService::Start fails, at the first start or after a reload.
constexpr int kExitUnavailable = 69;
// Used when the signal inbox cannot be set up.
constexpr int kExitOsError = 71;
// Gives way to the other failure codes: main returns it only when status is still 0 and some
// service reported lost readings.
constexpr int kExitLost = 75;

// Handed to every BridgeService::Stop, so it applies to a reload as well as to the final exit.
constexpr std::chrono::milliseconds kStopFlush{1000};

const char* const kDescription =
    "kt7604-bridge: every KT7604 sensor on one or more serial lines, published to an MQTT "
    "broker.\nRun it as kt7604-bridge --config FILE [--check] [--verbose].";

// The exit statuses listed at the end repeat the kExit constants by hand, so a change to either
// has to be made in both.
const char* const kFooter = R"(The configuration (TOML; see kt7604-bridge.example.toml):
  log_level   "error", "warning", "info" (the default) or "debug"
  [broker]    host, port (1883), client_id (default kt7604-bridge-<host>-<site>),
              username, password_file, password_env or password_credential (the
              password is never given on the command line or kept in this file), tls_ca_file, tls_cert_file and
              tls_key_file (mutual TLS), tls_version, topic_prefix
              ("kt7604"), site_id (made from the prefix), discovery (true),
              discovery_prefix ("homeassistant"), manufacturer, queue_limit (readings
              kept while the broker is away; default ten minutes of the configured load),
              queue_max_mb (256: the same bound in bytes), spool (true), spool_dir,
              keepalive_s, reconnect_min_ms,
              reconnect_max_ms
  [[line]]    name (a topic level), port (a number, "COM4" or a device path), baud (9600),
              timeout_ms (200), retries (1), offline_after (3), backoff_max_ms
              (60000), reopen_max_ms (30000)
  [[line.station]]  address (1..247), name, topic (its topic level; default made from the
              name, else the address), interval_ms (1000)
A bad file is refused with its file, line and key; nothing starts. Topics must be valid
UTF-8 without wildcards and short; two lines on one device (however named) and ports that
cannot exist (COM0) are refused, a device not plugged in yet is a warning; the password file
must be its owner's alone (chmod 600).

Topics:
  <prefix>/<line>/<station>/state         {"time":...,"illuminance_lx":...,"co2_ppm":...,
                                           "temperature_c":...,"humidity_rh":...,
                                           "pressure_hpa":...} (QoS 1)
  <prefix>/<line>/<station>/availability  online / offline (retained)
  <prefix>/bridge/availability            online / offline (retained; the last will)
  homeassistant/sensor/<unique id>/config  discovery: five sensors per station, one device
                                           each; sent again when homeassistant/status says
                                           online (once per burst); entities of stations no
                                           longer in the file are removed at start

Polling: one request at a time per line, lines independent; every station gets its interval,
and when a line cannot carry the load (wire time per exchange at its baud rate x stations
against the intervals) the start-up log says so and every interval is stretched alike. A
station that does not answer costs its timeout x (1 + retries), goes offline and is asked
again after pauses that double up to backoff_max_ms; a lost device is reopened with back-off.
While the broker is away readings are queued in order up to queue_limit (the oldest dropped
and counted beyond it) and delivered on reconnection.

Logs go to stderr, one line per event at or above log_level; --verbose adds every exchange
and MQTT message. Under systemd (JOURNAL_STREAM set) each line begins with its priority <N>.
The queue is kept on disk as well, in spool_dir (default $STATE_DIRECTORY, else
~/.local/state/kt7604-bridge), saved every second and on stop: readings not delivered when
the bridge stops (or dies) go out first at the next start, in order, with their own times.

SIGTERM or SIGINT: stations and bridge published offline, the queue flushed for up to a
second and the rest kept in the spool, then exit 0 (75 when readings were lost in the run).
SIGHUP: the file read and checked again as at start; a bad one is refused in the log and the
running configuration stays, a good one replaces it (the old service stopped as above, the
new one started in the same process, the spool replayed).

Exit status: 0 stopped by a signal or --check passed; 64 usage error; 78 bad configuration
or password source, or a live bridge holds this topic prefix or one that overlaps it; 69 the
MQTT client cannot be set up; 71 a system call failed; 75 stopped, but readings were dropped
(queue bound, refused by the broker) or could not be kept.)";

// Writes to stdout and returns 0 even when there are warnings, since they do not make a
// configuration invalid.
int CheckReport(const BridgeConfig& config, const std::vector<ConfigError>& warnings) {
    for (const ConfigError& w : warnings) {
        std::cout << "warning: " << w.Text() << "\n";
    }
    std::cout << config.file.string() << ": valid, " << config.lines.size()
              << (config.lines.size() == 1 ? " line\n" : " lines\n");
    for (const LineConfig& line : config.lines) {
        std::vector<std::chrono::milliseconds> intervals;
        for (const StationConfig& s : line.stations) {
            intervals.push_back(s.interval);
        }
        // Uses the functions LineSchedule itself uses, so the report agrees with a run. With an
        // exchange of 50 ms and 36 stations at 1000 ms, the load is 36 x 0.05 = 1.8 and the
        // stretch 1.8 / 0.9 = 2, so each station would be asked every 2 s.
        const double load = LineLoad(intervals, ExchangeTime(line.baud));
        std::cout << "  " << LoadReport(line, load, StretchFactor(load)) << "; port " << line.port
                  << " is " << DeviceForPort(line.port) << "\n";
    }
    std::cout << "  queue for " << config.broker.queueLimit << " readings\n";
    return 0;
}

// What a service needs to start, kept together so that it is moved into the service as one and a
// reload can prepare it in full before touching the old service.
struct Loaded {
    BridgeConfig config;
    std::string password;
};

// The file read and checked as a start does it (the file itself, this machine, the password
// source); nothing with `why` as --check says it when the file is refused.
std::optional<Loaded> Load(const std::string& path, std::vector<ConfigError>& warnings,
                           std::string& why) {
    auto loaded = LoadConfig(path, &warnings);
    // LoadConfig yields either a configuration or an error. The error text already has its place
    // in the file, unlike the password error below, which gets the path put in front.
    if (const auto* error = std::get_if<ConfigError>(&loaded)) {
        why = error->Text();
        return std::nullopt;
    }
    BridgeConfig& config = std::get<BridgeConfig>(loaded);
    std::string passwordError;
    std::optional<std::string> password = ReadPassword(config.broker, passwordError);
    // Only an absent value is a failure; an empty password passes this test.
    if (!password) {
        why = path + ": " + passwordError;
        return std::nullopt;
    }
    // config refers into the local variant, which is not used after this move.
    return Loaded{std::move(config), std::move(*password)};
}

// --verbose wins over the file's log_level, and because a reload calls this too, it keeps winning
// afterwards. Without it the level name is dereferenced unchecked, so config must hold a name that
// LogLevelNamed knows.
LogLevel Threshold(const BridgeConfig& config, bool verbose) {
    return verbose ? LogLevel::Debug : *LogLevelNamed(config.logLevel);
}

}  // namespace

// Runs in two stages. First the arguments and the file are checked, with plain stderr messages and
// direct returns; then the log, the signal inbox and the service are set up and the Qt event loop
// runs until end() is called. The lambdas below capture main's locals by reference, which holds
// because main does not return while the loop can still call them.
int main(int argc, char** argv) {
    CLI::App cli(kDescription, "kt7604-bridge");
    cli.footer(kFooter);
    std::string configPath;
    bool check = false;
    bool verbose = false;
    cli.add_option("--config", configPath, "the configuration file (TOML)")->type_name("FILE");
    cli.add_flag("--check", check, "check the configuration and the password source, then exit");
    cli.add_flag("--verbose", verbose, "log every exchange on the lines and every MQTT message");
    cli.set_version_flag("--version", std::string("kt7604-bridge ") + kt7604::kVersion);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // CLI11 reports --help and --version by throwing Success, which derives from ParseError,
        // so this handler has to stand before the next one or asking for help would exit with 64.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; its own exit code is dropped in favour of the sysexits
        // one.
        cli.exit(e);
        return kExitUsage;
    }
    // The option is not marked as required in CLI11, so its absence is caught here, as is an empty
    // value.
    if (configPath.empty()) {
        std::cerr << "kt7604-bridge: --config FILE is required\nTry 'kt7604-bridge --help'.\n";
        return kExitUsage;
    }

    std::vector<ConfigError> warnings;
    std::string why;
    std::optional<Loaded> first = Load(configPath, warnings, why);
    if (!first) {
        std::cerr << "kt7604-bridge: " << why << std::endl;
        return kExitConfig;
    }
    // Leaves before signals, Qt or the service are touched, so --check can be run beside a live
    // bridge. Load has already covered the password source.
    if (check) {
        return CheckReport(first->config, warnings);
    }

    // Taken before anything starts, so a stop or reload signal waits in the inbox for the loop.
    constexpr kt7604::platform::ControlSignal kControls[] = {
        kt7604::platform::ControlSignal::Interrupt, kt7604::platform::ControlSignal::Terminate,
        kt7604::platform::ControlSignal::Hangup};
    kt7604::platform::SignalInbox controls(kControls);
    if (!controls.ok()) {
        std::cerr << "kt7604-bridge: " << controls.Error() << std::endl;
        return kExitOsError;
    }
    kt7604::platform::IgnoreBrokenPipes();

    // Has to exist before the socket notifier and the service's timers and notifiers, which depend
    // on Qt's event dispatcher.
    QCoreApplication app(argc, argv);
    // Under systemd the journal takes each line's priority and adds the time itself.
    const char* journal = std::getenv("JOURNAL_STREAM");
    // The last argument is true only when JOURNAL_STREAM is set and not empty.
    EventLog log(std::cerr, Threshold(first->config, verbose), journal && *journal);
    // Load ran before there was a log, so its warnings were held until now.
    for (const ConfigError& w : warnings) {
        log.Warning("warning: " + w.Text());
    }

    // Declared after app and log, so it is destroyed before them.
    std::unique_ptr<BridgeService> service;
    int status = 0;          // a refusal or a start that failed ends the run with its own
    std::uint64_t lost = 0;  // readings lost by the services stopped so far
    // Turns signals into loop events: the handler runs in the event loop when the inbox's handle
    // becomes readable, not in signal context, so it may log and allocate freely.
    QSocketNotifier controlNotifier(static_cast<qintptr>(controls.Handle()), QSocketNotifier::Read);
    // Disabling the notifier does two things: no further signal is handled, and reload can tell
    // from it that the run is ending.
    const auto end = [&](int code) {
        status = code;
        controlNotifier.setEnabled(false);
        app.quit();
    };
    // False when the service cannot start; the run then ends as a failed start does.
    const auto start = [&](Loaded loaded) {
        service = std::make_unique<BridgeService>(std::move(loaded.config),
                                                  std::move(loaded.password), log);
        // Set before Start, so the handler is in place for whatever Start sets going. It only asks
        // the loop to end; the service is not destroyed from within its own callback.
        service->OnRefused([&](const std::string&) { end(kExitConfig); });
        std::string error;
        // Only logs and returns false, leaving the exit to the caller: main returns at once, while
        // reload, running inside the loop, has to go through end().
        if (!service->Start(error)) {
            log.Error("cannot start: " + error);
            return false;
        }
        return true;
    };
    // The file is read and checked as a start does; a bad one leaves the running service
    // alone, a good one replaces it: the old one stopped in order (its queue left in the
    // spool, which the new one replays), then the new one started.
    const auto reload = [&] {
        if (!controlNotifier.isEnabled()) {
            return;  // a stop came meanwhile
        }
        std::vector<ConfigError> newWarnings;
        std::string refused;
        // Loaded in full before the old service is touched, so a refusal at this point costs no
        // polling and no broker connection.
        std::optional<Loaded> loaded = Load(configPath, newWarnings, refused);
        if (!loaded) {
            log.Error("configuration refused: " + refused + "; the running configuration stays");
            return;
        }
        for (const ConfigError& w : newWarnings) {
            log.Warning("warning: " + w.Text());
        }
        // Added up over all reloads: if the first service lost 3 readings and the last one none,
        // the process still exits with 75.
        lost += service->Stop(kStopFlush);
        // Without this, the assignment in start would construct the new service while the old one
        // still existed, since make_unique runs before the old pointer is released.
        service.reset();
        // After Stop, so the old service's last messages go by the old level, and before the move
        // below, which empties loaded.
        log.SetThreshold(Threshold(loaded->config, verbose));
        if (!start(std::move(*loaded))) {
            end(kExitUnavailable);
            return;
        }
        log.Event("configuration reloaded: " + configPath);
    };
    QObject::connect(&controlNotifier, &QSocketNotifier::activated, &app, [&] {
        // Takes all waiting signals at once, so several SIGHUPs in one batch cause a single
        // reload.
        const std::vector<kt7604::platform::ControlSignal> came = controls.Take();
        if (came.empty()) {
            return;
        }
        // A stop wins over a reload in the same batch, whatever their order: Hangup followed by
        // Terminate stops without reading the file again.
        const auto stop = std::find_if(came.begin(), came.end(), [](auto signal) {
            return signal != kt7604::platform::ControlSignal::Hangup;
        });
        if (stop != came.end()) {
            log.Event("stopping on " + kt7604::platform::DescribeSignal(*stop));
            end(0);
            return;
        }
        // Later, from the loop itself: the old service's notifiers go away with it.
        QTimer::singleShot(0, &app, reload);
    });
    // The loop is not running yet, so a failure returns directly instead of going through end().
    if (!start(std::move(*first))) {
        return kExitUnavailable;
    }
    app.exec();
    // Reached after a signal and after a refusal alike, so the current service gets its orderly
    // stop in both cases.
    lost += service->Stop(kStopFlush);
    // A failure code outranks lost readings: a run refused with 78 returns 78 even if lost is
    // above 0.
    if (status != 0) {
        return status;
    }
    return lost > 0 ? kExitLost : 0;
}
