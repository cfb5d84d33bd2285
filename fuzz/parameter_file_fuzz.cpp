// Any bytes must read as a parameter file or be refused without a crash; a file that is read
// must hold rows 0..7 at most once each, in order, and write and read back as the same rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/parameter_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604::commands;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = ReadParameterFile(text);
    const auto* file = std::get_if<ParameterFile>(&read);
    if (file == nullptr) {
        return 0;
    }
    if (file->rows.empty() || file->rows.size() > 8) {
        std::abort();
    }
    for (std::size_t i = 0; i < file->rows.size(); ++i) {
        if (file->rows[i].row < 0 || file->rows[i].row > 7 ||
            (i > 0 && file->rows[i - 1].row >= file->rows[i].row)) {
            std::abort();
        }
    }
    const auto again =
        ReadParameterFile(FormatParameterFile(file->station, file->time, file->rows));
    const auto* same = std::get_if<ParameterFile>(&again);
    if (same == nullptr || same->rows != file->rows || same->station != file->station ||
        same->time != file->time) {
        std::abort();
    }
    return 0;
}
