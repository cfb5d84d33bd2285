#pragma once
// A file kept open for adding lines at its end (the window's records): opened, or made when
// missing; its size; bytes read at an offset; cut back to a length; bytes appended; whether it
// still has a name (another program may delete it while it is open); its content flushed to
// the disk when closed. Every failure is a portable error code (std::generic_category, errno
// values; a used-up quota reads as ENOSPC), so that the callers name the reason in one place
// for both systems.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/native_handle.h"

namespace kt7604::platform {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for reading and appending, made when missing; refuses what is no regular
    // file (EISDIR for a folder, ENODEV for anything else) and leaves it closed.
    std::error_code Open(const std::filesystem::path& path);
    bool IsOpen() const { return handle_ != kNoHandle; }

    std::error_code Size(std::uint64_t& size) const;
    // Reads up to into.size() bytes at `offset`; `got` is 0 at the end.
    std::error_code ReadAt(std::uint64_t offset, std::span<char> into, std::size_t& got) const;
    std::error_code Truncate(std::uint64_t size);
    // Adds bytes at the end; `written` may be short of the whole when the disk is full.
    std::error_code Append(std::string_view bytes, std::size_t& written);
    // False once the file was deleted while open.
    std::error_code StillNamed(bool& named) const;
    // Flushes the content to the disk and closes; nothing when not open.
    void Close();

private:
    NativeHandle handle_ = kNoHandle;
};

}  // namespace kt7604::platform
