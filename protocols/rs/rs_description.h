// The RS protocol as the hosts know it (description.h).
#pragma once

#include "description.h"

namespace protocols::rs {

extern const Description kDescription;

}  // namespace protocols::rs
