// A scripted serial line for tests: the platform services of platform.h, faked.
//
// Every call is recorded with its values. Reply bytes are served in chunks at
// virtual times, and the clock only moves when a read waits or a test moves
// it, so every deadline case is exact and instant. Any call can be refused,
// and writes can come up short.
//
// All times are virtual milliseconds; chunk times are relative to the moment
// the chunk is scripted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform.h"

namespace scripted {

enum class Call {
  kOpen,
  kClose,
  kSetTimeouts,
  kSetEventMask,
  kGetLineSettings,
  kSetLineSettings,
  kPurge,
  kClearError,
  kWrite,
  kRead,
  kLockInit,
  kLockDelete,
  kReleaseAtExit,
};

struct Event {
  Call call;
  plat::Handle handle = plat::kInvalidHandle;
  double at_ms = 0;                 // virtual time when the call returned
  bool ok = true;                   // what the call answered
  std::string name;                 // kOpen
  plat::Timeouts timeouts;          // kSetTimeouts; kRead: the timeouts in force
  plat::LineSettings settings;      // kSetLineSettings, kGetLineSettings
  std::uint64_t reserved = 0;       // the same: the device's fields no setting names
  std::uint32_t mask = 0;           // kPurge, kSetEventMask
  std::vector<std::uint8_t> bytes;  // kWrite: the bytes written; kRead: delivered
  std::uint32_t requested = 0;      // kRead, kWrite: the count asked for
  const void* lock = nullptr;       // kLockInit, kLockDelete
};

// Forgets every device, event, refusal and scripted byte; the clock restarts at 0.
void reset();

std::vector<Event> events();
std::vector<Event> events_of(Call call);
void clear_events();

// Every later call of this kind fails (until allow or reset), leaving `error`
// as the OS error (plat::last_error), as a refusing OS call does.
inline constexpr std::uint32_t kRefusedError = 31;
void refuse(Call call, std::uint32_t error = kRefusedError);
void allow(Call call);
// The OS error of an open refused because the device is held already.
inline constexpr std::uint32_t kBusyError = 16;

// How the line's OS names devices in the port table (plat::table_name): as
// Windows does (the given name, stored cut to 30 characters; the default) or
// as Linux does (the canonical path after following links, stored whole).
enum class Naming { kWindows, kLinux };
void naming(Naming n);
// With Linux naming: `name` is a link that leads to `target`.
void link(const std::string& name, const std::string& target);
// As if the calls came from a child made by fork(), which shares the devices
// its parent opened (plat::opened_by_this_process answers false).
void forked_child(bool child);
// Successful writes report this many bytes fewer than asked.
void write_short_by(std::uint32_t missing);

// Bytes that arrive on the line `after_ms` from now.
void reply(const std::vector<std::uint8_t>& bytes, double after_ms = 0);
// Called after each successful write with the bytes written, at the virtual
// time of the write; it typically scripts a reply.
void on_write(std::function<void(const std::vector<std::uint8_t>&)> responder);

double now_ms();
void advance(double ms);
// The next lock_enter moves the clock forward, as if the lock had been busy.
void advance_on_next_lock(double ms);

// What the device holds in the fields of its settings that LineSettings does
// not name (a DCB's reserved ones): only a whole read and apply keeps them.
void set_reserved_settings(plat::Handle h, std::uint64_t reserved);

// Devices currently open.
int open_devices();

}  // namespace scripted
