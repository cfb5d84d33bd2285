#pragma once
// Whether a table's message keeps to one language in each of its halves: its English holds no
// Chinese character, its Chinese no Latin word but the few tokens Chinese text writes in Latin
// letters (units, bus and file-format names, program and command names), and its two halves
// name the same values ({0}, {1}, ...). Shared by the tests of every table.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fault_texts/language.h"

namespace kt7604::testing {

// The Latin words a Chinese message may hold: units, the names of buses, formats, programs
// and their commands, and the system's names for users and groups. Anything set in backticks
// (a command to type), an option (-x, --name), a path or address (with '/' or ':'), a file
// name (with '.'), a placeholder (<N>), an environment variable (upper case with '_' or '$'),
// a port name (COM4, COMn) and a number are tokens as well; everything else is a word of
// English.
// clang-format off
inline const std::set<std::string, std::less<>> kLatinInChinese = {
    // units
    "ms", "lux", "ppm", "hPa", "RH", "LX",
    // buses, devices and formats
    "Modbus", "RTU", "TCP", "IPv6", "COM", "USB", "JSON", "CSV", "CO2", "FIFO", "udev", "dialout",
    // programs, keys, the languages and locales named, and command words
    "kt7604ctl", "KT7604", "Ctrl", "C", "p99", "zh", "en", "LANG", "POSIX", "ROW",
    "text", "csv", "json", "format", "read", "poll", "monitor", "param", "get", "set", "save",
    "load", "address", "scan", "find", "doctor", "N",
    // the two wires of an RS-485 bus
    "A", "B",
    // the hex prefix a number may not carry
    "0x",
};
// clang-format on

namespace language_purity {

inline bool IsLatin(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsWordChar(char c) {
    return IsLatin(c) || (c >= '0' && c <= '9') || c == '_';
}

// Whether text holds a character of the CJK blocks or of the full-width punctuation that
// Chinese text uses (UTF-8 lead bytes E3..E9 and EF BC/BD).
inline bool HoldsChinese(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xE3 && b <= 0xE9) {
            return true;
        }
        if (b == 0xEF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xBC ||
             static_cast<unsigned char>(text[i + 1]) == 0xBD)) {
            return true;
        }
    }
    return false;
}

// The Latin words of a Chinese text that are none of its allowed tokens.
inline std::vector<std::string> EnglishWordsIn(std::string_view text) {
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '`') {  // a command to type, whole
            const std::size_t end = text.find('`', i + 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
            continue;
        }
        if (c == '{' && i + 2 < text.size() && text[i + 2] == '}') {
            i += 3;
            continue;
        }
        const auto blank = [](char b) { return b == ' ' || b == '\n' || b == '\t'; };
        if (static_cast<unsigned char>(c) >= 0x80 || blank(c)) {
            ++i;
            continue;
        }
        // One token: the run up to the next blank or non-ASCII character.
        std::size_t end = i;
        while (end < text.size() && !blank(text[end]) &&
               static_cast<unsigned char>(text[end]) < 0x80) {
            ++end;
        }
        const std::string_view token = text.substr(i, end - i);
        i = end;
        const bool marked = token.starts_with('-') || token.starts_with('$') ||
                            token.find_first_of("/:.<") != std::string_view::npos;
        if (marked) {
            continue;
        }
        // Within the token, each Latin word on its own.
        std::size_t j = 0;
        while (j < token.size()) {
            if (!IsWordChar(token[j])) {
                ++j;
                continue;
            }
            std::size_t k = j;
            while (k < token.size() && IsWordChar(token[k])) {
                ++k;
            }
            const std::string word(token.substr(j, k - j));
            j = k;
            bool latin = false;
            bool lower = false;
            for (const char w : word) {
                latin = latin || IsLatin(w);
                lower = lower || (w >= 'a' && w <= 'z');
            }
            const bool variable = !lower && word.find('_') != std::string::npos;
            const bool port =
                word.starts_with("COM") &&
                (word == "COMn" || word.find_first_not_of("0123456789", 3) == std::string::npos);
            if (latin && !variable && !port && !kLatinInChinese.contains(word)) {
                found.push_back(word);
            }
        }
    }
    return found;
}

// The {N} a text names, as a set.
inline std::set<char> Placeholders(std::string_view text) {
    std::set<char> named;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}') {
            named.insert(text[i + 1]);
        }
    }
    return named;
}

}  // namespace language_purity

// What is wrong with one message, one line each; empty when it keeps to its languages.
inline std::vector<std::string> LanguageFaults(const Words& words) {
    using namespace language_purity;
    std::vector<std::string> faults;
    if (HoldsChinese(words.en)) {
        faults.push_back("Chinese in the English \"" + std::string(words.en) + "\"");
    }
    for (const std::string& word : EnglishWordsIn(words.zh)) {
        faults.push_back("the English word \"" + word + "\" in \"" + std::string(words.zh) + "\"");
    }
    if (words.zh.empty() || words.en.empty()) {
        faults.push_back("a half left empty: \"" + std::string(words.zh) + "\" / \"" +
                         std::string(words.en) + "\"");
    }
    if (Placeholders(words.zh) != Placeholders(words.en)) {
        faults.push_back("other values named in \"" + std::string(words.zh) + "\" and \"" +
                         std::string(words.en) + "\"");
    }
    return faults;
}

}  // namespace kt7604::testing
