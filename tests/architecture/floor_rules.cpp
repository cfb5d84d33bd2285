/*
 * Checks that the source folders obey the layer table in a readme: code may include and link other
 * folders only if they stand on a lower floor. ReadFloorTable turns the table into floor numbers
 * plus a set of folders beside the floors. FloorViolations then compares that with the tree, using
 * SourceFolders for what exists, ProjectIncludes for #include lines and ReadTargets for CMake
 * links, and returns one message per finding. The files are scanned as text with regular
 * expressions, so nothing is compiled or configured. An empty result means no violation was found.
 */
#include "tests/architecture/floor_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace kt7604::architecture {
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The cells of a table row "| a | b | c |".
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    // Each bar closes one cell and opens the next, so text outside the outer bars is dropped. "| a
    // | b |" gives a and b; a line with fewer than two bars gives no cells, which ReadFloorTable
    // takes as the table's end.
    std::size_t at = row.find('|');
    while (at != std::string::npos) {
        const std::size_t next = row.find('|', at + 1);
        if (next == std::string::npos) {
            break;
        }
        cells.push_back(Trim(row.substr(at + 1, next - at - 1)));
        at = next;
    }
    return cells;
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

bool Skipped(const std::string& name) {
    // rfind at position 0 is a prefix test, so build, build-debug and the like are left out along
    // with hidden folders.
    return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0;
}

// The CMake text without its comments.
std::string WithoutComments(const std::string& text) {
    std::string out;
    bool comment = false;
    for (char c : text) {
        if (c == '#') {
            comment = true;
        } else if (c == '\n') {
            comment = false;
        }
        // The newline itself is kept, so words on either side of a comment stay apart.
        if (!comment) {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

std::string Where(const Include& i) {
    return i.file + ":" + std::to_string(i.line);
}

}  // namespace

std::optional<FloorTable> ReadFloorTable(const fs::path& readme, std::string& error) {
    std::ifstream in(readme);
    if (!in) {
        error = "cannot read " + readme.string();
        return std::nullopt;
    }
    bool inTable = false;
    FloorTable table;
    const std::regex folder("`([a-z_]+)/`");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = Cells(line);
        if (!inTable) {
            // Lines are ignored until the header row; after it, the first line with fewer than two
            // cells ends the reading, so a later table isn't looked at.
            inTable = cells.size() >= 2 && cells[0] == "floor" && cells[1] == "folders";
            continue;
        }
        if (cells.size() < 2) {
            break;
        }
        // An empty first cell passes this test too, so such a row is skipped.
        if (cells[0].find_first_not_of("-: ") == std::string::npos) {
            continue;  // the header's rule
        }
        const bool beside = cells[0] == "beside";
        int floor = 0;
        if (!beside) {
            try {
                floor = std::stoi(cells[0]);
            } catch (const std::exception&) {
                error = "a floor that is no number: " + line;
                return std::nullopt;
            }
        }
        for (std::sregex_iterator m(cells[1].begin(), cells[1].end(), folder), end; m != end; ++m) {
            const std::string name = (*m)[1];
            // One folder, one place: a name seen twice, even once beside and once on a floor,
            // rejects the whole table, since the later checks need a single floor for it.
            if (table.floors.count(name) != 0 || table.beside.count(name) != 0) {
                error = "`" + name + "/` placed twice";
                return std::nullopt;
            }
            if (beside) {
                table.beside.insert(name);
            } else {
                table.floors[name] = floor;
            }
        }
    }
    if (table.floors.empty()) {
        error = "no table under a \"| floor | folders |\" header in " + readme.string();
        return std::nullopt;
    }
    return table;
}

std::set<std::string> SourceFolders(const fs::path& root) {
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || Skipped(name)) {
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(entry.path())) {
            // One source or CMakeLists.txt at any depth is enough, hence the break.
            if (file.is_regular_file() &&
                (IsSource(file.path()) || file.path().filename() == "CMakeLists.txt")) {
                folders.insert(name);
                break;
            }
        }
    }
    return folders;
}

std::map<std::string, std::string> GeneratedHeaders(const fs::path& root,
                                                    const std::set<std::string>& folders) {
    std::map<std::string, std::string> generated;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(root / folder)) {
            const fs::path name = file.path().filename();
            // version.h.in has the extension .in and the stem version.h, whose own extension is
            // .h; the stem becomes the key. If two folders hold the same name, the later folder in
            // sorted order wins.
            if (file.is_regular_file() && name.extension() == ".in" &&
                name.stem().extension() == ".h") {
                generated[name.stem().string()] = folder;
            }
        }
    }
    return generated;
}

std::vector<Include> ProjectIncludes(const fs::path& root, const std::set<std::string>& folders,
                                     const std::set<std::string>& known) {
    // Group 2 is the folder and group 3 the rest: "sim/frame.h" gives sim and frame.h, while
    // "config.h" leaves group 1 unmatched. Angle-bracket includes do not match.
    const std::regex include(R"re(^\s*#\s*include\s*"(([a-z_]+)/)?([^"]*)")re");
    const std::map<std::string, std::string> generated = GeneratedHeaders(root, known);
    std::vector<Include> found;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(root / folder)) {
            if (!file.is_regular_file() || !IsSource(file.path())) {
                continue;
            }
            std::ifstream in(file.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) {
                    continue;
                }
                std::string target = m[2];
                // An include without a folder can still cross folders if the header is generated;
                // otherwise the target stays empty and the known test drops it.
                if (!m[1].matched) {
                    const auto made = generated.find(m[3]);
                    target = made != generated.end() ? made->second : std::string{};
                }
                if (known.count(target) != 0) {
                    found.push_back({fs::relative(file.path(), root).generic_string(), number,
                                     folder, target, file.path().extension() == ".h"});
                }
            }
        }
    }
    // Directory iteration has no fixed order. Sorting keeps the messages stable and lets
    // FloorViolations name the first include of a folder pair.
    std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return found;
}

Targets ReadTargets(const fs::path& root, const std::set<std::string>& folders) {
    Targets targets;
    const std::regex declared(R"re(\badd_(library|executable)\s*\(\s*([A-Za-z0-9_.\-]+))re");
    // Stops at the first closing bracket and runs across line breaks, so a call may span several
    // lines.
    const std::regex linked(R"re(\btarget_link_libraries\s*\(([^)]*)\))re");
    struct Pending {
        std::string from, folder, to, scope;
    };
    // Links wait here until the files of all folders are read, because a target may be declared in
    // a folder visited later. Names declared in none of the folders, such as system libraries, are
    // dropped at the end.
    std::vector<Pending> pending;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(root / folder)) {
            if (!file.is_regular_file() || file.path().filename() != "CMakeLists.txt") {
                continue;
            }
            const std::string text = WithoutComments(ReadAll(file.path()));
            for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m) {
                targets.folderOf[(*m)[2]] = folder;
            }
            for (std::sregex_iterator m(text.begin(), text.end(), linked), end; m != end; ++m) {
                const std::vector<std::string> words = Words((*m)[1]);
                std::string scope;
                // words[0] is the linking target and a keyword holds until the next one: "a PUBLIC
                // b c PRIVATE d" gives b and c PUBLIC, d PRIVATE. With no keyword the scope stays
                // empty.
                for (std::size_t i = 1; i < words.size(); ++i) {
                    if (words[i] == "PUBLIC" || words[i] == "PRIVATE" || words[i] == "INTERFACE") {
                        scope = words[i];
                    } else if (!words.empty()) {
                        pending.push_back({words[0], folder, words[i], scope});
                    }
                }
            }
        }
    }
    for (const Pending& p : pending) {
        const auto to = targets.folderOf.find(p.to);
        if (to != targets.folderOf.end()) {
            targets.links.push_back({p.from, p.folder, p.to, to->second, p.scope});
        }
    }
    return targets;
}

std::vector<std::string> FloorViolations(const fs::path& root, const FloorTable& table) {
    std::vector<std::string> out;
    std::set<std::string> placed;
    // Only folders with a floor go in. Passing this set to the scans below keeps beside folders
    // out of the include and link checks and makes each floors.at lookup succeed.
    for (const auto& [name, floor] : table.floors) {
        placed.insert(name);
    }
    for (const std::string& folder : SourceFolders(root)) {
        if (placed.count(folder) == 0 && table.beside.count(folder) == 0) {
            out.push_back(folder + "/ stands on no floor of the layout table");
        }
    }
    for (const std::string& name : placed) {
        if (!fs::is_directory(root / name)) {
            out.push_back(name + "/ is in the layout table but not in the tree");
        }
    }

    const std::vector<Include> includes = ProjectIncludes(root, placed, placed);
    for (const Include& i : includes) {
        if (i.target == i.folder) {
            continue;
        }
        const int own = table.floors.at(i.folder);
        const int other = table.floors.at(i.target);
        // Equal floors count as a violation too: floor 3 may include floor 2, but two folders on
        // floor 2 may not include each other.
        if (other >= own) {
            out.push_back(Where(i) + ": " + i.folder + "/ (floor " + std::to_string(own) +
                          ") includes " + i.target + "/ (floor " + std::to_string(other) + ")");
        }
    }

    const Targets targets = ReadTargets(root, placed);
    std::set<std::pair<std::string, std::string>> folderLinks;  // (folder, linked folder)
    for (const Link& l : targets.links) {
        if (l.toFolder == l.fromFolder) {
            continue;
        }
        folderLinks.insert({l.fromFolder, l.toFolder});
        const int own = table.floors.at(l.fromFolder);
        const int other = table.floors.at(l.toFolder);
        if (other >= own) {
            out.push_back(l.fromFolder + "/CMakeLists.txt: " + l.fromTarget + " (floor " +
                          std::to_string(own) + ") links " + l.toTarget + " of " + l.toFolder +
                          "/ (floor " + std::to_string(other) + ")");
        }
    }

    std::set<std::pair<std::string, std::string>> unlinked;
    std::set<std::pair<std::string, std::string>> includedByHeader;
    for (const Include& i : includes) {
        if (i.target == i.folder) {
            continue;
        }
        if (i.fromHeader) {
            includedByHeader.insert({i.folder, i.target});
        }
        // Upward includes were reported above, so only downward ones are tested for a missing
        // link. The insert comes last in the condition: it runs only for an unlinked pair and its
        // second is true just the first time, giving one message per pair.
        const bool downward = table.floors.at(i.target) < table.floors.at(i.folder);
        if (downward && folderLinks.count({i.folder, i.target}) == 0 &&
            unlinked.insert({i.folder, i.target}).second) {
            out.push_back(Where(i) + ": " + i.folder + "/ includes " + i.target +
                          "/ but no target of " + i.folder + "/ links one of " + i.target + "/");
        }
    }
    // A link that isn't PRIVATE passes the dependency on to users of the target, which is needed
    // only if a header shows it. The loop above must have gone through the includes before this
    // test. The match is by folder, not by target: one header of the folder that includes the
    // other folder is enough.
    for (const Link& l : targets.links) {
        if (l.toFolder != l.fromFolder && l.scope != "PRIVATE" &&
            includedByHeader.count({l.fromFolder, l.toFolder}) == 0) {
            out.push_back(l.fromFolder + "/CMakeLists.txt: " + l.fromTarget + " links " +
                          l.toTarget + " " + (l.scope.empty() ? "without a scope" : l.scope) +
                          ", but no header of " + l.fromFolder + "/ includes " + l.toFolder +
                          "/: PRIVATE");
        }
    }
    return out;
}

}  // namespace kt7604::architecture
