#pragma once
// The file-system calls that differ between the systems, at the level a careful replacement of
// a file needs them: what stands at a path (without following a link), a new file made
// exclusively, written, flushed to the disk and closed, a rename over an existing name, and
// the flush of a directory's entries. Every failure is the system's error code.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/native_handle.h"

namespace kt7604::platform {

// What a path names, the last component not followed when it is a symbolic link.
enum class EntryKind {
    Missing,
    Regular,
    Link,
    Directory,
    Other,  // a device node, a FIFO, a socket
};

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    std::filesystem::perms permissions = std::filesystem::perms::none;
};

// What stands at `path`; an error only when the system cannot tell (not for a missing one).
EntryInfo LookAt(const std::filesystem::path& path, std::error_code& error);

// A file open for writing, closed when the object goes.
class OutputFile {
public:
    // The system's handle: a descriptor on POSIX, a HANDLE on Windows.
    using Native = NativeHandle;
    static constexpr Native kNone = kNoHandle;

    OutputFile() = default;
    explicit OutputFile(Native native) : native_(native) {}
    ~OutputFile() { Close(); }
    OutputFile(OutputFile&& other) noexcept : native_(other.Release()) {}
    OutputFile& operator=(OutputFile&& other) noexcept {
        if (this != &other) {
            Close();
            native_ = other.Release();
        }
        return *this;
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return native_ != kNone; }
    Native native() const { return native_; }
    // The handle, no longer closed by this object.
    Native Release() {
        const Native native = native_;
        native_ = kNone;
        return native;
    }

    // All of `data`, after partial and interrupted writes.
    std::error_code Write(std::string_view data);
    // The content and the size on the disk.
    std::error_code Sync();
    std::error_code Close();

private:
    Native native_ = kNone;
};

// Makes `path`, which must not exist yet, and opens it for writing at its end. With
// `permissions` the file gets exactly those, else what the system gives a new file (0666 less
// the umask on POSIX).
std::error_code CreateNew(const std::filesystem::path& path,
                          const std::filesystem::perms* permissions, OutputFile& file);

// Makes a symbolic link at `path`, which must not exist yet, naming `target`.
std::error_code CreateLink(const std::filesystem::path& path, const std::filesystem::path& target);

// Puts `from` in the place of `to` in one step, replacing what `to` names.
std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the entries of `directory` (a rename into it) durable. Nothing to do where the system
// flushes them with the rename.
std::error_code SyncDirectory(const std::filesystem::path& directory);

// Removes a file, whatever it was; failures are ignored (used to clear up after a failure).
void RemoveQuietly(const std::filesystem::path& path);

}  // namespace kt7604::platform
