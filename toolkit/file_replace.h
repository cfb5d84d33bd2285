#pragma once
// Replacing a file so that it is, at every moment and after a crash, either the old file whole
// or the new one whole: the new content goes to a temporary file beside the target, is flushed
// to the disk, and is renamed over the target; then the directory is flushed, so the rename
// itself survives a power loss. The new file keeps the permissions of the one it replaces.
//
// Only a regular file (or nothing) is replaced: a device node, a FIFO, a socket or a directory
// in the target's place is refused and left as it was, and so is a symbolic link unless the
// caller asks for it to be followed, in which case the file it names is replaced and the link
// stays.
//
// The refusal is data (what failed, on which path, the system's reason); each program puts it
// in its own words.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/file_system.h"

namespace kt7604::toolkit {

struct ReplaceOptions {
    // A symbolic link at the target's place: refused (false), or the file it names is
    // replaced (true).
    bool followLink = false;
    // The permissions of a file that did not exist before; unset: what the system gives a new
    // file (on POSIX 0666 less the umask).
    std::optional<std::filesystem::perms> newFilePermissions;
    // Makes the target's directory (and those above it) when missing.
    bool makeDirectory = false;
};

struct ReplaceFault {
    enum class Step {
        NotAFile,       // what stands there is not a regular file (`found` says what)
        Link,           // a symbolic link, and the caller did not ask to follow it
        Inspect,        // the system could not say what stands there
        MakeDirectory,  // the target's directory could not be made
        Create,         // the temporary file could not be made
        Write,          // writing the content failed (a full disk, a file size limit)
        Sync,           // flushing it to the disk failed
        Rename,         // it could not take the target's place
    };
    Step step = Step::Create;
    std::filesystem::path path;  // the target as the caller named it
    std::error_code error;       // the system's reason; empty for NotAFile and Link
    platform::EntryKind found = platform::EntryKind::Missing;
};

// Whether `target` may be replaced as Begin would find it now (what stands there, the link
// followed or not), without making anything: for a caller that does work before it writes.
std::optional<ReplaceFault> CheckReplaceable(const std::filesystem::path& target,
                                             const ReplaceOptions& options = {});

// The fault as an error code: the system's reason where there is one (a directory in the
// target's place is the system's "is a directory"), else one of the replacement's own whose
// message (in English, for the logs of the bridge and the simulator) says what stands there.
std::error_code ReasonOf(const ReplaceFault& fault);

// A replacement in progress: Begin checks the target and makes the temporary file, Write adds
// to it, Commit puts it in the target's place. Dropped before Commit (or after a failed
// step), the temporary file is removed and the target is untouched.
class FileReplacement {
public:
    static std::variant<FileReplacement, ReplaceFault> Begin(const std::filesystem::path& target,
                                                             const ReplaceOptions& options = {});

    FileReplacement(FileReplacement&&) noexcept;
    FileReplacement& operator=(FileReplacement&&) noexcept;
    ~FileReplacement();

    std::optional<ReplaceFault> Write(std::string_view data);
    // Flushes the file, renames it over the target and flushes the directory. The file stays
    // open (see TakeFile).
    std::optional<ReplaceFault> Commit();

    // After Commit: the new file, still open for writing at its end, for an owner that goes on
    // appending to it.
    platform::OutputFile TakeFile();

    // The temporary file's path while the replacement is in progress.
    const std::filesystem::path& temporary() const { return temporary_; }

private:
    FileReplacement(std::filesystem::path target, std::filesystem::path place,
                    std::filesystem::path temporary, platform::OutputFile file);
    ReplaceFault Fault(ReplaceFault::Step step, std::error_code error) const;
    void Abandon();

    std::filesystem::path target_;     // as the caller named it
    std::filesystem::path place_;      // where the new file goes (the link followed)
    std::filesystem::path temporary_;  // empty once committed or abandoned
    platform::OutputFile file_;
};

// The whole job for content at hand: nullopt when `target` now holds `content`.
std::optional<ReplaceFault> ReplaceFile(const std::filesystem::path& target,
                                        std::string_view content,
                                        const ReplaceOptions& options = {});

// Puts a symbolic link naming `linkTarget` at `link` in one step, made beside it under a
// temporary name and renamed over it, so that a stale link is replaced and never missing.
// What stands at `link` must be a link or nothing: a file or anything else is refused
// (NotAFile) and left alone.
std::optional<ReplaceFault> ReplaceWithLink(const std::filesystem::path& link,
                                            const std::filesystem::path& linkTarget);

}  // namespace kt7604::toolkit
