#pragma once
// A comm.set in a directory of its own, with the file helpers the settings tests share. A
// plain member set, mixed into a test fixture beside its GoogleTest base.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "comm_settings/comm_set.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {

class SettingsDirectory {
protected:
    TempDir dir;
    std::filesystem::path settingsFile = dir.path() / kCommSetFileName;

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
