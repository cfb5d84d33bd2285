#pragma once
// Default texts of the main window's controls that handlers read or write, shared by the Qt
// window and the plain-data window of the tests. Captions that no handler touches live with
// the window's layout.

#include <array>
#include <string_view>

namespace kt7604::texts {

// The application's title: message boxes without a title of their own show it.
inline constexpr std::string_view kAppTitle = "KT7604工具软件";

inline constexpr std::string_view kStationID = "2";  // start-up sets "1"
inline constexpr std::string_view kFunID = "3";
inline constexpr std::string_view kStartID = "0";
inline constexpr std::string_view kDataLength = "5";
inline constexpr std::string_view kTimerSet = "1000";
inline constexpr std::string_view kValue = "0";
inline constexpr std::string_view kCounter = "0";
inline constexpr std::array<std::string_view, 8> kSetValue = {"1.0000", "0.00", "1", "1",
                                                              "1",      "1",    "1", "1"};
inline constexpr std::array<std::string_view, 2> kSetID = {"1", "1"};

inline constexpr std::string_view kCombo1Text = "COM4";
inline constexpr std::array<std::string_view, 16> kCombo1Entries = {
    "COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
    "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"};
inline constexpr std::string_view kCombo2Text = "19200";
inline constexpr std::array<std::string_view, 4> kCombo2Entries = {"4800", "9600", "14400",
                                                                   "19200"};

}  // namespace kt7604::texts
