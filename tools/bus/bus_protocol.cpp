// The bus tool's view of a protocol, built from its description and its
// library's calls.
#include "bus_protocol.h"

#include "protocol_list.h"

namespace bus_tool {

// The description is copied into the base, and the library's calls are also set out under the
// tool's own names, so callers need not know which library is behind them.
BusProtocol::BusProtocol(const protocols::Description& description,
                         const protocols::LibraryCalls& library)
    : protocols::Description(description),
      calls(library),
      open(library.open),
      close(library.close),
      change_baudrate(library.change_baudrate),
      read(library.read_block),
      write(library.write_block),
      receive(library.rx_packet),
      version(library.version) {}

bool BusProtocol::send_ping(ComPort* port, std::uint8_t id, std::uint16_t* status) const {
  // The send may keep what the status word already held, so a protocol that asks for it starts
  // from zero. A null status is left alone.
  if (ping_clears_status && status != nullptr) *status = 0;
  return calls.tx_packet(port, id, ping_command, ping_payload.data(),
                         static_cast<std::int32_t>(ping_payload.size()), status);
}

PingReplyCheck BusProtocol::check_ping_reply(std::span<const std::uint8_t> reply,
                                             std::uint8_t id) const {
  return protocols::check_ping_reply(reply, id, ping_reply);
}

// Filters by id, not by address, because this object holds its own copy of the description. The
// pointers are those of the protocol list, not copies.
std::vector<const protocols::Description*> BusProtocol::others() const {
  std::vector<const protocols::Description*> list;
  for (const protocols::Description* d : protocols::all()) {
    if (d->id != this->id) list.push_back(d);
  }
  return list;
}

}  // namespace bus_tool
