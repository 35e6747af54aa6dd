// The ping's checks of a well-formed reply, in the libraries' order.
#include "ping_reply.h"

namespace protocols {

PingReplyCheck check_ping_reply(std::span<const std::uint8_t> reply, std::uint8_t id,
                                const PingReplyShape& shape) {
  PingReplyCheck check{.reply_id = reply[shape.id_offset]};
  if (check.reply_id != id) {
    check.mismatch = ReplyMismatch::kOtherId;
  } else if (reply.size() != shape.size) {
    check.mismatch = ReplyMismatch::kWrongLength;
  } else if (shape.has_command && reply[shape.command_offset] != shape.command) {
    check.mismatch = ReplyMismatch::kWrongCommand;
  }
  return check;
}

}  // namespace protocols
