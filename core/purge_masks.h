// The purge masks the core and both protocols use, in Win32 PurgeComm bits.
#pragma once

#include <cstdint>

namespace core {

inline constexpr std::uint32_t kPurgeTxAbort = 0x0001;
inline constexpr std::uint32_t kPurgeRxAbort = 0x0002;
inline constexpr std::uint32_t kPurgeTxClear = 0x0004;
inline constexpr std::uint32_t kPurgeRxClear = 0x0008;

// Open and baud-rate change: empty both driver buffers.
inline constexpr std::uint32_t kPurgeBuffers = kPurgeTxClear | kPurgeRxClear;  // 0x000C
// Close: also cut pending I/O short.
inline constexpr std::uint32_t kPurgeAll =
    kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear;  // 0x000F
// RS send: drop input that came before this packet, and any read in progress.
inline constexpr std::uint32_t kPurgeInputAndAbort = kPurgeRxAbort | kPurgeRxClear;  // 0x000A
// B3M send: drop input that came before this packet.
inline constexpr std::uint32_t kPurgeInput = kPurgeRxClear;  // 0x0008

}  // namespace core
