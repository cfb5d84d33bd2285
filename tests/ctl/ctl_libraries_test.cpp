// The shared libraries kt7604ctl loads at every start, each of them mapped and relocated again
// for every one-shot read: no Qt ever, and, with the C++ runtime linked in, the C library alone.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/ctl/ctl_process.h"

namespace kt7604::testing {
namespace {

// The names the loader lists ("libc.so.6 => /lib/... (0x...)" gives libc.so.6).
std::set<std::string> LoadedLibraries() {
    const CommandResult r =
        RunCommand({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", KT7604CTL_PATH}, kCtlEnds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> names;
    std::istringstream lines(r.out);
    std::string name;
    while (lines >> name) {
        names.insert(name.substr(name.rfind('/') + 1));
        lines.ignore(1 << 20, '\n');
    }
    return names;
}

TEST(CtlLibraries, NoQtAndWithTheRuntimeLinkedInTheCLibraryAlone) {
    const std::set<std::string> names = LoadedLibraries();
    ASSERT_TRUE(names.count("libc.so.6")) << ::testing::PrintToString(names);
    for (const std::string& n : names) {
        EXPECT_EQ(n.find("Qt"), std::string::npos) << n;
    }
    if (KT7604CTL_RUNTIME_LINKED_IN) {
        std::set<std::string> libraries;  // the loader and the kernel's vDSO aside
        for (const std::string& n : names) {
            if (n.rfind("lib", 0) == 0) {
                libraries.insert(n);
            }
        }
        EXPECT_EQ(libraries, std::set<std::string>{"libc.so.6"});
    }
}

}  // namespace
}  // namespace kt7604::testing
