// The table of a library's open ports, its lock, and the counter frequency,
// with the work done when the library is loaded into and unloaded from a
// process.
#pragma once

#include <cstdint>

#include "com_port.h"
#include "platform.h"

namespace core {

inline constexpr int kPortSlots = 256;

// A port is live exactly while its address stands in a slot.
extern ComPort* ComInfo[kPortSlots];
// Counts per second of the performance counter, read once at attach.
extern std::int64_t sysfreq;
// Guards every change to ComInfo. Each library defines its own.
plat::Lock& registry_lock();

// Runs once per load: the lock, the counter frequency, an empty table. A second
// call before detach does nothing.
void attach();
// Runs once per unload: closes every live port in slot order, then deletes
// the lock. Does nothing unless attached.
void detach();
// Runs at process exit on Linux, where other threads of the host may still be
// inside a call (a receive waiting out its budget) while the library's
// teardown runs: releases every live port's device (plat::release_at_exit)
// but frees no record and deletes no lock, so those threads find them intact
// until the process ends. The library counts as detached afterwards, so the
// unload that follows does nothing. Does nothing unless attached.
void detach_at_exit();

// Asks the next open to register, once, an exit handler that runs
// detach_at_exit. The library's load asks for it where it cannot register the
// handler itself (lifetime_posix.cpp says why).
void register_exit_handler_at_first_open();
// Called by the open operation with the registry lock held.
void on_open();

// Around fork(), where the library is loaded: before it, the registry lock is
// taken, so that the child's copy of the table is never half-way through an
// open or a close; after it the parent releases it, while the child starts
// with a fresh lock (the one it copied belongs to a thread it does not have)
// and marks every port it inherited (plat::mark_inherited): those give
// nothing back when the child closes them or exits, and any other call on
// them fails at once instead of waiting on a lock a thread of the parent held.
void before_fork();
void after_fork_in_parent();
void after_fork_in_child();

}  // namespace core
