// One protocol as every host-side program knows it: its names, its line
// rates, its limits, its ping, its framing and checksum. The bus tools, the
// decoder, the tap, the virtual bus and the benchmark read this and nothing
// else of a protocol; what a layer adds of its own (the virtual servo's
// rules, the decoder's fields) is a table in that layer, keyed by `id`.
// Nothing here reaches a servo library: the library's calls are
// library_calls.h, in targets of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "packet_frame.h"
#include "ping_reply.h"
#include "protocol.h"

namespace protocols {

struct Description {
  Protocol id;
  const char* name;     // on command lines and in capture files: "rs"
  const char* title;    // in text meant for people: "RS"
  const char* tool;     // its bus tool: "rs-bus"
  const char* library;  // its library's file name stem: "kovent"

  // The rate a servo comes set to; "--baud common" and "--baud all": the
  // usual few, and every rate a servo of the family can be set to
  // (line_rates.h).
  std::int32_t default_baud;
  std::span<const std::int32_t> common_rates;
  std::span<const std::int32_t> all_rates;

  // Data bytes in one read and in one write, and the address a write ends
  // before: address + length at most write_end. The library's own limits
  // are held to these where its calls table is built.
  int max_read_length;
  int max_write_length;
  int write_end;
  // An address to show in examples of help texts.
  int example_address;

  // Bytes on the line in both directions, request and reply.
  int ping_line_bytes;
  int (*read_line_bytes)(int length);
  int (*write_line_bytes)(int length);

  // The ping's request through the raw packet calls: the RS flag byte or the
  // B3M command, and the payload. With ping_clears_status, the library's
  // ping clears the status word before it sends, as its send alone does not.
  std::uint8_t ping_command;
  std::span<const std::uint8_t> ping_payload;
  bool ping_clears_status;
  // What the ping checks of a well-formed reply (ping_reply.h).
  PingReplyShape ping_reply;

  // Whether a reply carries the command it answers (a fault may change it).
  bool reply_has_command;
  // A packet is known for what it is once this many bytes of it have come.
  std::size_t identified_after;
  // Where a command, and a reply, beginning at bytes[0] ends.
  packets::Frame (*command_frame)(std::span<const std::uint8_t> bytes);
  packets::Frame (*reply_frame)(std::span<const std::uint8_t> bytes);
  // The checksum the bytes before it call for; whether a whole packet's last
  // byte is it.
  std::uint8_t (*checksum)(std::span<const std::uint8_t> body);
  bool (*checksum_ok)(std::span<const std::uint8_t> packet);
};

}  // namespace protocols
