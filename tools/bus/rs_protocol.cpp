// The bus tool over the RS library.
#include "bus_protocol.h"
#include "kovent.h"
#include "line_rates.h"
#include "rs_packets.h"
#include "status_bits_match.h"

namespace bus_tool {

namespace {

constexpr std::int32_t kCommonRates[] = {LINE_RATES_RS_COMMON};
constexpr std::int32_t kAllRates[] = {LINE_RATES_RS_ALL};

namespace rs = packets::rs;

// A read's payload is the address, length and count fields; a write's is
// those and the data, and its reply carries 18 bytes, as does the ping's.
constexpr int command_bytes(int data_length) {
  return static_cast<int>(
      rs::command_size(rs::kAccessFields + static_cast<std::size_t>(data_length)));
}
constexpr int return_bytes(int data_length) {
  return static_cast<int>(rs::return_size(static_cast<std::size_t>(data_length)));
}
constexpr int kStatusReply = static_cast<int>(rs::kAckReplySize);

}  // namespace

const BusProtocol kBusProtocol{
    .name = "rs",
    .tool = "rs-bus",
    .title = "RS",
    .other_title = "B3M",
    .other_tool = "b3m-bus",
    .default_baud = LINE_RATES_RS_DEFAULT,
    .common_rates = kCommonRates,
    .all_rates = kAllRates,
    .max_read_length = RS_MAX_READ_LENGTH,
    // Longer writes pass the library's first check but not its send.
    .max_write_length = RS_MAX_WRITE_LENGTH,
    // Every address a one-byte field names, 0 to 255.
    .write_end = 256,
    .example_address = 0x2A,
    .ping_line_bytes = command_bytes(0) + kStatusReply,
    .read_line_bytes = [](int length) { return command_bytes(0) + return_bytes(length); },
    .write_line_bytes = [](int length) { return command_bytes(length) + kStatusReply; },
    .open = [](const char* name, std::int32_t baud) { return RS_OpenPort(name, baud); },
    .close = [](ComPort* port) { return RS_ClosePort(port); },
    .change_baudrate = [](ComPort* port,
                          std::int32_t baud) { return RS_ChangeBaudrate(port, baud); },
    .read =
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {
          return RS_ReadBlockData(port, id, address, destination, length, budget_ms, status);
        },
    .write =
        [](ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {
          return RS_WriteBlockData(port, id, address, source, length, budget_ms, status);
        },
    .send_ping =
        [](ComPort* port, std::uint8_t id, std::uint16_t* status) {
          return RS_TxPacket(port, id, rs::kPingFlag, rs::kPingPayload, sizeof rs::kPingPayload,
                             status);
        },
    .receive =
        [](ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
           std::int32_t budget_ms, std::uint16_t* status) {
          return RS_RxPacket(port, buffer, size, received, budget_ms, status);
        },
    // The ID first, then the length, as the library's ping checks them.
    .check_ping_reply =
        [](std::span<const std::uint8_t> reply, std::uint8_t id) {
          PingReplyCheck check{.reply_id = reply[rs::kIdOffset]};
          if (check.reply_id != id) {
            check.mismatch = ReplyMismatch::kOtherId;
          } else if (reply.size() != kStatusReply) {
            check.mismatch = ReplyMismatch::kWrongLength;
          }
          return check;
        },
    .version = KOVENT_VERSION_STRING,
};

}  // namespace bus_tool
