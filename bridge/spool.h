#pragma once
// The reading queue kept on disk as well, so that a stop, a crash or an upgrade during a
// broker outage loses nothing (a crash at most what came since the last save). The spool
// file holds every reading the queue holds as of the last save, about once a second; readings
// the broker acknowledges in between never reach the disk, so with the broker there the file
// stays empty and costs next to nothing.
//
// A spool that cannot be opened leaves the bridge working from memory, as it would without
// one. A save that fails (disk full) is said once; later saves try again, now and then, with
// the whole file written anew, and say so when it works again.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/reading_queue.h"
#include "bridge/spool_file.h"

namespace kt7604::bridge {

class Spool {
public:
    using Clock = std::chrono::steady_clock;

    explicit Spool(std::filesystem::path file) : path_(std::move(file)) {}

    // Opens the file and puts what the last run left into `queue` first, in the order taken;
    // from then on follows what leaves the queue. Returns what the log should say.
    std::vector<std::string> Open(ReadingQueue& queue);

    // Brings the file up to the queue: new readings written, those gone noted, the file written
    // anew once it holds more dead records than live ones. What the log should say, if anything.
    // `last`: the save on stop, which tries a failing spool again whenever it last tried.
    std::optional<std::string> Save(const ReadingQueue& queue, Clock::time_point now,
                                    bool last = false);

    // Writes the notes of readings done with since the last save now, without waiting for the
    // disk, so that a kill loses none of the broker's acknowledgements. What the log should
    // say, if anything.
    std::optional<std::string> WriteNotes();

    bool open() const { return file_ != nullptr; }
    // True when the last save left the file holding what the queue holds.
    bool saved() const { return file_ && !failing_; }
    const std::filesystem::path& path() const { return path_; }
    std::uint64_t fileBytes() const { return file_ ? file_->bytes() : 0; }

private:
    bool WriteAnew(const ReadingQueue& queue, std::string& error);

    std::filesystem::path path_;
    std::unique_ptr<SpoolFile> file_;
    // The newest reading whose record is in the file (or in its buffer).
    std::uint64_t written_ = 0;
    bool failing_ = false;
    Clock::time_point lastAttempt_{};
};

// Where the spool lives when the configuration does not say: the state directory systemd gives
// the service, else the user's ($XDG_STATE_HOME, ~/.local/state) under kt7604-bridge.
std::filesystem::path DefaultSpoolDirectory();

// How often a failing spool is tried again.
inline constexpr std::chrono::seconds kSpoolRetry{10};

}  // namespace kt7604::bridge
