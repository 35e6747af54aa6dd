// The RS packets a servo sends back, from the tests' own packet rules
// (tests/oracle), and the scripted line's way of sending one in two parts.
#pragma once

#include <utility>

#include "rs_oracle.h"
#include "scripted_fixture.h"

using oracle::rs::acknowledgement;
using oracle::rs::return_packet;

// The header of `reply` `header_after_ms` after each packet written, the rest
// `rest_after_ms` after it.
inline void answer_in_two_parts(Bytes reply, double header_after_ms, double rest_after_ms) {
  scripted::on_write([reply = std::move(reply), header_after_ms, rest_after_ms](const Bytes&) {
    const auto header_end = reply.begin() + oracle::rs::kHeaderSize;
    scripted::reply(Bytes(reply.begin(), header_end), header_after_ms);
    scripted::reply(Bytes(header_end, reply.end()), rest_after_ms);
  });
}
