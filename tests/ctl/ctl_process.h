#pragma once
// kt7604ctl and the stations it talks to, as children of one test: the built program run to
// its end, and pymodbus's serial server on a pseudo-terminal.

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kt7604::testing {

// Generous: the sanitizer builds run on a loaded machine. Nothing waits this long when the
// program works.
inline constexpr std::chrono::milliseconds kCtlEnds{30000};

// Runs kt7604ctl with these arguments to its end, under LANG=zh_CN.UTF-8 (LC_ALL and
// LC_MESSAGES unset): the tests read its Chinese messages.
CommandResult RunCtl(const std::vector<std::string>& args);

// The same under LANG=`lang` (LC_ALL and LC_MESSAGES unset).
CommandResult RunCtlUnder(const std::string& lang, const std::vector<std::string>& args);

// The statistics object of the last {"statistics": ...} line that kt7604ctl wrote to its
// standard error in json mode; throws when there is none, which fails the test.
nlohmann::json StatisticsOf(const std::string& err);

// The object of the {"load": ...} line that a param load wrote to its standard error in json
// mode; throws when there is none, which fails the test.
nlohmann::json LoadSummaryOf(const std::string& err);

// Each line of `text` (kt7604ctl's json output) parsed; a line that is not JSON throws, which
// fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text);

// The eight rows of `station` on `port` as `param get -f json` shows them.
std::vector<nlohmann::json> RowsOf(const std::string& port, int station);

// kt7604ctl's argv for a ChildProcess, run under LANG=`lang` by env(1), which becomes the
// program in the same process.
std::vector<std::string> CtlArgv(const std::vector<std::string>& args,
                                 const std::string& lang = "zh_CN.UTF-8");

// pymodbus's serial server (tests/ctl/pymodbus_station.py) with these options.
class PymodbusStation {
public:
    explicit PymodbusStation(std::vector<std::string> options = {});
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string path_;
};

}  // namespace kt7604::testing
