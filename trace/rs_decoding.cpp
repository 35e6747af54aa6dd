// The decoder's view of RS packets: a command FA AF ..., a return FD DF ...,
// their fields, and the synchronised write.
#include "field_list.h"
#include "protocol_decoding.h"
#include "rs_packets.h"

namespace servo_trace::rs {

namespace {

namespace rules = packets::rs;

Frame frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {{Frame::Verdict::kIncomplete}};
  if (bytes[0] == rules::kCommandHeader[0])
    return {rules::command_frame(bytes), PacketKind::kRsCommand};
  if (bytes[0] == rules::kReturnHeader[0])
    return {rules::return_frame(bytes), PacketKind::kRsReturn};
  return {};
}

void fields(const Event& packet, FieldList& f) {
  const bool command = packet.kind == PacketKind::kRsCommand;
  f.byte("ID", rules::kIdOffset, Field::Type::kNumber);
  f.byte(command ? "flag" : "flags", rules::kFlagOffset, Field::Type::kByte);
  f.byte("address", rules::kAddressOffset, Field::Type::kByte);
  f.byte("length", rules::kLengthOffset, Field::Type::kNumber);
  f.byte("count", rules::kCountOffset, Field::Type::kNumber);
  // A return's count byte is the servo's; its data is `length` bytes.
  const std::size_t end = packet.complete ? packet.bytes.size() - 1 : packet.bytes.size();
  if (f.size() > rules::kDataOffset || packet.complete) f.bytes("data", rules::kDataOffset, end);
}

// A command to ID 0 that wants no reply: its data holds a part for each
// servo, each led by that servo's ID. Known from its first four bytes.
bool is_sync_write(const Event& packet) {
  return packet.kind == PacketKind::kRsCommand && packet.bytes.size() > rules::kFlagOffset &&
         packet.bytes[rules::kIdOffset] == rules::kSyncId &&
         packet.bytes[rules::kFlagOffset] == rules::kFlagNoReply;
}

}  // namespace

extern const Decoding kDecoding;
constinit const Decoding kDecoding{
    .protocol = Protocol::kRs,
    .command = PacketKind::kRsCommand,
    .reply = PacketKind::kRsReturn,
    .command_name = "RS command",
    .reply_name = "RS return",
    .command_key = "rs_command",
    .reply_key = "rs_return",
    .frame = frame,
    .fields = fields,
    .is_sync_write = is_sync_write,
};

}  // namespace servo_trace::rs
