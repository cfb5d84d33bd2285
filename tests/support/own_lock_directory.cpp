// Each test process claims serial lines in a lock directory of its own, which the programs it
// starts inherit. The system hands out pseudo-terminal numbers again as soon as one is closed;
// a program of another test still trying its old /dev/pts path could otherwise take the claim
// of this test's new line. Tests of the claims themselves name their directories.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnLockDirectory {
public:
    OwnLockDirectory() {
        if (::getenv("KT7604_LOCK_DIR") != nullptr) {
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kt7604-test-locks-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        ::setenv("KT7604_LOCK_DIR", path_.c_str(), 1);
    }
    ~OwnLockDirectory() {
        // A child forked without exec leaves the directory to the process that made it.
        if (!path_.empty() && ::getpid() == maker_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    OwnLockDirectory(const OwnLockDirectory&) = delete;
    OwnLockDirectory& operator=(const OwnLockDirectory&) = delete;

private:
    std::string path_;
    pid_t maker_ = ::getpid();
};

const OwnLockDirectory kOwnLockDirectory;

}  // namespace
