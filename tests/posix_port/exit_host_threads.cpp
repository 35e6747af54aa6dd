#include "exit_host_threads.h"

#include <chrono>
#include <thread>

#include "pseudo_terminal.h"

namespace exit_host {

int run(const Calls& calls, bool busy, const char* device, std::int32_t rate) {
  if (device == nullptr) {
    // Never destroyed: the threads use it until the process ends.
    static const Pty* const pty = new Pty;
    if (!pty->ok()) return 4;
    device = pty->path().c_str();
    // The far end takes whatever is sent, so sends never wait for room.
    std::thread([] {
      while (true) (void)pty->receive(1000);
    }).detach();
  }
  ComPort* port = calls.open(device, rate);
  if (port == nullptr) return 5;

  const int threads = busy ? 4 : 1;
  for (int i = 0; i < threads; ++i) {
    std::thread([=] {
      const std::uint8_t payload[3] = {0x2A, 0x02, 0x00};
      std::uint8_t reply[256];
      std::int32_t received = 0;
      std::uint16_t status = 0;
      if (!busy) {
        calls.rx(port, reply, sizeof reply, &received, kBlockedBudgetMs, &status);
        return;
      }
      // Until the process ends.
      for (;;) {
        calls.tx(port, 1, 0x0F, payload, sizeof payload, &status);
        calls.rx(port, reply, sizeof reply, &received, 1, &status);
      }
    }).detach();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}

}  // namespace exit_host
