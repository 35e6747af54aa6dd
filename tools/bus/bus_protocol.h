// What the bus tool needs of one servo library: its calls, wrapped in the
// platform's default calling convention, the protocol's limits and the line
// bytes of its transactions. Each tool program defines kBusProtocol once, for
// the one library it links.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct ComPort;

namespace bus_tool {

// How a reply that passed the receive's own checks (header, checksum) still
// fails to be the one a ping asked for.
enum class ReplyMismatch { kNone, kOtherId, kWrongLength, kWrongCommand };

struct PingReplyCheck {
  ReplyMismatch mismatch = ReplyMismatch::kNone;
  // The ID the reply names.
  std::uint8_t reply_id = 0;
};

struct BusProtocol {
  const char* name;   // as given to --protocol: "rs"
  const char* tool;   // the program's name: "rs-bus"
  const char* title;  // in text meant for people: "RS"
  // The other family's tool, for a user who may have the wrong one.
  const char* other_title;  // "B3M"
  const char* other_tool;   // "b3m-bus"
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

  // The ping's own request through the raw packet calls, and any reply
  // received whole: a scan learns from them what the ping's boolean does not
  // say, how many bytes came and from whom.
  bool (*send_ping)(ComPort* port, std::uint8_t id, std::uint16_t* status);
  bool (*receive)(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                  std::int32_t budget_ms, std::uint16_t* status);
  // The checks the ping makes of a well-formed reply, as the library makes them.
  PingReplyCheck (*check_ping_reply)(std::span<const std::uint8_t> reply, std::uint8_t id);
  // What the library's version macro says (KOVENT_VERSION_STRING, DUNMERE_VERSION_STRING).
  const char* version;
};

extern const BusProtocol kBusProtocol;

}  // namespace bus_tool
