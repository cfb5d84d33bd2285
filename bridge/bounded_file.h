#pragma once
// Reading a small file that someone else names (the configuration, a password file) whole,
// refusing what is not a regular file or is larger than such a file can be before any of it
// is read.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kt7604::bridge {

// The whole of `file` into `out`; what stood in the way otherwise ("is a directory, not a
// file"). A directory, a device such as /dev/zero or a file of more than `limit` bytes is
// refused unread.
std::string ReadWholeFile(const std::filesystem::path& file, std::uintmax_t limit,
                          std::string& out);

}  // namespace kt7604::bridge
