#pragma once
// What a text must be to go into an MQTT topic, and the limits that keep every topic the
// bridge makes far below the 65,535 bytes MQTT allows: the prefix at most 200 bytes, a line's
// or station's topic level at most 64, a station's name at most 128. The longest topic is then
// under 400 bytes, whatever the file says.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kt7604::bridge {

inline constexpr std::size_t kMaxPrefixBytes = 200;
inline constexpr std::size_t kMaxLevelBytes = 64;
inline constexpr std::size_t kMaxNameBytes = 128;

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past
// U+10FFFF.
bool ValidUtf8(std::string_view text);

// Why `text` cannot be sent as an MQTT string (UTF-8, no NUL or other control character, at
// most `maxBytes`); nothing when it can.
std::optional<std::string> TextFault(std::string_view text, std::size_t maxBytes);

// As TextFault, and neither wildcard ('+', '#') may appear: the text is part of a topic.
std::optional<std::string> TopicFault(std::string_view text, std::size_t maxBytes);

}  // namespace kt7604::bridge
