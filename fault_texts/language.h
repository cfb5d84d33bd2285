#pragma once
// The two languages people read this system's messages in, and the shape of the tables that
// hold them: each row one message, whole in Simplified Chinese and whole in English, with the
// values it names written {0}, {1}, ... where each language puts them.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kt7604 {

enum class Language { Chinese, English };

// The language of a locale name: Chinese for zh ("zh", "zh_CN.UTF-8", "zh_TW", "zh-Hans"),
// English for every other (en_US.UTF-8, de_DE, C, POSIX, and the empty name).
Language LanguageOfLocale(std::string_view locale);

// One message in both languages.
struct Words {
    std::string_view zh;
    std::string_view en;

    constexpr std::string_view In(Language language) const {
        return language == Language::Chinese ? zh : en;
    }
};

// A table's row: the message's name (an enumerator of the table's own kind) and its words.
template <class Id>
struct Row {
    Id id;
    Words words;
};

// Whether row i of `rows` is the message numbered i, for every row, and every message of the
// kind (Id::Count of them) has its row: checked at compile time where a table is defined.
template <class Id, std::size_t N>
constexpr bool Complete(const std::array<Row<Id>, N>& rows) {
    if (N != static_cast<std::size_t>(Id::Count)) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(rows[i].id) != i) {
            return false;
        }
    }
    return true;
}

// `text` with each {N} (N a digit) replaced by the N-th of `values`; a {N} beyond them is kept.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

// The message in `language` with its values filled in.
inline std::string Say(Language language, const Words& words,
                       std::initializer_list<std::string_view> values = {}) {
    return Fill(words.In(language), values);
}

}  // namespace kt7604
