// The B3M protocol's description: its names and rates, and its limits, line
// bytes, ping and framing from its packet rules (b3m_packets.h).
#include "b3m_description.h"

#include "b3m_packets.h"
#include "line_rates.h"

namespace protocols::b3m {

namespace {

namespace rules = packets::b3m;

constexpr std::int32_t kCommonRates[] = {LINE_RATES_B3M_COMMON};
constexpr std::int32_t kAllRates[] = {LINE_RATES_B3M_ALL};

// Every packet is its payload plus 5 bytes. A read sends address and length
// and gets the data back; a write sends the data, address and count and gets
// a bare reply. The ping is a read of one byte.
constexpr int packet_bytes(int payload_length) {
  return static_cast<int>(rules::packet_size(static_cast<std::size_t>(payload_length)));
}
constexpr int write_payload(int length) {
  return length + static_cast<int>(rules::kWriteTail);
}
constexpr int kReadRequest = packet_bytes(static_cast<int>(rules::kReadPayload));

}  // namespace

constinit const Description kDescription{
    .id = Protocol::kB3m,
    .name = "b3m",
    .title = "B3M",
    .tool = "b3m-bus",
    .library = "dunmere",
    .default_baud = LINE_RATES_B3M_DEFAULT,
    .common_rates = kCommonRates,
    .all_rates = kAllRates,
    .max_read_length = static_cast<int>(rules::kMaxReadLength),
    .max_write_length = static_cast<int>(rules::kMaxWriteEnd),
    .write_end = static_cast<int>(rules::kMaxWriteEnd),
    .example_address = 0x2C,
    .ping_line_bytes = kReadRequest + static_cast<int>(rules::kPingReplySize),
    .read_line_bytes = [](int length) { return kReadRequest + packet_bytes(length); },
    .write_line_bytes =
        [](int length) { return packet_bytes(write_payload(length)) + packet_bytes(0); },
    .ping_command = rules::kPingCommand,
    .ping_payload = rules::kPingPayload,
    // The send keeps what the word held; the ping's own read clears it.
    .ping_clears_status = true,
    // The read's reply: the frame and the byte.
    .ping_reply = {.id_offset = rules::kIdOffset,
                   .size = rules::kPingReplySize,
                   .has_command = true,
                   .command_offset = rules::kCommandOffset,
                   .command = rules::reply_to(rules::kPingCommand)},
    .reply_has_command = true,
    // The size, the command and the option or status.
    .identified_after = rules::kOptionOffset + 1,
    .command_frame = rules::command_frame,
    .reply_frame = rules::reply_frame,
    .checksum = rules::checksum,
    .checksum_ok = rules::checksum_ok,
};

}  // namespace protocols::b3m
