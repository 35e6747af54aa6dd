// The one list of protocols: every program that names, offers or looks up a
// protocol walks it, so a row missing, out of order or inconsistent shows up
// in every tool at once. Each layer's table (the decoder's, the virtual
// bus's) must have a row for every protocol listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "protocol_list.h"

#ifdef SERVO_TEST_TRACE
#include "protocol_decoding.h"
#endif
#ifdef SERVO_TEST_SIM
#include "servo_sim/bus.h"
#endif

namespace {

using protocols::Description;
using protocols::Protocol;

TEST(ProtocolList, ListsEveryProtocolInTheOrderOfItsEnumerators) {
  const auto all = protocols::all();
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->id, static_cast<Protocol>(i)) << all[i]->name;
    EXPECT_EQ(&protocols::description(all[i]->id), all[i]) << all[i]->name;
  }
}

TEST(ProtocolList, FindsEachByItsNameAndNothingElse) {
  std::set<std::string> names;
  for (const Description* d : protocols::all()) {
    EXPECT_TRUE(names.insert(d->name).second) << "two protocols named " << d->name;
    EXPECT_EQ(protocols::find(d->name), d);
    // Names are as typed on command lines: the title is not one.
    if (std::string(d->title) != d->name) {
      EXPECT_EQ(protocols::find(d->title), nullptr);
    }
  }
  for (const char* unknown : {"", "r", "rs ", "RS", "b3", "rsb3m"}) {
    EXPECT_EQ(protocols::find(unknown), nullptr) << '"' << unknown << '"';
  }
}

// The tools' messages name the protocols from the list: the text must stay
// what it has always been.
TEST(ProtocolList, NamesThemAsTheToolsMessagesDo) {
  EXPECT_EQ(protocols::names("|"), "rs|b3m");
  EXPECT_EQ(protocols::names(" or "), "rs or b3m");
}

// The build names each bus tool <name>-bus (cmake/ServoProtocols.cmake).
TEST(ProtocolList, EachToolIsNamedForItsProtocol) {
  for (const Description* d : protocols::all()) {
    EXPECT_EQ(std::string(d->tool), std::string(d->name) + "-bus");
  }
}

TEST(ProtocolList, RatesRiseAndTheDefaultAndCommonOnesAreAmongThemAll) {
  for (const Description* d : protocols::all()) {
    SCOPED_TRACE(d->name);
    const auto all = d->all_rates;
    const auto common = d->common_rates;
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), std::less_equal<>{}));
    EXPECT_TRUE(std::is_sorted(common.begin(), common.end(), std::less_equal<>{}));
    EXPECT_NE(std::find(all.begin(), all.end(), d->default_baud), all.end());
    for (std::int32_t rate : common) EXPECT_NE(std::find(all.begin(), all.end(), rate), all.end());
  }
}

// A write reaches no further than the addresses a one-byte field names, and
// a transaction's line bytes grow with its data.
TEST(ProtocolList, LimitsAndLineBytesAreConsistent) {
  for (const Description* d : protocols::all()) {
    SCOPED_TRACE(d->name);
    EXPECT_GT(d->max_read_length, 0);
    EXPECT_GT(d->max_write_length, 0);
    EXPECT_LE(d->max_write_length, d->write_end);
    EXPECT_LE(d->write_end, 256);
    EXPECT_LT(d->example_address, d->write_end);
    EXPECT_LT(d->read_line_bytes(1), d->read_line_bytes(2));
    EXPECT_LT(d->write_line_bytes(1), d->write_line_bytes(2));
    EXPECT_FALSE(d->ping_payload.empty());
    EXPECT_GT(d->identified_after, 0u);
  }
}

#ifdef SERVO_TEST_TRACE
TEST(ProtocolList, TheDecoderHasARowForEachProtocol) {
  for (const Description* d : protocols::all()) {
    const servo_trace::Decoding& decoding = servo_trace::decoding_of(d->id);
    EXPECT_EQ(decoding.protocol, d->id) << d->name;
    EXPECT_NE(decoding.command, decoding.reply) << d->name;
    EXPECT_EQ(&servo_trace::decoding_of(decoding.command), &decoding) << d->name;
    EXPECT_EQ(&servo_trace::decoding_of(decoding.reply), &decoding) << d->name;
  }
}
#endif

#ifdef SERVO_TEST_SIM
// A protocol without its servo rules ends the bus's construction.
TEST(ProtocolList, TheVirtualBusServesEachProtocol) {
  for (const Description* d : protocols::all()) {
    servo_sim::Bus bus(d->id);
    EXPECT_EQ(bus.protocol(), d->id) << d->name;
  }
}
#endif

}  // namespace
