// servo-tap: a packet tap between any host and a servo line, with a decoded,
// timed trace of both directions.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "capture_file.h"
#include "forwarder.h"
#include "host_terminal.h"
#include "poll_wait.h"
#include "serial_device.h"
#include "tap_options.h"
#include "trace_format.h"
#include "wire_decoder.h"

namespace {

using servo_tap::Options;
using servo_trace::Direction;
using servo_trace::Event;
using servo_trace::WireDecoder;

// The trace and the capture go out at most this long after their bytes
// passed: soon enough for a person watching, and seldom enough that writing
// them out is not a wake-up of its own for every packet.
constexpr auto kOutputDelay = std::chrono::milliseconds(20);

WireDecoder::Sink printer(bool json) {
  return [json](const Event& event) {
    const std::string line = json ? servo_trace::json_line(event) : servo_trace::text_line(event);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
  };
}

// Decodes and saves what the forwarder moves; the output goes out whenever
// the tap is about to wait.
class Trace : public servo_tap::ForwardObserver {
 public:
  Trace(const Options& options)
      : print_event_(printer(options.json)),
        decoder_(*options.protocol,
                 [this](const Event& event) {
                   print_event_(event);
                   note_output();
                 }),
        print_(!options.quiet) {
    if (!options.save.empty()) {
      capture_.emplace(options.save, *options.protocol,
                       options.force ? servo_trace::CaptureWriter::Existing::kReplace
                                     : servo_trace::CaptureWriter::Existing::kRefuse);
    }
  }

  void chunk(Direction direction, std::span<const std::uint8_t> bytes,
             std::uint64_t time_us) override {
    if (capture_) capture_->chunk(direction, bytes, time_us);
    if (print_) decoder_.feed(direction, bytes, time_us);
    note_output();
  }
  void rate(std::uint32_t baud, std::uint64_t time_us) override {
    if (capture_) capture_->rate(baud, time_us);
    if (print_) decoder_.rate(baud, time_us);
    note_output();
  }
  void dropped(std::uint64_t count, std::uint64_t time_us) override {
    dropped_total_ += count;
    if (unreported_ == 0) unreported_since_us_ = time_us;
    unreported_ += count;
  }
  int idle(std::uint64_t now_us) override {
    int wait_ms = -1;
    if (print_) {
      decoder_.settle(now_us);
      if (const auto due = decoder_.settle_due_us()) wait_ms = servo_tap::wait_until(*due, now_us);
    }
    if (unreported_ > 0) {
      if (!reported_us_ || now_us >= *reported_us_ + kDropReportUs) {
        report_dropped(now_us);
      } else {
        wait_ms = servo_tap::sooner(wait_ms,
                                    servo_tap::wait_until(*reported_us_ + kDropReportUs, now_us));
      }
    }
    if (!held_since_) return wait_ms;
    const auto held = std::chrono::steady_clock::now() - *held_since_;
    if (held < kOutputDelay) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(kOutputDelay - held);
      return servo_tap::sooner(wait_ms, static_cast<int>(left.count()));
    }
    flush();
    return wait_ms;
  }
  void finish() {
    if (print_) decoder_.finish();
    if (unreported_ > 0) report_dropped(0);
    flush();
  }

 private:
  // A line about dropped bytes at most this often: a device that talks to
  // no host would otherwise add one for every chunk.
  static constexpr std::uint64_t kDropReportUs = 1'000'000;

  void report_dropped(std::uint64_t now_us) {
    if (print_) {
      Event event;
      event.type = Event::Type::kDropped;
      event.direction = Direction::kFromBus;
      event.start_us = event.end_us = unreported_since_us_;
      event.dropped = unreported_;
      event.dropped_total = dropped_total_;
      print_event_(event);
      note_output();
    }
    unreported_ = 0;
    reported_us_ = now_us;
  }
  void note_output() {
    if (!held_since_) held_since_ = std::chrono::steady_clock::now();
  }
  void flush() {
    held_since_.reset();
    std::fflush(stdout);
    if (capture_ && !capture_->flush() && !save_failed_) {
      save_failed_ = true;
      std::fprintf(stderr, "servo-tap: writing the capture failed; the tap goes on without it\n");
    }
  }

  WireDecoder::Sink print_event_;
  WireDecoder decoder_;
  bool print_;
  std::optional<servo_trace::CaptureWriter> capture_;
  bool save_failed_ = false;
  // Since when output has waited in the buffers; none while nothing waits.
  std::optional<std::chrono::steady_clock::time_point> held_since_;
  // Bytes the host did not take: in all, and since the last line about them.
  std::uint64_t dropped_total_ = 0;
  std::uint64_t unreported_ = 0;
  std::uint64_t unreported_since_us_ = 0;
  std::optional<std::uint64_t> reported_us_;
};

int read_capture(const Options& options) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(options.read.c_str(), "r"),
                                                       std::fclose);
  if (!file) {
    std::fprintf(stderr, "servo-tap: cannot open %s: %s\n", options.read.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // A directory opens for reading here and only fails at the first read.
  struct stat st {};
  if (fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "servo-tap: %s is a directory, not a capture\n", options.read.c_str());
    return 1;
  }
  std::string error;
  const auto header = servo_trace::read_capture_header(file.get(), error);
  if (!header) {
    std::fprintf(stderr, "servo-tap: %s: %s\n", options.read.c_str(), error.c_str());
    return 1;
  }
  WireDecoder decoder(options.protocol.value_or(header->protocol), printer(options.json));
  if (const auto failure = servo_trace::read_capture(file.get(), decoder)) {
    std::fflush(stdout);
    std::fprintf(stderr, "servo-tap: %s: %s\n", options.read.c_str(), failure->c_str());
    return 1;
  }
  return 0;
}

int tap(const Options& options) {
  // The stop signals come through a descriptor that the forwarder's poll()
  // watches beside both lines.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &stop_signals, nullptr) != 0) return 1;
  const int signals = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (signals < 0) {
    std::fprintf(stderr, "servo-tap: signalfd: %s\n", std::strerror(errno));
    return 1;
  }
  // A reader of the trace that goes away must not end the tap.
  signal(SIGPIPE, SIG_IGN);
  // The trace leaves in large writes, when it is due (see kOutputDelay).
  static char trace_buffer[1 << 16];
  std::setvbuf(stdout, trace_buffer, _IOFBF, sizeof trace_buffer);

  std::optional<servo_tap::SerialDevice> device;
  std::optional<servo_tap::HostTerminal> host;
  std::optional<Trace> trace;
  try {
    device.emplace(options.device);
    trace.emplace(options);
    host.emplace(options.link);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "servo-tap: %s%s\n", e.what(),
                 e.code() == std::errc::file_exists ? " (--force replaces it)" : "");
    close(signals);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "servo-tap: %s\n", e.what());
    close(signals);
    return 1;
  }
  std::printf("%s\n", host->path().c_str());
  std::fflush(stdout);

  const auto end = servo_tap::forward(*host, device->fd(), signals, *trace);
  trace->finish();
  close(signals);
  switch (end.why) {
    case servo_tap::ForwardEnd::Why::kStopped:
      return 0;
    case servo_tap::ForwardEnd::Why::kDeviceGone:
      std::fprintf(stderr, "servo-tap: %s went away; the host's line %s is hung up\n",
                   options.device.c_str(), host->path().c_str());
      return 1;
    case servo_tap::ForwardEnd::Why::kFailed:
      std::fprintf(stderr, "servo-tap: %s\n", end.message.c_str());
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto parsed = servo_tap::parse_command_line(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed)) {
      std::fprintf(stderr, "servo-tap: %s\nTry 'servo-tap --help'.\n", message->c_str());
      return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
      std::fputs(servo_tap::kUsage, stdout);
      return 0;
    }
    if (options.version) {
      std::printf("servo-tap %s\n", SERVO_TAP_VERSION);
      return 0;
    }
    return options.read.empty() ? tap(options) : read_capture(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "servo-tap: %s\n", e.what());
    return 1;
  }
}
