#include "port_ops.h"

#include <cstdlib>
#include <cstring>

#include "line_settings.h"
#include "lock_guard.h"
#include "os_error.h"
#include "platform.h"
#include "purge_masks.h"
#include "registry.h"
#include "timeouts.h"

namespace core {

namespace {

ComPort** find_slot(const ComPort* port) {
  for (ComPort*& slot : ComInfo) {
    if (slot == port) return &slot;
  }
  return nullptr;
}

// Empties the slot and releases the device, the locks where they were
// initialised (a record that failed to open never got that far), and the
// memory.
void discard(ComPort** slot, bool locks_initialised) {
  ComPort* port = *slot;
  *slot = nullptr;
  // A child made by fork() shares its parent's open device: emptying the
  // buffers there would take the parent's bytes, so only the process that
  // opened the port purges it. The child's copies of the port's locks may
  // stand as a thread of the parent held them at the fork; they are freed
  // with the record, not destroyed.
  const bool inherited =
      port->handle != plat::kInvalidHandle && !plat::opened_by_this_process(port->handle);
  if (port->handle != plat::kInvalidHandle) {
    if (!inherited) plat::purge(port->handle, kPurgeAll);
    plat::close_device(port->handle);
  }
  if (locks_initialised && !inherited) {
    plat::lock_delete(port->packet_lock);
    plat::lock_delete(port->transaction_lock);
  }
  std::free(port);
}

// Timeouts, event mask and line settings, each tried whatever the one before
// it answered, then the purge of both buffers whatever they all answered; only
// then does a refusal fail the open. The first refusal's OS error is kept.
bool configure(plat::Handle handle, std::int32_t baud_rate, FirstOsError& error) {
  bool ok = true;
  const auto step = [&](bool accepted) {
    if (!accepted && ok) error.keep();
    ok = ok && accepted;
  };
  step(plat::set_timeouts(handle, kNoTimeLimit));
  step(plat::set_event_mask(handle, 0));
  step(plat::set_line_settings(handle, line_settings_for(baud_rate)));
  plat::purge(handle, kPurgeBuffers);
  return ok;
}

}  // namespace

ComPort* open_port(const char* name, std::int32_t baud_rate) {
  // Restored last, after the registry lock's release.
  FirstOsError error;
  if (name == nullptr) {
    error.keep(plat::CoreFailure::kInvalidArgument);
    return nullptr;
  }
  LockGuard registry(registry_lock());
  on_open();

  char key_buffer[kNameCapacity];
  const plat::TableName table = plat::table_name(name, key_buffer, sizeof key_buffer);
  for (ComPort* live : ComInfo) {
    if (live != nullptr && std::strcmp(live->name, table.key) == 0) {
      close_port(live);
      break;
    }
  }

  ComPort** slot = find_slot(nullptr);
  if (slot == nullptr) {
    error.keep(plat::CoreFailure::kTooManyPorts);
    return nullptr;
  }

  auto* port = static_cast<ComPort*>(std::calloc(1, sizeof(ComPort)));
  if (port == nullptr) {
    error.keep(plat::CoreFailure::kNoMemory);
    return nullptr;
  }
  *slot = port;
  const std::size_t stored =
      table.stored_length < kNameCapacity - 1 ? table.stored_length : kNameCapacity - 1;
  std::strncpy(port->name, table.key, stored);
  port->handle = plat::kInvalidHandle;

  plat::Handle handle = plat::kInvalidHandle;
  if (!plat::open_device(name, &handle)) {
    error.keep();
    discard(slot, false);
    return nullptr;
  }
  port->handle = handle;
  if (!configure(handle, baud_rate, error)) {
    discard(slot, false);
    return nullptr;
  }

  plat::lock_init(port->packet_lock);
  plat::lock_init(port->transaction_lock);
  port->baud_rate = baud_rate;
  return port;
}

bool close_port(ComPort* port) {
  LockGuard registry(registry_lock());
  if (port == nullptr) return false;
  ComPort** slot = find_slot(port);
  if (slot == nullptr) return false;
  discard(slot, true);
  return true;
}

bool change_baud_rate(ComPort* port, std::int32_t baud_rate) {
  // A forked child may not change its parent's line, nor wait on a lock a
  // thread of the parent held at the fork (port_check.h).
  if (port == nullptr || port->handle == plat::kInvalidHandle ||
      !plat::opened_by_this_process(port->handle)) {
    return false;
  }
  LockGuard packet(port->packet_lock);
  plat::purge(port->handle, kPurgeBuffers);
  // The settings as read go back with only the rate changed. Without them
  // there is nothing sound to apply: the change is refused rather than sent
  // with made-up values.
  plat::DeviceSettings settings;
  const bool accepted =
      plat::read_device_settings(port->handle, &settings) &&
      plat::apply_with_rate(port->handle, settings, static_cast<std::uint32_t>(baud_rate));
  port->baud_rate = baud_rate;
  return accepted;
}

bool port_active(const ComPort* port) {
  if (port == nullptr) return false;
  plat::LineSettings settings;
  return plat::get_line_settings(port->handle, &settings);
}

}  // namespace core
