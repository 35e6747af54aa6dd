// The decoder's view of B3M packets: a command (size, command, option 0x80,
// ...) or a reply (size, command | 0x80, status, ...), and their fields.
#include <string>

#include "b3m_packets.h"
#include "field_list.h"
#include "protocol_decoding.h"

namespace servo_trace::b3m {

namespace {

namespace rules = packets::b3m;

Frame frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {{Frame::Verdict::kIncomplete}};
  // A size byte of 255 is never valid.
  const std::size_t size = bytes[rules::kSizeOffset];
  if (size < rules::kFrameBytes || size == rules::kNoSize) return {};
  // The command byte and the option tell a reply from a command.
  if (bytes.size() <= rules::kOptionOffset) return {{Frame::Verdict::kIncomplete}};
  if ((bytes[rules::kCommandOffset] & rules::kReplyBit) != 0)
    return {rules::reply_frame(bytes), PacketKind::kB3mReply};
  if (bytes[rules::kOptionOffset] == rules::kOption)
    return {rules::command_frame(bytes), PacketKind::kB3mCommand};
  return {};
}

// "read", "write", ... or empty for a command byte with no name.
std::string command_name(std::uint8_t command) {
  switch (command) {
    case rules::kCommandLoad:
      return "load";
    case rules::kCommandSave:
      return "save";
    case rules::kCommandRead:
      return "read";
    case rules::kCommandWrite:
      return "write";
    case rules::kCommandReset:
      return "reset";
    case rules::kCommandPosition:
      return "position";
    default:
      return "";
  }
}

// The command byte by its name; a reply's is the command answered plus 0x80.
void command(const Event& packet, FieldList& f, bool reply) {
  if (rules::kCommandOffset >= packet.bytes.size()) return;
  const std::uint8_t byte = packet.bytes[rules::kCommandOffset];
  std::string text =
      command_name(reply ? static_cast<std::uint8_t>(byte & ~rules::kReplyBit) : byte);
  if (!text.empty() && reply) text += " reply";
  f.named("command", rules::kCommandOffset, std::move(text));
}

void fields(const Event& packet, FieldList& f) {
  const bool is_command = packet.kind == PacketKind::kB3mCommand;
  f.byte("size", rules::kSizeOffset, Field::Type::kNumber);
  command(packet, f, !is_command);
  f.byte(is_command ? "option" : "status", rules::kOptionOffset, Field::Type::kByte);
  f.byte("ID", rules::kIdOffset, Field::Type::kNumber);
  const std::size_t n = packet.bytes.size();
  if (!packet.complete) {
    if (n > rules::kDataOffset) f.bytes("data", rules::kDataOffset, n);
    return;
  }
  const std::size_t checksum_at = n - 1;
  const std::uint8_t code = packet.bytes[rules::kCommandOffset];
  const std::size_t with_tail = rules::packet_size(rules::kWriteTail);
  if (is_command && code == rules::kCommandRead && n == rules::packet_size(rules::kReadPayload)) {
    f.byte("address", rules::kDataOffset, Field::Type::kByte);
    f.byte("length", rules::kDataOffset + 1, Field::Type::kNumber);
  } else if (is_command && code == rules::kCommandWrite && n >= with_tail) {
    // The data, then the address and how many servos the data is for.
    f.bytes("data", rules::kDataOffset, checksum_at - rules::kWriteTail);
    f.byte("address", checksum_at - 2, Field::Type::kByte);
    f.byte("count", checksum_at - 1, Field::Type::kNumber);
  } else {
    f.bytes("data", rules::kDataOffset, checksum_at);
  }
}

// The trace marks no B3M write as synchronised: its count field says it.
bool is_sync_write(const Event&) {
  return false;
}

}  // namespace

extern const Decoding kDecoding;
constinit const Decoding kDecoding{
    .protocol = Protocol::kB3m,
    .command = PacketKind::kB3mCommand,
    .reply = PacketKind::kB3mReply,
    .command_name = "B3M command",
    .reply_name = "B3M reply",
    .command_key = "b3m_command",
    .reply_key = "b3m_reply",
    .frame = frame,
    .fields = fields,
    .is_sync_write = is_sync_write,
};

}  // namespace servo_trace::b3m
