#pragma once
// The parameter file on disk for `param save` and `param load`, and kt7604ctl's words for
// what is wrong with one.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "commands/parameter_file.h"

namespace kt7604::ctl {

// Why the reader refused a file, naming the file, the place in it and the row's range.
std::string FileRefusalText(const std::filesystem::path& path, const commands::FileRefusal& r);

// The file for `param load`, read and checked whole before anything is sent, or the message
// why it cannot be loaded.
std::variant<commands::ParameterFile, std::string> LoadParameterFile(
    const std::filesystem::path& path);

// Writes `text` to `path` through a temporary file beside it, renamed over it once whole, so
// a failed save leaves no half file and the old file whole. A device node, a FIFO, a socket, a
// directory or a symbolic link in its place is refused and left as it was. Empty on success,
// else the message, which names the path.
std::string SaveTextFile(const std::filesystem::path& path, std::string_view text);

// Why SaveTextFile would refuse `path` as it stands now (empty when it would not): checked
// before the port opens, so that a save that cannot be written sends nothing.
std::string SaveRefusal(const std::filesystem::path& path);

}  // namespace kt7604::ctl
