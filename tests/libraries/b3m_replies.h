// The B3M packets a servo sends and the library is expected to send, from the
// tests' own packet rules (tests/oracle).
#pragma once

#include "b3m_oracle.h"

using oracle::b3m::command_packet;
using oracle::b3m::framed;
using oracle::b3m::reply_packet;
