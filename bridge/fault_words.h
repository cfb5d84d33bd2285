#pragma once
// The bridge's log words for what went wrong on a line, written from the faults the transport
// hands over as data.

#include <string>

#include "link/link_fault.h"
#include "modbus/reply_check.h"
#include "transport/line_client.h"

namespace kt7604::bridge {

// Why a link would not open or was lost: "no such device", "held by another program", the
// permission hint, ... or the system's own message.
std::string LinkFailureWords(const LinkFailure& failure);

// The checks a reply failed, comma-separated: "check code wrong, length 7 of 15"; "well
// formed" when it failed none.
std::string ReplyCheckWords(const ReplyCheck& check);

// How an exchange ended, for the log: "reply", "no reply after 2 attempt(s)", "bad reply:
// check code wrong (received 01 03 ...)", "exception 2", "port: gone away".
std::string ResultWords(const transport::Result& result);

}  // namespace kt7604::bridge
