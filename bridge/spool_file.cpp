/*
 * Keeps an append-only record file that can be cut back to its last whole record. Open takes the
 * lock, checks the header, scans the records and repairs a torn or damaged file before handing out
 * a SpoolFile. AddReading and AddDone then only fill `buffer_`; WriteOut appends it, Flush also
 * syncs it, and Rewrite replaces the contents altogether. `size_` is the length known to be whole,
 * the point to which a failed append is cut back.
 */
#include "bridge/spool_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

#include "toolkit/file_replace.h"

namespace kt7604::bridge {
namespace {

using namespace spool_format;

std::string Errno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// A path of the spool's own opened so that a symbolic link in its place is refused: nothing
// is written through it, nothing is made where a dangling one points.
int OpenOwn(const std::filesystem::path& path, int flags, std::string& error) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errno == ELOOP ? "refused " + path.string() +
                                     ": it is a symbolic link, and the spool never follows one"
                               : Errno("cannot open", path);
    }
    return fd;
}

// Writes all of `data` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // A write may take only part: of 100 bytes with 60 taken, the next round sends 40 from
        // offset 60. EINTR means none were taken, so the same piece is tried again.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The records of the open file `fd` of `size` bytes, read through a read-only mapping.
std::optional<Scan> ScanFile(int fd, std::uint64_t size, bool& foreign) {
    // `size` must not be zero, as mmap refuses an empty mapping; Open deals with an empty file
    // beforehand.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        return std::nullopt;
    }
    const std::string_view file(static_cast<const char*>(map), size);
    foreign = size < kHeaderBytes || file.substr(0, kHeaderBytes) != Header();
    std::optional<Scan> scan;
    if (!foreign) {
        scan = ScanRecords(file);
    }
    ::munmap(map, size);
    return scan;
}

// "<file>.damaged-20261231T235959Z": where a damaged spool is set aside.
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return file.string() + ".damaged-" + stamp;
}

}  // namespace

std::filesystem::path SpoolPath(const std::filesystem::path& directory, const std::string& prefix) {
    std::string name;
    // Slashes and dots become underscores too, so a prefix cannot lead out of the directory:
    // "site/a" gives "site_a.spool".
    for (const char c : prefix) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        name.push_back(plain ? c : '_');
    }
    return directory / (name + ".spool");
}

std::size_t SpoolFile::ReadingBytes(const std::string& topic, const std::string& payload) {
    return spool_format::ReadingBytes(topic, payload);
}

SpoolFile::SpoolFile(std::filesystem::path path, int fd, int lockFd, std::uint64_t size)
    : path_(std::move(path)), fd_(fd), lockFd_(lockFd), size_(size) {}

// Closing the lock's descriptor frees the flock. It goes last, so that the spool is closed before
// another process can take the lock.
SpoolFile::~SpoolFile() {
    ::close(fd_);
    ::close(lockFd_);
}

std::variant<OpenedSpool, std::string> SpoolFile::Open(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        return "cannot make the directory " + file.parent_path().string() + ": " + ec.message();
    }
    std::string error;
    const std::filesystem::path lockPath = file.string() + ".lock";
    // The lock is on a file of its own because Rewrite puts a new file under the spool's name; a
    // lock on the spool itself would stay with the replaced one.
    const int lockFd = OpenOwn(lockPath, O_RDWR, error);
    if (lockFd < 0) {
        return error;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = errno == EWOULDBLOCK
                                    ? file.string() + " is in use by another kt7604-bridge"
                                    : Errno("cannot lock", lockPath);
        ::close(lockFd);
        return why;
    }
    const int fd = OpenOwn(file, O_RDWR | O_APPEND, error);
    if (fd < 0) {
        ::close(lockFd);
        return error;
    }
    const auto fail = [&](const std::string& why) -> std::variant<OpenedSpool, std::string> {
        ::close(fd);
        ::close(lockFd);
        return why;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return fail(Errno("cannot read", file));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(file.string() + " is not a regular file; it is left as it is");
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    OpenedSpool opened;
    if (size == 0) {
        if (!WriteAll(fd, Header()) || ::fdatasync(fd) != 0) {
            return fail(Errno("cannot write", file));
        }
        opened.file.reset(new SpoolFile(file, fd, lockFd, kHeaderBytes));
        return opened;
    }
    bool foreign = false;
    std::optional<Scan> scan = ScanFile(fd, size, foreign);
    // Asked before the missing scan, since a foreign file leaves `scan` empty too, without an
    // errno to report.
    if (foreign) {
        return fail(file.string() + " is not a spool of kt7604-bridge; it is left as it is");
    }
    if (!scan) {
        return fail(Errno("cannot read", file));
    }
    // A header of 8 bytes, one done record of 17 and 5 stray bytes make 30: validBytes is 25 and
    // tornBytes 5.
    opened.tornBytes = size - scan->validBytes;
    opened.pending.reserve(scan->live.size());
    for (auto& [seq, reading] : scan->live) {
        opened.pending.push_back(std::move(reading));
    }
    if (scan->damagedRecords > 0) {
        // Written anew from the good records, the torn end (if any) left with the damage.
        opened.damagedRecords = scan->damagedRecords;
        // From here the SpoolFile owns both descriptors; calling `fail` after this would close
        // them twice.
        opened.file.reset(new SpoolFile(file, fd, lockFd, size));
        if (std::string why = opened.file->SetAside(opened.pending, opened.setAside);
            !why.empty()) {
            return why;  // the file and its lock close with `opened`
        }
        return opened;
    }
    // Left in place, a half record followed by new ones would count as damage at the next start,
    // and the whole file would be set aside.
    if (opened.tornBytes > 0 && ::ftruncate(fd, static_cast<off_t>(scan->validBytes)) != 0) {
        return fail(Errno("cannot cut the torn end of", file));
    }
    opened.file.reset(new SpoolFile(file, fd, lockFd, scan->validBytes));
    return opened;
}

std::string SpoolFile::SetAside(const std::vector<SpooledReading>& good,
                                std::filesystem::path& aside) {
    // The damaged file keeps its bytes under a second name; the spool's own name then takes a
    // file of the good records alone. At every moment one of the two holds them all.
    aside = DamagedName(path_);
    if (::link(path_.c_str(), aside.c_str()) != 0) {
        return Errno("cannot set the damaged spool aside as", aside);
    }
    std::vector<Entry> live;
    live.reserve(good.size());
    for (const SpooledReading& r : good) {
        live.push_back(Entry{r.seq, &r.topic, &r.payload});
    }
    std::string error;
    // The `true` matters when no record was good: an empty list would otherwise cut the file in
    // place, and as both names still refer to the same file, the copy set aside would be emptied
    // too.
    if (!Rewrite(live, error, true)) {
        return error;
    }
    return {};
}

void SpoolFile::AddReading(std::uint64_t seq, const std::string& topic,
                           const std::string& payload) {
    PutReading(buffer_, seq, topic, payload);
}

// The note must follow its reading in the file: the scan goes front to back, and a done record
// erases only what came before it.
void SpoolFile::AddDone(std::uint64_t seq) {
    PutDone(buffer_, seq);
}

bool SpoolFile::WriteOut(std::string& error) {
    if (buffer_.empty()) {
        return true;
    }
    if (!WriteAll(fd_, buffer_)) {
        error = Errno("cannot write", path_);
        // Whatever part of the buffer went in is cut off again: no record is left half.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
            error += "; and cannot cut it back: " + std::string(std::strerror(errno));
        }
        // The caller recovers by a rewrite from its queue, so keeping these records would only
        // repeat them.
        buffer_.clear();
        return false;
    }
    size_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool SpoolFile::Flush(std::string& error) {
    if (buffer_.empty()) {
        return true;
    }
    // With 100 bytes in the file and 40 buffered, WriteOut brings `size_` to 140, and a failed
    // sync cuts back to 100. If the cut fails as well, `size_` stays 140, as the file does.
    const std::uint64_t before = size_;
    if (!WriteOut(error)) {
        return false;
    }
    if (::fdatasync(fd_) != 0) {
        error = Errno("cannot write", path_);
        if (::ftruncate(fd_, static_cast<off_t>(before)) == 0) {
            size_ = before;
        }
        return false;
    }
    return true;
}

bool SpoolFile::Rewrite(const std::vector<Entry>& live, std::string& error, bool always) {
    // The list passed in already says what is live; old buffered records appended after it would
    // repeat readings.
    buffer_.clear();
    if (live.empty() && !always) {
        // Cutting to the header is one step: the file holds either all it did or nothing.
        if (::ftruncate(fd_, static_cast<off_t>(kHeaderBytes)) != 0 || ::fdatasync(fd_) != 0) {
            error = Errno("cannot empty", path_);
            return false;
        }
        size_ = kHeaderBytes;
        return true;
    }
    toolkit::ReplaceOptions options;
    options.newFilePermissions =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    auto begun = toolkit::FileReplacement::Begin(path_, options);
    if (const auto* fault = std::get_if<toolkit::ReplaceFault>(&begun)) {
        error = "cannot rewrite " + path_.string() + ": " + toolkit::ReasonOf(*fault).message();
        return false;
    }
    toolkit::FileReplacement& replacement = std::get<toolkit::FileReplacement>(begun);
    // Written a piece at a time: a long outage's spool is not copied whole into memory.
    constexpr std::size_t kPiece = 1u << 20;
    std::string data(Header());
    std::uint64_t size = 0;
    std::optional<toolkit::ReplaceFault> fault;
    for (const Entry& e : live) {
        PutReading(data, e.seq, *e.topic, *e.payload);
        // Tested after each whole record, so a piece may exceed 1 MiB by up to one record; the
        // rest goes out after the loop.
        if (data.size() >= kPiece) {
            if ((fault = replacement.Write(data))) {
                break;
            }
            size += data.size();
            data.clear();
        }
    }
    // Runs even for an empty list, where `data` is the header alone.
    if (!fault) {
        fault = replacement.Write(data);
        size += data.size();
    }
    if (!fault) {
        fault = replacement.Commit();
    }
    if (fault) {
        error = "cannot rewrite " + path_.string() + ": " + toolkit::ReasonOf(*fault).message();
        return false;
    }
    // Only now, after Commit succeeded, do `fd_` and `size_` change. The old descriptor still
    // refers to the replaced file, and appending there would miss the one under the spool's name.
    const int fd = static_cast<int>(replacement.TakeFile().Release());
    ::close(fd_);
    fd_ = fd;
    size_ = size;
    return true;
}

}  // namespace kt7604::bridge
