// How one simulated servo misbehaves when it answers. Every field left at its
// default means "behave"; fields combine, so a servo can answer late, under
// another ID and cut short all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace servo_sim {

struct Fault {
  // The servo hears and applies every packet but never answers.
  bool silent = false;
  // Milliseconds between the end of the request and the first reply byte.
  int delay_ms = 0;
  // The reply's checksum byte is inverted, so it never matches.
  bool corrupt_checksum = false;
  // The reply carries this ID instead of the servo's own (checksum kept valid).
  std::optional<std::uint8_t> reply_id{};
  // B3M only: the reply's command byte (checksum kept valid). RS replies have
  // no command byte, so RS servos leave this unused.
  std::optional<std::uint8_t> command{};
  // Only this many bytes of the reply go out.
  std::optional<std::size_t> cut_after{};
  // This many line-noise bytes go out before the reply.
  std::size_t noise = 0;
  // The servo's status byte in the reply: the RS flags byte, the B3M status
  // byte. Without it, the servo reports 0.
  std::optional<std::uint8_t> status{};

  bool operator==(const Fault&) const = default;
};

}  // namespace servo_sim
