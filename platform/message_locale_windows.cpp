#include "platform/message_locale.h"

#include <windows.h>

namespace kt7604::platform {

std::string MessageLocaleName() {
    // The language the user's Windows speaks, not the regional format (dates and numbers).
    const LANGID language = ::GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) ==
        0) {
        return {};
    }
    // Locale names are ASCII ("zh-CN", "en-US").
    std::string narrow;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return narrow;
}

}  // namespace kt7604::platform
