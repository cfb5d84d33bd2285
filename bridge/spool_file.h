#pragma once
// The bridge's spool on disk: an append-only file of records (spool_records.h), each a
// reading or the note that a reading is done with (acknowledged by the broker, or dropped by
// the bound). Every record carries its length and a CRC-32, so a record is whole or absent: a
// tail torn by a crash is cut off before anything is appended after it, and a record damaged
// in the middle costs itself only: the file is set aside under a name that says so and written
// anew from every good record.
//
// Records are gathered in memory and written out by Flush (write, then fdatasync) about once a
// second and on stop; notes that readings are done with go out at once by WriteOut (a write
// that survives a kill of the process; the next Flush makes it survive a power cut). A lock
// file keeps a second bridge out of a spool that one is using. Neither the file nor its lock
// is ever opened through a symbolic link.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bridge/spool_records.h"

namespace kt7604::bridge {

class SpoolFile;

// A spool file just opened, with what it held.
struct OpenedSpool {
    std::unique_ptr<SpoolFile> file;
    std::vector<SpooledReading> pending;
    std::uint64_t tornBytes = 0;       // cut off the end: a record the last run did not finish
    std::uint64_t damagedRecords = 0;  // records that could not be read, each lost alone
    std::filesystem::path setAside;    // where the damaged file was set aside, if it was
};

class SpoolFile {
public:
    // Opens `file` (making its directory and the file as needed) and takes its lock. On
    // success, with the readings the file holds that are not done with, in sequence order.
    static std::variant<OpenedSpool, std::string> Open(const std::filesystem::path& file);

    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    void AddReading(std::uint64_t seq, const std::string& topic, const std::string& payload);
    void AddDone(std::uint64_t seq);

    // Writes what was added since the last flush, and flushes it to the disk. False with
    // `error` when it cannot: the file is then cut back to its last whole state and what was
    // added is gone from the buffer.
    bool Flush(std::string& error);
    // Writes what was added, without waiting for the disk: cheap enough for every round of
    // acknowledgements, and kept by the system however the process ends.
    bool WriteOut(std::string& error);

    // Replaces the whole file with these readings and nothing else, by a new file renamed over
    // the old one; the buffer is discarded. An empty list empties the file (by cutting it, unless
    // `replace`: then by a new file too).
    struct Entry {
        std::uint64_t seq;
        const std::string* topic;
        const std::string* payload;
    };
    bool Rewrite(const std::vector<Entry>& live, std::string& error, bool replace = false);

    // Bytes in the file, and gathered but not yet written.
    std::uint64_t bytes() const { return size_; }
    std::size_t buffered() const { return buffer_.size(); }
    const std::filesystem::path& path() const { return path_; }

    // The size of a file that holds no record.
    static constexpr std::uint64_t kEmptyBytes = 8;

    // The bytes one reading takes in the file.
    static std::size_t ReadingBytes(const std::string& topic, const std::string& payload);

private:
    SpoolFile(std::filesystem::path path, int fd, int lockFd, std::uint64_t size);
    // Keeps the damaged file under a second name (`aside`) and writes the spool anew with the
    // good readings; what stood in the way otherwise.
    std::string SetAside(const std::vector<SpooledReading>& good, std::filesystem::path& aside);

    std::filesystem::path path_;
    int fd_;
    int lockFd_;
    std::uint64_t size_;
    std::string buffer_;
};

// The spool's file for a bridge whose topics begin with `prefix`, in `directory`.
std::filesystem::path SpoolPath(const std::filesystem::path& directory, const std::string& prefix);

}  // namespace kt7604::bridge
