// A virtual servo bus: one or more servos of one protocol answering on a
// pseudo-terminal, so that a host library can be exercised without hardware.
//
//   servo_sim::Bus bus(servo_sim::Protocol::kRs);
//   bus.add_servo(1);
//   bus.set_memory(1, 0x2A, {0x34, 0x12});
//   bus.start();                       // hosts open bus.device_path()
//   ...
//   bus.stop();
//
// Every call is safe from any thread while the bus runs; the servos answer on
// the bus's own thread. By default the line takes no time and every servo
// hears every rate (see set_line() and set_rate()), which is what tests of
// anything but line time want; servo-sim times its line unless told not to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol.h"
#include "servo_sim/fault.h"
#include "servo_sim/line.h"

namespace servo_sim {

// The protocols' one identity (protocols/protocol.h).
using Protocol = protocols::Protocol;

// What a servo is: a memory that keeps what it is given (the default), or the
// virtual servo of servo_sim/virtual_servo.h, whose position follows its goal.
enum class Model { kMemory, kMoving };

// Handed every packet the servos took in and every reply they sent, on the
// bus's thread: a packet once its bytes are in, a reply as its servo sent it
// once its last byte is on the line (what the host read of it may differ, if
// it collided). Garbage that never formed a packet is not reported.
using Trace = std::function<void(bool from_host, std::span<const std::uint8_t> bytes)>;

// Handed every chunk of bytes as it crosses the pseudo-terminal, on the bus's
// thread: each chunk the bus read from the host and each it wrote towards the
// host, with the time of that read or write. Unlike a Trace it sees every
// byte as the host does, garbage, echo and collisions included.
using WireTap = std::function<void(bool from_host, std::span<const std::uint8_t> bytes,
                                   std::chrono::steady_clock::time_point at)>;

// Told the rate the host has set on its side of the line, on the bus's thread:
// the first rate and every change, each when the first byte sent at it is
// read. The host's driver may have rounded the rate it was asked for, so this
// is what really reaches the line.
using RateWatch = std::function<void(std::uint32_t baud, std::chrono::steady_clock::time_point at)>;

class Bus {
 public:
  explicit Bus(Protocol protocol);
  ~Bus();  // stops the bus if it runs
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  Protocol protocol() const;

  // A servo with all 256 bytes of memory zero and no fault. IDs 0 to 254;
  // 255 addresses every servo and cannot be one. Adding an ID twice keeps the
  // first servo. Throws std::invalid_argument for 255.
  void add_servo(std::uint8_t id);
  // One more servo with an ID that a servo has already: both take every
  // packet for it, and both answer, so their replies collide on the line.
  // It starts as a copy of the first servo with that ID; set_memory(),
  // set_fault() and set_rate() then act on all of them. Throws
  // std::out_of_range when no servo has the ID yet.
  void add_clash(std::uint8_t id);
  // How many servos answer to this ID: 0, 1, or more for a clash.
  std::size_t servos_with_id(std::uint8_t id) const;
  bool has_servo(std::uint8_t id) const;
  std::vector<std::uint8_t> servo_ids() const;

  // Memory beyond address 255 does not exist: bytes past it are dropped, and
  // reads stop there. Both throw std::out_of_range for an unknown ID.
  void set_memory(std::uint8_t id, std::uint8_t address, std::span<const std::uint8_t> bytes);
  void set_memory(std::uint8_t id, std::uint8_t address, std::initializer_list<std::uint8_t> bytes);
  std::vector<std::uint8_t> memory(std::uint8_t id, std::uint8_t address, std::size_t length) const;

  // Takes effect from the next packet on. Throws std::out_of_range for an
  // unknown ID.
  void set_fault(std::uint8_t id, const Fault& fault);
  Fault fault(std::uint8_t id) const;

  // The rate a servo's UART runs at: it hears only requests sent at that rate
  // (within the two per cent a UART tolerates) and answers at it. None, the
  // default: it follows whatever rate the host uses. Throws std::out_of_range
  // for an unknown ID.
  void set_rate(std::uint8_t id, std::optional<std::uint32_t> rate);

  // A moving servo starts with its layout's defaults, its ID and its rate
  // written into its memory; set_memory() after this presets the rest (a
  // position or temperature preset is where it starts). Back to kMemory, the
  // memory stays as it is and keeps still. Throws std::out_of_range for an
  // unknown ID.
  void set_model(std::uint8_t id, Model model);
  Model model(std::uint8_t id) const;

  // Valid packets that this servo heard and that addressed it, by its ID, by
  // broadcast or as one part of a synchronised write. Throws std::out_of_range
  // for an unknown ID.
  std::uint64_t packets_received(std::uint8_t id) const;

  // Each set before start().
  void set_trace(Trace trace);
  void set_wire_tap(WireTap tap);
  void set_rate_watch(RateWatch watch);
  void set_line(const Line& line);
  Line line() const;
  // The clock moving servos run on: none, the default, is the wall clock
  // (the time each packet's last byte came in); a tick moves it on by that
  // much with every packet on the line instead, so that the same requests
  // give the same readings every run. The readings in memory are as of the
  // last packet.
  void set_model_clock(std::optional<std::chrono::microseconds> tick);
  // Where the line's adapter gathers bytes (Line::adapter), each run it
  // hands the host.
  void set_handover_watch(HandoverWatch watch);

  // Opens the pseudo-terminal and starts answering. With a link path, a
  // symbolic link there points at the device (an existing link is replaced;
  // any other file there is an error). Throws std::system_error on failure.
  void start(const std::string& link_path = "");
  // The device a host opens, e.g. "/dev/pts/3"; empty before start().
  std::string device_path() const;
  bool running() const;
  // Stops answering, closes the pseudo-terminal and removes the link.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace servo_sim
