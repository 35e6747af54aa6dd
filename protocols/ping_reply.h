// How a reply that passed a receive's own checks (header, checksum) still
// fails to be the one a ping asked for: each protocol's description makes
// these checks as its library's ping makes them.
#pragma once

#include <cstdint>

namespace protocols {

enum class ReplyMismatch { kNone, kOtherId, kWrongLength, kWrongCommand };

struct PingReplyCheck {
  ReplyMismatch mismatch = ReplyMismatch::kNone;
  // The ID the reply names.
  std::uint8_t reply_id = 0;
};

}  // namespace protocols
