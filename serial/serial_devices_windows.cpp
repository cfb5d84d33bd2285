#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "serial/serial_devices.h"

namespace kt7604 {
namespace {

// The number of "COM12", for ordering; names of another form after all numbered ones.
unsigned long NumberOf(const std::string& name) {
    if (name.size() > 3 && name.compare(0, 3, "COM") == 0) {
        return std::strtoul(name.c_str() + 3, nullptr, 10);
    }
    return ~0ul;
}

std::string Narrow(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

}  // namespace

// The COM ports the system lists in HARDWARE\DEVICEMAP\SERIALCOMM (every port a driver made,
// plugged-in USB adapters included), in the order of their numbers.
std::vector<std::string> SerialDevicesPresent(const std::string&) {
    std::vector<std::string> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t value[256];
        DWORD nameSize = 256;
        DWORD valueSize = sizeof value;
        DWORD type = 0;
        if (::RegEnumValueW(key, index, name, &nameSize, nullptr, &type,
                            reinterpret_cast<BYTE*>(value), &valueSize) != ERROR_SUCCESS) {
            break;
        }
        if (type == REG_SZ && valueSize >= sizeof(wchar_t)) {
            value[std::min<DWORD>(valueSize / sizeof(wchar_t), 255)] = L'\0';
            ports.push_back(Narrow(value));
        }
    }
    ::RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        return NumberOf(a) != NumberOf(b) ? NumberOf(a) < NumberOf(b) : a < b;
    });
    return ports;
}

}  // namespace kt7604
