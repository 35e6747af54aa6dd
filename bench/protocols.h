// Each protocol as the benchmark drives it: the protocol's description and its
// library's calls (protocols/), with what the benchmark adds, a word read's
// bytes on the wire and a synchronised write's payload. Each protocol's
// entry is one file (rs_protocol.cpp), framed with the protocol's shipped
// packet rules so that the responder and the floor loop do not borrow the
// library's code; protocol_table.cpp lists them in the protocols' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "description.h"
#include "library_calls.h"

namespace bench {

inline constexpr std::size_t kMaxFrame = 16;

struct Protocol {
  const protocols::Description* description;
  const protocols::LibraryCalls* calls;
  // The library's file, for the peers that load it from Python.
  const char* library_path;
  const char* word_read;  // the library call measured
  const char* receive;    // the library's bare receive
  std::size_t request_size;
  std::size_t reply_size;
  // The request a word read of `address` from servo `id` sends.
  void (*request)(std::uint8_t id, std::uint8_t address, std::uint8_t* out);
  // The servo's answer to a word read: its data bytes are the ID and the
  // address asked for, so a caller can tell its own reply from another's.
  // False when `request` is no well-formed word read.
  bool (*answer)(const std::uint8_t* request, std::uint8_t* reply);

  // A synchronised write of one word to each of `count` servos at `address`,
  // as a control loop sends its goals: the library's payload into `out`
  // (room for kMaxSyncPayload); returns its length.
  std::size_t (*sync_payload)(const std::uint8_t* ids, const std::uint16_t* words,
                              std::size_t count, std::uint8_t address, std::uint8_t* out);
  // The packet's own bytes around that payload on the wire.
  std::size_t sync_framing;

  // "RS", "B3M".
  const char* name() const { return description->title; }
};

inline constexpr std::size_t kMaxSyncPayload = 64;

// Every protocol the benchmark drives, in the order of protocols::all().
std::span<const Protocol* const> all_protocols();

}  // namespace bench
