#include "comm_settings/comm_set.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "toolkit/file_replace.h"
#include "toolkit/whole_number.h"

namespace kt7604 {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipSpace(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
}

// Takes a number off the front of text: the run of characters up to a blank, a comma or the
// end, when it is a 16-bit signed integer by the one whole-number rule; otherwise leaves text
// alone.
std::optional<std::int16_t> TakeNumber(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && !IsSpace(text[length]) && text[length] != ',') {
        ++length;
    }
    const std::optional<long long> value =
        toolkit::WholeNumberIn(text.substr(0, length), std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max());
    if (!value) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return static_cast<std::int16_t>(*value);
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
    toolkit::ReplaceOptions options;
    // The user's settings folder does not exist before the first save.
    options.makeDirectory = true;
    options.newFilePermissions = std::filesystem::perms(0644);
    // A comm.set that is a link is read through the link, and saved where it leads.
    options.followLink = true;
    if (const auto fault = toolkit::ReplaceFile(file, FormatCommSet(settings), options)) {
        return toolkit::ReasonOf(*fault);
    }
    return {};
}

}  // namespace kt7604
