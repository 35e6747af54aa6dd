// The library a test program drives, as one table of its exports. Both
// libraries share the signatures of their port, memory and ping operations, so
// the cases that do not depend on the protocol are written once against this
// table; each test program links exactly one binding of it.
#pragma once

#include <cstdint>

// The bound library's public header, named by the build: its ComPort and its
// StatusFlag bits.
#include LIBRARY_HEADER
#include "servo_sim/bus.h"

struct Library {
  servo_sim::Protocol protocol;
  // The longest block read, and the longest block write starting at address 0.
  std::int32_t longest_read;
  std::int32_t longest_write;

  ComPort* (*open)(const char* name, std::int32_t baud_rate);
  bool (*close)(ComPort* port);
  bool (*change_baud_rate)(ComPort* port, std::int32_t baud_rate);
  bool (*active)(ComPort* port);
  double (*clock_ms)();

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
};

extern const Library kLibrary;
