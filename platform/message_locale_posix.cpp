/*
 * Tries the variables in order of precedence and returns the first non-empty value as it stands,
 * encoding suffix included.
 */
#include "platform/message_locale.h"

#include <cstdlib>

namespace kt7604::platform {

std::string MessageLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace kt7604::platform
