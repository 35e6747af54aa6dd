// Each fault a servo can be given, as the host sees it on the line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bus_rig.h"

namespace servo_sim {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Protocol and not in the unnamed one below.
void PrintTo(Protocol p, std::ostream* os) {
  *os << (p == Protocol::kRs ? "RS" : "B3M");
}

}  // namespace servo_sim

namespace {

using servo_sim::Fault;
using servo_sim::Protocol;

// RS: servo 1 holds 34 12 at 0x2A and is asked for them.
const Bytes kRsAsk{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};
// The last byte is the XOR of the bytes after the two header bytes: 01^00^2A^02^01^34^12 = 0E.
const Bytes kRsAnswer{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};
// B3M: servo 1 holds 10 27 at 0x2C and is asked for them.
const Bytes kB3mAsk{0x07, 0x03, 0x80, 0x01, 0x2C, 0x02, 0xB9};
// The last byte is the low byte of the sum: 07+83+00+01+10+27 = C2.
const Bytes kB3mAnswer{0x07, 0x83, 0x00, 0x01, 0x10, 0x27, 0xC2};

// A bus with servo 1 alone, holding the bytes that the fixed answers above carry. The base class
// has already started the bus when the memory is set, which is in time because no request has been
// sent yet.
struct Rig : BusRig {
  explicit Rig(Protocol p) : BusRig(p, {1}) {
    if (p == Protocol::kRs) {
      bus.set_memory(1, 0x2A, {0x34, 0x12});
    } else {
      bus.set_memory(1, 0x2C, {0x10, 0x27});
    }
  }
  // Picks the request by the bus's own protocol, so one test body serves both.
  Bytes ask_read(std::size_t expected) const {
    return ask(bus.protocol() == Protocol::kRs ? kRsAsk : kB3mAsk, expected);
  }
};

// Builds a fault inside an expression, as the case table needs. It takes a plain function pointer,
// so the lambdas passed to it must not capture anything.
Fault make(void (*set)(Fault&)) {
  Fault f;
  set(f);
  return f;
}

// One fault and the exact bytes the host should then see; an empty reply stands for silence.
struct FaultCase {
  const char* name;
  Protocol protocol;
  Fault fault;
  Bytes reply;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class SimFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFault, ShapesTheReply) {
  const FaultCase& c = GetParam();
  Rig rig(c.protocol);
  rig.bus.set_fault(1, c.fault);
  // The wait runs on briefly after the expected bytes, so a reply that should be cut but is not
  // shows as too long.
  EXPECT_EQ(rig.ask_read(c.reply.size()), c.reply);
  // A faulty servo still hears the packet.
  EXPECT_EQ(rig.bus.packets_received(1), 1u);
}

// ID, status and command faults go in before the checksum is made, so those replies still check:
// RS with ID 7 gives 0E^01^07 = 08, B3M with status 04 gives C2+04 = C6. A corrupt checksum is the
// right one with all its bits flipped, 0E to F1 and C2 to 3D. Noise is 0xFF bytes in front,
// outside the checksum.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimFault,
    ::testing::Values(
        FaultCase{"RsSilent", Protocol::kRs, make([](Fault& f) { f.silent = true; }), {}},
        FaultCase{"RsChecksum",
                  Protocol::kRs,
                  make([](Fault& f) { f.corrupt_checksum = true; }),
                  {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0xF1}},
        FaultCase{"RsOtherId",
                  Protocol::kRs,
                  make([](Fault& f) { f.reply_id = 7; }),
                  {0xFD, 0xDF, 0x07, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x08}},
        FaultCase{"RsCut",
                  Protocol::kRs,
                  make([](Fault& f) { f.cut_after = 4; }),
                  {0xFD, 0xDF, 0x01, 0x00}},
        FaultCase{"RsNoise",
                  Protocol::kRs,
                  make([](Fault& f) { f.noise = 3; }),
                  {0xFF, 0xFF, 0xFF, 0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}},
        FaultCase{"RsStatus",
                  Protocol::kRs,
                  make([](Fault& f) { f.status = 0x02; }),
                  {0xFD, 0xDF, 0x01, 0x02, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0C}},
        FaultCase{"B3mSilent", Protocol::kB3m, make([](Fault& f) { f.silent = true; }), {}},
        FaultCase{"B3mChecksum",
                  Protocol::kB3m,
                  make([](Fault& f) { f.corrupt_checksum = true; }),
                  {0x07, 0x83, 0x00, 0x01, 0x10, 0x27, 0x3D}},
        FaultCase{"B3mOtherId",
                  Protocol::kB3m,
                  make([](Fault& f) { f.reply_id = 7; }),
                  {0x07, 0x83, 0x00, 0x07, 0x10, 0x27, 0xC8}},
        FaultCase{"B3mCommand",
                  Protocol::kB3m,
                  make([](Fault& f) { f.command = 0x85; }),
                  {0x07, 0x85, 0x00, 0x01, 0x10, 0x27, 0xC4}},
        FaultCase{"B3mCut",
                  Protocol::kB3m,
                  make([](Fault& f) { f.cut_after = 4; }),
                  {0x07, 0x83, 0x00, 0x01}},
        FaultCase{"B3mNoise",
                  Protocol::kB3m,
                  make([](Fault& f) { f.noise = 2; }),
                  {0xFF, 0xFF, 0x07, 0x83, 0x00, 0x01, 0x10, 0x27, 0xC2}},
        FaultCase{"B3mStatus",
                  Protocol::kB3m,
                  make([](Fault& f) { f.status = 0x04; }),
                  {0x07, 0x83, 0x04, 0x01, 0x10, 0x27, 0xC6}},
        // Faults combine: the ID and status are set, the checksum is made
        // wrong, and noise goes in front.
        FaultCase{"B3mCombined",
                  Protocol::kB3m,
                  make(
                      [](Fault& f) {
                        f.reply_id = 7;
                        f.status = 0x04;
                        // The sum with the new ID and status is 07+83+04+07+10+27 = CC, and
                        // flipped it is 33.
                        f.corrupt_checksum = true;
                        f.noise = 1;
                      }),
                  {0xFF, 0x07, 0x83, 0x04, 0x07, 0x10, 0x27, 0x33}}),
    [](const auto& info) { return std::string(info.param.name); });

class SimDelay : public ::testing::TestWithParam<Protocol> {};

TEST_P(SimDelay, ReplyComesAfterTheDelayNotLongAfter) {
  constexpr int kDelayMs = 200;
  Rig rig(GetParam());
  // kDelayMs can be used without a capture because it is constexpr; a capture would keep the
  // lambda from becoming the function pointer that make takes.
  rig.bus.set_fault(1, make([](Fault& f) { f.delay_ms = kDelayMs; }));
  const Bytes& answer = GetParam() == Protocol::kRs ? kRsAnswer : kB3mAnswer;
  // Taken before the send, so the time measured cannot come out shorter than the servo's delay.
  const auto start = std::chrono::steady_clock::now();
  rig.host->send(GetParam() == Protocol::kRs ? kRsAsk : kB3mAsk);
  // Nothing may come in the first 150 of the 200 ms.
  EXPECT_TRUE(rig.host->receive(1, kDelayMs * 3 / 4).empty());
  // By twice the delay from the send at the latest.
  EXPECT_EQ(rig.host->receive(answer.size(), kDelayMs * 5 / 4), answer);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(kDelayMs));
}

TEST_P(SimDelay, StopIsPromptDuringADelay) {
  Rig rig(GetParam());
  rig.bus.set_fault(1, make([](Fault& f) { f.delay_ms = 10000; }));
  rig.host->send(GetParam() == Protocol::kRs ? kRsAsk : kB3mAsk);
  // Gives the bus time to read the request, so that the reply is already waiting out its 10
  // seconds when stop is called.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  rig.bus.stop();
  // Two seconds is ample for a loaded machine, yet far below the delay, so a stop that sat it out
  // would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_FALSE(rig.bus.running());
}

INSTANTIATE_TEST_SUITE_P(Protocols, SimDelay, ::testing::Values(Protocol::kRs, Protocol::kB3m),
                         [](const auto& info) {
                           return info.param == Protocol::kRs ? "Rs" : "B3m";
                         });

// The first answer shows the servo is sound before the fault is set. A default Fault then clears
// it, since set_fault replaces what the servo had and does not add to it.
TEST(SimFaults, ChangeWhileTheBusRuns) {
  Rig rig(Protocol::kRs);
  EXPECT_EQ(rig.ask_read(kRsAnswer.size()), kRsAnswer);
  rig.bus.set_fault(1, make([](Fault& f) { f.silent = true; }));
  EXPECT_TRUE(rig.ask_read(0).empty());
  rig.bus.set_fault(1, Fault{});
  EXPECT_EQ(rig.ask_read(kRsAnswer.size()), kRsAnswer);
}

}  // namespace
