// Line rate: the libraries' word reads against the plain C loop on a virtual
// bus that times its line as a real one does (every byte ten bits at the
// rate, the servo's reply after the request's last byte and its turnaround),
// at the rates servos run at. There the line, not the CPU, sets the pace:
// what matters is how close each comes to the line's own limit.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "clocks.h"
#include "floor_loop.h"
#include "measures.h"
#include "peer_process.h"
#include "servo_sim/bus.h"
#include "stats.h"
#include "word_reads.h"

namespace bench {

namespace {

constexpr int kRates[] = {115200, 1000000, 1500000};

speed_t speed_of(int baud) {
  switch (baud) {
    case 115200:
      return B115200;
    case 1000000:
      return B1000000;
    default:
      return B1500000;
  }
}

// Transactions per second of `run`, which does `count` and returns how many
// got their right reply.
double rate_of(long count, const std::function<long(long)>& run, long* failures) {
  const double start = wall_us();
  *failures += count - run(count);
  return static_cast<double>(count) / (wall_us() - start) * 1e6;
}

long library_reads(const Protocol& p, const char* device, int baud, long count) {
  ComPort* port = p.calls->open(device, baud);
  if (port == nullptr) return 0;
  const long right = word_reads(p, port, count);
  p.calls->close(port);
  return right;
}

// The floor loop that waits with a deadline: on a line that takes its time
// a loop without one would hang on the first reply lost.
long floor_reads(const Protocol& p, const char* device, int baud, long count) {
  const int fd = floor_open(device, p.reply_size);
  if (fd < 0) return 0;
  termios t{};
  long right = 0;
  if (tcgetattr(fd, &t) == 0 && cfsetspeed(&t, speed_of(baud)) == 0 &&
      tcsetattr(fd, TCSANOW, &t) == 0) {
    std::uint8_t request[kMaxFrame];
    std::uint8_t reply[kMaxFrame];
    p.request(kId, kAddress, request);
    right = floor_transactions_with_deadline(fd, request, p.request_size, reply, p.reply_size,
                                             kBudgetMs, count);
  }
  close(fd);
  return right;
}

LineRateResult measure_one(const Protocol& p, int baud, int rounds, double seconds) {
  LineRateResult result;
  result.protocol = &p;
  result.baud = baud;
  result.rounds = rounds;
  servo_sim::Bus bus(p.description->id);
  bus.add_servo(kId);
  // The benchmark's replies carry the ID and the address as their data.
  bus.set_memory(kId, kAddress, {kId, kAddress});
  const servo_sim::Line line{.instant = false};
  bus.set_line(line);
  result.turnaround_us = std::chrono::duration<double, std::micro>(line.turnaround).count();
  const double line_us =
      static_cast<double>(p.request_size + p.reply_size) * 10 * 1e6 / baud + result.turnaround_us;
  result.limit_per_second = 1e6 / line_us;
  bus.start();
  const std::string device = bus.device_path();
  const long batch = std::max(50L, static_cast<long>(result.limit_per_second * seconds));

  using Run = std::function<long(long)>;
  const Run runs[] = {
      [&](long n) { return library_reads(p, device.c_str(), baud, n); },
      [&](long n) { return floor_reads(p, device.c_str(), baud, n); },
  };
  long warm_failures = 0;
  for (const Run& run : runs) rate_of(batch / 4, run, &warm_failures);
  std::vector<double> ours, floor, ratio;
  for (int r = 0; r < rounds; ++r) {
    double rate[2];
    for (int i = 0; i < 2; ++i) {
      const int k = (i + r) % 2;
      rate[k] = rate_of(batch, runs[k], &result.failures);
    }
    ours.push_back(rate[0]);
    floor.push_back(rate[1]);
    ratio.push_back(rate[0] / rate[1]);
  }
  result.ours = median(ours);
  result.floor = median(floor);
  result.ours_over_floor = median(ratio);

  // pyserial on the same bus, once the C side is done with it: a port that
  // two programs hold open would share one set of line settings.
  result.pyserial = peer_on_line("pyserial (Python)", device.c_str(), p, "pyserial_word_read.py",
                                 batch, {std::to_string(baud)}, rounds);
  return result;
}

}  // namespace

std::vector<LineRateResult> measure_line_rate(int rounds, double seconds_per_batch) {
  std::vector<LineRateResult> results;
  for (const Protocol* p : all_protocols()) {
    for (int baud : kRates) results.push_back(measure_one(*p, baud, rounds, seconds_per_batch));
  }
  return results;
}

}  // namespace bench
