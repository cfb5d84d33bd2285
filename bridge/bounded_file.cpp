/*
 * Checks a path's type and size with stat, and only then opens the file and copies it into a
 * string. The result is empty on success; otherwise it is the end of a sentence that the caller
 * puts after the file's name.
 */
#include "bridge/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace kt7604::bridge {

std::string ReadWholeFile(const std::filesystem::path& file, std::uintmax_t limit,
                          std::string& out) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(file.c_str(), &info) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory, not a file";
    }
    // Settled before the open below, which would wait on a pipe that has no writer.
    if (!S_ISREG(info.st_mode)) {
        return S_ISCHR(info.st_mode) ? "is a device, not a file"
                                     : "is not a regular file (a pipe or socket)";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        return "is " + std::to_string(info.st_size) + " bytes, more than the " +
               std::to_string(limit) + " such a file can hold; it was not read";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // `out` is already filled when this fails, so a caller must go by the returned text and not by
    // `out`.
    if (out.size() > limit) {  // grown since
        return "grew past " + std::to_string(limit) + " bytes while it was read";
    }
    return {};
}

}  // namespace kt7604::bridge
