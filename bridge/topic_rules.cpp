/*
 * Tests a text's bytes before it goes into an MQTT topic or string, and words the reason when it
 * fails. TopicFault asks TextFault first, which asks ValidUtf8, and the first reason found is
 * returned as a phrase such as "holds a NUL character", ready to follow the name of what was
 * tested.
 */
#include "bridge/topic_rules.h"

namespace kt7604::bridge {

bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        // The smallest code point that needs this many bytes; anything lower is an overlong form.
        // C0 AF decodes to 0x2F, below 0x80, and is refused.
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::string> TextFault(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes) {
        return "is " + std::to_string(text.size()) + " bytes long; at most " +
               std::to_string(maxBytes) + " are allowed";
    }
    if (!ValidUtf8(text)) {
        return "is not valid UTF-8";
    }
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would compare as negative without the cast, and
        // every non-ASCII letter would be refused as a control character.
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) {
            return "holds a NUL character";
        }
        if (u < 0x20 || u == 0x7F) {
            return "holds a control character";
        }
    }
    return std::nullopt;
}

std::optional<std::string> TopicFault(std::string_view text, std::size_t maxBytes) {
    if (auto fault = TextFault(text, maxBytes)) {
        return fault;
    }
    if (text.find_first_of("+#") != std::string_view::npos) {
        return "holds an MQTT wildcard ('+' or '#')";
    }
    return std::nullopt;
}

}  // namespace kt7604::bridge
