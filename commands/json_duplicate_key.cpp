#include "commands/json_duplicate_key.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace kt7604::commands {

namespace {

// One open object or array; an object remembers its keys and whether a key comes next.
struct Open {
    bool object = false;
    bool keyNext = false;
    std::set<std::string> keys;
};

// The end of the string token that starts at `at` (its opening quote), one past the closing
// quote.
std::size_t StringEnd(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        i += text[i] == '\\' ? 2 : 1;
    }
    return i + 1;
}

}  // namespace

std::optional<DuplicateKey> FirstDuplicateKey(std::string_view json) {
    std::vector<Open> open;
    std::size_t line = 1;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        switch (c) {
            case '\n':
                ++line;
                break;
            case '{':
                open.push_back({true, true, {}});
                break;
            case '[':
                open.push_back({false, false, {}});
                break;
            case '}':
            case ']':
                if (!open.empty()) {
                    open.pop_back();
                }
                break;
            case ',':
                if (!open.empty() && open.back().object) {
                    open.back().keyNext = true;
                }
                break;
            case '"': {
                const std::size_t end = StringEnd(json, i);
                if (!open.empty() && open.back().object && open.back().keyNext) {
                    open.back().keyNext = false;
                    // The reader's own decoding, so that escapes compare as the keys they spell.
                    const auto decoded = nlohmann::json::parse(
                        json.substr(i, std::min(end, json.size()) - i), nullptr, false);
                    if (!decoded.is_string()) {
                        return std::nullopt;  // not a string token: the reader refuses the text
                    }
                    const std::string key = decoded.get<std::string>();
                    if (!open.back().keys.insert(key).second) {
                        return DuplicateKey{key, line};
                    }
                }
                i = end - 1;
                break;
            }
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace kt7604::commands
