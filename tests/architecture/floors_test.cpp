// Each folder on its floor: the source tree held against the README's layout table, which says
// on which floor each folder stands. No folder includes or links a folder on its own floor or
// above, every include of another folder is backed by a link, and a link is PUBLIC only where a
// header hands the other folder on. The rules are first shown to catch each kind of fault in a
// small tree written here.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/architecture/floor_rules.h"
#include "tests/support/temp_dir.h"

namespace kt7604::architecture {
namespace {
namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "  " + line + "\n";
    }
    return out;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A tree of three floors: base/ below middle/ below top/, and docs/ beside them.
class SmallTree : public ::testing::Test {
protected:
    void SetUp() override {
        Write(root() / "README.md",
              "# x\n\n| floor | folders | what |\n|---|---|---|\n"
              "| 1 | `base/` | the ground |\n| 2 | `middle/`, `side/` | two rooms |\n"
              "| 3 | `top/` | the program |\n| beside | `docs/` | pages |\n\nText.\n");
        Write(root() / "base/CMakeLists.txt", "add_library(kt_base STATIC base.cpp)\n");
        Write(root() / "base/base.h", "#pragma once\n#include <vector>\n");
        Write(root() / "base/made.h.in", "#define MADE 1\n");
        Write(root() / "middle/CMakeLists.txt",
              "add_library(kt_middle STATIC middle.cpp)\n"
              "# target_link_libraries(kt_middle PUBLIC kt_top) in a comment is no link\n"
              "target_link_libraries(kt_middle PUBLIC kt_base)\n");
        Write(root() / "middle/middle.h", "#pragma once\n#include \"base/base.h\"\n");
        Write(root() / "side/CMakeLists.txt", "add_library(kt_side STATIC side.cpp)\n");
        Write(root() / "side/side.h", "#pragma once\n");
        Write(root() / "top/CMakeLists.txt",
              "add_executable(top main.cpp)\n"
              "target_link_libraries(top PRIVATE\n  kt_middle kt_side Qt6::Core)\n");
        Write(root() / "top/main.cpp",
              "#include \"middle/middle.h\"\n#include \"side/side.h\"\n#include <QString>\n");
        Write(root() / "docs/notes.h", "#include \"top/anything.h\"\n");
    }

    fs::path root() const { return dir_.path(); }

    std::vector<std::string> Violations() {
        std::string error;
        const std::optional<FloorTable> table = ReadFloorTable(root() / "README.md", error);
        EXPECT_TRUE(table) << error;
        return table ? FloorViolations(root(), *table) : std::vector<std::string>{"no table"};
    }

    testing::TempDir dir_;
};

TEST_F(SmallTree, TheTableIsReadAsWritten) {
    std::string error;
    const std::optional<FloorTable> table = ReadFloorTable(root() / "README.md", error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->floors,
              (std::map<std::string, int>{{"base", 1}, {"middle", 2}, {"side", 2}, {"top", 3}}));
    EXPECT_EQ(table->beside, (std::set<std::string>{"docs"}));
}

TEST_F(SmallTree, ATreeThatKeepsItsFloorsPasses) {
    EXPECT_EQ(Violations(), std::vector<std::string>{});
}

struct Fault {
    const char* name;
    const char* file;  // written (over what SetUp wrote) relative to the root
    const char* text;
    const char* expected;  // the one violation it must cause
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

class SmallTreeFault : public SmallTree, public ::testing::WithParamInterface<Fault> {};

TEST_P(SmallTreeFault, IsTheOneViolation) {
    const Fault& f = GetParam();
    Write(root() / f.file, f.text);
    EXPECT_EQ(Violations(), std::vector<std::string>{f.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SmallTreeFault,
    ::testing::Values(
        Fault{"SidewaysInclude", "middle/middle.cpp", "#include \"side/side.h\"\n",
              "middle/middle.cpp:1: middle/ (floor 2) includes side/ (floor 2)"},
        Fault{"UpwardInclude", "base/base.cpp", "\n  #  include \"top/main.h\"\n",
              "base/base.cpp:2: base/ (floor 1) includes top/ (floor 3)"},
        Fault{"SidewaysLink", "side/CMakeLists.txt",
              "add_library(kt_side STATIC side.cpp)\n"
              "target_link_libraries(kt_side PRIVATE kt_middle)\n",
              "side/CMakeLists.txt: kt_side (floor 2) links kt_middle of middle/ (floor 2)"},
        Fault{"IncludeWithoutLink", "side/side.cpp", "#include \"base/base.h\"\n",
              "side/side.cpp:1: side/ includes base/ but no target of side/ links one of base/"},
        Fault{"GeneratedHeaderWithoutLink", "side/side.cpp", "#include \"made.h\"\n",
              "side/side.cpp:1: side/ includes base/ but no target of side/ links one of base/"},
        Fault{"DeeperFolderInclude", "base/deep/deep.cpp", "#include \"side/inner/x.h\"\n",
              "base/deep/deep.cpp:1: base/ (floor 1) includes side/ (floor 2)"},
        Fault{"PublicLinkThatNoHeaderNeeds", "middle/middle.h", "#pragma once\n",
              "middle/CMakeLists.txt: kt_middle links kt_base PUBLIC, but no header of middle/ "
              "includes base/: PRIVATE"},
        Fault{"FolderWithoutAFloor", "extra/extra.cpp", "int x;\n",
              "extra/ stands on no floor of the layout table"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallTree, AFolderOfTheTableThatIsGoneIsNamed) {
    fs::remove_all(root() / "side");
    Write(root() / "top/main.cpp", "#include \"middle/middle.h\"\n");
    EXPECT_EQ(Violations(), (std::vector<std::string>{
                                "side/ is in the layout table but not in the tree",
                            }));
}

TEST(FloorTable, AReadmeWithoutTheTableIsRefused) {
    testing::TempDir dir;
    Write(dir.path() / "README.md", "# x\n\n| folder | what |\n|---|---|\n| `a/` | b |\n");
    std::string error;
    EXPECT_FALSE(ReadFloorTable(dir.path() / "README.md", error));
    EXPECT_NE(error.find("no table"), std::string::npos) << error;
}

// The tree itself.
TEST(Floors, EveryFolderKeepsToItsFloorAsTheReadmeSays) {
    const fs::path root = KT7604_SOURCE_DIR;
    std::string error;
    const std::optional<FloorTable> table = ReadFloorTable(root / "README.md", error);
    ASSERT_TRUE(table) << error;
    // The two lowest floors are the platform layer and the toolkit on it, each alone.
    for (const auto& [folder, floor] : table->floors) {
        if (folder != "platform") {
            EXPECT_LT(table->floors.at("platform"), floor) << folder;
        }
        if (folder != "platform" && folder != "toolkit") {
            EXPECT_LT(table->floors.at("toolkit"), floor) << folder;
        }
    }
    const std::vector<std::string> violations = FloorViolations(root, *table);
    EXPECT_TRUE(violations.empty()) << Joined(violations);
}

}  // namespace
}  // namespace kt7604::architecture
