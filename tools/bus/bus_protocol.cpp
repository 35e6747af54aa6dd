// The bus tool's view of a protocol, built from its description and its
// library's calls.
#include "bus_protocol.h"

#include "protocol_list.h"

namespace bus_tool {

BusProtocol::BusProtocol(const protocols::Description& d, const protocols::LibraryCalls& c)
    : description(d),
      calls(c),
      name(d.name),
      tool(d.tool),
      title(d.title),
      default_baud(d.default_rate),
      common_rates(d.common_rates),
      all_rates(d.all_rates),
      max_read_length(d.max_read_length),
      max_write_length(d.max_write_length),
      write_end(d.write_end),
      example_address(d.example_address),
      ping_line_bytes(d.ping_line_bytes),
      read_line_bytes(d.read_line_bytes),
      write_line_bytes(d.write_line_bytes),
      open(c.open),
      close(c.close),
      change_baudrate(c.change_baudrate),
      read(c.read_block),
      write(c.write_block),
      receive(c.rx_packet),
      version(c.version) {}

bool BusProtocol::send_ping(ComPort* port, std::uint8_t id, std::uint16_t* status) const {
  if (description.ping_clears_status && status != nullptr) *status = 0;
  return calls.tx_packet(port, id, description.ping_command, description.ping_payload.data(),
                         static_cast<std::int32_t>(description.ping_payload.size()), status);
}

PingReplyCheck BusProtocol::check_ping_reply(std::span<const std::uint8_t> reply,
                                             std::uint8_t id) const {
  return description.check_ping_reply(reply, id);
}

std::vector<const protocols::Description*> BusProtocol::others() const {
  std::vector<const protocols::Description*> list;
  for (const protocols::Description* d : protocols::all()) {
    if (d->id != description.id) list.push_back(d);
  }
  return list;
}

}  // namespace bus_tool
