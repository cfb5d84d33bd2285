// kt7604ctl: the sensor from a terminal and from scripts. The composition root: reads the
// command line, chooses and opens the port, runs the command's session on the toolkit's event
// loop. It loads no Qt: a one-shot read costs little more than the exchange itself.

#include <filesystem>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "comm_settings/settings_location.h"
#include "commands/load_targets.h"
#include "ctl/bus_texts.h"
#include "ctl/fault_text.h"
#include "ctl/find_run.h"
#include "ctl/language_choice.h"
#include "ctl/options.h"
#include "ctl/output.h"
#include "ctl/parameter_file_io.h"
#include "ctl/port_choice.h"
#include "ctl/session.h"
#include "ctl/texts.h"
#include "platform/console.h"
#include "platform/message_locale.h"
#include "serial/serial_devices.h"
#include "toolkit/control_events.h"
#include "toolkit/event_loop.h"
#include "transport/loop_line.h"

namespace {

using namespace kt7604;

// Whether the command line asks for JSON, for the format of a usage error that stops the
// parse itself.
bool AsksForJson(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--format=json" || a == "-fjson" ||
            ((a == "--format" || a == "-f") && i + 1 < args.size() && args[i + 1] == "json")) {
            return true;
        }
    }
    return false;
}

// Runs the loop to the command's end; its exit status.
int RunLoop(toolkit::EventLoop& loop, ctl::Output& output) {
    const int code = loop.Run();
    if (code == toolkit::EventLoop::kWaitFailed) {
        output.Error(ctl::kExitPort, loop.Error());
        return ctl::kExitPort;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    kt7604::platform::UseUtf8StandardStreams();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // One language for the whole run, chosen before anything is said.
    ctl::SpeakIn(ctl::ChooseLanguage(args, platform::MessageLocaleName()));
    const ctl::ParseOutcome parsed = ctl::ParseCommandLine(args);
    if (!parsed.options) {
        std::cout << parsed.out << std::flush;
        if (!parsed.error.empty()) {
            ctl::Output(AsksForJson(args) ? ctl::Format::Json : ctl::Format::Text, std::cout,
                        std::cerr)
                .Error(ctl::kExitUsage, parsed.error);
        }
        return parsed.exitCode;
    }
    const ctl::Options& options = *parsed.options;
    ctl::Output output(options.format, std::cout, std::cerr);

    const auto choice =
        ctl::ChoosePort(options.port, options.baud,
                        SettingsFilesOfProgram(RunningProgramDirectory()).read, ProcessEnvironment);
    if (const auto* error = std::get_if<ctl::PortChoiceError>(&choice)) {
        output.Error(error->code, error->message);
        return error->code;
    }
    const ctl::PortChoice& port = std::get<ctl::PortChoice>(choice);

    // A file to load is read and checked whole before the port opens: a bad one sends nothing.
    std::optional<commands::LoadPlan> toLoad;
    if (options.command == ctl::Command::ParamLoad) {
        auto loaded = ctl::LoadParameterFile(options.file);
        if (const auto* refused = std::get_if<std::string>(&loaded)) {
            output.Error(ctl::kExitUsage, *refused);
            return ctl::kExitUsage;
        }
        const auto& file = std::get<commands::ParameterFile>(loaded);
        // Which station gets which rows is settled before the port opens too.
        auto plan = commands::PlanLoad(file, options.stations, options.from);
        if (const auto* fault = std::get_if<commands::TargetFault>(&plan)) {
            std::vector<int> held;
            for (const commands::StationRows& s : file.stations) {
                held.push_back(s.station);
            }
            output.Error(ctl::kExitUsage,
                         *fault == commands::TargetFault::FromNotInFile
                             ? ctl::Say(ctl::BusText::FromNotInFile,
                                        {options.file, std::to_string(*options.from)})
                             : ctl::Say(ctl::BusText::NoneOfTheFile,
                                        {options.file, ctl::StationsText(held)}));
            return ctl::kExitUsage;
        }
        toLoad = std::get<commands::LoadPlan>(std::move(plan));
    }

    // A file to save into is looked at before the port opens: a device node, a FIFO, a
    // directory or a link in its place is refused before anything is sent.
    if (options.command == ctl::Command::ParamSave) {
        if (const std::string refused = ctl::SaveRefusal(options.file); !refused.empty()) {
            output.Error(ctl::kExitFile, refused);
            return ctl::kExitFile;
        }
    }

    toolkit::EventLoop loop;
    constexpr platform::ControlSignal kInterrupts[] = {platform::ControlSignal::Interrupt,
                                                       platform::ControlSignal::Terminate};
    if (options.command == ctl::Command::Find) {
        // Each rate a line of its own, opened afresh.
        ctl::FindRun find(loop, options, port,
                          options.connectTimeoutMs
                              ? std::chrono::milliseconds(*options.connectTimeoutMs)
                              : ctl::kDefaultConnectTimeout,
                          output, [&loop](int code) { loop.Quit(code); });
        toolkit::ControlEvents interrupts(loop, kInterrupts,
                                          [&](platform::ControlSignal) { find.Interrupt(); });
        find.Start();
        return RunLoop(loop, output);
    }
    transport::ClientDefaults defaults;
    defaults.timeout =
        options.timeoutMs ? std::chrono::milliseconds(*options.timeoutMs) : ctl::kDefaultTimeout;
    defaults.retries = options.retries.value_or(ctl::kDefaultRetries);
    // A network port was checked by ChoosePort: the link is always made here.
    const std::chrono::milliseconds connectTimeout =
        options.connectTimeoutMs ? std::chrono::milliseconds(*options.connectTimeoutMs)
                                 : ctl::kDefaultConnectTimeout;
    auto link = transport::LoopLinkForPort(loop, port.device, port.baud, connectTimeout);
    transport::LoopLine line(loop, std::move(std::get<std::unique_ptr<ByteLink>>(link)), defaults);
    transport::ToolkitClientLoop timers(loop);
    ctl::Session session(options, line.client(), timers, ctl::DescribeLine(port), output,
                         [&loop](int code) { loop.Quit(code); });
    if (toLoad) {
        session.Load(std::move(*toLoad));
    }
    // A link may take its time to open (a TCP connection): Ctrl+C meanwhile ends the program
    // as it ends a command that has sent nothing yet.
    bool started = false;
    toolkit::ControlEvents interrupts(loop, kInterrupts, [&](platform::ControlSignal) {
        if (started) {
            session.Interrupt();
        } else {
            loop.Quit(ctl::kInterruptedStatus);
        }
    });
    line.Open([&](const LinkFailure& outcome) {
        if (outcome.failed()) {
            std::string message = ctl::LinkFailureText(outcome);
            // A missing device is most often the wrong name for the right adapter: say which
            // devices there are, and how a port number maps.
            if (outcome.fault == LinkFault::Missing) {
                message += ctl::Say(ctl::Text::HintSeparator) +
                           ctl::MissingPortHint(port, SerialDevicesPresent());
            }
            output.Error(ctl::kExitPort, message);
            loop.Quit(ctl::kExitPort);
            return;
        }
        started = true;
        session.Start();
    });
    return RunLoop(loop, output);
}
