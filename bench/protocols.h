// The two protocols as the benchmark drives them (rs_protocol.cpp and
// b3m_protocol.cpp): the library's word read and receive, and the bytes of a
// word read on the wire, framed here on their own so that the responder and
// the floor loop do not borrow the library's code.
#pragma once

#include <cstddef>
#include <cstdint>

struct ComPort;

namespace servo_sim {
enum class Protocol;
}

namespace bench {

inline constexpr std::size_t kMaxFrame = 16;

struct Protocol {
  const char* name;       // "RS", "B3M"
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

  ComPort* (*open)(const char* device, std::int32_t baud_rate);
  bool (*close)(ComPort* port);
  bool (*read_word)(ComPort* port, std::uint8_t id, std::uint8_t address, std::uint8_t* destination,
                    std::int32_t budget_ms, std::uint16_t* status);
  bool (*receive_packet)(ComPort* port, std::uint8_t* buffer, std::int32_t size,
                         std::int32_t* received, std::int32_t budget_ms, std::uint16_t* status);

  // A synchronised write of one word to each of `count` servos at `address`,
  // as a control loop sends its goals: the library's payload into `out`
  // (room for kMaxSyncPayload); returns its length.
  std::size_t (*sync_payload)(const std::uint8_t* ids, const std::uint16_t* words,
                              std::size_t count, std::uint8_t address, std::uint8_t* out);
  // The packet's own bytes around that payload on the wire.
  std::size_t sync_framing;
  bool (*write_sync)(ComPort* port, const std::uint8_t* payload, std::int32_t length,
                     std::uint16_t* status);
  // The virtual bus's name for the protocol.
  servo_sim::Protocol bus;
};

inline constexpr std::size_t kMaxSyncPayload = 64;

extern const Protocol kRs;
extern const Protocol kB3m;
inline constexpr const Protocol* kProtocols[] = {&kRs, &kB3m};

}  // namespace bench
