/*
 * Puts new content or a new link in place by making it under a temporary name in the same
 * directory and renaming it over the old entry. PlaceOf settles where the new file goes and
 * whether it may, for both CheckReplaceable and Begin. From then on a FileReplacement owns the
 * temporary file for as long as temporary_ is not empty, and Write, Commit, TakeFile and Abandon
 * all go by that. ReplaceFile runs Begin, Write and Commit in a row, while ReplaceWithLink does
 * its own check and rename. Failures come back as ReplaceFault values, which ReasonOf can turn
 * into error codes.
 */
#include "toolkit/file_replace.h"

#include <random>
#include <string>
#include <utility>

namespace kt7604::toolkit {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

// Links followed before the chain is taken for a loop, as the systems count them.
constexpr int kMostLinks = 40;
// Names tried for the temporary file before giving up on finding a free one.
constexpr int kNameAttempts = 16;

// Where the file named through `link` lies: each link's content read in turn, a relative one
// taken from the directory of the link that holds it.
std::variant<fs::path, std::error_code> FollowLinks(fs::path place) {
    // Each round looks at one place, and the last look must find something other than a link: a
    // chain of 39 links is resolved, one of 40 is refused. A dangling link ends at the missing
    // place it names, which PlaceOf accepts as somewhere to make a file.
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code error;
        const platform::EntryInfo info = platform::LookAt(place, error);
        if (error) {
            return error;
        }
        if (info.kind != EntryKind::Link) {
            return place;
        }
        const fs::path content = fs::read_symlink(place, error);
        if (error) {
            return error;
        }
        // A link /a/b/l holding ../c leads to /a/b/../c, whatever the current directory is; the
        // system resolves the dots.
        place = content.is_absolute() ? content : place.parent_path() / content;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::string RandomSuffix() {
    // One generator per thread, so that drawing from it needs no lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string suffix;
    // Twelve digits of four bits use 48 of the 64 bits, the lowest first. Nothing here makes the
    // name unique: callers try another when it is taken.
    for (int i = 0; i < 12; ++i) {
        suffix.push_back(kDigits[bits & 0xF]);
        bits >>= 4;
    }
    return suffix;
}

// A name beside `place` for the file that is to take its place.
fs::path TemporaryBeside(const fs::path& place) {
    // It must be in the same directory, because a rename cannot cross from one file system to
    // another. For /etc/app.conf the name is like /etc/app.conf.new-0123456789ab.
    fs::path temporary = place;
    temporary += ".new-" + RandomSuffix();
    return temporary;
}

// The reasons a replacement gives itself, as an error category of its own.
class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file replacement"; }
    // The value is the entry's kind plus one: zero would read as no error.
    std::string message(int value) const override {
        switch (static_cast<EntryKind>(value - 1)) {
            case EntryKind::Link:
                return "is a symbolic link, which is not followed here";
            case EntryKind::Other:
                return "is a device, a FIFO or a socket, not a regular file";
            case EntryKind::Missing:
            case EntryKind::Regular:
            case EntryKind::Directory:
                break;
        }
        return "is not a regular file";
    }
};

// The place differs from the caller's target once a link has been followed, and the info describes
// the place, not the link.
struct Placed {
    fs::path place;
    platform::EntryInfo info;
};

// Where the new file of `target` goes and what stands there now, or why nothing may go there.
std::variant<Placed, ReplaceFault> PlaceOf(const fs::path& target, const ReplaceOptions& options) {
    // Faults name the target as the caller gave it, even when the trouble lies at the end of a
    // link.
    const auto fault = [&](ReplaceFault::Step step, std::error_code error = {},
                           EntryKind found = EntryKind::Missing) {
        return ReplaceFault{step, target, error, found};
    };
    fs::path place = target;
    std::error_code error;
    platform::EntryInfo info = platform::LookAt(place, error);
    if (error) {
        return fault(ReplaceFault::Step::Inspect, error);
    }
    if (info.kind == EntryKind::Link) {
        if (!options.followLink) {
            return fault(ReplaceFault::Step::Link, {}, EntryKind::Link);
        }
        auto followed = FollowLinks(place);
        if (const auto* failed = std::get_if<std::error_code>(&followed)) {
            return fault(ReplaceFault::Step::Inspect, *failed);
        }
        place = std::get<fs::path>(std::move(followed));
        // The first look described the link itself; the kind and permissions needed from here on
        // are those of the file it leads to.
        info = platform::LookAt(place, error);
        if (error) {
            return fault(ReplaceFault::Step::Inspect, error);
        }
    }
    if (info.kind != EntryKind::Regular && info.kind != EntryKind::Missing) {
        return fault(ReplaceFault::Step::NotAFile, {}, info.kind);
    }
    return Placed{std::move(place), info};
}

}  // namespace

std::optional<ReplaceFault> CheckReplaceable(const fs::path& target,
                                             const ReplaceOptions& options) {
    // Nothing is held between this check and a later Begin, which therefore runs PlaceOf again.
    auto placed = PlaceOf(target, options);
    if (auto* refused = std::get_if<ReplaceFault>(&placed)) {
        return std::move(*refused);
    }
    return std::nullopt;
}

std::error_code ReasonOf(const ReplaceFault& fault) {
    if (fault.error) {
        return fault.error;
    }
    if (fault.found == EntryKind::Directory) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    // An error_code keeps only a pointer to its category, and categories are compared by address,
    // so there must be a single one that outlives every code returned.
    static const RefusalCategory category;
    const EntryKind kind = fault.step == ReplaceFault::Step::Link ? EntryKind::Link : fault.found;
    return {static_cast<int>(kind) + 1, category};
}

std::variant<FileReplacement, ReplaceFault> FileReplacement::Begin(const fs::path& target,
                                                                   const ReplaceOptions& options) {
    const auto fault = [&](ReplaceFault::Step step, std::error_code error = {},
                           EntryKind found = EntryKind::Missing) {
        return ReplaceFault{step, target, error, found};
    };
    auto placed = PlaceOf(target, options);
    if (auto* refused = std::get_if<ReplaceFault>(&placed)) {
        return std::move(*refused);
    }
    // These are references into placed, so placed has to live until the loop below is done:
    // permissions may point into it.
    auto& [place, info] = std::get<Placed>(placed);
    std::error_code error;
    const fs::path directory = place.parent_path();
    // A bare name such as a.txt has an empty parent path, and there is no directory to make.
    if (options.makeDirectory && !directory.empty()) {
        fs::create_directories(directory, error);
        if (error) {
            return fault(ReplaceFault::Step::MakeDirectory, error);
        }
    }
    // The permissions of an existing file win over the option, which counts only for a new one;
    // null leaves the choice to the system.
    const fs::perms* permissions = info.kind == EntryKind::Regular ? &info.permissions
                                   : options.newFilePermissions    ? &*options.newFilePermissions
                                                                   : nullptr;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path temporary = TemporaryBeside(place);
        platform::OutputFile file;
        error = platform::CreateNew(temporary, permissions, file);
        if (!error) {
            return FileReplacement(target, std::move(place), std::move(temporary), std::move(file));
        }
        // Only a taken name is worth another try, as any other error would meet the next name too.
        // After sixteen taken names the fault carries file_exists.
        if (error != std::errc::file_exists) {
            break;
        }
    }
    return fault(ReplaceFault::Step::Create, error);
}

FileReplacement::FileReplacement(fs::path target, fs::path place, fs::path temporary,
                                 platform::OutputFile file)
    : target_(std::move(target)),
      place_(std::move(place)),
      temporary_(std::move(temporary)),
      file_(std::move(file)) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      place_(std::move(other.place_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
    if (this != &other) {
        // A replacement still in progress here is dropped first; its temporary file would
        // otherwise stay on the disk with no owner.
        Abandon();
        target_ = std::move(other.target_);
        place_ = std::move(other.place_);
        temporary_ = std::exchange(other.temporary_, {});
        file_ = std::move(other.file_);
    }
    return *this;
}

FileReplacement::~FileReplacement() {
    Abandon();
}

void FileReplacement::Abandon() {
    // Empty after a commit, a move or an earlier call, which makes calling this again harmless and
    // keeps the destructor away from a file already in place.
    if (!temporary_.empty()) {
        // Closed first, since some systems do not remove a file that is still open.
        file_.Close();
        platform::RemoveQuietly(temporary_);
        temporary_.clear();
    }
}

ReplaceFault FileReplacement::Fault(ReplaceFault::Step step, std::error_code error) const {
    return ReplaceFault{step, target_, error, EntryKind::Regular};
}

std::optional<ReplaceFault> FileReplacement::Write(std::string_view data) {
    // The replacement is already committed, abandoned or moved from, so there is no temporary file
    // to add to.
    if (temporary_.empty()) {
        return Fault(ReplaceFault::Step::Write,
                     std::make_error_code(std::errc::bad_file_descriptor));
    }
    if (const std::error_code error = file_.Write(data)) {
        // One failed write ends the whole replacement, as the content would have a gap: later
        // calls to Write or Commit get bad_file_descriptor.
        Abandon();
        return Fault(ReplaceFault::Step::Write, error);
    }
    return std::nullopt;
}

std::optional<ReplaceFault> FileReplacement::Commit() {
    if (temporary_.empty()) {
        return Fault(ReplaceFault::Step::Write,
                     std::make_error_code(std::errc::bad_file_descriptor));
    }
    // The flush has to come before the rename. In the other order, a crash could leave the
    // target's name on a file whose content never reached the disk.
    if (const std::error_code error = file_.Sync()) {
        Abandon();
        return Fault(ReplaceFault::Step::Sync, error);
    }
    if (const std::error_code error = platform::RenameOver(temporary_, place_)) {
        Abandon();
        return Fault(ReplaceFault::Step::Rename, error);
    }
    // From here on the temporary name no longer exists and the object owns nothing to remove; this
    // also lets TakeFile hand the file over.
    temporary_.clear();
    // Best effort: the new content is already in place, and some file systems refuse to
    // flush a directory; a failure here is no reason to call the replacement failed.
    (void)platform::SyncDirectory(place_.parent_path());
    return std::nullopt;
}

platform::OutputFile FileReplacement::TakeFile() {
    // While the replacement is in progress the file is still needed for Write and Commit, so the
    // caller gets an empty OutputFile instead.
    return temporary_.empty() ? std::move(file_) : platform::OutputFile();
}

std::optional<ReplaceFault> ReplaceFile(const fs::path& target, std::string_view content,
                                        const ReplaceOptions& options) {
    auto begun = FileReplacement::Begin(target, options);
    if (auto* fault = std::get_if<ReplaceFault>(&begun)) {
        return std::move(*fault);
    }
    FileReplacement& replacement = std::get<FileReplacement>(begun);
    // The failed step has already removed the temporary file, so the fault can be returned as it
    // is.
    if (auto fault = replacement.Write(content)) {
        return fault;
    }
    return replacement.Commit();
}

std::optional<ReplaceFault> ReplaceWithLink(const fs::path& link, const fs::path& linkTarget) {
    std::error_code error;
    // Looks at the entry itself and never at linkTarget, so the new link may name something that
    // does not exist.
    const platform::EntryInfo info = platform::LookAt(link, error);
    if (error) {
        return ReplaceFault{ReplaceFault::Step::Inspect, link, error, EntryKind::Missing};
    }
    if (info.kind != EntryKind::Link && info.kind != EntryKind::Missing) {
        return ReplaceFault{ReplaceFault::Step::NotAFile, link, {}, info.kind};
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path temporary = TemporaryBeside(link);
        // A link cannot be made over an existing entry, hence the temporary name and the rename.
        error = platform::CreateLink(temporary, linkTarget);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (error) {
            break;
        }
        // No FileReplacement owns this temporary link, so it has to be removed by hand when the
        // rename fails.
        if ((error = platform::RenameOver(temporary, link))) {
            platform::RemoveQuietly(temporary);
            return ReplaceFault{ReplaceFault::Step::Rename, link, error, EntryKind::Link};
        }
        (void)platform::SyncDirectory(link.parent_path());
        return std::nullopt;
    }
    return ReplaceFault{ReplaceFault::Step::Create, link, error, EntryKind::Missing};
}

}  // namespace kt7604::toolkit
