#pragma once
// comm.set, the settings file beside the executable: one line "CommNum,CommRate" then CR LF,
// both decimal, for example "4,9600\r\n".
//
// Reading accepts what a person editing the file might leave: blanks or line breaks around the
// numbers, and blanks or line breaks instead of the comma ("4 9600", "4\n9600"). Each number is
// an optional '-' and decimal digits that fit a 16-bit signed integer. Anything else (a second
// comma, a sign '+', a fraction, a third value, other characters, a byte-order mark) is
// malformed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kt7604 {

inline constexpr char kCommSetFileName[] = "comm.set";

// Larger files are not ones this tool wrote; they are refused unread.
inline constexpr std::size_t kCommSetMaxBytes = 4096;

struct CommSet {
    std::int16_t CommNum = 0;
    std::int16_t CommRate = 0;
    friend bool operator==(const CommSet&, const CommSet&) = default;
};

// What a comm.set text yields, read in the order CommNum, CommRate. CommNum is set whenever
// the text starts with a valid first number (ended by a blank, a line break, a comma or the
// end of the text), even if the rest is malformed; CommRate is set only when the whole text
// is valid.
struct ParsedCommSet {
    std::optional<std::int16_t> CommNum;
    std::optional<std::int16_t> CommRate;

    bool Valid() const { return CommNum.has_value() && CommRate.has_value(); }
};

ParsedCommSet ParseCommSet(std::string_view text);

// The file's line: "CommNum,CommRate\r\n".
std::string FormatCommSet(const CommSet& settings);

// The whole content of the file; nullopt when it is missing, cannot be read, is not a regular
// file or is larger than kCommSetMaxBytes.
std::optional<std::string> ReadCommSetText(const std::filesystem::path& file);

// Replaces the file's whole content with FormatCommSet(settings). The line goes to a new file
// in the same directory, is flushed to the disk and then renamed over the old file, so a
// failed or interrupted save leaves the old file as it was. A missing directory is made
// first; a comm.set that is a symbolic link is saved where the link leads, and anything but a
// regular file in its place (a FIFO, a device, a directory) is refused and left alone.
// Returns the reason of a failure, or an empty error code.
std::error_code WriteCommSet(const std::filesystem::path& file, const CommSet& settings);

}  // namespace kt7604
