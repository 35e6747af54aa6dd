// A packet's fields, its kind's names and its marks, each from its protocol's
// decoding.
#include "packet_fields.h"

#include "field_list.h"
#include "protocol_decoding.h"

namespace servo_trace {

std::vector<Field> fields_of(const Event& packet) {
  FieldList f(packet);
  decoding_of(packet.kind).fields(packet, f);
  return f.take();
}

bool is_sync_write(const Event& packet) {
  return packet.type == Event::Type::kPacket && decoding_of(packet.kind).is_sync_write(packet);
}

const char* kind_name(PacketKind kind) {
  const Decoding& d = decoding_of(kind);
  return kind == d.command ? d.command_name : d.reply_name;
}

const char* kind_key(PacketKind kind) {
  const Decoding& d = decoding_of(kind);
  return kind == d.command ? d.command_key : d.reply_key;
}

}  // namespace servo_trace
