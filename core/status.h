// The 16-bit status word every packet and transaction operation reports into.
//
// The host owns the word and may pass no pointer at all; every write goes
// through Status so that a null pointer changes nothing but what is reported.
#pragma once

#include <cstdint>

namespace core {

enum StatusFlag : std::uint16_t {
  kNullHandle = 0x8000,
  kBroadcastRead = 0x4000,
  kIdMismatch = 0x2000,
  kLengthError = 0x1000,
  kHeaderError = 0x0800,
  kPortError = 0x0400,
  kChecksumError = 0x0200,
  kTimeout = 0x0100,
  kDeviceStatusMask = 0x00FF,
};

class Status {
 public:
  explicit Status(std::uint16_t* word) : word_(word) {}

  // A failed argument check: its one value replaces what the host had.
  bool reject(StatusFlag flag) {
    store(flag);
    return false;
  }
  // Once the operation holds its lock it starts from a clean word...
  void clear() { store(0); }
  // ...and from then on only adds bits, so several can stand together.
  void add(std::uint16_t bits) {
    if (word_ != nullptr) *word_ = static_cast<std::uint16_t>(*word_ | bits);
  }
  // A check of the reply failed: its flag joins what is already reported.
  bool fail(StatusFlag flag) {
    add(flag);
    return false;
  }
  // A failed OS write is reported alone.
  void replace(StatusFlag flag) { store(flag); }

  // For nested operations that share the host's word.
  std::uint16_t* word() const { return word_; }

 private:
  void store(std::uint16_t v) {
    if (word_ != nullptr) *word_ = v;
  }
  std::uint16_t* word_;
};

}  // namespace core
