// How servo 1 is to answer, built up one misbehaviour at a time so that a
// table row names only what differs from a servo that behaves:
//   Answer().status(0x42).corrupt_checksum()
#pragma once

#include <cstddef>
#include <cstdint>

#include "servo_sim/fault.h"

class Answer {
 public:
  Answer& silent() {
    fault_.silent = true;
    return *this;
  }
  Answer& late(int ms) {
    fault_.delay_ms = ms;
    return *this;
  }
  Answer& corrupt_checksum() {
    fault_.corrupt_checksum = true;
    return *this;
  }
  Answer& from(std::uint8_t id) {
    fault_.reply_id = id;
    return *this;
  }
  Answer& command(std::uint8_t command) {
    fault_.command = command;
    return *this;
  }
  Answer& cut_after(std::size_t bytes) {
    fault_.cut_after = bytes;
    return *this;
  }
  Answer& noise(std::size_t bytes) {
    fault_.noise = bytes;
    return *this;
  }
  Answer& status(std::uint8_t status) {
    fault_.status = status;
    return *this;
  }

  operator servo_sim::Fault() const { return fault_; }  // NOLINT(google-explicit-constructor)

 private:
  servo_sim::Fault fault_;
};
