// The bus tool over the RS library.
#include "bus_protocol.h"
#include "kovent.h"
#include "status_bits_match.h"

namespace bus_tool {

namespace {

constexpr std::int32_t kCommonRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// A command packet is its payload plus 5 bytes; a return packet its data plus
// 8. A read's payload is 3 bytes; a write's is 3 plus the data, and its reply
// carries 18 bytes, as does the ping's.
constexpr int kCommand = 5 + 3;
constexpr int kStatusReply = 8 + 18;

// The ping asks for the status reply: flag 0x09 with address 0, length 0 and
// count 1.
constexpr std::uint8_t kPingFlag = 0x09;
constexpr std::uint8_t kPingPayload[] = {0, 0, 1};
constexpr std::size_t kReplyIdOffset = 2;

}  // namespace

const BusProtocol kBusProtocol{
    .name = "rs",
    .tool = "rs-bus",
    .title = "RS",
    .default_baud = 115200,
    .common_rates = kCommonRates,
    .max_read_length = 180,
    // Longer writes pass the library's first check but not its send.
    .max_write_length = 177,
    .write_end = 0,
    .example_address = 0x2A,
    .ping_line_bytes = kCommand + kStatusReply,
    .read_line_bytes = [](int length) { return kCommand + 8 + length; },
    .write_line_bytes = [](int length) { return kCommand + length + kStatusReply; },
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
          return RS_TxPacket(port, id, kPingFlag, kPingPayload, sizeof kPingPayload, status);
        },
    .receive =
        [](ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
           std::int32_t budget_ms, std::uint16_t* status) {
          return RS_RxPacket(port, buffer, size, received, budget_ms, status);
        },
    // The ID first, then the length, as the library's ping checks them.
    .check_ping_reply =
        [](std::span<const std::uint8_t> reply, std::uint8_t id) {
          PingReplyCheck check{.reply_id = reply[kReplyIdOffset]};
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
