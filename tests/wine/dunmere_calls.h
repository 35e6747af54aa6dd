// The B3M library's exports as the test programs reach them: one typed pointer
// per name in dunmere/exports.txt, typed from dunmere.h, so that an export
// added to the list is resolved and checked without touching the tests.
#pragma once

#include <cstdint>

#include "dunmere.h"
#include "dunmere_exports.h"

// Expands one export list twice, into a null-initialised function pointer per export and into
// each(), which walks those pointers. Library's constructor uses that walk to store the addresses
// it resolves, and the export checks use it to call every entry. The wrappers below give the
// shared checks protocol-neutral names; each forwards its arguments unchanged through a pointer,
// so none may be called before the table is filled or after unload() resets it.
struct DunmereCalls {
// The leading :: picks the header's function over the member of the same name, and decltype never
// evaluates it, so no import library is needed.
#define DUNMERE_EXPORT(name, argument_bytes) decltype(&::name) name = nullptr;
  DUNMERE_EXPORTS(DUNMERE_EXPORT)
#undef DUNMERE_EXPORT

  template <class Visit>
  void each(Visit&& visit) {
// The pointer is passed as an lvalue: a visitor taking auto& can fill it in, one taking auto gets
// a copy. That is why each() is not const and check_exports walks its own copy of the table.
#define DUNMERE_EXPORT(name, argument_bytes) visit(#name, argument_bytes, name);
    DUNMERE_EXPORTS(DUNMERE_EXPORT)
#undef DUNMERE_EXPORT
  }

  // The names under which the checks shared with the RS library call in.
  static constexpr std::int32_t kBaudRate = 115200;
  ComPort* open(const char* device) const {
    // Inside the struct this name finds the member pointer, not the function declared in the
    // header.
    return B3M_OpenPort(device, kBaudRate);
  }
  bool close(ComPort* port) const {
    return B3M_ClosePort(port);
  }
  bool active(ComPort* port) const {
    return B3M_Active(port);
  }
  bool change_baudrate(ComPort* port, std::int32_t rate) const {
    return B3M_ChangeBaudrate(port, rate);
  }
  bool ping(ComPort* port, std::uint8_t id, std::int32_t budget, std::uint16_t* status) const {
    return B3M_Ping(port, id, budget, status);
  }
  bool read_block(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                  std::int32_t length, std::int32_t budget, std::uint16_t* status) const {
    return B3M_ReadBlockData(port, id, address, destination, length, budget, status);
  }
  bool read_word(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                 std::int32_t budget, std::uint16_t* status) const {
    return B3M_ReadWordData(port, id, address, destination, budget, status);
  }
  bool read_byte(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                 std::int32_t budget, std::uint16_t* status) const {
    return B3M_ReadByteData(port, id, address, destination, budget, status);
  }
  bool write_block(ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,
                   std::int32_t length, std::int32_t budget, std::uint16_t* status) const {
    return B3M_WriteBlockData(port, id, address, source, length, budget, status);
  }
  bool write_word(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint16_t value,
                  std::int32_t budget, std::uint16_t* status) const {
    return B3M_WriteWordData(port, id, address, value, budget, status);
  }
  bool write_byte(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t value,
                  std::int32_t budget, std::uint16_t* status) const {
    return B3M_WriteByteData(port, id, address, value, budget, status);
  }
  // Takes neither a servo id nor a budget: one payload addresses several servos, and the bus
  // checks confirm the result by reading each servo back.
  bool write_sync(ComPort* port, const std::uint8_t* payload, std::int32_t length,
                  std::uint16_t* status) const {
    return B3M_WriteSyncData(port, payload, length, status);
  }
  bool tx_packet(ComPort* port, std::uint8_t id, std::uint8_t command, const std::uint8_t* payload,
                 std::int32_t length, std::uint16_t* status) const {
    return B3M_TxPacket(port, id, command, payload, length, status);
  }
  bool rx_packet(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                 std::int32_t budget, std::uint16_t* status) const {
    return B3M_RxPacket(port, buffer, size, received, budget, status);
  }
};
