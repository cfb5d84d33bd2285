// The CSV recording: the header and rows kt7604ctl writes, appended; every row whole or absent
// in the file, whether the disk fills up, the file is removed or the recording process is
// killed mid-row.

#include "records/csv_recorder.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"
#include "tests/support/tmpfs_mount.h"

namespace kt7604::records {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Readings built by At go through a CsvRecorder into a file in a temporary directory, and the file
// is then read back and compared byte for byte with the expected text. Open and Append return no
// value on success and a message on failure, so a set optional means an error throughout. Later
// tests break the recording from outside, by a full disk, a removed file or a killed process, and
// check that what remains is whole rows.
constexpr char kHeader[] =
    "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa\n";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is written out and
// the file closed before a recorder opens it.
void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// 2026-12-31 10:15:02.123 UTC plus `ms`, all five values given.
sensor::Reading At(int ms, std::uint16_t lux = 500, int station = 1) {
    const auto base = sensor::Clock::from_time_t(1798712102) + std::chrono::milliseconds(123);
    sensor::Reading r{base + std::chrono::milliseconds(ms), station, {}};
    r.measurement.values = {lux, 600, 22, 45, 1013};
    return r;
}

class CsvRecorderTest : public ::testing::Test {
protected:
    // The expected rows carry the offset +00:00, so the zone is set before anything is recorded.
    // Members are destroyed in reverse order: the recorder goes before its directory.
    testing::TimeZone utc{"UTC"};
    testing::TempDir dir;
    CsvRecorder recorder;
};

TEST_F(CsvRecorderTest, ANewFileGetsTheHeaderThenOneRowPerReading) {
    const fs::path file = dir.path() / "new.csv";
    ASSERT_EQ(recorder.Open(file), std::nullopt);
    sensor::Reading partial = At(50, 501, 2);
    // A missing value keeps its column: the row reads 501,,22 with nothing between the commas, so
    // later values do not shift.
    partial.measurement.values[1].reset();
    ASSERT_EQ(recorder.Append(At(0)), std::nullopt);
    ASSERT_EQ(recorder.Append(partial), std::nullopt);
    EXPECT_EQ(recorder.rows(), 2U);
    recorder.Close();
    EXPECT_EQ(ReadAll(file), std::string(kHeader) +
                                 "2026-12-31T10:15:02.123+00:00,1,500,600,22,45,1013\n"
                                 "2026-12-31T10:15:02.173+00:00,2,501,,22,45,1013\n");
}

struct ExistingCase {
    const char* name;
    std::string before;
    std::string after;  // the file after Open and one row; `before` when Open refuses
    bool opens;
};

class ExistingFileTest : public CsvRecorderTest,
                         public ::testing::WithParamInterface<ExistingCase> {};

const std::string kRow0 = "2026-12-31T10:15:02.123+00:00,1,500,600,22,45,1013\n";
// One second after kRow0, which is what At(1000) gives, so an appended row can be told from the
// one already there.
const std::string kRow1 = "2026-12-31T10:15:03.123+00:00,1,500,600,22,45,1013\n";

TEST_P(ExistingFileTest, OpeningAppendsToRowsOfOursAndLeavesOtherFilesAlone) {
    const ExistingCase& c = GetParam();
    const fs::path file = dir.path() / "old.csv";
    WriteAll(file, c.before);
    const std::optional<std::string> failed = recorder.Open(file);
    EXPECT_EQ(!failed, c.opens) << failed.value_or("");
    if (!failed) {
        ASSERT_EQ(recorder.Append(At(1000)), std::nullopt);
    }
    recorder.Close();
    EXPECT_EQ(ReadAll(file), c.after);
}

// A torn row is cut off only below a complete header of ours. A torn header is treated like
// foreign columns: the open is refused and the file keeps its bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, ExistingFileTest,
    ::testing::Values(ExistingCase{"Empty", "", kHeader + kRow1, true},
                      ExistingCase{"OurRows", kHeader + kRow0, kHeader + kRow0 + kRow1, true},
                      ExistingCase{"TornLastRowCutOff", kHeader + kRow0 + "2026-12-31T10:1",
                                   kHeader + kRow0 + kRow1, true},
                      ExistingCase{"OtherColumns", "a,b\n1,2\n", "a,b\n1,2\n", false},
                      ExistingCase{"TornHeader", "time,stat", "time,stat", false}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(CsvRecorderTest, AFolderOrAMissingFolderIsRefusedInWords) {
    EXPECT_EQ(recorder.Open(dir.path()), "这是一个文件夹");
    EXPECT_EQ(recorder.Open(dir.path() / "no" / "such.csv"), "文件夹不存在");
    EXPECT_FALSE(recorder.IsOpen());
}

TEST_F(CsvRecorderTest, AFullDiskStopsTheRecordingWithEveryEarlierRowWhole) {
    testing::TmpfsMount disk(dir.path() / "small", "size=16k");
    // Mounting needs rights the test run may not have, so the test is skipped then rather than
    // failed.
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    }
    const fs::path file = dir.path() / "small" / "rows.csv";
    ASSERT_EQ(recorder.Open(file), std::nullopt);
    std::string expected = kHeader;
    std::optional<std::string> failed;
    int n = 0;
    // The upper bound ends the loop if the disk never fills. The increment also runs after the
    // failing row, so n counts the attempts: if the row with n = 320 fails, n ends at 321 and 320
    // rows were written, hence n - 1 below.
    for (; n < 100'000 && !failed; ++n) {
        const sensor::Reading r = At(n * 50, static_cast<std::uint16_t>(n % 60000));
        failed = recorder.Append(r);
        if (!failed) {
            expected += sensor::CsvRow(r) + "\n";
        }
    }
    ASSERT_TRUE(failed) << "16 KiB took " << n << " rows";
    EXPECT_EQ(*failed, "磁盘已满");
    EXPECT_FALSE(recorder.IsOpen());
    EXPECT_EQ(recorder.rows(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(ReadAll(file), expected);
    // The row that did not fit may well have straddled a page: a part of it went out and was
    // cut off again, which is why the file ends exactly after the last whole row.
    EXPECT_GT(n, 100);
}

TEST_F(CsvRecorderTest, ARemovedFileStopsTheRecording) {
    const fs::path file = dir.path() / "gone.csv";
    ASSERT_EQ(recorder.Open(file), std::nullopt);
    ASSERT_EQ(recorder.Append(At(0)), std::nullopt);
    // Removing the name leaves the recorder's open file usable on a POSIX system, so a plain write
    // would still succeed and the rows would be lost unseen.
    fs::remove(file);
    EXPECT_EQ(recorder.Append(At(50)), "文件已被删除");
    EXPECT_FALSE(recorder.IsOpen());
    // The failure has closed the recording, so the next Append reports that none is running
    // instead of repeating the first reason.
    EXPECT_EQ(recorder.Append(At(100)), "记录未开始");
}

TEST_F(CsvRecorderTest, AKilledRecorderLeavesOnlyWholeRows) {
    const fs::path file = dir.path() / "killed.csv";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CsvRecorder r;
        // A returned message means failure. The child leaves through _exit so that it neither
        // carries on with the test run nor destroys the fixture, which would remove the directory
        // the parent is using.
        if (r.Open(file)) {
            ::_exit(3);
        }
        for (int i = 0;; ++i) {
            // Rows of changing length, so a torn one would show as a wrong field count.
            if (r.Append(At(i, static_cast<std::uint16_t>(i % 50000), 1 + i % 247))) {
                ::_exit(4);
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    const auto size = [&file] {
        std::error_code error;  // the child may not have made the file yet
        const std::uintmax_t n = fs::file_size(file, error);
        // On an error file_size returns the largest value of its type, which would end the wait
        // below at once, so it counts as 0.
        return error ? 0 : n;
    };
    while (size() < 400'000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);  // polling the file's growth, not waiting for it
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure it has ended before the file is read, and leaves no zombie.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if the child left with 3 or 4, its codes for a failed Open and a failed Append.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recorder ended by itself: " << status;

    const std::string text = ReadAll(file);
    ASSERT_GE(text.size(), 400'000U);
    ASSERT_EQ(text.rfind(kHeader, 0), 0U);
    // getline accepts a last line without its newline, so the end of the text is checked by
    // itself.
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text.substr(std::string(kHeader).size()));
    std::string line;
    int i = 0;
    for (; std::getline(lines, line); ++i) {
        // Each row is rebuilt from its index, so a lost, repeated or torn row fails here. Row 250
        // has 250 lux, station 1 + 250 % 247 = 4 and a time 250 ms after the first.
        ASSERT_EQ(line, sensor::CsvRow(At(i, static_cast<std::uint16_t>(i % 50000), 1 + i % 247)))
            << "row " << i;
    }
    EXPECT_GT(i, 1000);
}

}  // namespace
}  // namespace kt7604::records
