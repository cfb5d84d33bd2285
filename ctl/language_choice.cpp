/*
 * Picks the language by scanning the raw arguments, so it is known before the real parse can
 * report an error.
 */
#include "ctl/language_choice.h"

namespace kt7604::ctl {

std::optional<Language> LanguageNamed(std::string_view word) {
    if (word == "zh") {
        return Language::Chinese;
    }
    if (word == "en") {
        return Language::English;
    }
    return std::nullopt;
}

Language ChooseLanguage(const std::vector<std::string>& args, std::string_view locale) {
    constexpr std::string_view kJoined = "--lang=";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            break;  // what follows are values
        }
        std::optional<Language> named;
        // A last "--lang" with no word after it names nothing.
        if (a == "--lang" && i + 1 < args.size()) {
            named = LanguageNamed(args[i + 1]);
        } else if (a.starts_with(kJoined)) {
            named = LanguageNamed(std::string_view(a).substr(kJoined.size()));
        }
        // An unknown word doesn't end the scan: "--lang fr --lang=en" gives English.
        if (named) {
            return *named;
        }
    }
    return LanguageOfLocale(locale);
}

}  // namespace kt7604::ctl
