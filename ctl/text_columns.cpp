/*
 * Measures UTF-8 text in terminal columns and pads it with spaces to a given column count. Both
 * padding functions take their measure from DisplayWidth, which decodes one code point at a time
 * and counts it as two columns if the range test says so. Text that is already wide enough is
 * returned whole, never cut.
 */
#include "ctl/text_columns.h"

#include <algorithm>

namespace kt7604::ctl {

namespace {

// Both ends of each range are included. A code point outside them counts as one column, combining
// marks included.
bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

// The lead byte gives the sequence length. For 站 (E7 AB 99), E7 means three bytes and leaves 7,
// the next two turn that into 0x1EB and then 0x7AD9, which is wide. Input is not validated: a
// stray continuation byte counts as one column.
int DisplayWidth(std::string_view s) {
    int width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 1;
        char32_t c = b;
        if (b >= 0xF0) {
            n = 4;
            c = b & 0x07U;
        } else if (b >= 0xE0) {
            n = 3;
            c = b & 0x0FU;
        } else if (b >= 0xC0) {
            n = 2;
            c = b & 0x1FU;
        }
        // The bound on i + k keeps a sequence cut off at the end of the text from being read past
        // it.
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) {
            c = (c << 6U) | (static_cast<unsigned char>(s[i + k]) & 0x3FU);
        }
        width += Wide(c) ? 2 : 1;
        i += n;
    }
    return width;
}

// Padding 站 to 4 columns adds two spaces, where its three bytes would suggest one. The max keeps a
// negative difference from becoming a huge unsigned length.
std::string PadLeft(std::string_view text, int width) {
    return std::string(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ') +
           std::string(text);
}

std::string PadRight(std::string_view text, int width) {
    return std::string(text) +
           std::string(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
}

}  // namespace kt7604::ctl
