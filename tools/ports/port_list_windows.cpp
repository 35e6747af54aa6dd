/*
 * Both listing functions return an empty vector, whatever path is given.
 */
#include "port_list.h"

namespace ports {
std::vector<PortInfo> list_ports() {
  return list_ports_under("/");
}
std::vector<PortInfo> list_ports_under(const std::string&) {
  return {};
}
}  // namespace ports
