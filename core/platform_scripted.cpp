// The scripted line behind platform.h, for tests. See platform_scripted.h.
#include "platform_scripted.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace scripted {

namespace {

// Bytes that arrive together at one moment of the script's clock. A read that wants fewer takes
// them from the front and leaves the rest here with the same arrival time.
struct Chunk {
  std::int64_t at_us;
  std::vector<std::uint8_t> bytes;
};

// One open handle's state, created by open_device and erased by close_device, so settings do not
// carry over to the next open of the same name.
struct Device {
  std::string name;
  plat::Timeouts timeouts;
  plat::LineSettings settings;
  // The part of the settings block outside LineSettings. set_line_settings leaves it alone;
  // apply_with_rate writes back what the block held.
  std::uint64_t reserved = 0;
};

// What a DeviceSettings holds on this line.
struct WholeSettings {
  plat::LineSettings settings;
  std::uint64_t reserved;
};
// read_device_settings and apply_with_rate copy the whole struct through that storage with memcpy,
// so it has to fit.
static_assert(sizeof(WholeSettings) <= sizeof(plat::DeviceSettings::storage));

// Everything the script knows, in one object so that reset() can replace it whole. Read and change
// it with guard() held.
struct State {
  // Simulated time: it moves in advance(), in a read that waits and in lock_enter() when a delay
  // is pending, so tests do not depend on real time.
  std::int64_t now_us = 0;
  std::int64_t lock_delay_us = 0;
  std::uint32_t write_shortfall = 0;
  plat::Handle next_handle = 100;
  std::map<plat::Handle, Device> devices;
  std::map<Call, std::uint32_t> refused;
  std::uint32_t last_error = 0;
  Naming naming = Naming::kWindows;
  bool forked_child = false;
  std::map<std::string, std::string> links;
  // Kept in the order of the reply() calls, not sorted by time. Reads look at the front alone, so
  // a chunk due earlier but queued later waits behind it.
  std::deque<Chunk> line;
  std::vector<Event> events;
  std::function<void(const std::vector<std::uint8_t>&)> responder;
};

// A local static is built on first use, so the mutex is ready even for a caller that runs during
// static initialisation.
std::recursive_mutex& guard() {
  static std::recursive_mutex m;
  return m;
}

State& state() {
  static State s;
  return s;
}

// Rounds to the nearest microsecond instead of cutting off: 2.0006 ms becomes 2001 us.
std::int64_t to_us(double ms) {
  return static_cast<std::int64_t>(std::llround(ms * 1000.0));
}

// Records the call and answers false if the test refused it, leaving the
// refusal's error as the OS error.
bool record(Event e) {
  State& s = state();
  // Refusals go by kind of call, not by handle, and last until allow() or reset(). A refusal's
  // error replaces one the caller has just set, such as the busy error of open_device.
  const auto refusal = s.refused.find(e.call);
  if (refusal != s.refused.end()) {
    e.ok = false;
    s.last_error = refusal->second;
  }
  // The stamp is the time of recording. A read records itself after its wait, so one that starts
  // at 0 and times out after 10 ms is stamped 10.0.
  e.at_ms = static_cast<double>(s.now_us) / 1000.0;
  s.events.push_back(e);
  return e.ok;
}

Event event(Call call, plat::Handle h) {
  Event e;
  e.call = call;
  e.handle = h;
  return e;
}

// Null for a handle that is not open. The pointer stays good until that device is closed or the
// state is reset, since map entries do not move.
Device* device(plat::Handle h) {
  auto it = state().devices.find(h);
  return it == state().devices.end() ? nullptr : &it->second;
}

}  // namespace

void reset() {
  std::lock_guard<std::recursive_mutex> g(guard());
  state() = State{};
}

std::vector<Event> events() {
  std::lock_guard<std::recursive_mutex> g(guard());
  return state().events;
}

std::vector<Event> events_of(Call call) {
  std::lock_guard<std::recursive_mutex> g(guard());
  std::vector<Event> out;
  for (const Event& e : state().events) {
    if (e.call == call) out.push_back(e);
  }
  return out;
}

// Empties the log alone; the clock, open devices, refusals and queued replies stay.
void clear_events() {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().events.clear();
}

void refuse(Call call, std::uint32_t error) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().refused[call] = error;
}

void allow(Call call) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().refused.erase(call);
}

void naming(Naming n) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().naming = n;
}

// Links are followed one step: with a to b and b to c, opening a opens b. They count under Linux
// naming and are ignored under Windows naming.
void link(const std::string& name, const std::string& target) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().links[name] = target;
}

void forked_child(bool child) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().forked_child = child;
}

// Holds for all later writes until changed or reset. With 3 missing, a write of 10 bytes reports
// 7; a write of 2 reports 0.
void write_short_by(std::uint32_t missing) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().write_shortfall = missing;
}

// The delay counts from the clock at this call: at 20 ms, a reply after 3 ms is due at 23000 us.
// Called from a responder, that is the moment of the write, which takes no simulated time.
void reply(const std::vector<std::uint8_t>& bytes, double after_ms) {
  std::lock_guard<std::recursive_mutex> g(guard());
  State& s = state();
  s.line.push_back({s.now_us + to_us(after_ms), bytes});
}

// Replaces the previous responder; an empty function switches answering off.
void on_write(std::function<void(const std::vector<std::uint8_t>&)> responder) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().responder = std::move(responder);
}

double now_ms() {
  std::lock_guard<std::recursive_mutex> g(guard());
  return static_cast<double>(state().now_us) / 1000.0;
}

void advance(double ms) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().now_us += to_us(ms);
}

// Works once: the next lock_enter() adds the delay and clears it. A second call before then
// replaces the delay instead of adding to it.
void advance_on_next_lock(double ms) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().lock_delay_us = to_us(ms);
}

void set_reserved_settings(plat::Handle h, std::uint64_t reserved) {
  std::lock_guard<std::recursive_mutex> g(guard());
  if (Device* d = device(h)) d->reserved = reserved;
}

int open_devices() {
  std::lock_guard<std::recursive_mutex> g(guard());
  return static_cast<int>(state().devices.size());
}

}  // namespace scripted

namespace plat {

using scripted::Call;
using scripted::guard;
using scripted::state;

std::uint32_t last_error() {
  std::lock_guard<std::recursive_mutex> g(guard());
  return state().last_error;
}

void set_last_error(std::uint32_t error) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().last_error = error;
}

std::uint32_t error_code(CoreFailure failure) {
  switch (failure) {
    case CoreFailure::kInvalidArgument:
      return 22;
    case CoreFailure::kNoMemory:
      return 12;
    case CoreFailure::kTooManyPorts:
      return 24;
  }
  // Reached for a value outside the enumerators, which is answered like kInvalidArgument.
  return 22;
}

TableName table_name(const char* given, char* buffer, std::size_t size) {
  std::lock_guard<std::recursive_mutex> g(guard());
  if (state().naming == scripted::Naming::kWindows) return {given, 30};
  const auto link = state().links.find(given);
  // The target needs one byte more for its terminator: a buffer of 16 takes at most 15 characters.
  // A longer target leaves the name as given.
  if (link == state().links.end() || link->second.size() >= size) return {given, size - 1};
  // std::string::copy writes no terminator, so the next line adds it.
  link->second.copy(buffer, link->second.size());
  buffer[link->second.size()] = '\0';
  return {buffer, size - 1};
}

bool open_device(const char* name, Handle* out) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(Call::kOpen, kInvalidHandle);
  e.name = name;
  // Like a COM port, a device is held exclusively; with Linux naming every
  // link to a device is that device.
  const auto link = state().links.find(e.name);
  const std::string device =
      state().naming == scripted::Naming::kLinux && link != state().links.end() ? link->second
                                                                                : e.name;
  // Compares names after the link is resolved, so two links to one device collide as the same name
  // would.
  for (const auto& [h, d] : state().devices) {
    if (d.name == device) {
      e.ok = false;
      state().last_error = scripted::kBusyError;
    }
  }
  // A handle number is used up only by an open that will succeed; a failed one is logged with
  // kInvalidHandle.
  if (e.ok && state().refused.count(Call::kOpen) == 0) e.handle = state().next_handle++;
  if (!scripted::record(e)) return false;
  state().devices[e.handle].name = device;
  *out = e.handle;
  return true;
}

bool close_device(Handle h) {
  std::lock_guard<std::recursive_mutex> g(guard());
  // The device goes even if the test refuses the close, so open_devices() no longer counts it.
  state().devices.erase(h);
  return scripted::record(scripted::event(Call::kClose, h));
}

bool opened_by_this_process(Handle) {
  std::lock_guard<std::recursive_mutex> g(guard());
  return !state().forked_child;
}

// The script's line has one device; a child inherits all of it.
void mark_inherited(Handle) {
  std::lock_guard<std::recursive_mutex> g(guard());
  state().forked_child = true;
}

// The device is free for others; the handle stays valid.
void release_at_exit(Handle h) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::record(scripted::event(Call::kReleaseAtExit, h));
}

bool set_timeouts(Handle h, const Timeouts& t) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(Call::kSetTimeouts, h);
  e.timeouts = t;
  if (!scripted::record(e)) return false;
  if (scripted::Device* d = scripted::device(h)) d->timeouts = t;
  return true;
}

bool set_event_mask(Handle h, std::uint32_t mask) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(Call::kSetEventMask, h);
  e.mask = mask;
  return scripted::record(e);
}

bool get_line_settings(Handle h, LineSettings* out) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Device* d = scripted::device(h);
  scripted::Event e = scripted::event(Call::kGetLineSettings, h);
  e.ok = d != nullptr;
  if (d != nullptr) e.settings = d->settings;
  // Also guards the dereference below: without a device e.ok is already false, so record() answers
  // false.
  if (!scripted::record(e)) return false;
  *out = d->settings;
  return true;
}

bool set_line_settings(Handle h, const LineSettings& s) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(Call::kSetLineSettings, h);
  e.settings = s;
  if (!scripted::record(e)) return false;
  if (scripted::Device* d = scripted::device(h)) d->settings = s;
  return true;
}

// The same OS calls as the named settings (GetCommState, SetCommState), over
// the whole block.
bool read_device_settings(Handle h, DeviceSettings* out) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Device* d = scripted::device(h);
  scripted::Event e = scripted::event(Call::kGetLineSettings, h);
  e.ok = d != nullptr;
  if (d != nullptr) {
    e.settings = d->settings;
    e.reserved = d->reserved;
  }
  if (!scripted::record(e)) return false;
  const scripted::WholeSettings whole{d->settings, d->reserved};
  std::memcpy(out->storage, &whole, sizeof whole);
  return true;
}

bool apply_with_rate(Handle h, const DeviceSettings& settings, std::uint32_t baud_rate) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::WholeSettings whole;
  std::memcpy(&whole, settings.storage, sizeof whole);
  // Changes the rate alone. The other settings and the reserved part come from the block, so they
  // overwrite whatever was set on the device since the block was read.
  whole.settings.baud_rate = baud_rate;
  scripted::Event e = scripted::event(Call::kSetLineSettings, h);
  e.settings = whole.settings;
  e.reserved = whole.reserved;
  if (!scripted::record(e)) return false;
  if (scripted::Device* d = scripted::device(h)) {
    d->settings = whole.settings;
    d->reserved = whole.reserved;
  }
  return true;
}

bool purge(Handle h, std::uint32_t mask) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(Call::kPurge, h);
  e.mask = mask;
  if (!scripted::record(e)) return false;
  // With the clock at 10 ms, a chunk due at 8 ms is dropped and one due at 12 ms stays, like a
  // late reply still in transit. Other mask bits are just logged.
  if ((mask & 0x0008) != 0) {
    // Only what has already arrived is in the driver's buffer.
    auto& line = state().line;
    while (!line.empty() && line.front().at_us <= state().now_us) line.pop_front();
  }
  return true;
}

bool clear_error(Handle h) {
  std::lock_guard<std::recursive_mutex> g(guard());
  return scripted::record(scripted::event(Call::kClearError, h));
}

bool write(Handle h, const std::uint8_t* data, std::uint32_t size, std::uint32_t* written) {
  std::function<void(const std::vector<std::uint8_t>&)> responder;
  scripted::Event e = scripted::event(Call::kWrite, h);
  {
    std::lock_guard<std::recursive_mutex> g(guard());
    e.requested = size;
    e.bytes.assign(data, data + size);
    const bool ok = scripted::record(e);
    const std::uint32_t missing = std::min(size, state().write_shortfall);
    *written = ok ? size - missing : 0;
    if (!ok) return false;
    // Copied under the guard and called after it is released, so other threads are not held up
    // meanwhile and a responder may call on_write() without destroying the function that is
    // running.
    responder = state().responder;
  }
  // Gets the full request even when the write was reported short. A refused write does not get
  // here.
  if (responder) responder(e.bytes);
  return true;
}

// The script's clock is the test's to read; the core reads it as on Windows.
std::int64_t read_time_left_ns(Handle) {
  return -1;
}

bool read(Handle h, std::uint8_t* data, std::uint32_t size, std::uint32_t* got) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::State& s = state();
  scripted::Event e = scripted::event(Call::kRead, h);
  e.requested = size;
  if (scripted::Device* d = scripted::device(h)) e.timeouts = d->timeouts;
  *got = 0;
  // A refused read takes no bytes and no time.
  if (s.refused.count(Call::kRead) != 0) return scripted::record(e);

  const Timeouts& t = e.timeouts;
  // Widened before multiplying, so large timeouts do not wrap at 32 bits. A multiplier of 2, 10
  // bytes and a constant of 5 give 25 ms.
  const std::int64_t total_ms =
      static_cast<std::int64_t>(t.read_total_multiplier) * size + t.read_total_constant;
  // No limit: wait for as long as the script has bytes, never forever.
  const bool no_limit = total_ms == 0;
  const std::int64_t deadline = s.now_us + total_ms * 1000;

  std::uint32_t done = 0;
  // A chunk due exactly at the deadline still counts. Without a limit the loop ends when the line
  // is empty, and the clock stays at the last arrival.
  while (done < size && !s.line.empty() && (no_limit || s.line.front().at_us <= deadline)) {
    scripted::Chunk& c = s.line.front();
    // Waits for the chunk by moving the clock to its arrival; max keeps a chunk that came earlier
    // from turning the clock back.
    s.now_us = std::max(s.now_us, c.at_us);
    const std::uint32_t take =
        std::min<std::uint32_t>(size - done, static_cast<std::uint32_t>(c.bytes.size()));
    std::copy_n(c.bytes.begin(), take, data + done);
    e.bytes.insert(e.bytes.end(), c.bytes.begin(), c.bytes.begin() + take);
    c.bytes.erase(c.bytes.begin(), c.bytes.begin() + take);
    if (c.bytes.empty()) s.line.pop_front();
    done += take;
  }
  // A short read uses up its whole limit. Starting at 0 with 10 ms for 6 bytes, and chunks of 4
  // due at 3 ms and 12 ms, it returns 4 bytes at 10 ms and leaves the second chunk queued.
  if (done < size && !no_limit) s.now_us = std::max(s.now_us, deadline);
  *got = done;
  return scripted::record(e);
}

namespace {

// Valid between lock_init(), which builds the mutex in this storage, and lock_delete(), which
// destroys it.
std::recursive_mutex* as_mutex(Lock& l) {
  return reinterpret_cast<std::recursive_mutex*>(l.storage);
}
static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage));
static_assert(alignof(std::recursive_mutex) <= alignof(Lock));

// Adds to the log directly instead of through record(), so refusals do not apply and no time is
// stamped. The lock's address lets a test pair an init with its delete.
void record_lock(Call call, Lock& l) {
  std::lock_guard<std::recursive_mutex> g(guard());
  scripted::Event e = scripted::event(call, kInvalidHandle);
  e.lock = &l;
  state().events.push_back(e);
}

}  // namespace

void lock_init(Lock& l) {
  new (l.storage) std::recursive_mutex();
  record_lock(Call::kLockInit, l);
}

void lock_enter(Lock& l) {
  // Taken before the guard: waiting here with the guard held would stop the lock's owner at its
  // next scripted call, and neither thread could go on.
  as_mutex(l)->lock();
  std::lock_guard<std::recursive_mutex> g(guard());
  // Added once the lock is held, so to the caller the time seems to have passed while it waited.
  state().now_us += state().lock_delay_us;
  state().lock_delay_us = 0;
}

void lock_leave(Lock& l) {
  as_mutex(l)->unlock();
}

void lock_delete(Lock& l) {
  // The storage belongs to the Lock, so the mutex is destroyed in place and nothing is freed. No
  // thread may hold it at this point.
  as_mutex(l)->~recursive_mutex();
  record_lock(Call::kLockDelete, l);
}

std::int64_t counter_frequency() {
  // One tick is one microsecond, the unit of now_us, so counter_value() needs no conversion: 2500
  // ticks are 2.5 ms.
  return 1000000;
}

std::int64_t counter_value() {
  std::lock_guard<std::recursive_mutex> g(guard());
  return state().now_us;
}

}  // namespace plat
