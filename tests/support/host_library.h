// Both shipped libraries as tables of the same exports, so that one case runs
// against each. A host may load both at once, as these programs do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "dunmere.h"
#include "kovent.h"
#include "servo_sim/bus.h"

struct HostLibrary {
  const char* name;
  servo_sim::Protocol protocol;
  // The longest block read, and the longest block write from address 0.
  std::int32_t longest_read;
  std::int32_t longest_write;

  ComPort* (*open)(const char* name, std::int32_t baud_rate);
  bool (*close)(ComPort* port);
  bool (*active)(ComPort* port);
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
  bool (*rx_packet)(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                    std::int32_t budget_ms, std::uint16_t* status);
};

inline const HostLibrary kHostLibraries[] = {
    {"rs", servo_sim::Protocol::kRs, 180, 177, RS_OpenPort, RS_ClosePort, RS_Active, RS_Ping,
     RS_ReadBlockData, RS_ReadWordData, RS_ReadByteData, RS_WriteBlockData, RS_WriteWordData,
     RS_WriteByteData, RS_RxPacket},
    {"b3m", servo_sim::Protocol::kB3m, 247, 247, B3M_OpenPort, B3M_ClosePort, B3M_Active, B3M_Ping,
     B3M_ReadBlockData, B3M_ReadWordData, B3M_ReadByteData, B3M_WriteBlockData, B3M_WriteWordData,
     B3M_WriteByteData, B3M_RxPacket},
};

// Names parameterised cases after the library: "Libraries/Suite.Case/rs".
struct HostLibraryName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

inline void PrintTo(const HostLibrary& library, std::ostream* os) {
  *os << library.name;
}
