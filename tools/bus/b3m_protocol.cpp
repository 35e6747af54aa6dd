// The bus tool over the B3M library.
#include "b3m_packets.h"
#include "bus_protocol.h"
#include "dunmere.h"
#include "line_rates.h"
#include "status_bits_match.h"

namespace bus_tool {

namespace {

constexpr std::int32_t kCommonRates[] = {LINE_RATES_B3M_COMMON};
constexpr std::int32_t kAllRates[] = {LINE_RATES_B3M_ALL};

namespace b3m = packets::b3m;

// Every packet is its payload plus 5 bytes. A read sends address and length
// and gets the data back; a write sends the data, address and count and gets
// a bare reply. The ping is a read of one byte.
constexpr int packet_bytes(int payload_length) {
  return static_cast<int>(b3m::packet_size(static_cast<std::size_t>(payload_length)));
}
constexpr int write_payload(int length) {
  return length + static_cast<int>(b3m::kWriteTail);
}
constexpr int kReadRequest = packet_bytes(static_cast<int>(b3m::kReadPayload));

}  // namespace

const BusProtocol kBusProtocol{
    .name = "b3m",
    .tool = "b3m-bus",
    .title = "B3M",
    .other_title = "RS",
    .other_tool = "rs-bus",
    .default_baud = LINE_RATES_B3M_DEFAULT,
    .common_rates = kCommonRates,
    .all_rates = kAllRates,
    .max_read_length = B3M_MAX_READ_LENGTH,
    .max_write_length = B3M_MAX_WRITE_END,
    .write_end = B3M_MAX_WRITE_END,
    .example_address = 0x2C,
    .ping_line_bytes = kReadRequest + static_cast<int>(b3m::kPingReplySize),
    .read_line_bytes = [](int length) { return kReadRequest + packet_bytes(length); },
    .write_line_bytes =
        [](int length) { return packet_bytes(write_payload(length)) + packet_bytes(0); },
    .open = [](const char* name, std::int32_t baud) { return B3M_OpenPort(name, baud); },
    .close = [](ComPort* port) { return B3M_ClosePort(port); },
    .change_baudrate = [](ComPort* port,
                          std::int32_t baud) { return B3M_ChangeBaudrate(port, baud); },
    .read =
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {
          return B3M_ReadBlockData(port, id, address, destination, length, budget_ms, status);
        },
    .write =
        [](ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {
          return B3M_WriteBlockData(port, id, address, source, length, budget_ms, status);
        },
    .send_ping =
        [](ComPort* port, std::uint8_t id, std::uint16_t* status) {
          // The send keeps what the word held; the ping's own read clears it.
          if (status != nullptr) *status = 0;
          return B3M_TxPacket(port, id, b3m::kPingCommand, b3m::kPingPayload,
                              sizeof b3m::kPingPayload, status);
        },
    .receive =
        [](ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
           std::int32_t budget_ms, std::uint16_t* status) {
          return B3M_RxPacket(port, buffer, size, received, budget_ms, status);
        },
    // The ID, then the length, then the command, as the library's read
    // checks them.
    .check_ping_reply =
        [](std::span<const std::uint8_t> reply, std::uint8_t id) {
          PingReplyCheck check{.reply_id = reply[b3m::kIdOffset]};
          if (check.reply_id != id) {
            check.mismatch = ReplyMismatch::kOtherId;
          } else if (reply.size() != b3m::kPingReplySize) {
            check.mismatch = ReplyMismatch::kWrongLength;
          } else if (reply[b3m::kCommandOffset] != b3m::reply_to(b3m::kPingCommand)) {
            check.mismatch = ReplyMismatch::kWrongCommand;
          }
          return check;
        },
    .version = DUNMERE_VERSION_STRING,
};

}  // namespace bus_tool
