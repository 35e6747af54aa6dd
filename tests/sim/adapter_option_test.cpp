// servo-sim's --adapter: each kind with its defaults and settings, and the
// message a user reads for each mistake, word for word.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "command_line.h"

namespace {

using servo_sim::Adapter;
using servo_sim::tool::Options;
using servo_sim::tool::parse_command_line;

// Puts the arguments under test after a command line that is complete without them, so the
// outcome, parsed options or the message of a refusal, depends on them alone.
std::variant<Options, std::string> with_adapter(std::vector<const char*> more) {
  std::vector<const char*> args = {"servo-sim", "--protocol", "rs", "--id", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// Gives the adapter the arguments lead to. A refusal is recorded as a failure and yields a default
// Adapter, which equals the byte-paced one, so for those cases the recorded failure is what tells
// a refusal from success.
Adapter adapter_of(std::vector<const char*> more) {
  auto result = with_adapter(std::move(more));
  if (auto* message = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << "refused: " << *message;
    return {};
  }
  return std::get<Options>(result).line.adapter;
}

TEST(SimAdapterOption, EachKindWithItsDefaultsAndSettings) {
  EXPECT_EQ(adapter_of({}), Adapter{}) << "byte by byte unless told";
  EXPECT_EQ(adapter_of({}).kind, Adapter::Kind::kBytePaced);
  EXPECT_EQ(adapter_of({"--adapter", "byte"}), Adapter{});

  const Adapter uart = adapter_of({"--adapter", "uart"});
  EXPECT_EQ(uart.kind, Adapter::Kind::kUart);
  EXPECT_EQ(uart.fifo_trigger, 8u);
  EXPECT_EQ(uart.timeout_chars, 4);
  // Also covers the --adapter=value form, settings in the reverse order and a hexadecimal number:
  // 0xE is 14.
  const Adapter set_uart = adapter_of({"--adapter=uart:timeout=2,trigger=0xE"});
  EXPECT_EQ(set_uart.fifo_trigger, 14u);
  EXPECT_EQ(set_uart.timeout_chars, 2);

  const Adapter usb = adapter_of({"--adapter", "usb"});
  EXPECT_EQ(usb.kind, Adapter::Kind::kUsb);
  EXPECT_EQ(usb.latency, std::chrono::milliseconds(16));
  EXPECT_EQ(usb.packet_bytes, 62u);
  // The second --adapter replaces the first whole instead of adding to it: latency goes back to 16
  // although the first one set it to 1.
  const Adapter set_usb = adapter_of({"--adapter", "usb:latency=1", "--adapter", "usb:packet=510"});
  EXPECT_EQ(set_usb.latency, std::chrono::milliseconds(16)) << "the last --adapter counts whole";
  EXPECT_EQ(set_usb.packet_bytes, 510u);
  EXPECT_EQ(adapter_of({"--adapter", "usb:latency=1"}).latency, std::chrono::milliseconds(1));
}

TEST(SimAdapterOption, EachMistakeIsNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // The numbers sit at or near the edges of their ranges: latency 0 is just below 1, packet 511
  // just above 510. Others lack a value, have a fraction or a 0x without digits, or name a setting
  // of the other kind, as trigger does for usb. A bare colon counts as one setting with an empty
  // name. The quoted part of a message is the piece as typed, not the whole argument.
  const Case cases[] = {
      {{"--adapter", "serial"},
       "--adapter is byte, uart[:trigger=N,timeout=CHARS] or usb[:latency=MS,packet=N], not "
       "\"serial\""},
      {{"--adapter", "byte:latency=1"}, "--adapter byte takes no settings"},
      {{"--adapter", "usb:trigger=8"},
       "--adapter usb has no setting \"trigger\": it takes latency= and packet="},
      {{"--adapter", "uart:"},
       "--adapter uart has no setting \"\": it takes trigger= and timeout="},
      {{"--adapter", "usb:latency=0"},
       "latency is a whole number of milliseconds from 1 to 255: \"latency=0\""},
      {{"--adapter", "usb:latency"},
       "latency is a whole number of milliseconds from 1 to 255: \"latency\""},
      {{"--adapter", "usb:latency=1.5"},
       "latency is a whole number of milliseconds from 1 to 255: \"latency=1.5\""},
      {{"--adapter", "usb:packet=511"},
       "packet is a whole number of bytes from 1 to 510: \"packet=511\""},
      {{"--adapter", "uart:trigger=-1"},
       "trigger is a whole number of bytes from 1 to 256: \"trigger=-1\""},
      {{"--adapter", "uart:timeout=0x"},
       "timeout is a whole number of character times from 1 to 255: \"timeout=0x\""},
      {{"--adapter", "usb", "--instant"},
       "--adapter gathers bytes in time, and an --instant line takes none"},
      {{"--adapter"}, "--adapter wants a value"},
  };
  for (const Case& c : cases) {
    // Only for the failure messages: the extra arguments as they would stand on the command line.
    std::string joined;
    for (const char* a : c.args) joined += std::string(" ") + a;
    const auto result = with_adapter(c.args);
    const auto* message = std::get_if<std::string>(&result);
    // Must be an ASSERT, since message is null when the arguments were accepted and is
    // dereferenced next. It ends the test at that case, while a wrong text below lets the
    // remaining cases run.
    ASSERT_NE(message, nullptr) << "accepted:" << joined;
    EXPECT_EQ(*message, c.message) << "for:" << joined;
  }
}

}  // namespace
