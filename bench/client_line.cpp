/*
 * Puts one client and its far end on a line and runs batches of word reads over it. The
 * constructor sets up the far end first, because the client opens the device path it yields, and
 * returns early when a step fails. Both port_ and fd_ are then unset, so callers check ok() before
 * transactions().
 */
#include "client_line.h"

#include <termios.h>
#include <unistd.h>

#include <string>

#include "floor_loop.h"
#include "read_guard.h"
#include "word_reads.h"

namespace bench {

namespace {

// Far longer than any batch takes: only a read that waits for good sees it.
constexpr std::chrono::seconds kStuck{10};

// Any rate but 115200 becomes B1000000, so a model at a third rate needs a case of its own here.
speed_t speed_of(std::int32_t baud) {
  return baud == 115200 ? B115200 : B1000000;
}

// A minimal client's descriptor, at the rate the virtual bus is to time.
int open_floor(const char* device, const Protocol& protocol, std::int32_t baud) {
  const int fd = floor_open(device, protocol.reply_size);
  if (fd < 0) return -1;
  termios t{};
  // Reading the settings back first keeps the raw mode and VMIN that floor_open() set; only the
  // speed changes.
  if (tcgetattr(fd, &t) != 0 || cfsetspeed(&t, speed_of(baud)) != 0 ||
      tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

const char* client_name(Client client) {
  switch (client) {
    case Client::kOurs:
      return "ours";
    case Client::kMin:
      return "min";
    case Client::kMinFlush:
      return "minflush";
    case Client::kFloorDl:
      return "floordl";
  }
  return "";
}

ClientLine::ClientLine(const Protocol& protocol, const LineModel& model, Client client)
    : protocol_(protocol), client_(client) {
  std::string device;
  if (model.bus) {
    bus_.emplace(protocol.description->id);
    bus_->add_servo(kId);
    // The benchmark's replies carry the ID and the address as their data.
    bus_->set_memory(kId, kAddress, {kId, kAddress});
    servo_sim::Line line{.instant = false};
    line.adapter = model.adapter;
    bus_->set_line(line);
    bus_->start();
    device = bus_->device_path();
  } else {
    pty_.emplace();
    if (!pty_->ok()) return;
    device = pty_->device();
  }
  if (client == Client::kOurs) {
    port_ = protocol.calls->open(device.c_str(), model.baud);
    if (port_ == nullptr) return;
  } else {
    fd_ = open_floor(device.c_str(), protocol, model.baud);
    if (fd_ < 0) return;
    protocol.request(kId, kAddress, request_);
  }
  // Only a pseudo-terminal gets a responder. reply_after is called nowhere else, so a model with
  // bus set may leave it null.
  if (pty_) responder_.emplace(pty_->master(), protocol, model.reply_after(protocol));
}

ClientLine::~ClientLine() {
  if (port_ != nullptr) protocol_.calls->close(port_);
  if (fd_ >= 0) close(fd_);
  responder_.reset();
}

long ClientLine::transactions(long count) {
  const std::size_t rq = protocol_.request_size;
  const std::size_t rp = protocol_.reply_size;
  switch (client_) {
    case Client::kOurs:
      return word_reads(protocol_, port_, count);
    case Client::kMin: {
      // This client's read has no deadline, so a lost reply would block it for good; kFloorDl goes
      // without a guard because poll() bounds its wait.
      const ReadGuard guard(kStuck);
      return floor_transactions_unflushed(fd_, request_, rq, reply_, rp, count);
    }
    case Client::kMinFlush: {
      const ReadGuard guard(kStuck);
      return floor_transactions(fd_, request_, rq, reply_, rp, count);
    }
    case Client::kFloorDl:
      return floor_transactions_with_deadline(fd_, request_, rq, reply_, rp, kBudgetMs, count);
  }
  return 0;
}

}  // namespace bench
