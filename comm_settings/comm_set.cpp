#include "comm_settings/comm_set.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "toolkit/file_replace.h"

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
