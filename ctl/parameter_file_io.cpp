/*
 * Moves parameter files between disk and the commands, and turns whatever goes wrong into a
 * message for the user. Loading runs in stages: size, raw bytes, then commands::ReadParameterFile;
 * the first stage that fails ends the load with a text that also says nothing was sent. Saving
 * leaves the disk work to the toolkit's replace functions and only words their faults. Loading
 * returns a variant of file or message, while the save functions return a string that is empty on
 * success, so callers test the two differently.
 */
#include "ctl/parameter_file_io.h"

#include <fstream>
#include <sstream>

#include "ctl/bus_texts.h"
#include "ctl/parameter_refusal.h"
#include "ctl/texts.h"
#include "toolkit/file_replace.h"

namespace kt7604::ctl {

namespace {

// A file larger than this is no parameter file (one is about 600 bytes).
constexpr std::uintmax_t kLargestFile = 1 << 20;

}  // namespace

// Each fault fills different fields of the refusal, so a case should use only those its fault
// sets: a byte offset, a line, a row or a place.
std::string FileRefusalText(const std::filesystem::path& path, const commands::FileRefusal& r) {
    const std::string file = path.string();
    switch (r.fault) {
        case commands::FileFault::NotJson:
            // Byte 0 stands for a number that is too large, not for a position. Any other value is
            // reported as the place: byte 17 gives FileNotJson with "17".
            return r.byte == 0 ? Say(Text::FileNumberTooLarge, {file})
                               : Say(Text::FileNotJson, {file, std::to_string(r.byte)});
        case commands::FileFault::NotAnObject:
            return Say(Text::FileNotObject, {file});
        case commands::FileFault::UnknownKey:
            return Say(Text::FileUnknownKey, {file, r.where});
        case commands::FileFault::MissingKey:
            return Say(Text::FileMissingKey, {file, r.where});
        case commands::FileFault::WrongType:
            // An empty place selects the wording without one, so the message has no blank gap;
            // ValueRefused below does the same.
            return r.where.empty() ? Say(Text::FileWrongType, {file})
                                   : Say(Text::FileWrongTypeAt, {file, r.where});
        case commands::FileFault::WrongFormat:
            return Say(Text::FileWrongFormat, {file, commands::kParameterFileFormat});
        case commands::FileFault::UnsupportedVersion:
            return Say(Text::FileVersion, {file, std::to_string(commands::kParameterFileVersion)});
        case commands::FileFault::NoRows:
            return Say(Text::FileNoRows, {file});
        case commands::FileFault::RowTwice:
            return Say(Text::FileRowTwice, {file, std::to_string(r.row), r.where});
        case commands::FileFault::StationTwice:
            return Say(BusText::FileStationTwice, {file, std::to_string(r.row), r.where});
        case commands::FileFault::KeyTwice:
            return Say(Text::FileKeyTwice, {file, std::to_string(r.line), r.where});
        case commands::FileFault::ValueRefused:
            return r.where.empty()
                       ? Say(Text::FileValueWrong, {file, RefusalText(r.refusal, r.row)})
                       : Say(Text::FileValueWrongAt,
                             {file, r.where, RefusalText(r.refusal, r.row)});
    }
    return Say(Text::FileWrong, {file});
}

std::variant<commands::ParameterFile, std::string> LoadParameterFile(
    const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path through `ec` instead of
    // throwing. Checking the size first keeps an oversized file from being read into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return Say(Text::FileUnreadableBecause, {path.string(), ec.message()}) +
               Say(Text::NothingSent);
    }
    // A file of exactly 1,048,576 bytes still passes; one byte more is refused.
    if (size > kLargestFile) {
        return Say(Text::FileTooLarge, {path.string(), std::to_string(size)}) +
               Say(Text::NothingSent);
    }
    // Binary mode avoids newline translation, so byte offsets in a refusal match the file on disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The test is on `in`, not on `text`: inserting an empty buffer sets the fail bit of `text`,
    // so an empty file would look unreadable. As it is, an empty file goes on to the reader, which
    // judges its content.
    if (!in) {
        return Say(Text::FileUnreadable, {path.string()}) + Say(Text::NothingSent);
    }
    auto read = commands::ReadParameterFile(text.str());
    if (const auto* refused = std::get_if<commands::FileRefusal>(&read)) {
        return FileRefusalText(path, *refused) + Say(Text::NothingSent);
    }
    // `read` is left non-const so that the parsed file can be moved out of the variant rather than
    // copied.
    return std::get<commands::ParameterFile>(std::move(read));
}

namespace {

// Why `path` could not be written, naming it.
std::string ReplaceFaultText(const std::filesystem::path& path,
                             const toolkit::ReplaceFault& fault) {
    const auto failed = [&path](Text why) {
        return Say(Text::CannotWrite, {path.string(), Say(why)});
    };
    // Refusals over what stands at the path get their own words, chosen by the kind of entry
    // found. Other steps pass on the system's error message.
    switch (fault.step) {
        case toolkit::ReplaceFault::Step::Link:
            return failed(Text::WriteRefusesLink);
        case toolkit::ReplaceFault::Step::NotAFile:
            return failed(fault.found == platform::EntryKind::Directory
                              ? Text::WriteRefusesDirectory
                              : Text::WriteRefusesSpecial);
        default:
            return Say(Text::CannotWrite, {path.string(), fault.error.message()});
    }
}

}  // namespace

std::string SaveRefusal(const std::filesystem::path& path) {
    // The answer holds only for this moment, as the path can change before the save. SaveTextFile
    // therefore reports its own fault in the same words.
    const auto fault = toolkit::CheckReplaceable(path);
    return fault ? ReplaceFaultText(path, *fault) : std::string();
}

std::string SaveTextFile(const std::filesystem::path& path, std::string_view text) {
    const auto fault = toolkit::ReplaceFile(path, text);
    return fault ? ReplaceFaultText(path, *fault) : std::string();
}

}  // namespace kt7604::ctl
