// What the bus tool needs of its protocol and its library: the protocol's
// description (protocols/description.h) and the library's calls
// (protocols/library_calls.h), under the names the front end reads them by.
// Each tool program is built for one protocol and its library
// (tool_protocol.cpp).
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

struct BusProtocol {
  BusProtocol(const protocols::Description& description, const protocols::LibraryCalls& calls);

  const protocols::Description& description;
  const protocols::LibraryCalls& calls;

  const char* name;   // as given to --protocol: "rs"
  const char* tool;   // the program's name: "rs-bus"
  const char* title;  // in text meant for people: "RS"
  std::int32_t default_baud;
  // "--baud common" and "--baud all": the usual few, and every rate a servo
  // of the family can be set to.
  std::span<const std::int32_t> common_rates;
  std::span<const std::int32_t> all_rates;
  int max_read_length;
  int max_write_length;
  // A write ends before this address: address + length at most write_end.
  int write_end;
  // An address to show in the examples of the help text.
  int example_address;

  // Bytes on the line in both directions, request and reply.
  int ping_line_bytes;
  int (*read_line_bytes)(int length);
  int (*write_line_bytes)(int length);

  ComPort* (*open)(const char* name, std::int32_t baud);
  bool (*close)(ComPort* port);
  bool (*change_baudrate)(ComPort* port, std::int32_t baud);
  bool (*read)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
               std::int32_t length, std::int32_t budget_ms, std::uint16_t* status);
  bool (*write)(ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,
                std::int32_t length, std::int32_t budget_ms, std::uint16_t* status);
  // Any reply received whole.
  bool (*receive)(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                  std::int32_t budget_ms, std::uint16_t* status);
  // What the library's version macro says: "1.0.0".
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
