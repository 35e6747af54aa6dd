#include "packet_fields.h"

#include <algorithm>
#include <span>

#include "b3m_packets.h"
#include "rs_packets.h"

namespace servo_trace {

namespace {

namespace b3m = packets::b3m;
namespace rs = packets::rs;

class FieldList {
 public:
  explicit FieldList(const Event& packet) : bytes_(packet.bytes), complete_(packet.complete) {}

  // The byte at `offset`, if it came.
  void byte(const char* name, std::size_t offset, Field::Type type) {
    if (offset >= bytes_.size()) return;
    fields_.push_back({name, type, bytes_[offset], {}, {}});
  }
  // Bytes from `from` to the one before the checksum, or as many as came.
  void bytes(const char* name, std::size_t from, std::size_t to) {
    if (!complete_) to = std::min(to, bytes_.size());
    if (from >= to || from >= bytes_.size()) {
      if (complete_) fields_.push_back({name, Field::Type::kBytes, 0, {}, {}});
      return;
    }
    fields_.push_back({name,
                       Field::Type::kBytes,
                       0,
                       std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                                                 bytes_.begin() + static_cast<std::ptrdiff_t>(to)),
                       {}});
  }
  // A B3M command byte by its name; a reply's is the command answered plus
  // 0x80.
  void command(const char* name, std::size_t offset, bool reply) {
    if (offset >= bytes_.size()) return;
    const std::uint8_t code = reply ? bytes_[offset] & ~b3m::kReplyBit : bytes_[offset];
    std::string text = b3m_command_name(static_cast<std::uint8_t>(code));
    if (text.empty()) return byte(name, offset, Field::Type::kByte);
    if (reply) text += " reply";
    fields_.push_back({name, Field::Type::kName, bytes_[offset], {}, text});
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<Field> take() { return std::move(fields_); }

 private:
  std::span<const std::uint8_t> bytes_;
  bool complete_;
  std::vector<Field> fields_;
};

void rs_fields(const Event& packet, FieldList& f) {
  const bool command = packet.kind == PacketKind::kRsCommand;
  f.byte("ID", rs::kIdOffset, Field::Type::kNumber);
  f.byte(command ? "flag" : "flags", rs::kFlagOffset, Field::Type::kByte);
  f.byte("address", rs::kAddressOffset, Field::Type::kByte);
  f.byte("length", rs::kLengthOffset, Field::Type::kNumber);
  f.byte("count", rs::kCountOffset, Field::Type::kNumber);
  // A return's count byte is the servo's; its data is `length` bytes.
  const std::size_t end = packet.complete ? packet.bytes.size() - 1 : packet.bytes.size();
  if (f.size() > rs::kDataOffset || packet.complete) f.bytes("data", rs::kDataOffset, end);
}

void b3m_fields(const Event& packet, FieldList& f) {
  const bool command = packet.kind == PacketKind::kB3mCommand;
  f.byte("size", b3m::kSizeOffset, Field::Type::kNumber);
  f.command("command", b3m::kCommandOffset, !command);
  f.byte(command ? "option" : "status", b3m::kOptionOffset, Field::Type::kByte);
  f.byte("ID", b3m::kIdOffset, Field::Type::kNumber);
  const std::size_t n = packet.bytes.size();
  if (!packet.complete) {
    if (n > b3m::kDataOffset) f.bytes("data", b3m::kDataOffset, n);
    return;
  }
  const std::size_t checksum_at = n - 1;
  const std::uint8_t code = packet.bytes[b3m::kCommandOffset];
  const std::size_t with_tail = b3m::packet_size(b3m::kWriteTail);
  if (command && code == b3m::kCommandRead && n == b3m::packet_size(b3m::kReadPayload)) {
    f.byte("address", b3m::kDataOffset, Field::Type::kByte);
    f.byte("length", b3m::kDataOffset + 1, Field::Type::kNumber);
  } else if (command && code == b3m::kCommandWrite && n >= with_tail) {
    // The data, then the address and how many servos the data is for.
    f.bytes("data", b3m::kDataOffset, checksum_at - b3m::kWriteTail);
    f.byte("address", checksum_at - 2, Field::Type::kByte);
    f.byte("count", checksum_at - 1, Field::Type::kNumber);
  } else {
    f.bytes("data", b3m::kDataOffset, checksum_at);
  }
}

}  // namespace

std::vector<Field> fields_of(const Event& packet) {
  FieldList f(packet);
  if (packet.kind == PacketKind::kRsCommand || packet.kind == PacketKind::kRsReturn) {
    rs_fields(packet, f);
  } else {
    b3m_fields(packet, f);
  }
  return f.take();
}

bool is_rs_sync_write(const Event& packet) {
  return packet.type == Event::Type::kPacket && packet.kind == PacketKind::kRsCommand &&
         packet.bytes.size() > rs::kFlagOffset && packet.bytes[rs::kIdOffset] == rs::kSyncId &&
         packet.bytes[rs::kFlagOffset] == rs::kFlagNoReply;
}

const char* kind_name(PacketKind kind) {
  switch (kind) {
    case PacketKind::kRsCommand:
      return "RS command";
    case PacketKind::kRsReturn:
      return "RS return";
    case PacketKind::kB3mCommand:
      return "B3M command";
    case PacketKind::kB3mReply:
      return "B3M reply";
  }
  return "";
}

std::string b3m_command_name(std::uint8_t command) {
  switch (command) {
    case b3m::kCommandLoad:
      return "load";
    case b3m::kCommandSave:
      return "save";
    case b3m::kCommandRead:
      return "read";
    case b3m::kCommandWrite:
      return "write";
    case b3m::kCommandReset:
      return "reset";
    case b3m::kCommandPosition:
      return "position";
    default:
      return "";
  }
}

}  // namespace servo_trace
