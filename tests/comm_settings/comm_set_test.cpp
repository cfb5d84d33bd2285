/*
 * Checks that a port number and a rate survive the trip between text, memory and a settings file,
 * and that a failed save leaves the old file as it was. Parsing and formatting are tested on
 * strings alone, while the file tests write to a path inside a test directory and then look at the
 * result on disk. Saves report through std::error_code, so a false value means success. Many of
 * the tests also list the directory afterwards, because a leftover temporary file would show up
 * there as a second entry.
 */
#include "comm_settings/comm_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <limits>

#include "tests/support/read_only_dir.h"
#include "tests/support/settings_directory.h"

namespace kt7604 {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

struct ParseRow {
    const char* name;
    std::string_view text;
    // An empty optional means the number was not read whole. The rate is present only when the
    // rest of the text was also acceptable, so "7,9600,1" yields 7 and no rate.
    std::optional<std::int16_t> commNum;
    std::optional<std::int16_t> commRate;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ParseRow& row, std::ostream* os) {
    *os << row.name;
}

class ParseCommSetTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseCommSetTest, YieldsTheNumbersReadSoFar) {
    const ParseRow& row = GetParam();
    const ParsedCommSet parsed = ParseCommSet(row.text);
    EXPECT_EQ(parsed.CommNum, row.commNum);
    EXPECT_EQ(parsed.CommRate, row.commRate);
    // Validity follows the rate alone: a port number that was kept from malformed text does not
    // make the result valid.
    EXPECT_EQ(parsed.Valid(), row.commRate.has_value());
}

constexpr std::nullopt_t none = std::nullopt;

// Two rows split their literals on purpose. In "7,96\0" "00" the split keeps the zeros out of the
// octal escape, and the explicit length of 7 carries the text past the NUL; without it the view
// would end at "7,96", which is well formed. After \xBF the split stops the digit 7 from joining
// the hex escape. The lambda turns each row's name into part of a test name, so names must be
// unique and free of blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseCommSetTest,
    ::testing::Values(
        // What the save writes, and what an editor may leave.
        ParseRow{"AsWritten", "4,9600\r\n", 4, 9600}, ParseRow{"NoLineEnd", "12,19200", 12, 19200},
        ParseRow{"LineBreakSeparates", "4\r\n9600\r\n", 4, 9600},
        ParseRow{"BlanksSeparate", "4 \t 9600", 4, 9600},
        ParseRow{"BlanksAroundComma", " 4 , 9600 \n\n", 4, 9600},
        ParseRow{"RateZero", "3,0\r\n", 3, 0}, ParseRow{"LeadingZeros", "04,09600", 4, 9600},
        ParseRow{"Int16Limits", "-32768,32767", -32768, 32767},
        // Malformed: the port number still counts when it was read whole.
        ParseRow{"Empty", "", none, none}, ParseRow{"OnlyBlanks", " \r\n", none, none},
        ParseRow{"Garbage", "garbage", none, none}, ParseRow{"OneNumber", "7\r\n", 7, none},
        ParseRow{"TrailingComma", "7,", 7, none}, ParseRow{"RateNotANumber", "7,abc", 7, none},
        ParseRow{"RateTooLarge", "7,40000", 7, none}, ParseRow{"RateTooSmall", "7,-32769", 7, none},
        ParseRow{"PortTooLarge", "70000,9600", none, none},
        ParseRow{"TwoCommas", "7,,9600", 7, none}, ParseRow{"ThirdValue", "7,9600,1", 7, none},
        ParseRow{"SecondLine", "7,9600\r\nx", 7, none},
        ParseRow{"FractionalRate", "7,9600.5", 7, none},
        ParseRow{"FractionalPort", "7.0,9600", none, none},
        ParseRow{"PlusSign", "+7,+9600", 7, 9600}, ParseRow{"LoneMinus", "-,9600", none, none},
        ParseRow{"Semicolon", "7;9600", none, none},
        ParseRow{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "7,9600",
                 none, none},
        ParseRow{"EmbeddedNul",
                 std::string_view("7,96\0"
                                  "00",
                                  7),
                 7, none},
        ParseRow{"HexRate", "7,0x2580", 7, none}),
    [](const ::testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

TEST(FormatCommSetTest, WritesOneLineThatReadsBackTheSame) {
    EXPECT_EQ(FormatCommSet({12, 19200}), "12,19200\r\n");
    EXPECT_EQ(FormatCommSet({4, 4800}), "4,4800\r\n");
    // Covers zero, a negative port number and both ends of the 16-bit range, where a sign or a
    // narrowing mistake would show.
    for (const CommSet settings : {CommSet{0, 0}, CommSet{-1, 2400}, CommSet{32767, -32768}}) {
        const ParsedCommSet parsed = ParseCommSet(FormatCommSet(settings));
        EXPECT_THAT(parsed.CommNum, Optional(settings.CommNum));
        EXPECT_THAT(parsed.CommRate, Optional(settings.CommRate));
    }
}

// Inside kt7604, plain testing means kt7604::testing, which holds the support classes;
// GoogleTest's own namespace needs the leading colons.
class CommSetFileTest : public ::testing::Test, public testing::SettingsDirectory {};

TEST_F(CommSetFileTest, ReadTakesTheBytesAsTheyAre) {
    WriteSettings("4,9600\r\n");
    EXPECT_THAT(ReadCommSetText(settingsFile), Optional(std::string("4,9600\r\n")));
    WriteSettings("");
    // An empty file is a successful read of an empty string, which callers can tell from the
    // nullopt of a failed read.
    EXPECT_THAT(ReadCommSetText(settingsFile), Optional(std::string()));
    // The size limit is inclusive: exactly kCommSetMaxBytes is accepted, and one byte more is
    // refused in the next test.
    WriteSettings(std::string(kCommSetMaxBytes, ' '));
    EXPECT_TRUE(ReadCommSetText(settingsFile).has_value());
}

TEST_F(CommSetFileTest, ReadRefusesWhatIsNoSettingsFile) {
    EXPECT_EQ(ReadCommSetText(settingsFile), std::nullopt) << "missing";
    WriteSettings(std::string(kCommSetMaxBytes + 1, ' '));
    EXPECT_EQ(ReadCommSetText(settingsFile), std::nullopt) << "too large";
    // The name must be free before something of another type can take it; mkfifo, for one, fails
    // on an existing name.
    std::filesystem::remove(settingsFile);
    std::filesystem::create_directory(settingsFile);
    EXPECT_EQ(ReadCommSetText(settingsFile), std::nullopt) << "a directory";
    std::filesystem::remove(settingsFile);
    // A plain blocking open of a FIFO for reading waits for a writer. None exists here, so a
    // reader without a guard would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(settingsFile.c_str(), 0600), 0);
    EXPECT_EQ(ReadCommSetText(settingsFile), std::nullopt) << "a FIFO, refused without blocking";
}

TEST_F(CommSetFileTest, WriteReplacesTheWholeContentAndLeavesNoTemporaryFile) {
    // The old content is longer than the new line, so overwriting without truncating would leave a
    // visible tail.
    WriteSettings("16,14400\r\n# a much longer old content than the new line\r\n");
    ASSERT_FALSE(WriteCommSet(settingsFile, {2, 4800}));
    EXPECT_EQ(FileContent(settingsFile), "2,4800\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
}

TEST_F(CommSetFileTest, WriteCreatesAMissingFileReadableByAll) {
    ASSERT_FALSE(WriteCommSet(settingsFile, {12, 19200}));
    EXPECT_EQ(FileContent(settingsFile), "12,19200\r\n");
    // The mask also covers the set-id and sticky bits. A file left at 0600, the mode mkstemp
    // gives, would fail here.
    EXPECT_EQ(std::filesystem::status(settingsFile).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0644));
}

// The user's settings folder (~/.config/kt7604) does not exist before the first save.
TEST_F(CommSetFileTest, WriteMakesTheMissingFoldersOnTheWay) {
    // Two levels are missing, .config and kt7604, so creating just the direct parent would not be
    // enough.
    const std::filesystem::path file = dir.path() / ".config" / "kt7604" / kCommSetFileName;
    ASSERT_FALSE(WriteCommSet(file, {3, 4800}));
    EXPECT_EQ(FileContent(file), "3,4800\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre(".config"));
}

TEST_F(CommSetFileTest, WriteRefusesAFifoInThePlaceOfTheFileAndLeavesIt) {
    ASSERT_EQ(::mkfifo(settingsFile.c_str(), 0600), 0);
    EXPECT_TRUE(WriteCommSet(settingsFile, {3, 9600}));
    // The type is checked as well as the error, since a rename over the name would have swapped
    // the FIFO for a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(settingsFile)));
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
}

TEST_F(CommSetFileTest, WriteThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    const std::filesystem::path real = dir.path() / "real.set";
    { std::ofstream(real) << "1,9600\r\n"; }
    // The target is relative and is resolved from the link's own directory, not from the working
    // directory of the test.
    std::filesystem::create_symlink("real.set", settingsFile);
    ASSERT_FALSE(WriteCommSet(settingsFile, {3, 4800}));
    // symlink_status looks at the link itself; status would follow it and report the regular file
    // behind it.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(settingsFile)));
    EXPECT_EQ(FileContent(real), "3,4800\r\n");
}

TEST_F(CommSetFileTest, WriteKeepsThePermissionsOfTheFileItReplaces) {
    WriteSettings("1,9600\r\n");
    // 0640 differs from the 0644 of a newly created file, so the check can tell a kept mode from a
    // default one.
    std::filesystem::permissions(settingsFile, std::filesystem::perms(0640));
    ASSERT_FALSE(WriteCommSet(settingsFile, {3, 9600}));
    EXPECT_EQ(std::filesystem::status(settingsFile).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0640));
}

struct UnwritableRow {
    const char* name;
    std::errc reason;
};

void PrintTo(const UnwritableRow& row, std::ostream* os) {
    *os << row.name;
}

class UnwritableCommSetTest : public ::testing::Test,
                              public testing::SettingsDirectory,
                              public ::testing::WithParamInterface<UnwritableRow> {
protected:
    // Puts the row's obstacle in place; returns the path the write is given.
    std::filesystem::path Obstacle() {
        // The row's name selects the obstacle. Any name but this one falls through to the
        // regular-file case, so renaming a row here means renaming it in the table too.
        const std::string name = GetParam().name;
        if (name == "DirectoryInItsPlace") {
            std::filesystem::create_directory(settingsFile);
            WriteFile(settingsFile / "kept", "inside");
            return settingsFile;
        }
        // ParentIsARegularFile
        WriteFile(dir.path() / "plain", "not a directory");
        // The path leads through a regular file as if it were a directory, which the system
        // refuses with ENOTDIR.
        return dir.path() / "plain" / kCommSetFileName;
    }
};

TEST_P(UnwritableCommSetTest, FailsWithTheReasonAndLeavesNothingBehind) {
    const std::filesystem::path target = Obstacle();
    // Taken after the obstacle is in place, so the later comparison shows just what the write
    // added or removed.
    const std::vector<std::string> before = DirectoryEntries();

    const std::error_code error = WriteCommSet(target, {4, 9600});

    // Two error codes are equal only if their categories match too, so the write must report in
    // the generic category here.
    EXPECT_EQ(error, std::make_error_code(GetParam().reason)) << error.message();
    EXPECT_EQ(DirectoryEntries(), before);
    // False for the other row, where nothing exists at settingsFile.
    if (std::filesystem::is_directory(settingsFile)) {
        EXPECT_EQ(FileContent(settingsFile / "kept"), "inside");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnwritableCommSetTest,
    ::testing::Values(UnwritableRow{"DirectoryInItsPlace", std::errc::is_a_directory},
                      UnwritableRow{"ParentIsARegularFile", std::errc::not_a_directory}),
    [](const ::testing::TestParamInfo<UnwritableRow>& info) {
        return std::string(info.param.name);
    });

TEST_F(CommSetFileTest, WriteIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    const testing::ReadOnlyDirectory readOnly(dir.path(), [this] { WriteSettings("1,9600\r\n"); });
    // The helper may be unable to set up the refusal; the test is then skipped with its reason.
    if (!readOnly.ok()) {
        GTEST_SKIP() << readOnly.why();
    }
    const std::error_code error = WriteCommSet(settingsFile, {4, 9600});
    EXPECT_EQ(error, readOnly.refusal()) << error.message();
    EXPECT_EQ(FileContent(settingsFile), "1,9600\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
}

// Limits the size of files this process may write, as a full disk would stop a write partway;
// restores the limit and the signal's disposition when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Comes before the limit is lowered, because the default action of SIGXFSZ ends the
        // process. With the signal ignored, the write fails with EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Starting from the current values keeps the hard limit, so the destructor can raise the
        // soft limit again without privileges.
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        applied_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // Restored after the limit, so the low limit is never in force with the old disposition
        // back in place.
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another test.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool applied() const { return applied_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool applied_ = false;
};

TEST_F(CommSetFileTest, WriteStoppedPartwayKeepsTheOldFileWhole) {
    WriteSettings("1,9600\r\n");
    std::error_code error;
    {
        // Four bytes let "12,1" through at most. The old file has 8 bytes and is therefore written
        // before the limit applies, and the scope lifts the limit before the checks run.
        const FileSizeLimit limit(4);  // "12,19200\r\n" is 10 bytes
        ASSERT_TRUE(limit.applied());
        error = WriteCommSet(settingsFile, {12, 19200});
    }
    // Comparing with std::errc goes through the error condition, so a system-category EFBIG
    // matches as well.
    EXPECT_EQ(error, std::errc::file_too_large) << error.message();
    EXPECT_EQ(FileContent(settingsFile), "1,9600\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre(kCommSetFileName));
}

}  // namespace
}  // namespace kt7604
