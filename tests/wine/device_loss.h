// The device vanishing under an open port, as an unplugged adapter does: the
// program asks run_on_bus.sh to stop the bus with a line of its own, and
// meanwhile reads from a silent servo. That read fails within its budget with
// Timeout, or PortError where the OS refuses the call; so does a read of a
// servo that answered before; the port no longer counts as active; closing it
// still releases it. It runs last, since the bus is gone afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bus_cases.h"
#include "harness.h"
#include "library.h"
#include "serial_handles.h"
#include "stopwatch.h"

// The opaque port record of either library's header.
struct ComPort;

namespace wine_test {

// run_on_bus.sh stops the bus once the program prints this line.
constexpr const char* kUnplugRequest = "unplug the bus";

// Waits up to 20 s for the port to stop answering, as it does once the bus
// behind it has stopped.
template <class Calls>
void wait_until_inactive(const Calls& calls, ComPort* port) {
  const Stopwatch stopwatch;
  while (calls.active(port) && stopwatch.elapsed_ms() < 20000) Sleep(10);
}

// servo answers on the bus behind device; silent hears it and never answers.
template <class Calls>
void check_device_loss(const char* file, const char* device, std::uint8_t servo,
                       std::uint8_t silent) {
  // Wine's serial reads wait out their time limit even once the line has
  // hung up, so the read in flight takes all of it.
  constexpr std::int32_t kBudget = 1000;
  // The last millisecond the rest of a reply is granted, and scheduling.
  constexpr double kSlackMs = 500;

  group((std::string("the device vanishing, ") + file + " on " + device).c_str());
  Library<Calls> library(file, ExportNames::kPlain);
  if (!check(library.complete(), "%s loads", file)) return;
  const Calls& calls = library.calls();
  ComPort* port = calls.open(device);
  if (!check(port != nullptr, "%s opens", device)) return;
  check(calls.ping(port, servo, kBudget, nullptr), "servo %u answers before", servo);

  std::printf("%s\n", kUnplugRequest);
  const char* what[] = {"a read awaiting a reply as the bus goes", "a read once it has gone"};
  const std::uint8_t ids[] = {silent, servo};
  for (int i = 0; i < 2; ++i) {
    // "Once it has gone" must be so: on a loaded machine the script may need
    // longer than the first read's budget to stop the bus, so wait (bounded)
    // until the port stops answering a settings query before the second read.
    if (i == 1) wait_until_inactive(calls, port);
    std::uint8_t word[2] = {kUntouched, kUntouched};
    std::uint16_t status = kStaleStatus;
    const Stopwatch stopwatch;
    const bool ok = calls.read_word(port, ids[i], 0x00, word, kBudget, &status);
    const double elapsed = stopwatch.elapsed_ms();
    check(!ok && (status == Timeout || status == PortError) && elapsed < kBudget + kSlackMs &&
              word[0] == kUntouched && word[1] == kUntouched,
          "%s: %s, status 0x%04X after %.0f ms (expected false, Timeout or PortError, by the "
          "end of its %ld ms budget)",
          what[i], ok ? "true" : "false", status, elapsed, static_cast<long>(kBudget));
  }
  check(!calls.active(port), "the port no longer counts as active");
  check(calls.close(port), "the port still closes");
  const int held = serial_handles_held();
  check(held == 0, "closing released it: %d serial handles", held);
}

}  // namespace wine_test
