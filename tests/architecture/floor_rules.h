#pragma once
// The floors of the source tree as the README's layout table states them, and what the tree
// does against them: which folder includes which (from the include lines of its sources) and
// which target links which (from the CMakeLists.txt files). Read from files alone, so that the
// rules can be held against the real tree and against a small tree a test writes.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kt7604::architecture {

// Folder name ("modbus") to its floor, the lowest the smallest number. Folders beside the floors
// (tests, benchmarks, documents) are in `beside`.
struct FloorTable {
    std::map<std::string, int> floors;
    std::set<std::string> beside;
};

// The table under the line "| floor | folders | ..." of `readme`: each row a floor number (or
// "beside") and its folders in backticks ("`sensor/`, `modbus/`"). nullopt when there is no
// such table; `error` then says why.
std::optional<FloorTable> ReadFloorTable(const std::filesystem::path& readme, std::string& error);

// One include of a project header by a source file: "serial/device_names.h" in
// comm_settings/settings_location.h, line 13.
struct Include {
    std::string file;  // relative to the root
    int line = 0;
    std::string folder;  // the including file's top-level folder
    std::string target;  // the included header's top-level folder
    bool fromHeader = false;
};

// The top-level folders of `root` that hold C++ sources or a CMakeLists.txt (build trees and
// hidden folders left out).
std::set<std::string> SourceFolders(const std::filesystem::path& root);

// Every #include "folder/..." in the .h and .cpp files under `folders`, whose first component
// is one of `known` (the rest are system headers), and every include of a header that one of
// `known` generates (version/kt7604_version.h.in makes "kt7604_version.h").
std::vector<Include> ProjectIncludes(const std::filesystem::path& root,
                                     const std::set<std::string>& folders,
                                     const std::set<std::string>& known);

// One target_link_libraries entry between two of the project's targets.
struct Link {
    std::string fromTarget, fromFolder;
    std::string toTarget, toFolder;
    std::string scope;  // PUBLIC, PRIVATE, INTERFACE, or "" when none was named
};

// The project's targets (add_library, add_executable) by the folder whose CMakeLists.txt
// declares them, and the links between them, from the CMakeLists.txt files under `folders`.
struct Targets {
    std::map<std::string, std::string> folderOf;  // target -> folder
    std::vector<Link> links;
};
Targets ReadTargets(const std::filesystem::path& root, const std::set<std::string>& folders);

// What breaks the floors, one line each:
//  - a folder with sources that the table does not place;
//  - an include of a folder on the includer's floor or above;
//  - a link to a target of a folder on the linker's floor or above;
//  - an include of another folder that no target of the including folder links;
//  - a PUBLIC or INTERFACE link to a folder that none of the linking folder's headers
//    includes (it belongs in PRIVATE).
std::vector<std::string> FloorViolations(const std::filesystem::path& root,
                                         const FloorTable& table);

}  // namespace kt7604::architecture
