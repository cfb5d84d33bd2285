#include "comm_settings/comm_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kt7604 {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipSpace(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
}

// Takes an optional '-' and digits off the front of text when they form a 16-bit signed
// integer that is followed by a blank, a comma or the end; otherwise leaves text alone.
std::optional<std::int16_t> TakeNumber(std::string_view& text) {
    std::size_t length = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t firstDigit = length;
    while (length < text.size() && IsDigit(text[length])) {
        ++length;
    }
    if (length == firstDigit ||
        (length < text.size() && !IsSpace(text[length]) && text[length] != ',')) {
        return std::nullopt;
    }
    std::int16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc{} || end != text.data() + length) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

// Takes the separator between the two numbers: a comma with optional blanks and line breaks
// around it, or blanks and line breaks alone. False when there is none.
bool TakeSeparator(std::string_view& text) {
    const std::size_t before = text.size();
    SkipSpace(text);
    if (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        SkipSpace(text);
        return true;
    }
    return text.size() != before;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Writes all of data, resuming after partial and interrupted writes.
std::error_code WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// The permissions the new file gets: those of the file it replaces, else rw-r--r--.
mode_t ModeFor(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!error && std::filesystem::is_regular_file(status)) {
        return static_cast<mode_t>(status.permissions() & std::filesystem::perms::mask);
    }
    return 0644;
}

std::error_code FillAndSync(int fd, std::string_view content, mode_t mode) {
    if (::fchmod(fd, mode) != 0) {
        return LastError();
    }
    if (const std::error_code error = WriteAll(fd, content)) {
        return error;
    }
    if (::fsync(fd) != 0) {
        return LastError();
    }
    return {};
}

// Makes the rename itself survive a power loss. Best effort: the new content is already in
// place, and some file systems refuse to sync a directory.
void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

ParsedCommSet ParseCommSet(std::string_view text) {
    ParsedCommSet parsed;
    SkipSpace(text);
    parsed.CommNum = TakeNumber(text);
    if (!parsed.CommNum || !TakeSeparator(text)) {
        return parsed;
    }
    const std::optional<std::int16_t> rate = TakeNumber(text);
    SkipSpace(text);
    if (rate && text.empty()) {
        parsed.CommRate = rate;
    }
    return parsed;
}

std::string FormatCommSet(const CommSet& settings) {
    return std::to_string(settings.CommNum) + "," + std::to_string(settings.CommRate) + "\r\n";
}

std::optional<std::string> ReadCommSetText(const std::filesystem::path& file) {
    // Checked first so that a directory or a FIFO in its place is refused without blocking.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(kCommSetMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kCommSetMaxBytes) {
        return std::nullopt;
    }
    return text;
}

std::error_code WriteCommSet(const std::filesystem::path& file, const CommSet& settings) {
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    // The user's settings folder does not exist before the first save.
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (made) {
        return made;
    }
    std::string temporary = (directory / (file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return LastError();
    }
    std::error_code error = FillAndSync(fd, FormatCommSet(settings), ModeFor(file));
    if (::close(fd) != 0 && !error) {
        error = LastError();
    }
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = LastError();
    }
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    SyncDirectory(directory);
    return {};
}

}  // namespace kt7604
