/*
 * Builds and runs the kt7604ctl command line and takes the JSON out of what it printed. Both run
 * helpers pass through CtlArgv, so that their runs differ only in LANG and arguments. The parsers
 * work on captured text and throw when the line they look for is absent.
 */
#include "tests/ctl/ctl_process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace kt7604::testing {

std::vector<std::string> CtlArgv(const std::vector<std::string>& args, const std::string& lang) {
    // LC_ALL and LC_MESSAGES outrank LANG, so env must drop both before the LANG given here can
    // choose the language of the messages.
    std::vector<std::string> argv{"/usr/bin/env", "-u",           "LC_ALL",      "-u",
                                  "LC_MESSAGES",  "LANG=" + lang, KT7604CTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

CommandResult RunCtl(const std::vector<std::string>& args) {
    return RunCommand(CtlArgv(args), kCtlEnds);
}

CommandResult RunCtlUnder(const std::string& lang, const std::vector<std::string>& args) {
    return RunCommand(CtlArgv(args, lang), kCtlEnds);
}

nlohmann::json StatisticsOf(const std::string& err) {
    const std::size_t at = err.rfind("{\"statistics\"");
    if (at == std::string::npos) {
        throw std::runtime_error("no statistics line in: " + err);
    }
    // Without a newline after the object, find gives npos and substr stops at the end of the text.
    return nlohmann::json::parse(err.substr(at, err.find('\n', at) - at)).at("statistics");
}

nlohmann::json LoadSummaryOf(const std::string& err) {
    const std::size_t at = err.rfind("{\"load\"");
    if (at == std::string::npos) {
        throw std::runtime_error("no load summary in: " + err);
    }
    return nlohmann::json::parse(err.substr(at, err.find('\n', at) - at)).at("load");
}

PymodbusStation::PymodbusStation(std::vector<std::string> options) {
    options.insert(options.begin(), {"/usr/bin/python3", KT7604_PYMODBUS_STATION});
    process_ = std::make_unique<ChildProcess>(options);
    // A process that did not start leaves path_ empty, which ok() reports.
    if (process_->started()) {
        path_ = process_->ReadLine(kCtlEnds).value_or("");
    }
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

std::vector<nlohmann::json> RowsOf(const std::string& port, int station) {
    const CommandResult r =
        RunCtl({"-p", port, "-a", std::to_string(station), "-f", "json", "param", "get"});
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<nlohmann::json> values;
    for (const nlohmann::json& line : JsonLines(r.out)) {
        values.push_back(line["value"]);
    }
    return values;
}

}  // namespace kt7604::testing
