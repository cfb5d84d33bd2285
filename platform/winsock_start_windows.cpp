/*
 * Starts Winsock at most once, even when several threads ask together, and turns system error
 * codes into short messages.
 */
#include <winsock2.h>

#include <mutex>

#include "platform/winsock_start.h"

namespace kt7604::platform {

void StartWinsock() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

std::string WinsockWords(int code) {
    char* text = nullptr;
    ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The pointer stays null when the system has no message, and the number stands in: "error
    // 12345".
    std::string words = text != nullptr ? text : "error " + std::to_string(code);
    ::LocalFree(text);
    // "Refused.\r\n" loses three characters and becomes "Refused".
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    return words;
}

}  // namespace kt7604::platform
