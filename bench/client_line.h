// One client on a line of its own: the library's word read or one of the
// minimal C clients, and the far end it talks to, of one of the kinds the
// clients part compares them on. Every client gets a line of its own, since a
// terminal's settings (VMIN above all) are the device's, not the descriptor's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "protocols.h"
#include "pseudo_terminal.h"
#include "responder.h"
#include "servo_sim/adapter.h"
#include "servo_sim/bus.h"

namespace bench {

enum class Client {
  kOurs,      // the library's word read
  kMin,       // a write and one blocking read that VMIN ends
  kMinFlush,  // the same after flushing the input
  kFloorDl,   // flush, write, then poll() with a deadline and read, as ours must
};
inline constexpr Client kClients[] = {Client::kOurs, Client::kMin, Client::kMinFlush,
                                      Client::kFloorDl};
inline constexpr int kClientCount = sizeof kClients / sizeof kClients[0];
const char* client_name(Client client);

struct LineModel {
  const char* name;  // as the table shows it
  // On a pseudo-terminal whose far end is a responder of this process, which
  // answers this long after the request is in; or, when `bus` is set, on the
  // virtual bus timing its line at `baud` and handing its bytes over through
  // `adapter`.
  bool bus;
  std::chrono::nanoseconds (*reply_after)(const Protocol& protocol);
  std::int32_t baud;
  servo_sim::Adapter adapter;
};

class ClientLine {
 public:
  ClientLine(const Protocol& protocol, const LineModel& model, Client client);
  // Closes the client's side first, which ends the responder's read.
  ~ClientLine();
  ClientLine(const ClientLine&) = delete;
  ClientLine& operator=(const ClientLine&) = delete;

  bool ok() const { return port_ != nullptr || fd_ >= 0; }
  // Runs `count` word reads of servo 1; returns how many got a whole, right reply.
  long transactions(long count);

 private:
  const Protocol& protocol_;
  Client client_;
  std::optional<PseudoTerminal> pty_;
  std::optional<servo_sim::Bus> bus_;
  ComPort* port_ = nullptr;
  int fd_ = -1;
  std::optional<Responder> responder_;
  std::uint8_t request_[kMaxFrame] = {};
  std::uint8_t reply_[kMaxFrame] = {};
};

}  // namespace bench
