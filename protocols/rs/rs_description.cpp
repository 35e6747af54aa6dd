// The RS protocol's description: its names and rates, and its limits, line
// bytes, ping and framing from its packet rules (rs_packets.h).
#include "rs_description.h"

#include "line_rates.h"
#include "rs_packets.h"

namespace protocols::rs {

namespace {

namespace rules = packets::rs;

constexpr std::int32_t kCommonRates[] = {LINE_RATES_RS_COMMON};
constexpr std::int32_t kAllRates[] = {LINE_RATES_RS_ALL};

// A read's payload is the address, length and count fields; a write's is
// those and the data, and its reply carries 18 bytes, as does the ping's.
constexpr int command_bytes(int data_length) {
  return static_cast<int>(
      rules::command_size(rules::kAccessFields + static_cast<std::size_t>(data_length)));
}
constexpr int return_bytes(int data_length) {
  return static_cast<int>(rules::return_size(static_cast<std::size_t>(data_length)));
}
constexpr int kStatusReply = static_cast<int>(rules::kAckReplySize);

// The ID first, then the length, as the library's ping checks them.
PingReplyCheck check_ping_reply(std::span<const std::uint8_t> reply, std::uint8_t id) {
  PingReplyCheck check{.reply_id = reply[rules::kIdOffset]};
  if (check.reply_id != id) {
    check.mismatch = ReplyMismatch::kOtherId;
  } else if (reply.size() != kStatusReply) {
    check.mismatch = ReplyMismatch::kWrongLength;
  }
  return check;
}

}  // namespace

constinit const Description kDescription{
    .id = Protocol::kRs,
    .name = "rs",
    .title = "RS",
    .tool = "rs-bus",
    .library = "kovent",
    .default_baud = LINE_RATES_RS_DEFAULT,
    .common_rates = kCommonRates,
    .all_rates = kAllRates,
    .max_read_length = static_cast<int>(rules::kMaxPayload),
    // One packet's payload, less its address, length and count fields.
    .max_write_length = static_cast<int>(rules::kMaxPayload - rules::kAccessFields),
    // Every address a one-byte field names, 0 to 255.
    .write_end = 256,
    .example_address = 0x2A,
    .ping_line_bytes = command_bytes(0) + kStatusReply,
    .read_line_bytes = [](int length) { return command_bytes(0) + return_bytes(length); },
    .write_line_bytes = [](int length) { return command_bytes(length) + kStatusReply; },
    .ping_command = rules::kPingFlag,
    .ping_payload = rules::kPingPayload,
    .ping_clears_status = false,
    .check_ping_reply = check_ping_reply,
    .reply_has_command = false,
    // The two header bytes.
    .identified_after = sizeof rules::kCommandHeader,
    .command_frame = rules::command_frame,
    .reply_frame = rules::return_frame,
    .checksum = rules::checksum,
    .checksum_ok = rules::checksum_ok,
};

}  // namespace protocols::rs
