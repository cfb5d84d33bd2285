#pragma once
// Which language kt7604ctl speaks: --lang zh|en when the command line names one, else the
// language of the user's locale (platform/message_locale.h): Chinese for zh, English for every
// other, C and POSIX included.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault_texts/language.h"

namespace kt7604::ctl {

// The language a --lang value names: "zh" or "en"; nullopt for any other word.
std::optional<Language> LanguageNamed(std::string_view word);

// --lang's language (--lang zh, --lang=zh; the first that names one, before a "--"), else the
// language of `locale`.
Language ChooseLanguage(const std::vector<std::string>& args, std::string_view locale);

}  // namespace kt7604::ctl
