// The safe replacement against whatever stands at the target and whatever content it is
// given: the first byte picks what stands there (nothing, a file, a directory, a FIFO, a link
// to a file, a link to a FIFO, a dangling link) and whether links are followed; the rest is
// the content. A replacement that succeeds leaves exactly that content where the target (or
// the link followed) leads; one that is refused leaves what stood there as it was; neither
// leaves a temporary file behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "toolkit/file_replace.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "kt7604-fuzz-replace-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        return fs::path(name);
    }();
    return dir;
}

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Entries(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const fs::path& dir = Scratch();
    for (const auto& entry : fs::directory_iterator(dir)) {
        fs::remove_all(entry.path());
    }
    const fs::path target = dir / "target";
    const fs::path real = dir / "real";
    const int kind = data[0] % 7;
    const bool follow = (data[0] & 8) != 0;
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string old = "old content";
    switch (kind) {
        case 0:
            break;
        case 1:
            std::ofstream(target, std::ios::binary) << old;
            break;
        case 2:
            fs::create_directory(target);
            break;
        case 3:
            ::mkfifo(target.c_str(), 0600);
            break;
        case 4:
            std::ofstream(real, std::ios::binary) << old;
            fs::create_symlink("real", target);
            break;
        case 5:
            ::mkfifo(real.c_str(), 0600);
            fs::create_symlink("real", target);
            break;
        case 6:
            fs::create_symlink("real", target);
            break;
    }
    const std::size_t before = Entries(dir);
    kt7604::toolkit::ReplaceOptions options;
    options.followLink = follow;
    const auto fault = kt7604::toolkit::ReplaceFile(target, content, options);

    const bool link = kind >= 4;
    const bool takes = kind <= 1 || (link && follow && kind != 5);
    if (takes != !fault) {
        std::abort();
    }
    if (!fault) {
        if (Content(link ? real : target) != content) {
            std::abort();
        }
        if (link && !fs::is_symlink(fs::symlink_status(target))) {
            std::abort();  // the link itself stays
        }
        // A dangling link followed, or a missing target, adds the one new file.
        if (Entries(dir) != before + (kind == 0 || kind == 6 ? 1 : 0)) {
            std::abort();
        }
        return 0;
    }
    if (Entries(dir) != before) {
        std::abort();  // a temporary file left behind
    }
    if ((kind == 1 || kind == 4) && Content(link ? real : target) != old) {
        std::abort();
    }
    return 0;
}
