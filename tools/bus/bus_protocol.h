// What the bus tool needs of its protocol and its library: the protocol's
// description (protocols/description.h), whose members the front end reads
// as its own, and the library's calls (protocols/library_calls.h). Each tool
// program is built for one protocol and its library (tool_protocol.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "description.h"
#include "library_calls.h"
#include "ping_reply.h"

struct ComPort;

namespace bus_tool {

using protocols::PingReplyCheck;
using protocols::ReplyMismatch;

struct BusProtocol : protocols::Description {
  BusProtocol(const protocols::Description& description, const protocols::LibraryCalls& calls);

  const protocols::LibraryCalls& calls;
  // The calls the front end makes, by the names it makes them under; a
  // receive takes any reply received whole.
  decltype(protocols::LibraryCalls::open) open;
  decltype(protocols::LibraryCalls::close) close;
  decltype(protocols::LibraryCalls::change_baudrate) change_baudrate;
  decltype(protocols::LibraryCalls::read_block) read;
  decltype(protocols::LibraryCalls::write_block) write;
  decltype(protocols::LibraryCalls::rx_packet) receive;
  // What the library's version macro says (KOVENT_VERSION_STRING, DUNMERE_VERSION_STRING).
  const char* version;

  // The ping's own request through the raw packet calls: with receive, a
  // scan learns from them what the ping's boolean does not say, how many
  // bytes came and from whom.
  bool send_ping(ComPort* port, std::uint8_t id, std::uint16_t* status) const;
  // The checks the ping makes of a well-formed reply, as the library makes them.
  PingReplyCheck check_ping_reply(std::span<const std::uint8_t> reply, std::uint8_t id) const;
  // Every protocol but this one, for a user who may have the wrong tool.
  std::vector<const protocols::Description*> others() const;
};

// This program's protocol and library.
const BusProtocol& tool_protocol();

}  // namespace bus_tool
