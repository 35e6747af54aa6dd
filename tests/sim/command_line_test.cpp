// servo-sim's command line: what each option sets, and the message a user
// reads for each mistake, word for word, since scripts and people match them.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"

namespace {

using servo_sim::Protocol;
using servo_sim::tool::Options;
using servo_sim::tool::parse_command_line;

// Runs the parser as main would, and hands back either the options or the message for the user.
// The vector is taken by value, so adding the program name leaves the caller's list as it was.
std::variant<Options, std::string> parse(std::vector<const char*> args) {
  // The parser gets an argv whose first entry is the program's name, so the arguments under test
  // have to start at index 1.
  args.insert(args.begin(), "servo-sim");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// For command lines that must be accepted. A refusal is recorded as a failure with its message,
// and default options are returned so that the caller can go on. ADD_FAILURE is used because a
// fatal assertion needs a function that returns void.
Options parsed(std::vector<const char*> args) {
  auto result = parse(std::move(args));
  if (auto* message = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << "refused: " << *message;
    return {};
  }
  return std::get<Options>(result);
}

// Options are given both as two arguments and joined with an equals sign, and numbers both in hex
// and in decimal, so that each form is read at least once.
TEST(SimCommandLine, EveryOptionLandsWhereTheBusTakesIt) {
  const Options o = parsed({"--fault", "3:command=0x84,delay=50", "--protocol=b3m", "--id", "0",
                            "--id=3", "--id", "0", "--memory", "0:0x2C=0x10,39", "--link",
                            "/tmp/bus", "--baud", "1500000", "--until-eof", "--verbose"});
  EXPECT_EQ(o.protocol, Protocol::kB3m);
  EXPECT_EQ(o.ids, (std::vector<std::uint8_t>{0, 3})) << "a repeated --id is one servo";
  // Fatal, since at(3) below would throw if the fault had been dropped.
  ASSERT_EQ(o.faults.count(3), 1u);
  // The fault came before --protocol: it is read once the protocol is known.
  EXPECT_EQ(o.faults.at(3).command, 0x84);
  EXPECT_EQ(o.faults.at(3).delay_ms, 50);
  // Fatal as well, because the checks below index the first entry.
  ASSERT_EQ(o.memory.size(), 1u);
  EXPECT_EQ(o.memory[0].id, 0);
  EXPECT_EQ(o.memory[0].address, 0x2C);
  EXPECT_EQ(o.memory[0].bytes, (std::vector<std::uint8_t>{0x10, 39}));
  EXPECT_EQ(o.link, "/tmp/bus");
  EXPECT_TRUE(o.until_eof);
  EXPECT_TRUE(o.verbose);
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
}

// Servo 1 is given two --fault options. The second must add to the first and not replace it, so
// silent still holds beside the checksum, cut and noise faults. Servo 2's faults are kept apart
// under its own ID.
TEST(SimCommandLine, FaultKindsAddUpPerServo) {
  const Options o =
      parsed({"--protocol", "rs", "--id", "1", "--id", "2", "--fault", "1:silent", "--fault",
              "1:checksum,cut=4,noise=3", "--fault", "2:id=9,status=0x02"});
  EXPECT_EQ(o.protocol, Protocol::kRs);
  const auto& one = o.faults.at(1);
  EXPECT_TRUE(one.silent);
  EXPECT_TRUE(one.corrupt_checksum);
  EXPECT_EQ(one.cut_after, 4u);
  EXPECT_EQ(one.noise, 3u);
  // The faulted reply ID may be one that no servo on the bus has: 9 is accepted here although only
  // 1 and 2 were added.
  EXPECT_EQ(o.faults.at(2).reply_id, 9);
  EXPECT_EQ(o.faults.at(2).status, 0x02);
}

// The defaults come first, from a command line with nothing but the required options, then each
// line setting is changed from its default, so a setting that is ignored cannot pass by chance.
TEST(SimCommandLine, TheLineIsTimedUnlessToldOtherwise) {
  const Options plain = parsed({"--protocol", "rs", "--id", "1"});
  EXPECT_FALSE(plain.line.instant);
  EXPECT_FALSE(plain.line.echo);
  EXPECT_EQ(plain.line.mismatch, servo_sim::Mismatch::kSilent);
  EXPECT_EQ(plain.line.turnaround, std::chrono::microseconds(100));
  EXPECT_TRUE(plain.rates.empty());
  EXPECT_TRUE(plain.clashes.empty());
  EXPECT_EQ(plain.model, servo_sim::Model::kMemory) << "servos are memory only unless asked";
  EXPECT_FALSE(plain.tick);

  // In --rate-of=1=0x1C200 only the first equals sign ends the option's name; the rest, 1=0x1C200,
  // is the value and is split again into servo and rate. 0x1C200 is 115200. Servo 3 gets 9600 and
  // then 19200, and the later one must be kept.
  const Options o = parsed({"--protocol",
                            "rs",
                            "--id",
                            "1",
                            "--id",
                            "3",
                            "--rate-of",
                            "3=9600",
                            "--rate-of=1=0x1C200",
                            "--rate-of",
                            "3=19200",
                            "--clash",
                            "3",
                            "--clash",
                            "3",
                            "--instant",
                            "--echo",
                            "--mismatch",
                            "garbage",
                            "--turnaround-us",
                            "250"});
  EXPECT_EQ(o.rates, (std::map<std::uint8_t, std::uint32_t>{{1, 115200}, {3, 19200}}))
      << "the last rate given for a servo counts";
  EXPECT_EQ(o.clashes, (std::vector<std::uint8_t>{3, 3})) << "each --clash is one more servo";
  EXPECT_TRUE(o.line.instant);
  EXPECT_TRUE(o.line.echo);
  EXPECT_EQ(o.line.mismatch, servo_sim::Mismatch::kGarbage);
  EXPECT_EQ(o.line.turnaround, std::chrono::microseconds(250));
}

TEST(SimCommandLine, MovingServosRunOnTheWallClockOrATick) {
  const Options wall = parsed({"--protocol", "rs", "--id", "1", "--model", "moving"});
  EXPECT_EQ(wall.model, servo_sim::Model::kMoving);
  // No tick means the wall clock; a tick is set only when --tick-ms is given.
  EXPECT_FALSE(wall.tick);
  const Options ticking =
      parsed({"--tick-ms", "20", "--protocol", "b3m", "--id", "0", "--model=moving"});
  EXPECT_EQ(ticking.tick, std::chrono::milliseconds(20)) << "read once the model is known";
  // A repeated --model is no mistake: the last one counts, so these servos end as memory only.
  EXPECT_EQ(
      parsed({"--protocol", "rs", "--id", "1", "--model", "moving", "--model", "memory"}).model,
      servo_sim::Model::kMemory);
}

// Asking for help or the version lifts the demand for --protocol and --id. The third line has a
// protocol but no ID, which without --help would be refused.
TEST(SimCommandLine, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(parsed({"--help"}).help);
  EXPECT_TRUE(parsed({"-h"}).help);
  EXPECT_TRUE(parsed({"--protocol", "rs", "--help"}).help);
  EXPECT_TRUE(parsed({"--version"}).version);
}

// Each case holds the arguments and the full message expected for them. Adding an option or
// rewording a message means changing this table too.
TEST(SimCommandLine, EachMistakeIsNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Apart from the first, which lacks both required options and must name the protocol, each case
  // has one mistake, so the message cannot depend on which is found first. Several sit just past a
  // limit: servo ID 255 where 254 is the highest, a reply ID of 256 where 255 is, ticks of 0 and
  // 60001 around the range 1 to 60000. Two bytes at 0xFF would need address 256, so that write is
  // refused whole.
  const Case cases[] = {
      {{}, "--protocol rs|b3m is required"},
      {{"--id", "1"}, "--protocol rs|b3m is required"},
      {{"--protocol", "rs"}, "at least one --id is required"},
      {{"--protocol", "dxl", "--id", "1"}, "--protocol is rs or b3m, not \"dxl\""},
      {{"--protocol", "rs", "--id", "255"}, "a servo ID is a number from 0 to 254: \"255\""},
      {{"--protocol", "rs", "--id", "one"}, "a servo ID is a number from 0 to 254: \"one\""},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:wobble"}, "unknown fault \"wobble\""},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:silent=1"},
       "fault \"silent\" takes no value"},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:delay"}, "fault \"delay\" wants a value"},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:delay=soon"},
       "delay is a number of milliseconds: \"soon\""},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:cut=-1"}, "cut is a byte count: \"-1\""},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:id=256"},
       "id must be a number from 0 to 255: \"256\""},
      {{"--protocol", "rs", "--id", "1", "--fault", "1:command=1"},
       "an rs reply has no command byte to fault"},
      {{"--protocol", "rs", "--id", "1", "--fault", "2:silent"},
       "--fault names servo 2, which has no --id"},
      {{"--protocol", "rs", "--id", "1", "--fault", "1"}, "--fault wants ID:..., not \"1\""},
      {{"--protocol", "rs", "--id", "1", "--memory", "1:0x10"},
       "--memory wants ID:ADDR=B[,B...], not \"1:0x10\""},
      {{"--protocol", "rs", "--id", "1", "--memory", "1:0xFF=1,2"},
       "--memory 1:0xFF=1,2 runs past address 255"},
      {{"--protocol", "rs", "--id", "1", "--memory", "1:0=300"},
       "a memory byte must be a number from 0 to 255: \"300\""},
      {{"--protocol", "rs", "--id", "1", "--memory", "2:0=1"},
       "--memory names servo 2, which has no --id"},
      {{"--protocol", "rs", "--id", "1", "--link", ""}, "--link wants a path"},
      {{"--protocol", "rs", "--id", "1", "--baud", "fast"}, "--baud wants a number"},
      {{"--protocol", "rs", "--id", "1", "--link"}, "--link wants a value"},
      {{"--protocol", "rs", "--id"}, "--id wants a value"},
      {{"--protocol", "rs", "--id", "1", "--verbose=1"}, "--verbose takes no value"},
      {{"--protocol", "rs", "--id", "1", "--wobble"}, "unknown argument \"--wobble\""},
      {{"--protocol", "rs", "--id", "1", "--rate-of", "1"}, "--rate-of wants ID=RATE, not \"1\""},
      {{"--protocol", "rs", "--id", "1", "--rate-of", "1=0"},
       "a rate is a number of baud above 0: \"0\""},
      {{"--protocol", "rs", "--id", "1", "--rate-of", "2=9600"},
       "--rate-of names servo 2, which has no --id"},
      {{"--protocol", "rs", "--id", "1", "--clash", "2"},
       "--clash names servo 2, which has no --id"},
      {{"--protocol", "rs", "--id", "1", "--mismatch", "loud"},
       "--mismatch is silent or garbage, not \"loud\""},
      {{"--protocol", "rs", "--id", "1", "--turnaround-us", "-5"},
       "--turnaround-us is a number of microseconds up to 1000000: \"-5\""},
      {{"--protocol", "rs", "--id", "1", "--instant=1"}, "--instant takes no value"},
      {{"--protocol", "rs", "--id", "1", "extra"}, "unknown argument \"extra\""},
      {{"--protocol", "rs", "--id", "1", "--model", "real"},
       "--model is memory or moving, not \"real\""},
      {{"--protocol", "rs", "--id", "1", "--model", "moving", "--tick-ms", "0"},
       "--tick-ms is a number of milliseconds from 1 to 60000: \"0\""},
      {{"--protocol", "rs", "--id", "1", "--model", "moving", "--tick-ms", "60001"},
       "--tick-ms is a number of milliseconds from 1 to 60000: \"60001\""},
      {{"--protocol", "rs", "--id", "1", "--tick-ms", "10"}, "--tick-ms is for --model moving"},
  };
  for (const Case& c : cases) {
    // The arguments are joined only to show in a failure which case it was.
    std::string joined;
    for (const char* a : c.args) joined += std::string(" ") + a;
    const auto result = parse(c.args);
    const auto* message = std::get_if<std::string>(&result);
    // Fatal, because the message is dereferenced next; a command line wrongly accepted therefore
    // ends the loop, and the cases after it are not run.
    ASSERT_NE(message, nullptr) << "accepted:" << joined;
    // The whole text is compared, not a part of it. A wrong message does not end the loop, so one
    // run shows all the wordings that differ up to any accepted case.
    EXPECT_EQ(*message, c.message) << "for:" << joined;
  }
}

}  // namespace
