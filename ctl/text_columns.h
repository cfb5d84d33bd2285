#pragma once
// Column alignment for the text format: Chinese characters take two columns on a terminal.

#include <string>
#include <string_view>

namespace kt7604::ctl {

// Terminal columns of UTF-8 text: two for East Asian wide characters (CJK, full-width forms),
// one for the rest.
int DisplayWidth(std::string_view utf8);

// `text` padded with spaces to `width` columns, on the left (right-aligned) or the right.
std::string PadLeft(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);

}  // namespace kt7604::ctl
