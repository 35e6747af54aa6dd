// The virtual bus's table of protocols: each one's servo rules, one row each.
#include "protocol_rules.h"

#include <cstdlib>

#include "b3m_servo.h"
#include "rs_servo.h"

namespace servo_sim {

const ProtocolRules& rules_for(Protocol protocol) {
  static const ProtocolRules* const kRules[] = {&rs::rules(), &b3m::rules()};
  for (const ProtocolRules* rules : kRules) {
    if (rules->protocol == protocol) return *rules;
  }
  // Every protocol has its row: one without is a protocol half added.
  std::abort();
}

}  // namespace servo_sim
