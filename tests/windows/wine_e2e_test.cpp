// The Windows programs under wine beside the Linux ones, on the same simulated sensors:
// kt7604ctl.exe over tcp://, rtu+tcp:// and a COM port that the wine prefix maps to the
// simulator's pseudo-terminal, its output byte for byte the Linux program's; kt7604-sim.exe
// serving the Linux kt7604ctl over tcp:// and rtu+tcp://; the window's
// single query through a mapped port; the installer, the installed window and the
// uninstaller. The Windows programs run from the portable folder of the Windows build.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/logged_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_program.h"

namespace kt7604::testing {
namespace {

using namespace std::chrono_literals;

// Generous: wine starts its server and services with the first program of a prefix.
constexpr std::chrono::milliseconds kWineEnds{90000};
const std::string kMeasurements = "512,640,23,47,1009";

// The portable folder: build-windows/package/kt7604-<version>-windows-x64.
std::filesystem::path PortableFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(KT7604_WINDOWS_BUILD) / "package")) {
        if (entry.is_directory() && entry.path().filename().string().ends_with("-windows-x64")) {
            return entry.path();
        }
    }
    return {};
}

std::string Exe(const std::string& name) {
    return (PortableFolder() / name).string();
}

std::filesystem::path SetupExe() {
    for (const auto& entry : std::filesystem::directory_iterator(KT7604_WINDOWS_BUILD)) {
        if (entry.path().filename().string().ends_with("-setup.exe")) {
            return entry.path();
        }
    }
    return {};
}

// A COM number of the prefix for a pseudo-terminal, different for each one open at a time, so
// that tests running side by side map ports of their own.
int ComNumberFor(const std::string& pty) {
    return 20 + std::stoi(pty.substr(pty.rfind('/') + 1)) % 200;
}

CommandResult RunLinuxCtl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KT7604CTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, kWineEnds);
}

CommandResult RunWindowsCtl(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{Exe("kt7604ctl.exe")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunWine(argv, kWineEnds, environment);
}

// A CSV reading without its first column (the time it was taken).
std::string WithoutTimes(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    std::string rest;
    while (std::getline(lines, line)) {
        rest += line.substr(line.find(',') + 1) + "\n";
    }
    return rest;
}

// The same commands through both programs: the Windows program's standard output and exit
// status are the Linux program's, and the reading holds the simulator's values.
void ExpectSameAsLinux(const std::string& windowsPort, const std::string& linuxPort,
                       const std::vector<std::string>& environment = {}) {
    const CommandResult linuxRead = RunLinuxCtl({"-p", linuxPort, "-f", "csv", "read"});
    const CommandResult windowsRead =
        RunWindowsCtl({"-p", windowsPort, "-f", "csv", "read"}, environment);
    ASSERT_EQ(linuxRead.exitCode, 0) << linuxRead.err;
    ASSERT_EQ(windowsRead.exitCode, 0) << windowsRead.out << windowsRead.err;
    EXPECT_EQ(WithoutTimes(windowsRead.out), WithoutTimes(linuxRead.out));
    EXPECT_NE(windowsRead.out.find(",1,512,640,23,47,1009\n"), std::string::npos)
        << windowsRead.out;

    // The text format's headers are in the language asked for, the same on both systems.
    for (const char* format : {"json", "csv", "text"}) {
        const CommandResult linuxParams =
            RunLinuxCtl({"--lang", "zh", "-p", linuxPort, "-f", format, "param", "get"});
        const CommandResult windowsParams = RunWindowsCtl(
            {"--lang", "zh", "-p", windowsPort, "-f", format, "param", "get"}, environment);
        ASSERT_EQ(linuxParams.exitCode, 0) << linuxParams.err;
        EXPECT_EQ(windowsParams.exitCode, 0) << windowsParams.err;
        EXPECT_EQ(windowsParams.out, linuxParams.out) << format;
        EXPECT_FALSE(windowsParams.out.empty()) << format;
    }
}

class WindowsCtlOnNetwork : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsCtlOnNetwork, ReadsWhatTheLinuxProgramReads) {
    LoggedSim sim({"--listen", GetParam() + "127.0.0.1:0", "--measurements", kMeasurements});
    ASSERT_TRUE(sim.ok());
    ExpectSameAsLinux(sim.path(), sim.path());
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowsCtlOnNetwork, ::testing::Values("tcp://", "rtu+tcp://"),
                         [](const auto& info) {
                             return std::string(info.param == "tcp://" ? "Gateway"
                                                                       : "DeviceServer");
                         });

// kt7604-sim.exe as the gateway, the Linux kt7604ctl its client: the port the first line names
// answers with the values the simulator was given.
class WindowsSimOnNetwork : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsSimOnNetwork, ServesWhatTheLinuxProgramReads) {
    WineProgram sim({Exe("kt7604-sim.exe"), "--listen", GetParam() + "127.0.0.1:0",
                     "--measurements", kMeasurements});
    ASSERT_TRUE(sim.started());
    const std::optional<std::string> where = sim.FirstLine(kWineEnds);
    ASSERT_TRUE(where) << sim.err();
    ASSERT_TRUE(where->starts_with(GetParam() + "127.0.0.1:")) << *where;
    ASSERT_NE(where->substr(where->rfind(':') + 1), "0") << *where;

    const CommandResult read = RunLinuxCtl({"-p", *where, "-f", "csv", "read"});
    ASSERT_EQ(read.exitCode, 0) << read.out << read.err << sim.err();
    EXPECT_NE(read.out.find(",1,512,640,23,47,1009\n"), std::string::npos) << read.out;
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowsSimOnNetwork, ::testing::Values("tcp://", "rtu+tcp://"),
                         [](const auto& info) {
                             return std::string(info.param == "tcp://" ? "Gateway"
                                                                       : "DeviceServer");
                         });

TEST(WindowsSim, WithoutAListenerSaysItNeedsOne) {
    const CommandResult run = RunWine({Exe("kt7604-sim.exe")}, kWineEnds);
    EXPECT_EQ(run.exitCode, 64) << run.out << run.err;
    EXPECT_NE(run.err.find("needs --listen"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

struct ComForm {
    std::string name;
    std::string prefix;  // before the number
};

class WindowsCtlOnComPort : public ::testing::TestWithParam<ComForm> {};

TEST_P(WindowsCtlOnComPort, ReadsWhatTheLinuxProgramReadsOnTheDevice) {
    LoggedSim sim({"--measurements", kMeasurements});
    ASSERT_TRUE(sim.ok());
    const int com = ComNumberFor(sim.path());
    MapComPort(com, sim.path());
    ExpectSameAsLinux(GetParam().prefix + std::to_string(com), sim.path());
    // Every request reached the simulator over the mapped port: the Windows program's as well.
    EXPECT_GE(sim.Logged("rx").size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowsCtlOnComPort,
                         ::testing::Values(ComForm{"Com", "COM"}, ComForm{"Number", ""},
                                           ComForm{"DeviceName", "\\\\.\\COM"}),
                         [](const auto& info) { return info.param.name; });

TEST(WindowsCtl, APortVariableNamesTheDeviceAsOnLinux) {
    LoggedSim sim({"--listen", "rtu+tcp://127.0.0.1:0", "--measurements", kMeasurements});
    ASSERT_TRUE(sim.ok());
    ExpectSameAsLinux("7", sim.path(), {"KT7604_COM7=" + sim.path()});
}

// A port nothing listens at: the connection is refused, which both programs end with 74.
TEST(WindowsCtl, ARefusedConnectionEndsAsOnLinux) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    const std::string port = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const CommandResult linux = RunLinuxCtl({"-p", port, "-f", "json", "read"});
    const CommandResult windows = RunWindowsCtl({"-p", port, "-f", "json", "read"});
    EXPECT_EQ(linux.exitCode, 74) << linux.err;
    EXPECT_EQ(windows.exitCode, 74) << windows.err;
    EXPECT_EQ(windows.out, linux.out);
}

// The window's single query: the five values the reply put into the window.
std::string LinuxQueryOnce(const std::string& device) {
    TempDir home;
    const CommandResult r = RunCommand(
        {"/usr/bin/env", "HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string(),
         "QT_QPA_PLATFORM=offscreen", "KT7604_COM1=" + device, KT7604_PATH, "--query-once"},
        kWineEnds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(WindowsWindow, QueryOnceThroughAMappedPortPrintsTheLinuxWindowsValues) {
    LoggedSim sim({"--measurements", kMeasurements});
    ASSERT_TRUE(sim.ok());
    const int com = ComNumberFor(sim.path());
    MapComPort(com, sim.path());
    // The portable folder's comm.set names port 1; its variable points it at the mapped port.
    const CommandResult windows =
        RunWine({Exe("kt7604.exe"), "--query-once"}, kWineEnds,
                {"QT_QPA_PLATFORM=offscreen", "KT7604_COM1=COM" + std::to_string(com)});
    EXPECT_EQ(windows.exitCode, 0) << windows.err;
    const std::string linux = LinuxQueryOnce(sim.path());
    EXPECT_EQ(windows.out, linux);
    EXPECT_TRUE(windows.out.starts_with("values ")) << windows.out;
}

// The uninstaller copies itself away and returns at once; the files go after. Waits on the
// file's own removal (inotify), looking again at each event, until the deadline.
bool WaitGone(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    const auto deadline = testing::Clock::now() + timeout;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Watched before the look, so that a removal in between is not missed.
    ::inotify_add_watch(fd, file.c_str(), IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB);
    while (std::filesystem::exists(file)) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, testing::MillisUntil(deadline)) <= 0) {
            break;
        }
        char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
    }
    ::close(fd);
    return !std::filesystem::exists(file);
}

bool UninstallEntryPresent() {
    return RunWine({"reg", "query",
                    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KT7604", "/v",
                    "UninstallString"},
                   kWineEnds)
               .exitCode == 0;
}

TEST(WindowsInstaller, InstallsSilentlyTheWindowStartsAndTheUninstallerLeavesTheUsersSettings) {
    const std::filesystem::path setup = SetupExe();
    ASSERT_FALSE(setup.empty());
    const std::filesystem::path installed = DriveC("Program Files/KT7604");
    ASSERT_FALSE(std::filesystem::exists(installed / "kt7604.exe")) << "left from an earlier run";

    const CommandResult install = RunWine({setup.string(), "/S"}, kWineEnds);
    ASSERT_EQ(install.exitCode, 0) << install.err;
    for (const char* file : {"kt7604.exe", "kt7604ctl.exe", "kt7604-sim.exe", "comm.set",
                             "platforms/qwindows.dll", "uninstall.exe", "README.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(installed / file)) << file;
    }
    EXPECT_TRUE(UninstallEntryPresent());
    EXPECT_TRUE(std::filesystem::exists(
        DriveC("ProgramData/Microsoft/Windows/Start Menu/Programs/KT7604/KT7604.lnk")));

    // Installed, the window takes the user's comm.set from %APPDATA%\kt7604: it names port 9,
    // while the installed default names port 1, which nothing here answers on.
    const CommandResult appData = RunWine({"cmd", "/c", "echo %APPDATA%"}, kWineEnds);
    std::string roaming = appData.out.substr(0, appData.out.find_first_of("\r\n"));
    ASSERT_TRUE(roaming.starts_with("C:\\")) << appData.out << appData.err;
    const std::filesystem::path userFolder = DriveC(roaming.substr(3)) / "kt7604";
    std::filesystem::create_directories(userFolder);
    { std::ofstream(userFolder / "comm.set") << "9,9600\r\n"; }

    LoggedSim sim({"--measurements", kMeasurements});
    ASSERT_TRUE(sim.ok());
    const int com = ComNumberFor(sim.path());
    MapComPort(com, sim.path());
    const CommandResult query =
        RunWine({(installed / "kt7604.exe").string(), "--query-once"}, kWineEnds,
                {"QT_QPA_PLATFORM=offscreen", "KT7604_COM9=COM" + std::to_string(com),
                 "KT7604_COM1=COM254"});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_TRUE(query.out.starts_with("values ")) << query.out;
    EXPECT_FALSE(sim.Logged("rx").empty());

    const CommandResult uninstall =
        RunWine({(installed / "uninstall.exe").string(), "/S"}, kWineEnds);
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
    EXPECT_TRUE(WaitGone(installed / "kt7604.exe", kWineEnds));
    EXPECT_TRUE(WaitGone(installed, kWineEnds));
    EXPECT_FALSE(UninstallEntryPresent());
    std::ifstream kept(userFolder / "comm.set");
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "9,9600\r");
}

}  // namespace
}  // namespace kt7604::testing
