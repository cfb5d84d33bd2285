/*
 * Chooses the message language from a locale name and puts values into message texts; neither
 * function keeps any state.
 */
#include "fault_texts/language.h"

namespace kt7604 {

Language LanguageOfLocale(std::string_view locale) {
    if (locale.size() < 2 || locale.substr(0, 2) != "zh") {
        return Language::English;
    }
    // "zh" alone, or followed by what separates a territory, a code set or a modifier.
    if (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.' ||
        locale[2] == '@') {
        return Language::Chinese;
    }
    return Language::English;
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps text[i + 2] inside the view. Only one digit is accepted, so "{10}" is
        // copied unchanged.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '0');
            if (n < values.size()) {
                filled += *(values.begin() + n);
                // With the loop's own step this passes all three characters of the placeholder.
                i += 2;
                continue;
            }
        }
        filled += text[i];
    }
    return filled;
}

}  // namespace kt7604
