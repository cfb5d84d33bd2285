/*
 * Carries out the same replacement steps with Win32 calls. Durability rests on two of them: Sync
 * flushes the content, and the write-through move in RenameOver covers the name, so Sync has to
 * come before the rename.
 */
#include <windows.h>

#include "platform/file_system.h"

namespace kt7604::platform {
namespace {

// The system category reads the number as a Win32 code; the generic one would take it for an errno
// value.
std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

HANDLE Handle(OutputFile::Native native) {
    return reinterpret_cast<HANDLE>(native);
}

}  // namespace

EntryInfo LookAt(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // A missing parent directory gives ERROR_PATH_NOT_FOUND and counts as Missing too, without
        // an error.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            error = {static_cast<int>(code), std::system_category()};
        }
        return {};
    }
    EntryInfo info;
    // Only the read-only attribute is consulted: set, it gives 0444, otherwise 0777.
    info.permissions =
        (attributes & FILE_ATTRIBUTE_READONLY) != 0
            ? (std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
               std::filesystem::perms::others_read)
            : std::filesystem::perms::all;
    // Tested before the directory bit, because a link to a directory carries both attributes. Any
    // reparse point, a junction included, counts as Link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        info.kind = EntryKind::Link;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = EntryKind::Directory;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        info.kind = EntryKind::Other;
    } else {
        info.kind = EntryKind::Regular;
    }
    return info;
}

std::error_code OutputFile::Write(std::string_view data) {
    while (!data.empty()) {
        // WriteFile takes a 32-bit count, so data goes in pieces of at most 1 GiB: 2.5 GiB takes
        // pieces of 1, 1 and 0.5.
        const DWORD piece =
            data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!::WriteFile(Handle(native_), data.data(), piece, &written, nullptr)) {
            return LastError();
        }
        data.remove_prefix(written);
    }
    return {};
}

std::error_code OutputFile::Sync() {
    return ::FlushFileBuffers(Handle(native_)) ? std::error_code() : LastError();
}

std::error_code OutputFile::Close() {
    if (native_ == kNone) {
        return {};
    }
    // Release() forgets the handle before the result is known, so even after a failure the
    // destructor does not close it a second time.
    return ::CloseHandle(Handle(Release())) ? std::error_code() : LastError();
}

std::error_code CreateNew(const std::filesystem::path& path,
                          const std::filesystem::perms* permissions, OutputFile& file) {
    // Windows knows only the read-only attribute; a file that is to be read-only gets it when
    // it takes the target's place, after it was written.
    (void)permissions;
    // CREATE_NEW fails when the name exists. Share mode 0 keeps every other open out while this
    // handle lives, so the file must be closed before RenameOver can move it.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_APPEND_DATA, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    file = OutputFile(reinterpret_cast<OutputFile::Native>(handle));
    return {};
}

std::error_code CreateLink(const std::filesystem::path& path, const std::filesystem::path& target) {
    return ::CreateSymbolicLinkW(path.c_str(), target.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
               ? std::error_code()
               : LastError();
}

std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which would not be one step.
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::error_code()
               : LastError();
}

std::error_code SyncDirectory(const std::filesystem::path&) {
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    return {};
}

void RemoveQuietly(const std::filesystem::path& path) {
    ::DeleteFileW(path.c_str());
}

}  // namespace kt7604::platform
