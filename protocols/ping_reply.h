// How a reply that passed a receive's own checks (header, checksum) still
// fails to be the one a ping asked for. Each protocol's description gives
// the shape of its ping's reply; the checks are made in its library's order:
// the ID, the length, then the command where the reply carries one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace protocols {

enum class ReplyMismatch { kNone, kOtherId, kWrongLength, kWrongCommand };

struct PingReplyCheck {
  ReplyMismatch mismatch = ReplyMismatch::kNone;
  // The ID the reply names.
  std::uint8_t reply_id = 0;
};

struct PingReplyShape {
  std::size_t id_offset;
  std::size_t size;
  // Whether the reply names the command it answers, where, and which.
  bool has_command;
  std::size_t command_offset;
  std::uint8_t command;
};

// `reply` is whole: at least its frame's bytes.
PingReplyCheck check_ping_reply(std::span<const std::uint8_t> reply, std::uint8_t id,
                                const PingReplyShape& shape);

}  // namespace protocols
