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
    // The acknowledgement, which names no command.
    .ping_reply = {.id_offset = rules::kIdOffset,
                   .size = rules::kAckReplySize,
                   .has_command = false,
                   .command_offset = 0,
                   .command = 0},
    .reply_has_command = false,
    // The two header bytes.
    .identified_after = sizeof rules::kCommandHeader,
    .command_frame = rules::command_frame,
    .reply_frame = rules::return_frame,
    .checksum = rules::checksum,
    .checksum_ok = rules::checksum_ok,
};

}  // namespace protocols::rs
