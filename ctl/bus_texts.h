#pragma once
// kt7604ctl's words for a whole bus: station lists, `find` and `doctor`, each row whole in
// Simplified Chinese and whole in English, with the values it names written {0}, {1}, ...

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/doctor_diagnosis.h"
#include "commands/station_list.h"
#include "fault_texts/language.h"

namespace kt7604::ctl {

enum class BusText : std::uint8_t {
    StationOption,
    ListEmptyItem,      // {0}: the list
    ListNotDecimal,     // {0}: the item
    ListOutOfRange,     // {0}: the item
    ListBackwards,      // {0}: the item
    ListRepeated,       // {0}: the station
    OneStationOnly,     // {0}: the command, {1}: the list
    ScanHasItsRange,    // {0}: the list
    MonitorHearsAll,    // {0}: the list
    AddressGetOneOnly,  // {0}: the list
    FindTriesEveryOne,  // {0}: the list
    NotAllAnswered,     // {0}: answered, {1}: of how many
    NotAllConfirmed,    // {0}: confirmed, {1}: of how many
    FromOption,
    FromNotInFile,     // {0}: the file, {1}: the station
    NoneOfTheFile,     // {0}: the file, {1}: the file's stations
    StationNotInFile,  // {0}: the station, {1}: the file
    SavedStations,     // {0}: the stations, {1}: the file
    FileStationTwice,  // {0}: the file, {1}: the station, {2}: where
    FindCommand,
    FindAllOption,
    FindTrying,  // {0}: the rate
    FindFound,   // {0}: the station, {1}: the rate
    FindNone,    // {0}: the rates, {1}: the device
    FindStopped,
    DoctorCommand,
    DoctorCountOption,
    DoctorHeader,
    DoctorClean,
    MostLikely,  // {0}: the cause
    AlsoSeen,    // {0}: the cause
    NothingAnswers,
    StationSilent,    // {0}: the stations
    TwoAtOneAddress,  // {0}: the stations
    CutShort,         // {0}: the stations
    Noise,            // {0}: the stations
    LooseStation,     // {0}: the station
    Refused,          // {0}: the stations
    StationsJoin,     // the separator of a list of stations
    HelpExamples,
    Count
};

std::span<const Row<BusText>> BusTextRows();

// One of these in the language kt7604ctl speaks (texts.h), its values filled in.
std::string Say(BusText text, std::initializer_list<std::string_view> values = {});

// Why a station list is refused, for `-a`.
std::string StationListRefusal(const commands::StationListError& error, std::string_view list);

// "3、5、7" or "3, 5, 7".
std::string StationsText(const std::vector<int>& stations);

// The words of a finding of `doctor`.
std::string FindingText(const commands::Finding& finding);

}  // namespace kt7604::ctl
