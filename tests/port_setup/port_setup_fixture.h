#pragma once
// A window, a scripted port and a comm.set in a directory of its own, with the port list's
// Click wired to the port selection as the window wires it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "port_setup/comm_set.h"
#include "port_setup/port_setup.h"
#include "tests/support/form_fixture.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {

class PortSetupFixture : public FormFixture {
protected:
    TempDir dir;
    std::filesystem::path settingsFile = dir.path() / kCommSetFileName;

    PortSetupFixture() {
        window.combo1.onClick = [this] { SelectPort(form); };
    }

    void WriteSettings(std::string_view content) const { WriteFile(settingsFile, content); }

    static void WriteFile(const std::filesystem::path& file, std::string_view content) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        ASSERT_TRUE(out.good()) << file;
    }

    static std::string FileContent(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names of everything in the directory, to see that no temporary file was left behind.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace kt7604::testing
