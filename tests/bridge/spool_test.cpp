// The spool on disk: records whole or absent across a torn end, readings that are done with
// never coming back, the file kept small, and a spool that cannot be written leaving the
// queue working from memory.

#include "bridge/spool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/read_only_dir.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"

namespace kt7604::bridge {
namespace {

using testing::TempDir;
using Clock = Spool::Clock;

// A payload that says which reading it is, in the shape (and about the size) of a real one.
std::string PayloadOf(int n) {
    return "{\"time\":\"2026-12-31T09:15:" + std::to_string(10 + n % 50) +
           ".123+01:00\",\"illuminance_lx\":" + std::to_string(n) +
           ",\"co2_ppm\":415,\"temperature_c\":21.5,\"humidity_rh\":40.0,\"pressure_hpa\":1013.2}";
}

OutMessage Reading(int n) {
    return OutMessage{"kt7604/hall/" + std::to_string(n % 3 + 1) + "/state", PayloadOf(n)};
}

// The payloads `queue` holds, oldest first.
std::vector<std::string> Held(const ReadingQueue& queue) {
    std::vector<std::string> out;
    queue.ForEach([&](const OutMessage& m) { out.push_back(m.payload); });
    return out;
}

// The payloads a fresh start finds in the spool at `file`, in the order it hands them out.
std::vector<std::string> Restored(const std::filesystem::path& file) {
    ReadingQueue queue(1'000'000, 64);
    Spool spool(file);
    spool.Open(queue);
    return Held(queue);
}

std::vector<std::string> PayloadsOf(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) {
        out.push_back(PayloadOf(n));
    }
    return out;
}

// Hands every waiting reading over, under message ids from `mid` on.
void HandAll(ReadingQueue& q, int& mid) {
    while (q.Front()) {
        q.Handed(mid++);
    }
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
    return std::filesystem::file_size(file);
}

class SpoolOnDisk : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = SpoolPath(dir.path() / "state", "kt7604");
};

TEST_F(SpoolOnDisk, ReadingsNotAcknowledgedComeBackInOrderAndAcknowledgedOnesNever) {
    {
        ReadingQueue queue(1000, 2);
        Spool spool(file);
        spool.Open(queue);
        for (int n = 1; n <= 5; ++n) {
            queue.Push(Reading(n));
        }
        EXPECT_FALSE(spool.Save(queue, Clock::now()));
        int mid = 1;
        HandAll(queue, mid);  // 1 and 2 in flight
        ASSERT_TRUE(queue.Acknowledged(2));
        queue.Push(Reading(6));
        EXPECT_FALSE(spool.Save(queue, Clock::now()));
        // Taken and acknowledged between two saves: it never reaches the disk at all.
        ASSERT_TRUE(queue.Acknowledged(1));
        HandAll(queue, mid);
        queue.Push(Reading(7));
        // Handed over but not acknowledged: still kept.
        EXPECT_FALSE(spool.Save(queue, Clock::now()));
    }
    EXPECT_EQ(Restored(file), PayloadsOf({3, 4, 5, 6, 7}));
    // Topics come back too, and the next start numbers on after them.
    ReadingQueue queue(1000, 64);
    Spool spool(file);
    spool.Open(queue);
    queue.Push(Reading(8));
    std::vector<std::string> topics;
    std::vector<std::uint64_t> seqs;
    queue.ForEach([&](const OutMessage& m) {
        topics.push_back(m.topic);
        seqs.push_back(m.seq);
    });
    ASSERT_EQ(topics.size(), 6U);
    EXPECT_EQ(topics.front(), Reading(3).topic);
    EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
    EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end()) << "a number twice";
}

TEST_F(SpoolOnDisk, ANewReadingTakenAndAcknowledgedBeforeTheSaveNeverTouchesTheDisk) {
    ReadingQueue queue(1000, 64);
    Spool spool(file);
    spool.Open(queue);
    const std::uintmax_t empty = SizeOf(file);
    for (int round = 0; round < 20; ++round) {
        queue.Push(Reading(round));
        int mid = round;
        HandAll(queue, mid);
        ASSERT_TRUE(queue.Acknowledged(round));
        EXPECT_FALSE(spool.Save(queue, Clock::now()));
        EXPECT_EQ(SizeOf(file), empty) << round;
    }
    // Written while in flight, then delivered: the file is emptied at the next save.
    queue.Push(Reading(100));
    spool.Save(queue, Clock::now());
    EXPECT_GT(SizeOf(file), empty);
    int mid = 500;
    HandAll(queue, mid);
    ASSERT_TRUE(queue.Acknowledged(500));
    spool.Save(queue, Clock::now());
    EXPECT_EQ(SizeOf(file), empty);
    EXPECT_TRUE(Restored(file).empty());
}

// Damage to the end of the file, as a crash in the middle of a write leaves it: the last
// record is lost, never the ones before it, and what comes after the cut is readable again.
struct TornCase {
    const char* label;
    // Bytes cut off the end of a file whose last record is reading 3 (0: none cut).
    std::function<std::uintmax_t(std::uintmax_t lastRecord)> cut;
    const char* garbage;  // then appended
    bool flipInLast;      // a byte of the last record's body changed
    std::vector<int> expect;
};

class TornSpool : public SpoolOnDisk, public ::testing::WithParamInterface<TornCase> {};

TEST_P(TornSpool, KeepsEveryWholeRecordBeforeTheDamageAndWritesOnAfterIt) {
    const TornCase& c = GetParam();
    std::uintmax_t beforeLast = 0;
    {
        ReadingQueue queue(1000, 64);
        Spool spool(file);
        spool.Open(queue);
        queue.Push(Reading(1));
        queue.Push(Reading(2));
        spool.Save(queue, Clock::now());
        beforeLast = SizeOf(file);
        queue.Push(Reading(3));
        spool.Save(queue, Clock::now());
    }
    const std::uintmax_t full = SizeOf(file);
    const std::uintmax_t last = full - beforeLast;
    std::filesystem::resize_file(file, full - c.cut(last));
    if (c.flipInLast) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(full - 5));
        const char byte = static_cast<char>(f.get() ^ 0x20);
        f.seekp(static_cast<std::streamoff>(full - 5));
        f.put(byte);
    }
    std::ofstream(file, std::ios::app | std::ios::binary) << c.garbage;

    std::vector<std::string> expected;
    for (int n : c.expect) {
        expected.push_back(PayloadOf(n));
    }
    {
        ReadingQueue queue(1000, 64);
        Spool spool(file);
        const std::vector<std::string> notes = spool.Open(queue);
        EXPECT_EQ(Held(queue), expected);
        const bool damaged = c.cut(last) > 0 || c.flipInLast || *c.garbage;
        std::string all;
        for (const std::string& n : notes) {
            all += n + "\n";
        }
        EXPECT_EQ(all.find("cut off") != std::string::npos, damaged) << all;
        queue.Push(Reading(9));
        spool.Save(queue, Clock::now());
    }
    expected.push_back(PayloadOf(9));
    EXPECT_EQ(Restored(file), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TornSpool,
    ::testing::Values(
        TornCase{"Whole", [](std::uintmax_t) { return 0; }, "", false, {1, 2, 3}},
        TornCase{
            "LengthHalfWritten", [](std::uintmax_t last) { return last - 2; }, "", false, {1, 2}},
        TornCase{
            "ChecksumHalfWritten", [](std::uintmax_t last) { return last - 6; }, "", false, {1, 2}},
        TornCase{
            "BodyHalfWritten", [](std::uintmax_t last) { return last / 2; }, "", false, {1, 2}},
        TornCase{"LastByteMissing", [](std::uintmax_t) { return 1; }, "", false, {1, 2}},
        TornCase{"BodyChanged", [](std::uintmax_t) { return 0; }, "", true, {1, 2}},
        TornCase{"NoiseAfterTheLast",
                 [](std::uintmax_t) { return 0; },
                 "\x07\x00\x00",
                 false,
                 {1, 2, 3}},
        TornCase{"AHugeLengthAfterTheLast",
                 [](std::uintmax_t) { return 0; },
                 "\xff\xff\xff\x7f\x01\x02\x03\x04",
                 false,
                 {1, 2, 3}}),
    [](const ::testing::TestParamInfo<TornCase>& info) { return std::string(info.param.label); });

TEST_F(SpoolOnDisk, TheFileStaysNearWhatItHoldsHoweverLongTheOutage) {
    ReadingQueue queue(1'000'000, 1'000'000);
    auto owned = std::make_unique<Spool>(file);
    Spool& spool = *owned;
    spool.Open(queue);
    // A broker that comes and goes: 40 readings a save, all handed over, and all but one of
    // each 40 acknowledged before the connection goes again. What is held grows slowly; the
    // dead records must not pile up.
    int n = 0;
    int mid = 1;
    std::uintmax_t largest = 0;
    std::set<std::string> withheld;
    for (int save = 0; save < 400; ++save) {
        for (int i = 0; i < 40; ++i) {
            queue.Push(Reading(n++));
        }
        spool.Save(queue, Clock::now());
        withheld.insert(PayloadOf(save * 40));
        std::vector<std::string> handed;
        while (const OutMessage* m = queue.Front()) {
            handed.push_back(m->payload);
            queue.Handed(mid++);
        }
        for (std::size_t i = 0; i < handed.size(); ++i) {
            const int m = mid - static_cast<int>(handed.size()) + static_cast<int>(i);
            if (!withheld.contains(handed[i])) {
                ASSERT_TRUE(queue.Acknowledged(m));
            }
        }
        queue.ConnectionLost();
        largest = std::max(largest, SizeOf(file));
    }
    spool.Save(queue, Clock::now());
    // Written 400 x 40 readings of ~200 bytes (3.2 MB) with their notes; held 400.
    EXPECT_LT(largest, 3U << 20) << "the file only grows";
    EXPECT_LE(largest, (1U << 20) + 2 * queue.bytes() + 64 * ReadingQueue::BytesOf(Reading(0)));
    const std::vector<std::string> held = Held(queue);
    EXPECT_EQ(held.size(), 400U);
    owned.reset();
    EXPECT_EQ(Restored(file), held);
}

TEST_F(SpoolOnDisk, AFileWrittenAnewThatIsLargerThanOnePieceHoldsEveryLiveReading) {
    ReadingQueue queue(1'000'000, 1'000'000);
    auto owned = std::make_unique<Spool>(file);
    owned->Open(queue);
    for (int n = 0; n < 20'000; ++n) {
        queue.Push(Reading(n));
    }
    owned->Save(queue, Clock::now());
    const std::uintmax_t full = SizeOf(file);
    int mid = 1;
    HandAll(queue, mid);
    for (int m = 1; m <= 14'000; ++m) {
        ASSERT_TRUE(queue.Acknowledged(m));
    }
    owned->Save(queue, Clock::now());
    // Written anew, and still more than a megabyte of live readings.
    EXPECT_LT(SizeOf(file), full / 2);
    EXPECT_GT(SizeOf(file), 1U << 20);
    const std::vector<std::string> held = Held(queue);
    ASSERT_EQ(held.size(), 6000U);
    owned.reset();
    EXPECT_EQ(Restored(file), held);
}

TEST_F(SpoolOnDisk, ASecondBridgeCannotTakeASpoolInUseAndWorksFromMemory) {
    ReadingQueue first(1000, 64);
    Spool one(file);
    one.Open(first);
    ASSERT_TRUE(one.open());
    ReadingQueue second(1000, 64);
    Spool two(file);
    const std::vector<std::string> notes = two.Open(second);
    EXPECT_FALSE(two.open());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("in use by another kt7604-bridge"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("in memory only"), std::string::npos) << notes[0];
    second.Push(Reading(1));
    EXPECT_FALSE(two.Save(second, Clock::now()));
    EXPECT_EQ(second.size(), 1U);
}

TEST_F(SpoolOnDisk, AFileThatIsNotASpoolIsLeftAlone) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "user data, not ours\n";
    ReadingQueue queue(1000, 64);
    Spool spool(file);
    const std::vector<std::string> notes = spool.Open(queue);
    EXPECT_FALSE(spool.open());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("is not a spool"), std::string::npos) << notes[0];
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "user data, not ours");
}

TEST_F(SpoolOnDisk, AReadOnlyDirectoryIsSaidOnceAndTheQueueGoesOnInMemory) {
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directories(locked);
    testing::ReadOnlyDirectory readOnly(locked, [] {});
    if (!readOnly.ok()) {
        GTEST_SKIP() << readOnly.why();
    }
    ReadingQueue queue(1000, 64);
    Spool spool(SpoolPath(locked, "kt7604"));
    const std::vector<std::string> notes = spool.Open(queue);
    EXPECT_FALSE(spool.open());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find(locked.string()), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("in memory only"), std::string::npos) << notes[0];
    for (int n = 0; n < 5; ++n) {
        queue.Push(Reading(n));
        EXPECT_FALSE(spool.Save(queue, Clock::now()));
    }
    EXPECT_EQ(queue.size(), 5U);
}

TEST_F(SpoolOnDisk, AFullDiskIsSaidOnceTriedAgainNowAndThenAndSaidWhenItWritesAgain) {
    const std::filesystem::path small = dir.path() / "small";
    testing::TmpfsMount mount(small, "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mount.error());
    }
    const std::filesystem::path spoolFile = SpoolPath(small, "kt7604");
    ReadingQueue queue(100'000, 100'000);
    auto owned = std::make_unique<Spool>(spoolFile);
    Spool& spool = *owned;
    spool.Open(queue);
    ASSERT_TRUE(spool.open());
    // Most of the room taken by someone else.
    const std::filesystem::path filler = small / "filler";
    std::ofstream(filler) << std::string(40 * 1024, 'x');
    Clock::time_point t = Clock::now();
    int n = 0;
    std::vector<std::string> notes;
    for (int save = 0; save < 30; ++save) {
        for (int i = 0; i < 20; ++i) {
            queue.Push(Reading(n++));
        }
        if (auto note = spool.Save(queue, t)) {
            notes.push_back(*note);
        }
        t += std::chrono::milliseconds(1000);
        if (!notes.empty() && save >= 12) {
            break;
        }
    }
    ASSERT_EQ(notes.size(), 1U) << "said once";
    EXPECT_NE(notes[0].find("No space left"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("memory only"), std::string::npos) << notes[0];
    EXPECT_FALSE(spool.saved());
    EXPECT_EQ(queue.size(), static_cast<std::size_t>(n)) << "nothing lost from memory";

    // Room again; the queue shrinks to what fits (the broker took the rest).
    std::filesystem::remove(filler);
    int mid = 1;
    HandAll(queue, mid);
    for (int m = 1; m < mid - 11; ++m) {
        ASSERT_TRUE(queue.Acknowledged(m));
    }
    queue.ConnectionLost();
    std::optional<std::string> again;
    for (int tries = 0; tries < 2 * kSpoolRetry.count() && !again; ++tries) {
        again = spool.Save(queue, t);
        t += std::chrono::seconds(1);
    }
    ASSERT_TRUE(again);
    EXPECT_NE(again->find("written again"), std::string::npos) << *again;
    EXPECT_TRUE(spool.saved());
    const std::vector<std::string> held = Held(queue);
    ASSERT_EQ(held.size(), 11U);
    owned.reset();
    EXPECT_EQ(Restored(spoolFile), held);
}

// A record damaged in the middle of the file (a disk's bad sector, a stray write) costs that
// record only: the reader finds the next whole one by its length and check code.
struct MiddleDamage {
    const char* label;
    // Changes the file's bytes around reading 3's payload, which starts at `payload`.
    std::function<void(std::string& bytes, std::size_t payload)> damage;
    std::vector<int> expect;
    std::uint64_t damaged;  // records said to be lost
};

class DamagedSpool : public SpoolOnDisk, public ::testing::WithParamInterface<MiddleDamage> {};

TEST_P(DamagedSpool, LosesOnlyTheDamagedRecordsAndSetsTheFileAside) {
    {
        ReadingQueue queue(1000, 64);
        Spool spool(file);
        spool.Open(queue);
        for (int n = 1; n <= 6; ++n) {
            queue.Push(Reading(n));
        }
        spool.Save(queue, Clock::now());
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t payload = bytes.find(PayloadOf(3));
    ASSERT_NE(payload, std::string::npos);
    GetParam().damage(bytes, payload);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    std::vector<std::string> expected = PayloadsOf({});
    for (int n : GetParam().expect) {
        expected.push_back(PayloadOf(n));
    }
    ReadingQueue queue(1000, 64);
    {
        Spool spool(file);
        const std::vector<std::string> notes = spool.Open(queue);
        EXPECT_EQ(Held(queue), expected);
        std::string all;
        for (const std::string& n : notes) {
            all += n + "\n";
        }
        const std::string count = std::to_string(GetParam().damaged) +
                                  (GetParam().damaged == 1 ? " record was" : " records were");
        EXPECT_NE(all.find(count + " damaged"), std::string::npos) << all;
        EXPECT_NE(all.find(file.string() + ".damaged-"), std::string::npos) << all;
    }
    // The damaged file is kept whole beside the spool, which now holds the good records only.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(SizeOf(aside[0]), bytes.size());
    ReadingQueue again(1000, 64);
    Spool spool(file);
    const std::vector<std::string> notes = spool.Open(again);
    EXPECT_EQ(Held(again), expected);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().find("damaged"), std::string::npos) << notes.back();
}

INSTANTIATE_TEST_SUITE_P(
    Middle, DamagedSpool,
    ::testing::Values(MiddleDamage{"APayloadByteChanged",
                                   [](std::string& b, std::size_t p) { b[p + 10] ^= 0x20; },
                                   {1, 2, 4, 5, 6},
                                   1},
                      // The frame is 8 bytes before the body, whose head is 13 bytes and the topic.
                      MiddleDamage{"ALengthMadeHuge",
                                   [](std::string& b, std::size_t p) {
                                       const std::size_t frame =
                                           p - std::string("kt7604/hall/1/state").size() - 13 - 8;
                                       b[frame + 3] = '\x7f';
                                   },
                                   {1, 2, 4, 5, 6},
                                   1},
                      MiddleDamage{"ARunOfZerosOverTwoRecords",
                                   [](std::string& b, std::size_t p) {
                                       const std::size_t next = b.find(PayloadOf(4));
                                       std::fill(b.begin() + static_cast<std::ptrdiff_t>(p + 20),
                                                 b.begin() + static_cast<std::ptrdiff_t>(next - 4),
                                                 '\0');
                                   },
                                   {1, 2, 5, 6},
                                   1},
                      MiddleDamage{"TwoRecordsDamagedApart",
                                   [](std::string& b, std::size_t p) {
                                       b[p + 10] ^= 0x20;
                                       b[b.find(PayloadOf(5)) + 10] ^= 0x20;
                                   },
                                   {1, 2, 4, 6},
                                   2}),
    [](const auto& info) { return std::string(info.param.label); });

// Where a symbolic link stands in place of the spool or its lock.
struct LinkCase {
    const char* label;
    bool lock;      // the lock file's place, else the spool's
    bool dangling;  // pointing nowhere, else at a file of someone else's
};

class LinkedSpool : public SpoolOnDisk, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedSpool, IsRefusedNamingThePathAndNothingIsWrittenThroughIt) {
    const LinkCase& c = GetParam();
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path place =
        c.lock ? std::filesystem::path(file.string() + ".lock") : file;
    const std::filesystem::path target = dir.path() / "elsewhere";
    if (!c.dangling) {
        std::ofstream(target) << "someone else's\n";
    }
    std::filesystem::create_symlink(target, place);

    ReadingQueue queue(1000, 64);
    Spool spool(file);
    const std::vector<std::string> notes = spool.Open(queue);
    EXPECT_FALSE(spool.open());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("refused " + place.string() + ": it is a symbolic link"),
              std::string::npos)
        << notes[0];
    queue.Push(Reading(1));
    spool.Save(queue, Clock::now());
    EXPECT_EQ(queue.size(), 1U);
    if (c.dangling) {
        EXPECT_FALSE(std::filesystem::exists(target)) << "a file was made at the link's target";
    } else {
        std::ifstream in(target);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "someone else's\n");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(place));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedSpool,
                         ::testing::Values(LinkCase{"SpoolToAFile", false, false},
                                           LinkCase{"SpoolDangling", false, true},
                                           LinkCase{"LockToAFile", true, false},
                                           LinkCase{"LockDangling", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SpoolOnDisk, AcknowledgementsWrittenOutAtOnceSurviveAKillBeforeTheNextSave) {
    {
        ReadingQueue queue(1000, 64);
        Spool spool(file);
        spool.Open(queue);
        for (int n = 1; n <= 5; ++n) {
            queue.Push(Reading(n));
        }
        spool.Save(queue, Clock::now());
    }
    {
        // The next start replays them; the broker acknowledges the first three.
        ReadingQueue queue(1000, 64);
        auto spool = std::make_unique<Spool>(file);
        spool->Open(queue);
        int mid = 1;
        HandAll(queue, mid);
        for (int m = 1; m <= 3; ++m) {
            ASSERT_TRUE(queue.Acknowledged(m));
        }
        EXPECT_FALSE(spool->WriteNotes());
        // Killed here: no save, no stop. What the object still holds in memory is gone with it.
        spool.reset();
    }
    EXPECT_EQ(Restored(file), PayloadsOf({4, 5}));
}

TEST_F(SpoolOnDisk, RestoredReadingsThatTheBoundDropsAtOnceDoNotComeBackAtTheNextStart) {
    {
        ReadingQueue queue(1000, 64);
        Spool spool(file);
        spool.Open(queue);
        for (int n = 1; n <= 10; ++n) {
            queue.Push(Reading(n));
        }
        spool.Save(queue, Clock::now());
    }
    {
        ReadingQueue queue(4, 64);
        Spool spool(file);
        const std::vector<std::string> notes = spool.Open(queue);
        EXPECT_EQ(Held(queue), PayloadsOf({7, 8, 9, 10}));
        EXPECT_EQ(queue.dropped(), 6U);
        ASSERT_FALSE(notes.empty());
        EXPECT_NE(notes.back().find("the oldest 6 are dropped"), std::string::npos) << notes.back();
        spool.Save(queue, Clock::now());
    }
    EXPECT_EQ(Restored(file), PayloadsOf({7, 8, 9, 10}));
}

}  // namespace
}  // namespace kt7604::bridge
