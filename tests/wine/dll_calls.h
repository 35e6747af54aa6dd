// The program's library's exports as it reaches them: one typed pointer per
// name in the library's exports.txt, typed from its header, so that an export
// added to the list is resolved and checked without touching the tests. The
// build generates library_exports.h for each library's program: its header,
// its export prefix and its list.
#pragma once

#include <cstdint>

#include "library_exports.h"

// PREFIX_name, the export of this library under `name`.
#define DLL_EXPORT_JOIN(prefix, name) prefix##_##name
#define DLL_EXPORT_NAMED(prefix, name) DLL_EXPORT_JOIN(prefix, name)
#define DLL_EXPORT(name) DLL_EXPORT_NAMED(LIBRARY_EXPORT_PREFIX, name)

struct DllCalls {
#define DLL_EXPORT_POINTER(name, argument_bytes) decltype(&::name) name = nullptr;
  LIBRARY_EXPORTS(DLL_EXPORT_POINTER)
#undef DLL_EXPORT_POINTER

  template <class Visit>
  void each(Visit&& visit) {
#define DLL_EXPORT_VISIT(name, argument_bytes) visit(#name, argument_bytes, name);
    LIBRARY_EXPORTS(DLL_EXPORT_VISIT)
#undef DLL_EXPORT_VISIT
  }

  // The names under which the checks shared by the libraries call in; each
  // reaches the member pointer of the library's export.
  static constexpr std::int32_t kBaudRate = 115200;
  ComPort* open(const char* device) const {
    return DLL_EXPORT(OpenPort)(device, kBaudRate);
  }
  bool close(ComPort* port) const {
    return DLL_EXPORT(ClosePort)(port);
  }
  bool active(ComPort* port) const {
    return DLL_EXPORT(Active)(port);
  }
  bool change_baudrate(ComPort* port, std::int32_t rate) const {
    return DLL_EXPORT(ChangeBaudrate)(port, rate);
  }
  bool ping(ComPort* port, std::uint8_t id, std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(Ping)(port, id, budget, status);
  }
  bool read_block(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                  std::int32_t length, std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(ReadBlockData)(port, id, address, destination, length, budget, status);
  }
  bool read_word(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                 std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(ReadWordData)(port, id, address, destination, budget, status);
  }
  bool read_byte(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                 std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(ReadByteData)(port, id, address, destination, budget, status);
  }
  bool write_block(ComPort* port, std::uint8_t id, std::uint8_t address, const std::uint8_t* source,
                   std::int32_t length, std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(WriteBlockData)(port, id, address, source, length, budget, status);
  }
  bool write_word(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint16_t value,
                  std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(WriteWordData)(port, id, address, value, budget, status);
  }
  bool write_byte(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t value,
                  std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(WriteByteData)(port, id, address, value, budget, status);
  }
  bool write_sync(ComPort* port, const std::uint8_t* payload, std::int32_t length,
                  std::uint16_t* status) const {
    return DLL_EXPORT(WriteSyncData)(port, payload, length, status);
  }
  bool tx_packet(ComPort* port, std::uint8_t id, std::uint8_t code, const std::uint8_t* payload,
                 std::int32_t length, std::uint16_t* status) const {
    return DLL_EXPORT(TxPacket)(port, id, code, payload, length, status);
  }
  bool rx_packet(ComPort* port, std::uint8_t* buffer, std::int32_t size, std::int32_t* received,
                 std::int32_t budget, std::uint16_t* status) const {
    return DLL_EXPORT(RxPacket)(port, buffer, size, received, budget, status);
  }
};
