/*
 * Keeps the bus sentences of kt7604ctl in one table, Chinese beside English, and builds the
 * messages for refused station lists and for findings. StationListRefusal and FindingText
 * translate a fault or a cause into a BusText key and the value its sentence names. Say then uses
 * the key as an index into the table and passes the row's words, with the language from
 * Speaking(), to the shared kt7604::Say, which fills in the values. The key is the index, so the
 * table has to follow the order of the enum. Everything here returns text and leaves the printing
 * to the caller.
 */
#include "ctl/bus_texts.h"

#include <array>

#include "ctl/texts.h"

namespace kt7604::ctl {

namespace {

using T = BusText;

// Each row holds a key, its Chinese words and then its English words, in the order of the enum.
// Count sizes the array, so a row too many does not compile. A placeholder's number stands for a
// value, not for a place in the sentence, so each language can use its own word order: for
// NotAllAnswered with the values 3 and 8, English reads "only 3 of 8 stations answered", while the
// Chinese sentence names {1}, the 8, first. To change what a number means, change both languages
// and the callers together.
constexpr std::array<Row<BusText>, static_cast<std::size_t>(BusText::Count)> kRows{{
    {T::StationOption,
     {"站号：一个（5）、列表（1,3,5）、范围（1-8）或混合（1,3,5-7），均为 1..247（默认 1）",
      "stations: one (5), a list (1,3,5), a range (1-8) or a mix (1,3,5-7), each 1..247 "
      "(default 1)"}},
    {T::ListEmptyItem,
     {"站号列表“{0}”中有空项（如 1,,3 或 3-）",
      "the station list \"{0}\" has an empty item "
      "(as in 1,,3 or 3-)"}},
    {T::ListNotDecimal,
     {"“{0}”不是十进制的站号或范围（如 5、1-8、1,3,5-7），站号应为 1..247",
      "\"{0}\" is no decimal station or range (such as 5, 1-8, 1,3,5-7); the station should be "
      "1..247"}},
    {T::ListOutOfRange,
     {"站号应为 1..247，“{0}”不在其中", "the station should be 1..247, and \"{0}\" is not"}},
    {T::ListBackwards,
     {"站号范围“{0}”写反了（应从小到大，如 1-8）",
      "the station range \"{0}\" is written backwards (lowest first, as in 1-8)"}},
    {T::ListRepeated,
     {"站号 {0} 在站号列表中出现了两次", "station {0} is given twice in the station list"}},
    {T::OneStationOnly,
     {"{0} 只对一个站号操作，-a {1} 给了多个", "{0} works on one station; -a {1} names several"}},
    {T::ScanHasItsRange,
     {"scan 用 --first 和 --last 给出要找的站号范围，-a {0} 给了多个站号",
      "scan takes the stations to look through as --first and --last; -a {0} names several"}},
    {T::MonitorHearsAll,
     {"monitor 不发送请求，收听线路上所有站号推送的帧（每帧注明站号），-a {0} 给了多个站号",
      "monitor sends nothing and hears the frames every station pushes (each with its station); "
      "-a {0} names several"}},
    {T::AddressGetOneOnly,
     {"address get 向固定地址读取线路上唯一一个传感器的地址，-a {0} 给了多个站号",
      "address get reads the address of the only sensor on the line at a fixed address; -a {0} "
      "names several"}},
    {T::FindTriesEveryOne,
     {"find 自己逐个尝试站号 1..247，-a {0} 给了多个站号",
      "find tries every station 1..247 itself; -a {0} names several"}},
    {T::NotAllAnswered, {"{1} 个站号中只有 {0} 个应答", "only {0} of {1} stations answered"}},
    {T::NotAllConfirmed,
     {"{1} 个站号中只有 {0} 个已写入并读回核对无误",
      "only {0} of {1} stations were written and read back as written"}},
    {T::FromOption,
     {"把参数文件中这个站号的各行写入 -a 的每个站号",
      "write this station's rows of the file to every station of -a"}},
    {T::FromNotInFile,
     {"参数文件 {0} 中没有站号 {1} 的参数，未发送任何请求",
      "the parameter file {0} holds no rows of station {1}; nothing was sent"}},
    {T::NoneOfTheFile,
     {"参数文件 {0} 只含站号 {1} 的参数，都不在 -a 之中；要把一个站号的参数写到别的站号，用 "
      "--from，未发送任何请求",
      "the parameter file {0} holds the rows of station {1}, none of them in -a; to put one "
      "station's rows on others use --from; nothing was sent"}},
    {T::StationNotInFile,
     {"站号 {0} 不在参数文件 {1} 中，未写入",
      "station {0} is not in the parameter file {1}: "
      "not written"}},
    {T::SavedStations, {"已把站号 {0} 的参数保存到 {1}", "saved the rows of station {0} to {1}"}},
    {T::FileStationTwice,
     {"参数文件 {0} 中站号 {1} 出现了两次（{2}）",
      "station {1} appears twice in parameter file {0} ({2})"}},
    {T::FindCommand,
     {"在 2400..115200 波特的各地址上寻找传感器（先试线路设定的波特率）",
      "look for a sensor at every address and rate from 2400 to 115200 baud (the line's rate "
      "first)"}},
    {T::FindAllOption,
     {"找到一个后继续找，直到试完所有波特率和地址",
      "go on after the first sensor found, through "
      "every rate and address"}},
    {T::FindTrying, {"正在尝试 {0} 波特…", "trying {0} baud..."}},
    {T::FindFound, {"站号 {0}，{1} 波特", "station {0} at {1} baud"}},
    {T::FindNone,
     {"在 {0} 波特、站号 1..247 上均未找到传感器（{1}）；检查 A、B 两线和转换器",
      "no sensor found at {0} baud, stations 1..247 ({1}); check the A and B wires and the "
      "adapter"}},
    {T::FindStopped, {"已中断寻找", "search interrupted"}},
    {T::DoctorCommand,
     {"对 -a 的每个站号轮流查询 N 次，统计应答情况，并说出最可能的故障原因",
      "query each station of -a N times in turn, count how they answer, and name the most "
      "likely cause of what is wrong"}},
    {T::DoctorCountOption,
     {"每个站号查询的次数（默认 50）", "queries for each station (default 50)"}},
    {T::DoctorHeader,
     {"站号  查询  应答  超时  校验错  错站  异常  截断  中位(ms)  最长(ms)",
      "station  polls  answers  timeouts  crc_err  wrong_st  except  cut  median(ms)  "
      "worst(ms)"}},
    {T::DoctorClean,
     {"每个站号的每次查询都正常应答", "every station answered every query cleanly"}},
    {T::MostLikely, {"最可能的原因：{0}", "most likely: {0}"}},
    {T::AlsoSeen, {"另见：{0}", "also: {0}"}},
    {T::NothingAnswers,
     {"所有站号都无应答：A、B 两线可能接反，波特率可能不对，或转换器有问题",
      "no station answers: A and B may be swapped, the baud rate may be wrong, or the adapter is "
      "at fault"}},
    {T::StationSilent,
     {"站号 {0} 无应答，其他站号正常：检查这个传感器的地址、接线和供电",
      "station {0} does not answer while the others do: check that sensor's address, wiring and "
      "power"}},
    {T::TwoAtOneAddress,
     {"站号 {0} 应答了两次（或应答来自别的站号）：可能有两个传感器设成了同一个地址",
      "station {0} answers twice (or replies come from another station): two sensors are "
      "probably set to one address"}},
    {T::CutShort,
     {"站号 {0} 的应答被截断：线路速率对转换器太快，降低波特率或换一个转换器",
      "replies of station {0} come cut short: the line is too fast for the adapter; lower the "
      "baud rate or use another adapter"}},
    {T::Noise,
     {"站号 {0} 有校验码错误、杂散字节或丢失的应答：线路有干扰，检查终端电阻（缺少或重复）和公共"
      "地线",
      "check-code errors, stray bytes or lost replies at station {0}: noise on the line; check "
      "the termination resistors (missing or doubled) and the shared ground"}},
    {T::LooseStation,
     {"只有站号 {0} 偶尔无应答：检查这个传感器的接线和供电（接触不良）",
      "only station {0} misses some queries: check that sensor's wiring and power (a loose "
      "contact)"}},
    {T::Refused,
     {"站号 {0} 以异常应答回复测量查询：它可能不是 KT7604",
      "station {0} answers the measurement query with an exception: it may not be a KT7604"}},
    {T::StationsJoin, {"、", ", "}},
    {T::HelpExamples,
     {"\n一条总线上的多个站号：\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 read            站号 1..8 各读一次（也可写 1,3,5-7）\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 param set 4 600 逐个写入并读回\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 2-8 param load --from 1 hall.json  站号 1 的参数写到 2..8\n"
      "  kt7604ctl -p /dev/ttyUSB0 find                   找出地址和波特率都不知道的传感器\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 doctor          每个站号查询 50 次，说出总线的毛病\n",
      "\nSeveral stations of one bus:\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 read            read stations 1..8 once each (or "
      "1,3,5-7)\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 param set 4 600 write and read back, station by station\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 2-8 param load --from 1 hall.json  station 1's rows onto "
      "2..8\n"
      "  kt7604ctl -p /dev/ttyUSB0 find                   find a sensor of unknown address and "
      "rate\n"
      "  kt7604ctl -p /dev/ttyUSB0 -a 1-8 doctor          query each 50 times and name what is "
      "wrong\n"}},
}};

// Say looks a row up by position and never compares its key, so a row out of place would speak the
// wrong sentence: with the rows of ListEmptyItem and ListNotDecimal swapped, "1,,3" would be
// refused as not decimal. Checking here turns such a slip into a compile error.
static_assert(Complete(kRows), "every bus text has its row, in order");

}  // namespace

// The span views the constant table itself, which has static storage, so it stays valid for the
// whole run of the program.
std::span<const Row<BusText>> BusTextRows() {
    return kRows;
}

// Any key before Count is a valid index; Count only gives the size and has no row, so it must not
// be passed. The values are views that have to live until the call returns, which lets callers
// pass temporary strings in the braces; the result owns its text.
std::string Say(BusText text, std::initializer_list<std::string_view> values) {
    return kt7604::Say(Speaking(), kRows[static_cast<std::size_t>(text)].words, values);
}

// Takes the list as well as the error because an empty item may leave nothing to quote: for "1,,3"
// the item is "", so that sentence shows the whole list. The other faults quote the item, such as
// "8-1" for a backwards range.
std::string StationListRefusal(const commands::StationListError& error, std::string_view list) {
    switch (error.fault) {
        case commands::StationListFault::EmptyItem:
            return Say(BusText::ListEmptyItem, {list});
        case commands::StationListFault::NotDecimal:
            return Say(BusText::ListNotDecimal, {error.item});
        case commands::StationListFault::OutOfRange:
            return Say(BusText::ListOutOfRange, {error.item});
        case commands::StationListFault::Backwards:
            return Say(BusText::ListBackwards, {error.item});
        case commands::StationListFault::Repeated:
            return Say(BusText::ListRepeated, {error.item});
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so
    // compilers that check enum switches can point out a fault added without its words.
    return Say(BusText::ListEmptyItem, {list});
}

// Joins the numbers in the order given, without sorting them or dropping repeats; an empty vector
// gives an empty string.
std::string StationsText(const std::vector<int>& stations) {
    std::string text;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        // The separator goes before each number but the first, so none trails at the end. It comes
        // from the table because the two languages separate list items differently. Both branches
        // of the conditional become std::string, so the + joins text.
        text += (i == 0 ? "" : Say(BusText::StationsJoin)) + std::to_string(stations[i]);
    }
    return text;
}

std::string FindingText(const commands::Finding& finding) {
    // Joined once, ahead of the switch, because every cause but NothingAnswers names its stations.
    // Say receives only a view of this string, so it has to be a local that outlives the call.
    const std::string stations = StationsText(finding.stations);
    switch (finding.cause) {
        case commands::Cause::NothingAnswers:
            // This sentence speaks of all stations together and has no placeholder, so the joined
            // list is not passed.
            return Say(BusText::NothingAnswers);
        case commands::Cause::StationSilent:
            return Say(BusText::StationSilent, {stations});
        case commands::Cause::TwoAtOneAddress:
            return Say(BusText::TwoAtOneAddress, {stations});
        case commands::Cause::CutShort:
            return Say(BusText::CutShort, {stations});
        case commands::Cause::Noise:
            return Say(BusText::Noise, {stations});
        case commands::Cause::LooseStation:
            return Say(BusText::LooseStation, {stations});
        case commands::Cause::Refused:
            return Say(BusText::Refused, {stations});
    }
    // A value that is none of the causes gives an empty string here, unlike StationListRefusal,
    // which falls back on a sentence. A new cause therefore needs its case above as well as its
    // row in the table, or its finding would have no words.
    return {};
}

}  // namespace kt7604::ctl
