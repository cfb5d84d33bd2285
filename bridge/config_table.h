#pragma once
// The tools the configuration's readers share: a fault with its place in the file, and a
// reader of one TOML table that takes each key once, checks its type and range, and refuses
// the keys nobody asked for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace kt7604::bridge::config {

// A fault found while walking the document; carries its place until it becomes a ConfigError.
struct Fault {
    toml::source_region where;
    std::string key;
    std::string message;
};

inline constexpr std::size_t kMaxSiteId = 64;
inline constexpr std::size_t kMaxMqttText = 256;
inline constexpr std::size_t kMaxPathBytes = 4096;

// Where a key's value is, or the table's own place when the key is absent.
toml::source_region At(const toml::table& table, std::string_view key);

// A text value that cannot go to the broker as it is refused where it stands.
void RefuseText(const toml::table& table, const std::string& path, std::string_view key,
                std::size_t maxBytes);

// 1..64 lower-case letters, digits or '_'.
bool SiteIdSafe(std::string_view s);

// 1..64 letters, digits, '_' or '-': one topic level.
bool TopicSafe(std::string_view s);

// Reads the keys of one table, each once, and refuses those it was not asked for.
// Whether a TOML integer was written in decimal: hexadecimal, octal and binary spellings
// (0x10, 0o10, 0b10), which TOML allows, are refused as every whole number of the tool is.
bool WrittenInDecimal(const toml::node& node);

class TableReader {
public:
    TableReader(const toml::table& table, std::string path)
        : table_(table), path_(std::move(path)) {}

    // The key's full name in errors: "line[0].station[1].address".
    std::string Key(std::string_view key) const;

    const toml::node* Find(std::string_view key);

    void String(std::string_view key, std::string& out, bool required = false);
    void Bool(std::string_view key, bool& out);

    // A whole number in [min, max]; `required` refuses its absence.
    std::optional<std::int64_t> Integer(std::string_view key, std::int64_t min, std::int64_t max,
                                        bool required = false);

    void Millis(std::string_view key, std::chrono::milliseconds& out, std::int64_t min,
                std::int64_t max);

    // Keys that no reader asked for are typing errors more often than not: refuse them.
    void RefuseOthers() const;

    const toml::table& table() const { return table_; }

private:
    const toml::table& table_;
    std::string path_;
    std::set<std::string> seen_;
};

// The tables of an array of tables such as [[line]]; a plain value there is refused.
std::vector<const toml::table*> Tables(TableReader& parent, std::string_view key, bool required);

}  // namespace kt7604::bridge::config
