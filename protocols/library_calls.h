// One servo library's exports as a host program reaches them: the same table
// for every library, so that a tool, the benchmark or a test is written once
// against it and runs over each library. The libraries share their
// signatures; each entry wraps its export in the host's default calling
// convention, so the table's types carry none of a library's macros.
// Each library's table is in its protocol's folder (rs/kovent_calls.cpp);
// linking that target links the library.
#pragma once

#include <cstdint>

struct ComPort;

namespace protocols {

struct LibraryCalls {
  // The library's file name stem and its version macro: "kovent", KOVENT_VERSION_STRING.
  const char* library;
  const char* version;

  ComPort* (*open)(const char* name, std::int32_t baud_rate);
  bool (*close)(ComPort* port);
  bool (*change_baudrate)(ComPort* port, std::int32_t baud_rate);
  bool (*active)(ComPort* port);
  double (*clock_ms)();

  // The raw packet calls: `command` is the RS flag byte or the B3M command.
  bool (*tx_packet)(ComPort* port, std::uint8_t id, std::uint8_t command,
                    const std::uint8_t* payload, std::int32_t length, std::uint16_t* status);
  bool (*rx_packet)(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                    std::int32_t budget_ms, std::uint16_t* status);

  bool (*ping)(ComPort* port, std::uint8_t id, std::int32_t budget_ms, std::uint16_t* status);
  bool (*read_block)(ComPort* port, std::uint8_t id, std::uint8_t address,
                     std::uint8_t* destination, std::int32_t length, std::int32_t budget_ms,
                     std::uint16_t* status);
  bool (*read_word)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                    std::int32_t budget_ms, std::uint16_t* status);
  bool (*read_byte)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                    std::int32_t budget_ms, std::uint16_t* status);
  bool (*write_block)(ComPort* port, std::uint8_t id, std::uint8_t address,
                      const std::uint8_t* source, std::int32_t length, std::int32_t budget_ms,
                      std::uint16_t* status);
  bool (*write_word)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint16_t value,
                     std::int32_t budget_ms, std::uint16_t* status);
  bool (*write_byte)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t value,
                     std::int32_t budget_ms, std::uint16_t* status);
  // The synchronised write: one packet that every servo named in `payload`
  // takes, and none answers.
  bool (*write_sync)(ComPort* port, const std::uint8_t* payload, std::int32_t length,
                     std::uint16_t* status);
};

}  // namespace protocols

// The table of a library whose exports are named PREFIX_OpenPort and so on,
// and whose header defines VERSION_MACRO: the one place the export names are
// bound, so a third library's table is one line.
#define SERVO_LIBRARY_CALLS(PREFIX, LIBRARY, VERSION_MACRO)                                     \
  ::protocols::LibraryCalls {                                                                   \
    .library = LIBRARY, .version = VERSION_MACRO,                                               \
    .open = [](const char* name, std::int32_t baud) { return PREFIX##_OpenPort(name, baud); },  \
    .close = [](ComPort* port) { return PREFIX##_ClosePort(port); },                            \
    .change_baudrate = [](ComPort* port,                                                        \
                          std::int32_t baud) { return PREFIX##_ChangeBaudrate(port, baud); },   \
    .active = [](ComPort* port) { return PREFIX##_Active(port); },                              \
    .clock_ms = [] { return GetQueryPerformanceCounter(); },                                    \
    .tx_packet =                                                                                \
        [](ComPort* port, std::uint8_t id, std::uint8_t command, const std::uint8_t* payload,   \
           std::int32_t length, std::uint16_t* status) {                                        \
          return PREFIX##_TxPacket(port, id, command, payload, length, status);                 \
        },                                                                                      \
    .rx_packet =                                                                                \
        [](ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,      \
           std::int32_t budget_ms, std::uint16_t* status) {                                     \
          return PREFIX##_RxPacket(port, buffer, size, received, budget_ms, status);            \
        },                                                                                      \
    .ping = [](ComPort* port, std::uint8_t id, std::int32_t budget_ms,                          \
               std::uint16_t* status) { return PREFIX##_Ping(port, id, budget_ms, status); },   \
    .read_block =                                                                               \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,     \
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {                \
          return PREFIX##_ReadBlockData(port, id, address, destination, length, budget_ms,      \
                                        status);                                                \
        },                                                                                      \
    .read_word =                                                                                \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,     \
           std::int32_t budget_ms, std::uint16_t* status) {                                     \
          return PREFIX##_ReadWordData(port, id, address, destination, budget_ms, status);      \
        },                                                                                      \
    .read_byte =                                                                                \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,     \
           std::int32_t budget_ms, std::uint16_t* status) {                                     \
          return PREFIX##_ReadByteData(port, id, address, destination, budget_ms, status);      \
        },                                                                                      \
    .write_block =                                                                              \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,    \
           std::int32_t length, std::int32_t budget_ms, std::uint16_t* status) {                \
          return PREFIX##_WriteBlockData(port, id, address, source, length, budget_ms, status); \
        },                                                                                      \
    .write_word =                                                                               \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint16_t value,           \
           std::int32_t budget_ms, std::uint16_t* status) {                                     \
          return PREFIX##_WriteWordData(port, id, address, value, budget_ms, status);           \
        },                                                                                      \
    .write_byte =                                                                               \
        [](ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t value,            \
           std::int32_t budget_ms, std::uint16_t* status) {                                     \
          return PREFIX##_WriteByteData(port, id, address, value, budget_ms, status);           \
        },                                                                                      \
    .write_sync = [](ComPort* port, const std::uint8_t* payload, std::int32_t length,           \
                     std::uint16_t* status) {                                                   \
      return PREFIX##_WriteSyncData(port, payload, length, status);                             \
    },                                                                                          \
  }
