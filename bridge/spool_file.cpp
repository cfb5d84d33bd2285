#include "bridge/spool_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "toolkit/file_replace.h"

namespace kt7604::bridge {
namespace {

// The file begins with this; a file that does not is someone else's and is left alone.
constexpr char kMagic[8] = {'K', 'T', '7', '6', '0', '4', 'S', '1'};
constexpr std::uint64_t kHeaderBytes = SpoolFile::kEmptyBytes;
static_assert(sizeof kMagic == kHeaderBytes);
// Length and CRC-32 before each record's body.
constexpr std::size_t kFrameBytes = 8;
// No reading comes near this; a length beyond it is a torn or foreign tail.
constexpr std::uint32_t kMaxBody = 16u << 20;

enum Kind : std::uint8_t { kReading = 1, kDone = 2 };

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

std::uint64_t GetLE(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

std::uint32_t Crc(const char* data, std::size_t size) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// One framed record: length and CRC of the body, then the body.
void PutRecord(std::string& out, const std::string& body) {
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    PutU32(out, Crc(body.data(), body.size()));
    out += body;
}

std::string ReadingBody(std::uint64_t seq, const std::string& topic, const std::string& payload) {
    std::string body;
    body.reserve(13 + topic.size() + payload.size());
    body.push_back(static_cast<char>(kReading));
    PutU64(body, seq);
    PutU32(body, static_cast<std::uint32_t>(topic.size()));
    body += topic;
    body += payload;
    return body;
}

std::string Errno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Writes all of `data` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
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

struct Parsed {
    std::map<std::uint64_t, SpooledReading> live;
    std::uint64_t validBytes = kHeaderBytes;
};

// Reads records after the header until the file ends or a record is not whole.
Parsed ParseRecords(std::ifstream& in) {
    Parsed parsed;
    std::string body;
    char frame[kFrameBytes];
    while (in.read(frame, kFrameBytes)) {
        const auto length = static_cast<std::uint32_t>(GetLE(frame, 4));
        const auto crc = static_cast<std::uint32_t>(GetLE(frame + 4, 4));
        if (length < 9 || length > kMaxBody) {
            break;
        }
        body.resize(length);
        if (!in.read(body.data(), length) || Crc(body.data(), length) != crc) {
            break;
        }
        const auto kind = static_cast<std::uint8_t>(body[0]);
        const std::uint64_t seq = GetLE(body.data() + 1, 8);
        if (kind == kReading) {
            if (length < 13) {
                break;
            }
            const auto topicBytes = static_cast<std::size_t>(GetLE(body.data() + 9, 4));
            if (topicBytes > length - 13) {
                break;
            }
            parsed.live[seq] =
                SpooledReading{seq, body.substr(13, topicBytes), body.substr(13 + topicBytes)};
        } else if (kind == kDone) {
            parsed.live.erase(seq);
        } else {
            break;
        }
        parsed.validBytes += kFrameBytes + length;
    }
    return parsed;
}

}  // namespace

std::filesystem::path SpoolPath(const std::filesystem::path& directory, const std::string& prefix) {
    std::string name;
    for (const char c : prefix) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        name.push_back(plain ? c : '_');
    }
    return directory / (name + ".spool");
}

std::size_t SpoolFile::ReadingBytes(const std::string& topic, const std::string& payload) {
    return kFrameBytes + 13 + topic.size() + payload.size();
}

SpoolFile::SpoolFile(std::filesystem::path path, int fd, int lockFd, std::uint64_t size)
    : path_(std::move(path)), fd_(fd), lockFd_(lockFd), size_(size) {}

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
    const std::filesystem::path lockPath = file.string() + ".lock";
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        return Errno("cannot open", lockPath);
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = errno == EWOULDBLOCK
                                    ? file.string() + " is in use by another kt7604-bridge"
                                    : Errno("cannot lock", lockPath);
        ::close(lockFd);
        return why;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        const std::string why = Errno("cannot open", file);
        ::close(lockFd);
        return why;
    }
    const auto fail = [&](const std::string& why) -> std::variant<OpenedSpool, std::string> {
        ::close(fd);
        ::close(lockFd);
        return why;
    };
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        return fail("cannot read " + file.string() + ": " + ec.message());
    }
    OpenedSpool opened;
    if (size == 0) {
        if (!WriteAll(fd, std::string(kMagic, sizeof kMagic)) || ::fdatasync(fd) != 0) {
            return fail(Errno("cannot write", file));
        }
        opened.file.reset(new SpoolFile(file, fd, lockFd, kHeaderBytes));
        return opened;
    }
    std::ifstream in(file, std::ios::binary);
    char magic[sizeof kMagic] = {};
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        return fail(file.string() + " is not a spool of kt7604-bridge; it is left as it is");
    }
    Parsed parsed = ParseRecords(in);
    if (parsed.validBytes < size) {
        if (::ftruncate(fd, static_cast<off_t>(parsed.validBytes)) != 0) {
            return fail(Errno("cannot cut the torn end of", file));
        }
        opened.tornBytes = size - parsed.validBytes;
    }
    opened.file.reset(new SpoolFile(file, fd, lockFd, parsed.validBytes));
    opened.pending.reserve(parsed.live.size());
    for (auto& [seq, reading] : parsed.live) {
        opened.pending.push_back(std::move(reading));
    }
    return opened;
}

void SpoolFile::AddReading(std::uint64_t seq, const std::string& topic,
                           const std::string& payload) {
    PutRecord(buffer_, ReadingBody(seq, topic, payload));
}

void SpoolFile::AddDone(std::uint64_t seq) {
    std::string body;
    body.push_back(static_cast<char>(kDone));
    PutU64(body, seq);
    PutRecord(buffer_, body);
}

bool SpoolFile::Flush(std::string& error) {
    if (buffer_.empty()) {
        return true;
    }
    if (!WriteAll(fd_, buffer_) || ::fdatasync(fd_) != 0) {
        error = Errno("cannot write", path_);
        // Whatever part of the buffer went in is cut off again: no record is left half.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
            error += "; and cannot cut it back: " + std::string(std::strerror(errno));
        }
        buffer_.clear();
        return false;
    }
    size_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool SpoolFile::Rewrite(const std::vector<Entry>& live, std::string& error) {
    buffer_.clear();
    if (live.empty()) {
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
    std::string data(kMagic, sizeof kMagic);
    std::uint64_t size = 0;
    std::optional<toolkit::ReplaceFault> fault;
    for (const Entry& e : live) {
        PutRecord(data, ReadingBody(e.seq, *e.topic, *e.payload));
        if (data.size() >= kPiece) {
            if ((fault = replacement.Write(data))) {
                break;
            }
            size += data.size();
            data.clear();
        }
    }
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
    const int fd = static_cast<int>(replacement.TakeFile().Release());
    ::close(fd_);
    fd_ = fd;
    size_ = size;
    return true;
}

}  // namespace kt7604::bridge
