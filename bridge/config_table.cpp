/*
 * Checks TOML values and turns the first bad one into a thrown Fault that carries its source
 * position and full key name. TableReader notes each key it is asked for in seen_, whether present
 * or not, and its typed readers all go through Find. RefuseOthers compares the table with that
 * record, so it belongs after the last read. An absent optional key leaves the caller's default in
 * place.
 */
#include "bridge/config_table.h"

#include <algorithm>
#include <cctype>

#include "bridge/topic_rules.h"

namespace kt7604::bridge::config {

toml::source_region At(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node ? node->source() : table.source();
}

void RefuseText(const toml::table& table, const std::string& path, std::string_view key,
                std::size_t maxBytes) {
    const toml::node* node = table.get(key);
    // An absent key or a value of another type passes here without a fault; the type is the
    // business of TableReader::String.
    if (!node || !node->is_string()) {
        return;
    }
    if (const auto fault = TextFault(node->as_string()->get(), maxBytes)) {
        throw Fault{node->source(), path + "." + std::string(key), *fault};
    }
}

// The ranges are compared directly, so the locale has no say: "line_1" passes, "Line_1" and
// "line-1" do not.
bool SiteIdSafe(std::string_view s) {
    return !s.empty() && s.size() <= kMaxSiteId && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool TopicSafe(std::string_view s) {
    return !s.empty() && s.size() <= kMaxLevelBytes && std::all_of(s.begin(), s.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char holds for bytes above 127
        // where it is signed. Refusing '/', '+' and '#' keeps the text to one level without
        // wildcards.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::string TableReader::Key(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const toml::node* TableReader::Find(std::string_view key) {
    // Noted before the lookup; a key read past this method would later be refused as unknown.
    seen_.insert(std::string(key));
    return table_.get(key);
}

void TableReader::String(std::string_view key, std::string& out, bool required) {
    const toml::node* node = Find(key);
    if (!node) {
        if (required) {
            throw Fault{table_.source(), Key(key), "missing; it is required here"};
        }
        return;
    }
    if (!node->is_string()) {
        throw Fault{node->source(), Key(key), "must be a string in quotes"};
    }
    out = node->as_string()->get();
}

void TableReader::Bool(std::string_view key, bool& out) {
    if (const toml::node* node = Find(key)) {
        if (!node->is_boolean()) {
            throw Fault{node->source(), Key(key), "must be true or false"};
        }
        out = node->as_boolean()->get();
    }
}

// The parser keeps the spelling in the integer's flags, as the value alone cannot tell: 0x10 and
// 16 are equal, but only the second passes.
bool WrittenInDecimal(const toml::node& node) {
    const auto* integer = node.as_integer();
    if (integer == nullptr) {
        return false;
    }
    constexpr toml::value_flags kOtherBases = toml::value_flags::format_as_binary |
                                              toml::value_flags::format_as_octal |
                                              toml::value_flags::format_as_hexadecimal;
    return (integer->flags() & kOtherBases) == toml::value_flags::none;
}

std::optional<std::int64_t> TableReader::Integer(std::string_view key, std::int64_t min,
                                                 std::int64_t max, bool required) {
    const toml::node* node = Find(key);
    if (!node) {
        if (required) {
            throw Fault{table_.source(), Key(key), "missing; it is required here"};
        }
        return std::nullopt;
    }
    // TOML gives 5.0 the type of a float, so it is refused here and never rounded.
    if (!node->is_integer()) {
        throw Fault{node->source(), Key(key), "must be a whole number"};
    }
    if (!WrittenInDecimal(*node)) {
        throw Fault{node->source(), Key(key),
                    "must be a whole number in decimal, not hexadecimal, octal or binary"};
    }
    const std::int64_t v = node->as_integer()->get();
    // Both bounds are allowed: with 1..247, 247 passes and 248 is refused.
    if (v < min || v > max) {
        throw Fault{node->source(), Key(key),
                    "must be " + std::to_string(min) + ".." + std::to_string(max) + ", not " +
                        std::to_string(v)};
    }
    return v;
}

void TableReader::Millis(std::string_view key, std::chrono::milliseconds& out, std::int64_t min,
                         std::int64_t max) {
    if (const auto v = Integer(key, min, max)) {
        out = std::chrono::milliseconds(*v);
    }
}

void TableReader::RefuseOthers() const {
    for (const auto& [key, node] : table_) {
        if (!seen_.contains(std::string(key.str()))) {
            throw Fault{key.source(), Key(key.str()), "unknown key"};
        }
    }
}

// Finding the key through the parent marks it as seen, so the parent's RefuseOthers accepts it.
std::vector<const toml::table*> Tables(TableReader& parent, std::string_view key, bool required) {
    const toml::node* node = parent.Find(key);
    if (!node) {
        if (required) {
            throw Fault{parent.table().source(), parent.Key(key),
                        "missing; at least one [[" + parent.Key(key) + "]] table is needed"};
        }
        return {};
    }
    const toml::array* array = node->as_array();
    // An empty array is no array of tables to toml++, so "line = []" is refused even where the key
    // is optional.
    if (!array || !array->is_array_of_tables()) {
        throw Fault{node->source(), parent.Key(key),
                    "must be tables written [[" + parent.Key(key) + "]]"};
    }
    // The pointers lead into the parsed document, which must outlive them.
    std::vector<const toml::table*> out;
    for (const toml::node& element : *array) {
        out.push_back(element.as_table());
    }
    return out;
}

}  // namespace kt7604::bridge::config
