/*
 * Splits a span of servo memory into requests no longer than the protocol's limit and sends them
 * in address order, each with a reply budget reckoned from its own length. A failed request ends
 * the transfer; nothing is retried here, and what earlier requests read or wrote stands. The span
 * must lie within addresses 0 to 255, since each address is passed on as one byte.
 */
#include "memory_transfer.h"

#include <algorithm>

#include "budget.h"

namespace bus_tool {

MemoryRead read_memory(const Line& line, std::uint8_t id, int begin, int end) {
  MemoryRead read;
  read.bytes.resize(static_cast<std::size_t>(end - begin));
  for (int address = begin; address < end;) {
    // With a limit of 100, bytes 0 to 256 go as 100, 100 and 56.
    const int length = std::min(line.protocol.max_read_length, end - address);
    const std::int32_t budget = reply_budget(line.timeout_ms, kRequestAllowanceMs,
                                             line.protocol.read_line_bytes(length), line.baud);
    ++read.requests;
    read.status = 0;
    if (!line.protocol.read(line.port, id, static_cast<std::uint8_t>(address),
                            read.bytes.data() + (address - begin), length, budget, &read.status)) {
      read.ok = false;
      read.failed_at = address;
      // Keeps only the bytes of the requests that succeeded: a read from 0 that fails at 100
      // returns 100 bytes.
      read.bytes.resize(static_cast<std::size_t>(address - begin));
      return read;
    }
    address += length;
  }
  return read;
}

Transfer write_memory(const Line& line, std::uint8_t id, int address,
                      std::span<const std::uint8_t> bytes) {
  Transfer write;
  for (std::size_t done = 0; done < bytes.size();) {
    const auto length =
        std::min(static_cast<std::size_t>(line.protocol.max_write_length), bytes.size() - done);
    const int at = address + static_cast<int>(done);
    const std::int32_t budget =
        reply_budget(line.timeout_ms, kRequestAllowanceMs,
                     line.protocol.write_line_bytes(static_cast<int>(length)), line.baud);
    ++write.requests;
    write.status = 0;
    if (!line.protocol.write(line.port, id, static_cast<std::uint8_t>(at), bytes.data() + done,
                             static_cast<std::int32_t>(length), budget, &write.status)) {
      write.ok = false;
      write.failed_at = at;
      return write;
    }
    done += length;
  }
  return write;
}

}  // namespace bus_tool
