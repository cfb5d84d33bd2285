/*
 * Turns a message key and a list of values into finished text in Chinese or English. Say takes the
 * row at the key's numeric position in a constant table, picks the wording for the current
 * language and has Fill put the values into it. The language is one process-wide setting, English
 * until SpeakIn changes it, and it is read afresh on each call. The table is fixed at compile
 * time, so the setting is the only state that changes here, and messages already built keep the
 * language they were built in.
 */
#include "ctl/texts.h"

#include <array>
#include <atomic>

namespace kt7604::ctl {
namespace {

using T = Text;

// Each row holds its key, then the Chinese wording, then the English. Say finds a row by position
// and does not compare the key, so rows must stand in the order of the enumeration. {0}, {1} and
// so on refer to the caller's values by position, so a translation may reorder or repeat them but
// not renumber them. Some rows are fragments that begin with their own punctuation, such as
// SeeHelp and NothingSent, and are meant to follow other text. HelpFooter also contains literal
// JSON braces, which Fill must not take for placeholders.
constexpr std::array<Row<Text>, static_cast<std::size_t>(Text::Count)> kRows{{
    // The command line: usage errors.
    {T::SeeHelp, {"；用 --help 查看用法", "; see --help for usage"}},
    {T::NamedIs, {"{0}：{1}", "{0}: {1}"}},
    {T::ExtraArguments, {"多余的参数", "unexpected arguments"}},
    {T::MissingArgument, {"缺少必需的命令或参数", "a required command or argument is missing"}},
    {T::UnreadableValue, {"参数值无法识别", "a value cannot be read"}},
    {T::ValueOutOfRange, {"参数值不在允许范围内", "a value is out of range"}},
    {T::ArgumentCount, {"参数个数不对", "the wrong number of arguments"}},
    {T::Excluded, {"参数不能同时使用", "arguments that cannot be used together"}},
    {T::CommandLineWrong, {"命令行有误", "the command line is wrong"}},
    {T::RangeIs, {"{0}应为 {1}..{2}", "{0} should be {1}..{2}"}},
    {T::NotDecimal,
     {"“{0}”不是十进制整数，{1}（如 010 即 10，不接受 0x 等前缀和小数）",
      "\"{0}\" is no decimal whole number; {1} (010 is 10; no prefix such as 0x, no decimals)"}},
    {T::NotInRange, {"{0}，“{1}”不在其中", "{0}, and \"{1}\" is not"}},
    {T::ListComma, {"、", ", "}},
    {T::ListOr, {" 或 ", " or "}},
    {T::UnknownCommand, {"未知命令“{0}”", "unknown command \"{0}\""}},
    {T::CommandsAre, {"；可用的命令：{0}", "; the commands are {0}"}},
    {T::NearestIs, {"，最接近的是 {0}", "; the nearest is {0}"}},
    {T::BaudOneOf,
     {"波特率应为 {0} 之一，“{1}”不在其中",
      "the baud rate should be one of {0}, and \"{1}\" is not"}},
    {T::FormatOneOf,
     {"输出格式应为 {0}，“{1}”不在其中", "the output format should be {0}, and \"{1}\" is not"}},
    {T::LanguageOneOf,
     {"语言应为 {0}，“{1}”不在其中", "the language should be {0}, and \"{1}\" is not"}},
    {T::FirstAfterLast,
     {"起始站号 {0} 大于结束站号 {1}", "the first station {0} is above the last {1}"}},
    {T::NothingSent, {"，未发送任何请求", "; nothing was sent"}},
    // The command line: what a value is called in a message.
    {T::WhatStation, {"站号", "the station"}},
    {T::WhatTimeout, {"应答超时", "the reply timeout"}},
    {T::WhatRetries, {"重发次数", "the retries"}},
    {T::WhatConnectTimeout, {"连接超时", "the connect timeout"}},
    {T::WhatInterval, {"周期", "the interval"}},
    {T::WhatPolls, {"查询次数", "the number of polls"}},
    {T::WhatFrames, {"帧数", "the number of frames"}},
    {T::WhatRow, {"参数行", "the parameter row"}},
    {T::WhatNewAddress, {"新地址", "the new address"}},
    {T::WhatFirst, {"起始站号", "the first station"}},
    {T::WhatLast, {"结束站号", "the last station"}},
    // The command line: help.
    {T::AppDescription,
     {"kt7604ctl：在终端和脚本中使用 KT7604 环境传感器（Modbus RTU）",
      "kt7604ctl: the KT7604 environmental sensor (Modbus RTU) from a terminal and from scripts"}},
    {T::GroupOptions, {"选项", "Options"}},
    {T::GroupCommands, {"命令", "Commands"}},
    {T::HelpFlag, {"显示帮助并退出", "show this help and exit"}},
    {T::VersionFlag, {"显示版本并退出", "show the version and exit"}},
    {T::PortOption,
     {"串口：串口号、COMn 或设备路径", "serial port: a port number, COMn or a device path"}},
    {T::BaudOption,
     {"波特率（默认取自 comm.set，否则 9600）", "baud rate (default from comm.set, else 9600)"}},
    {T::StationOption, {"站号 1..247（默认 1）", "station 1..247 (default 1)"}},
    {T::TimeoutOption, {"应答超时，毫秒（默认 {0}）", "reply timeout, milliseconds (default {0})"}},
    {T::RetriesOption,
     {"超时或应答错误后重发的次数（默认 {0}）",
      "how often to send again after a timeout or a bad reply (default {0})"}},
    {T::ConnectTimeoutOption,
     {"网络端口的连接超时，毫秒（默认 {0}）",
      "connect timeout of a network port, milliseconds (default {0})"}},
    {T::FormatOption,
     {"输出格式：text、csv 或 json（每行一个对象）",
      "output format: text, csv or json (one object a line)"}},
    {T::LanguageOption,
     {"消息的语言：zh（中文）或 en（英文）；默认按 LC_ALL、LC_MESSAGES、LANG 选择",
      "language of the messages: zh (Chinese) or en (English); by default chosen from LC_ALL, "
      "LC_MESSAGES, LANG"}},
    {T::ReadCommand, {"查询一次测量值（五个量）", "ask for the measurements once (five values)"}},
    {T::PollCommand,
     {"按固定周期循环查询，Ctrl+C 结束并输出统计",
      "ask at a fixed interval; Ctrl+C ends and prints statistics"}},
    {T::IntervalOption,
     {"周期，毫秒（默认 1000；0 为连续查询）",
      "interval, milliseconds (default 1000; 0 asks back to back)"}},
    {T::PollCountOption,
     {"查询次数后结束（默认一直查询）", "end after this many polls (default: never)"}},
    {T::MonitorCommand,
     {"解码传感器主动上传的数据帧", "decode the frames the sensor pushes (active upload)"}},
    {T::MonitorCountOption,
     {"收到多少帧后结束（默认一直监听）", "end after this many frames (default: never)"}},
    {T::ParamCommand,
     {"读写参数行 0..7，保存到文件或从文件写入",
      "read and write parameter rows 0..7, save them to a file or write them from one"}},
    {T::ParamGetCommand,
     {"读一行参数；不给 ROW 时读全部八行", "read a parameter row; all eight without ROW"}},
    {T::RowArgument, {"参数行 0..7", "parameter row 0..7"}},
    {T::ParamSetCommand, {"写一行参数，然后读回核对", "write a parameter row, then read it back"}},
    {T::ValueArgument,
     {"写入值（第 0 行为缩放系数，如 1.2345）",
      "the value to write (row 0 is a scale factor, such as 1.2345)"}},
    {T::ParamSaveCommand,
     {"读全部八行参数，存入 JSON 文件", "read all eight parameter rows into a JSON file"}},
    {T::FileArgument, {"参数文件", "parameter file"}},
    {T::ParamLoadCommand,
     {"把参数文件中的各行按行号顺序写入 --station，逐行读回核对",
      "write the rows of a parameter file to --station in the order of their numbers, reading each "
      "back"}},
    {T::LoadFileArgument,
     {"参数文件（param save 所写）", "parameter file (as param save wrote it)"}},
    {T::DryRunFlag,
     {"只读出并显示将改变的行，不写入",
      "only read and show the rows that would change; write nothing"}},
    {T::AddressCommand, {"读取或修改设备地址", "read or change the device's address"}},
    {T::AddressGetCommand,
     {"读取地址（设备要求线路上只接一个传感器）",
      "read the address (the device wants one sensor alone on the line)"}},
    {T::AddressSetCommand,
     {"先确认新地址无人应答，再修改地址并在新地址确认",
      "make sure nothing answers at the new address, change the address and confirm it there"}},
    {T::NewArgument, {"新地址 1..247", "new address 1..247"}},
    {T::ForceFlag,
     {"不检查新地址是否已有站点应答", "do not check whether a station answers at the new address"}},
    {T::ScanCommand,
     {"查找哪些站号应答测量查询（默认 1..247）",
      "find the stations that answer a measurement query (default 1..247)"}},
    {T::FirstOption, {"起始站号（默认 1）", "first station (default 1)"}},
    {T::LastOption, {"结束站号（默认 247）", "last station (default 247)"}},
    {T::LabelUsage, {"用法", "Usage"}},
    {T::LabelOptions, {"选项", "OPTIONS"}},
    {T::LabelSubcommand, {"命令", "SUBCOMMAND"}},
    {T::LabelSubcommands, {"命令", "SUBCOMMANDS"}},
    {T::LabelPositionals, {"参数", "Positionals"}},
    {T::LabelRequired, {"必需", "REQUIRED"}},
    {T::LabelText, {"文本", "TEXT"}},
    {T::LabelInt, {"整数", "INT"}},
    {T::LabelExcludes, {"不可与之同用", "Excludes"}},
    {T::LabelNeeds, {"需要", "Needs"}},
    {T::HelpFooter,
     {"\n--port 可以是串口号（4 或 COM4，与主程序相同：环境变量 KT7604_COM<N> 指定的设备，否则 "
      "/dev/ttyS<N-1>）或设备路径（/dev/ttyUSB0、/dev/pts/3）。未给 --port 或 --baud "
      "时，按主程序的方式读取程序旁的 comm.set。\n超时默认 {0} ms：9600 波特时最长的一次交换（8 "
      "字节请求、53 字节应答）在线路上约 64 ms，USB 转换器每个方向最多延迟 16 "
      "ms，再留给传感器足够的应答时间；线路不通时也不会久等。超时从请求发完算起，到应答的第一个字节"
      "。scan 默认用自己的 {1} ms 且不重试（给了 --timeout / --retries "
      "时用给定值）。\n网络端口（tcp://主机:端口、rtu+tcp://主机:端口）的连接默认最多等 {2} "
      "ms（--connect-timeout 可改）：主机关机或不可达时，到时以退出状态 74 "
      "结束。\n所有数字均按十进制读取（010 即 10），不接受 0x 等前缀；除第 0 "
      "行参数外不接受小数。\n每个应答都经过校验（校验码、站号、功能码、字节数、长度）；错误的应答绝"
      "不作为读数输出。\n读数输出到标准输出（每行立即刷新），其他信息输出到标准错误；json "
      "格式下错误也是一行 JSON：{\"error\":{\"category\":…,\"message\":…}}。\n消息的语言按 "
      "LC_ALL、LC_MESSAGES、LANG 中第一个非空的选择：zh 开头为中文，其他（包括 "
      "C、POSIX）为英文；--lang 可改。\n\n{3}",
      "\n--port is a port number (4 or COM4, as in the window: the device the environment variable "
      "KT7604_COM<N> names, else /dev/ttyS<N-1>) or a device path (/dev/ttyUSB0, /dev/pts/3). "
      "Without --port or --baud, the comm.set beside the program is read as the window reads "
      "it.\nThe timeout is {0} ms by default: at 9600 baud the longest exchange (an 8-byte "
      "request, a 53-byte reply) is about 64 ms on the wire, a USB adapter holds bytes up to 16 ms "
      "each way, and the sensor needs its time to answer; a dead line is still given up on "
      "quickly. The timeout runs from the end of the request to the first byte of the reply. scan "
      "uses its own {1} ms and no retries by default (--timeout / --retries still apply when "
      "given).\nA connection to a network port (tcp://host:port, rtu+tcp://host:port) is waited "
      "for at most {2} ms by default (--connect-timeout changes it): a host that is off or "
      "unreachable ends with exit status 74 when that time is up.\nEvery number is read as a "
      "decimal (010 is 10), without prefixes such as 0x; only parameter row 0 takes "
      "decimals.\nEvery reply is checked (check code, station, function, byte count, length); a "
      "bad reply is never printed as a reading.\nReadings go to standard output (each line flushed "
      "at once), everything else to standard error; in json format an error is a JSON line as "
      "well: {\"error\":{\"category\":…,\"message\":…}}.\nThe language of the messages follows the "
      "first of LC_ALL, LC_MESSAGES, LANG that is set and not empty: Chinese when it begins with "
      "zh, English for any other (C and POSIX too); --lang overrides it.\n\n{3}"}},
    {T::ExitCodeTable,
     {"退出状态：\n   0  成功\n  64  用法错误（参数有误、写入值在发送前被拒绝，或 param load "
      "的参数文件无法读取或有误；未发送任何请求）\n  65  "
      "写入后读回的值与写入值不符，改址后新地址无应答，或新地址已有站点应答\n  69  设备返回 Modbus "
      "异常应答（给出异常码及含义）\n  73  param save 无法写入参数文件\n  74  "
      "串口无法打开（不存在：列出本机的串口设备；被占用；无权限：设备的组可读写时提示加入该组，如 "
      "dialout，否则给出设备的属主和权限）或使用中断开\n  75  重试后仍无应答（超时）\n  76  "
      "应答错误（校验码、站号、功能码、字节数或长度不符）\n  78  未给 --port 且无法读取 comm.set\n",
      "Exit status:\n   0  success\n  64  usage error (a wrong argument, a value refused before "
      "sending, or a param load file that cannot be read or is wrong; nothing was sent)\n  65  the "
      "value read back differs from the one written, nothing answers at the new address after a "
      "change, or a station already answers there\n  69  the device answered with a Modbus "
      "exception (its code and meaning are given)\n  73  param save cannot write its file\n  74  "
      "the serial port cannot be opened (missing: the serial devices of this machine are listed; "
      "busy; no permission: to join the device's group when that group may use it, such as "
      "dialout, else the device's owner and mode) or went away in use\n  75  no reply after the "
      "retries (timeout)\n  76  a bad reply (check code, station, function, byte count or length "
      "wrong)\n  78  no --port and comm.set cannot be read\n"}},
    // The line: a link that would not open or went away, a failed request.
    {T::CannotOpenPort, {"无法打开串口 {0}：{1}", "cannot open serial port {0}: {1}"}},
    {T::CannotOpenUnnamedPort, {"无法打开串口：{0}", "cannot open the serial port: {0}"}},
    {T::CannotConnect, {"无法连接 {0}：{1}{2}", "cannot connect to {0}: {1}{2}"}},
    {T::CannotConnectBecause, {"无法连接 {0}{1}", "cannot connect to {0}{1}"}},
    {T::PortRefusesBaud,
     {"串口 {0} 不支持波特率 {1}", "serial port {0} does not support {1} baud"}},
    {T::ConnectionLost, {"与 {0} 的连接已断开{1}", "the connection to {0} was lost{1}"}},
    {T::PortLost, {"串口 {0} 已断开", "serial port {0} went away"}},
    {T::BadReplyReceived, {"{0}（收到{1}）", "{0} (received{1})"}},
    {T::NoReply, {"{0} 无应答（共发送 {1} 次）", "{0}: no reply (sent {1} time(s))"}},
    {T::NoReplyOnLine,
     {"{0} 无应答（{1}；共发送 {2} 次）", "{0}: no reply ({1}; sent {2} time(s))"}},
    {T::BadReply, {"{0} 应答错误：{1}", "{0}: bad reply: {1}"}},
    {T::ExceptionReply, {"{0} 异常应答，异常码 {1}：{2}", "{0}: exception reply, code {1}: {2}"}},
    {T::NetworkUnknownScheme,
     {"应为 tcp://主机:端口（Modbus TCP）或 rtu+tcp://主机:端口（经 TCP 传送的 RTU 帧）",
      "it should be tcp://host:port (Modbus TCP) or rtu+tcp://host:port (RTU over TCP)"}},
    {T::NetworkNoHost, {"未给主机", "no host given"}},
    {T::NetworkBadHost,
     {"主机名无效（IPv6 地址须加方括号，如 tcp://[::1]:502）",
      "the host name is not valid (an IPv6 address goes in brackets, as in tcp://[::1]:502)"}},
    {T::NetworkBadBracket, {"方括号内不是 IPv6 地址", "no IPv6 address in the brackets"}},
    {T::NetworkNoPort,
     {"未给端口（rtu+tcp:// 须给端口，如 rtu+tcp://10.0.0.7:4001）",
      "no port given (rtu+tcp:// needs one, as in rtu+tcp://10.0.0.7:4001)"}},
    {T::NetworkBadPort, {"端口应为 1..65535", "the port should be 1..65535"}},
    {T::NetworkTrailing, {"端口之后不应再有内容", "nothing may follow the port"}},
    {T::NetworkMalformed, {"格式无效", "not a valid address"}},
    // The port: which device and rate, and where they came from.
    {T::LineOnNetwork, {"{0}，来自 {1}", "{0}, from {1}"}},
    {T::LineOnSerial, {"{0}，{1} 波特，来自 {2}", "{0}, {1} baud, from {2}"}},
    {T::PortNamedByVariable,
     {"COM{0} 对应 {1}（由环境变量 {2} 指定），或用 --port 直接给出设备路径",
      "COM{0} is {1} (named by the environment variable {2}); or give the device path with "
      "--port"}},
    {T::PortByDefault,
     {"COM{0} 对应 {1}；可用环境变量 {2} 指定其他设备（如 {2}=/dev/ttyUSB0），或用 --port "
      "直接给出设备路径",
      "COM{0} is {1}; the environment variable {2} can name another device ({2}=/dev/ttyUSB0), or "
      "give the device path with --port"}},
    {T::HintSeparator, {"；", "; "}},
    {T::NoSerialDevices,
     {"本机没有找到串口设备（USB 转换器是否已插好？）",
      "this machine has no serial device (is the USB adapter plugged in?)"}},
    {T::SerialDevicesAre, {"本机现有的串口设备：{0}", "the serial devices of this machine: {0}"}},
    {T::NoPortNoCommSet,
     {"未给 --port，且无法读取 {0}（应为一行“串口号,波特率”，如 4,9600）",
      "no --port, and {0} cannot be read (it should be one line \"port number,baud rate\", such as "
      "4,9600)"}},
    {T::BadPortNumber,
     {"串口号 {0} 无效（应为 1..{1}）", "port number {0} is not valid (it should be 1..{1})"}},
    {T::BadNetworkPort, {"网络端口 {0} 无效：{1}", "network port {0} is not valid: {1}"}},
    {T::BadCommSetBaud, {"{0} 中的波特率 {1} 无效", "the baud rate {1} in {0} is not valid"}},
    {T::OriginNumberIs, {"--port {0}（COM{1} 即 {2}）", "--port {0} (COM{1} is {2})"}},
    {T::OriginNumberNamed,
     {"--port {0}（COM{1} 由 {2} 指定）", "--port {0} (COM{1} named by {2})"}},
    {T::OriginFileNamed, {"{0}（COM{1} 由 {2} 指定）", "{0} (COM{1} named by {2})"}},
    {T::BaudFromOption, {"来自 --baud", "from --baud"}},
    {T::BaudFromFile, {"来自 {0}", "from {0}"}},
    {T::BaudByDefault, {"为默认值", "the default"}},
    {T::OriginAndBaud, {"{0} 和 --baud", "{0} and --baud"}},
    {T::OriginBracketAndBaud, {"{0}和 --baud", "{0} and --baud"}},
    {T::OriginWithBaud, {"{0}，波特率{1}", "{0}, baud rate {1}"}},
    // Parameter values and files.
    {T::RowNamed, {"第 {0} 行（{1}）", "row {0} ({1})"}},
    {T::RowOutOfRange, {"参数行应为 0..7", "the parameter row should be 0..7"}},
    {T::ValueNotANumber, {"写入值不是数字", "the value is not a number"}},
    {T::ValueOutside, {"{0}的值应在 {1} 之内", "the value of {0} should lie within {1}"}},
    {T::ValueNotWhole,
     {"{0}的值应为 {1} 之间的整数，不能带小数",
      "the value of {0} should be a whole number within {1}, without decimals"}},
    {T::ValueTooFine,
     {"{0}最多四位小数，不会四舍五入", "{0} takes at most four decimals; it is not rounded"}},
    {T::ValueCannotTravel,
     {"写入值无法换算为寄存器值（0..65535）",
      "the value cannot be turned into a register value (0..65535)"}},
    {T::ValueWrong, {"写入值有误", "the value is wrong"}},
    {T::FileNumberTooLarge,
     {"参数文件 {0} 不是可读的 JSON（其中的数超出范围）",
      "parameter file {0} is no readable JSON (a number in it is out of range)"}},
    {T::FileNotJson,
     {"参数文件 {0} 不是 JSON（第 {1} 字节处无法读下去）",
      "parameter file {0} is not JSON (it cannot be read on at byte {1})"}},
    {T::FileNotObject,
     {"参数文件 {0} 不是参数文件（应为一个 JSON 对象，由 param save 写出）",
      "{0} is no parameter file (it should be one JSON object, as param save writes it)"}},
    {T::FileUnknownKey,
     {"参数文件 {0} 含有未知的键 {1}", "parameter file {0} holds the unknown key {1}"}},
    {T::FileMissingKey, {"参数文件 {0} 缺少 {1}", "parameter file {0} lacks {1}"}},
    {T::FileWrongType,
     {"参数文件 {0} 的类型或取值不对", "parameter file {0} holds a value of the wrong type"}},
    {T::FileWrongTypeAt,
     {"参数文件 {0} 中 {1} 的类型或取值不对",
      "in parameter file {0}, {1} has the wrong type or value"}},
    {T::FileWrongFormat,
     {"参数文件 {0} 不是参数文件（format 应为 \"{1}\"）",
      "{0} is no parameter file (format should be \"{1}\")"}},
    {T::FileVersion,
     {"参数文件 {0} 的格式版本不受支持（本程序读版本 {1}）",
      "the format version of parameter file {0} is not supported (this program reads version "
      "{1})"}},
    {T::FileNoRows, {"参数文件 {0} 没有任何参数行", "parameter file {0} holds no parameter rows"}},
    {T::FileRowTwice,
     {"参数文件 {0} 中第 {1} 行出现了两次（{2}）",
      "row {1} appears twice in parameter file {0} ({2})"}},
    {T::FileKeyTwice,
     {"参数文件 {0} 第 {1} 行的键 \"{2}\" 在同一个对象中出现了两次，不知该用哪一个",
      "in parameter file {0}, line {1} holds the key \"{2}\" a second time in one object: which "
      "one counts is unclear"}},
    {T::FileValueWrong, {"参数文件 {0} 有误：{1}", "parameter file {0} is wrong: {1}"}},
    {T::FileValueWrongAt,
     {"参数文件 {0} 中 {1} 有误：{2}", "in parameter file {0}, {1} is wrong: {2}"}},
    {T::FileWrong, {"参数文件 {0} 有误", "parameter file {0} is wrong"}},
    {T::FileUnreadableBecause,
     {"无法读取参数文件 {0}：{1}", "cannot read parameter file {0}: {1}"}},
    {T::FileUnreadable, {"无法读取参数文件 {0}", "cannot read parameter file {0}"}},
    {T::FileTooLarge,
     {"参数文件 {0} 过大（{1} 字节），不是 param save 写的文件",
      "parameter file {0} is too large ({1} bytes) to be one that param save wrote"}},
    {T::WriteRefusesLink,
     {"它是符号链接，不顺着链接写入（请给出链接所指的文件），未作改动",
      "it is a symbolic link, which is not followed (give the file it points to); nothing was "
      "changed"}},
    {T::WriteRefusesDirectory, {"这是一个文件夹", "it is a directory"}},
    {T::WriteRefusesSpecial,
     {"它不是普通文件（是设备、FIFO 或套接字），未作改动",
      "it is no regular file (a device, a FIFO or a socket); nothing was changed"}},
    {T::CannotWrite, {"无法写入 {0}：{1}", "cannot write {0}: {1}"}},
    // The commands as they run: who asked, and what came of it.
    {T::Station, {"站号 {0}", "station {0}"}},
    {T::StationRow, {"{0} 参数行 {1}", "{0} row {1}"}},
    {T::StepWrite, {"{0} 写入", "{0} write"}},
    {T::StepReadBack, {"{0} 读回", "{0} read-back"}},
    {T::StepRead, {"{0} 读取", "{0} read"}},
    {T::StepAddressChange, {"{0} 改址", "{0} address change"}},
    {T::AddressRead, {"地址读取", "address read"}},
    {T::EchoDiffers,
     {"{0} 写入 应答错误：回显与请求不符",
      "{0} write: bad reply: the echo differs from the request"}},
    {T::ReadBackDiffers,
     {"{0} 读回值 {1} 与写入值 {2} 不符", "{0}: read back {1}, but {2} was written"}},
    {T::AddressTaken,
     {"站号 {0} "
      "已有站点应答，未发送改址请求，线路上没有任何改动；先把那个站点改到别的地址，或确认无误后加 "
      "--force",
      "a station answers at {0}: no address change was sent, nothing on the line changed; move "
      "that station to another address first, or add --force when you are sure"}},
    {T::NewAddressUnsure,
     {"新地址 {0} 是否空闲无法确认：每次查询都只收到站号 {1} 主动上传的帧；未发送改址请求。先用 "
      "param set 1 1 改回查询方式，或确认无误后加 --force",
      "whether the new address {0} is free cannot be told: every query got only the frames station "
      "{1} pushes; no address change was sent. Switch it back to queries with param set 1 1 first, "
      "or add --force when you are sure"}},
    {T::AddressReplyWrong,
     {"{0} 改址 应答错误：应答中的新地址为 {1}，应为 {2}",
      "{0} address change: bad reply: it names the new address {1}, not {2}"}},
    {T::NewAddressSilent,
     {"地址已改为 {0}，但新地址无应答",
      "the address was changed to {0}, but nothing answers there"}},
    {T::NewAddressWrong,
     {"地址已改为 {0}，但新地址应答有误：{1}",
      "the address was changed to {0}, but the answer there is wrong: {1}"}},
    {T::AnException, {"异常应答", "an exception reply"}},
    {T::FileNotWritten, {"参数文件 {0} 未写入", "parameter file {0} was not written"}},
    {T::RowsSaved,
     {"已把{0} 的 {1} 行参数保存到 {2}", "saved the {1} parameter rows of {0} to {2}"}},
    {T::Listening,
     {"正在监听传感器主动上传的数据帧，Ctrl+C 结束",
      "listening for the frames the sensor pushes; Ctrl+C ends"}},
    {T::ScanProgress, {"扫描 {0}/{1}（站号 {2}）", "scanning {0}/{1} (station {2})"}},
    {T::NoneAnswered, {"站号 {0}..{1} 均无应答（{2}）", "no station of {0}..{1} answered ({2})"}},
    // Output: text headers, summaries.
    {T::Said, {"kt7604ctl：{0}", "kt7604ctl: {0}"}},
    {T::HeaderTime, {"时间", "time"}},
    {T::HeaderStation, {"站号", "station"}},
    {T::HeaderRow, {"行", "row"}},
    {T::HeaderName, {"名称", "name"}},
    {T::HeaderValue, {"值", "value"}},
    {T::HeaderChange, {"原值 → 新值", "before → after"}},
    {T::StationLine, {"站号 {0}", "station {0}"}},
    {T::RowList, {"第 {0} 行", "row {0}"}},
    {T::RowsList, {"第 {0} 行", "rows {0}"}},
    {T::SummaryPart, {"{0}：{1}", "{0}: {1}"}},
    {T::WouldChange,
     {"将改变（--dry-run：未发送写入请求）", "would change (--dry-run: no write sent)"}},
    {T::AlreadyHeld, {"已是文件中的值", "already hold the file's value"}},
    {T::NothingToWrite,
     {"各行已是文件中的值，无需写入",
      "every row already holds the file's value: nothing to write"}},
    {T::WrittenAndVerified, {"已写入并读回核对", "written and read back"}},
    {T::HeldNotWritten, {"已是文件中的值，未写入", "already held the file's value, not written"}},
    {T::ReadBackOther, {"读回值与写入值不符", "read back other than written"}},
    {T::Unconfirmed,
     {"未得到确认（写入可能已生效，请用 param get 查看）",
      "not confirmed (the write may have taken effect; look with param get)"}},
    {T::NotWritten, {"未写入", "not written"}},
    {T::StatisticsHead, {"--- 统计 ---", "--- statistics ---"}},
    {T::PollStatistics,
     {"已发送 {0}，应答 {1}，超时 {2}，应答错误 {3}，异常应答 {4}，串口错误 {5}，迟到周期 {6}",
      "sent {0}, answered {1}, timeouts {2}, bad replies {3}, exceptions {4}, port errors {5}, "
      "late cycles {6}"}},
    {T::RoundTrips,
     {"往返时间 最小/中位/p99/最大 = {0}/{1}/{2}/{3} ms",
      "round trip min/median/p99/max = {0}/{1}/{2}/{3} ms"}},
    {T::MonitorStatistics,
     {"数据帧 {0}，跳过字节 {1}，损坏帧 {2}", "frames {0}, skipped bytes {1}, corrupt frames {2}"}},
}};
// C++ rejects an array initialiser with too many rows but accepts one with too few and
// value-initialises the rest, so a forgotten row would not be an error by itself. This check on
// the table's contents runs while compiling, which is possible because kRows is constexpr; a table
// that fails Complete stops the build instead of giving a wrong message at run time. A new key
// therefore needs its row added in the same change.
static_assert(Complete(kRows));

// Atomic so that one thread may change the language while others build messages without a data
// race. It has internal linkage, and SpeakIn is the only function here that writes it. Text built
// before the first SpeakIn, such as an early error, comes out in English.
std::atomic<Language> spoken{Language::English};

}  // namespace

// Gives a view of the table itself, not a copy. The array has static storage duration, so the span
// stays valid for the whole run, and its elements are const, so a caller can look through the
// wording but not alter it. The rows come in table order, which is also the order Say indexes by.
std::span<const Row<Text>> TextRows() {
    return kRows;
}

// Relaxed ordering is enough because the value stands alone: no other data is published along with
// it, and the wording it selects is constant. A reader sees either the old or the new language,
// never a mixture.
Language Speaking() {
    return spoken.load(std::memory_order_relaxed);
}

// Affects only later calls of Say. A nested message reads the setting once for each part: in
// Say(Text::StationRow, {Say(Text::Station, ...), ...}) the inner text is built first, so a switch
// between the two calls would join both languages in one sentence. Setting the language before
// messages are being built avoids that.
void SpeakIn(Language language) {
    spoken.store(language, std::memory_order_relaxed);
}

// For example, StationRow has the English wording "{0} row {1}", so the values "station 5" and "3"
// give "station 5 row 3"; in Chinese the same values go into "{0} 参数行 {1}". The index is not
// checked: Text::Count is the size of the table and not a message, and passing it would read past
// the end. The values are views, so temporaries such as std::to_string(row) are fine as arguments:
// they live until the full expression ends, and the result is a string of its own.
std::string Say(Text text, std::initializer_list<std::string_view> values) {
    return Fill(kRows[static_cast<std::size_t>(text)].words.In(Speaking()), values);
}

}  // namespace kt7604::ctl
