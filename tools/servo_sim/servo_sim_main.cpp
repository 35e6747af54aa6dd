// servo-sim: servos of one protocol on a pseudo-terminal, for hosts and
// scripts to talk to without hardware.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "protocol_list.h"
#include "servo_sim/bus.h"
#include "wire_trace.h"

namespace {

using servo_sim::Bus;
using servo_sim::Protocol;
using servo_sim::tool::Options;
using servo_sim::tool::WireTrace;

void print_bytes(bool from_host, std::span<const std::uint8_t> bytes) {
  std::fputs(from_host ? "host :" : "servo:", stderr);
  for (std::uint8_t b : bytes) std::fprintf(stderr, " %02X", b);
  std::fputc('\n', stderr);
}

// Blocks until a stop signal comes or, if asked, standard input ends.
void wait_for_end(int signals, bool until_eof) {
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, until_eof ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      char buf[256];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

int run(const Options& options) {
  // The stop signals are taken through a descriptor, and blocked before the
  // bus thread starts so that it inherits the mask and never takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr) != 0) return 1;
  const int signals = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (signals < 0) {
    std::fprintf(stderr, "servo-sim: signalfd: %s\n", std::strerror(errno));
    return 1;
  }
  // A reader of our output that goes away must not end the bus.
  signal(SIGPIPE, SIG_IGN);

  Bus bus(options.protocol);
  for (std::uint8_t id : options.ids) {
    bus.add_servo(id);
    bus.set_model(id, options.model);
  }
  // A moving servo's presets come over its layout's defaults.
  for (const auto& preset : options.memory) bus.set_memory(preset.id, preset.address, preset.bytes);
  for (const auto& [id, fault] : options.faults) bus.set_fault(id, fault);
  for (const auto& [id, rate] : options.rates) bus.set_rate(id, rate);
  // After the memory, faults and rates: a clashing servo starts as a copy.
  for (std::uint8_t id : options.clashes) bus.add_clash(id);
  bus.set_line(options.line);
  bus.set_model_clock(options.tick);
  if (options.verbose) bus.set_trace(print_bytes);
  std::optional<WireTrace> wire_trace;
  if (options.trace || options.trace_json) {
    wire_trace.emplace(options.protocol, options.trace_json);
    bus.set_wire_tap(wire_trace->tap());
    bus.set_handover_watch(wire_trace->handover_watch());
    bus.set_rate_watch(wire_trace->rate_watch());
  }
  try {
    bus.start(options.link);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "servo-sim: cannot start the bus: %s\n", e.what());
    return 1;
  }

  std::printf("%s\n", bus.device_path().c_str());
  std::fflush(stdout);
  if (options.verbose) {
    std::fprintf(stderr, "servo-sim: %zu %s servo(s) on %s%s%s\n", options.ids.size(),
                 protocols::description(options.protocol).title, bus.device_path().c_str(),
                 options.link.empty() ? "" : ", linked at ", options.link.c_str());
  }

  wait_for_end(signals, options.until_eof);
  bus.stop();
  if (wire_trace) wire_trace->finish();
  close(signals);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto parsed = servo_sim::tool::parse_command_line(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed)) {
      std::fprintf(stderr, "servo-sim: %s\nTry 'servo-sim --help'.\n", message->c_str());
      return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
      std::fputs(servo_sim::tool::kUsage, stdout);
      return 0;
    }
    if (options.version) {
      std::printf("servo-sim %s\n", SERVO_SIM_VERSION);
      return 0;
    }
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "servo-sim: %s\n", e.what());
    return 1;
  }
}
