#include "responder.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>

namespace bench {

namespace {

// Reads exactly `size` bytes; false once the other side has gone.
bool read_whole(int fd, std::uint8_t* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, into + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Responder::Responder(int master, const Protocol& protocol, std::chrono::nanoseconds reply_after)
    : master_(master), protocol_(protocol), reply_after_(reply_after), thread_([this] { run(); }) {}

Responder::~Responder() {
  thread_.join();
}

void Responder::run() const {
  std::uint8_t request[kMaxFrame];
  std::uint8_t reply[kMaxFrame];
  while (read_whole(master_, request, protocol_.request_size)) {
    // A request that is no word read gets no answer, as from a real servo;
    // the caller then sees a timeout and counts a failure.
    if (!protocol_.answer(request, reply)) continue;
    if (reply_after_ > std::chrono::nanoseconds::zero()) {
      const auto due = std::chrono::steady_clock::now() + reply_after_;
      while (std::chrono::steady_clock::now() < due) {
      }
    }
    if (::write(master_, reply, protocol_.reply_size) < 0) return;
  }
}

}  // namespace bench
