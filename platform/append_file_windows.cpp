#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/append_file.h"

namespace kt7604::platform {
namespace {

HANDLE Handle(NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Windows' reasons in the portable terms the callers name them by.
std::error_code LastError() {
    switch (::GetLastError()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {ENOSPC, std::generic_category()};
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return {EACCES, std::generic_category()};
        case ERROR_WRITE_PROTECT:
            return {EROFS, std::generic_category()};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return {ENOENT, std::generic_category()};
        case ERROR_DIRECTORY:
            return {EISDIR, std::generic_category()};
        default:
            return {EIO, std::generic_category()};
    }
}

}  // namespace

AppendFile::~AppendFile() {
    Close();
}

std::error_code AppendFile::Open(const std::filesystem::path& path) {
    Close();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {EISDIR, std::generic_category()};
    }
    // Others may read the records while they grow, and delete the file (which StillNamed sees).
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return {ENODEV, std::generic_category()};
    }
    handle_ = reinterpret_cast<NativeHandle>(handle);
    return {};
}

std::error_code AppendFile::Size(std::uint64_t& size) const {
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(Handle(handle_), &length)) {
        return LastError();
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return {};
}

std::error_code AppendFile::ReadAt(std::uint64_t offset, std::span<char> into,
                                   std::size_t& got) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (!::ReadFile(Handle(handle_), into.data(), size, &n, &at) &&
        ::GetLastError() != ERROR_HANDLE_EOF) {
        got = 0;
        return LastError();
    }
    got = n;
    return {};
}

std::error_code AppendFile::Truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(Handle(handle_), FileEndOfFileInfo, &end, sizeof end)
               ? std::error_code()
               : LastError();
}

std::error_code AppendFile::Append(std::string_view bytes, std::size_t& written) {
    written = 0;
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(Handle(handle_), zero, nullptr, FILE_END)) {
        return LastError();
    }
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const bool ok = ::WriteFile(Handle(handle_), bytes.data(), size, &n, nullptr);
    written = n;
    return ok ? std::error_code() : LastError();
}

std::error_code AppendFile::StillNamed(bool& named) const {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(Handle(handle_), FileStandardInfo, &info, sizeof info)) {
        return LastError();
    }
    named = !info.DeletePending && info.NumberOfLinks > 0;
    return {};
}

void AppendFile::Close() {
    if (handle_ == kNoHandle) {
        return;
    }
    ::FlushFileBuffers(Handle(handle_));
    ::CloseHandle(Handle(handle_));
    handle_ = kNoHandle;
}

}  // namespace kt7604::platform
