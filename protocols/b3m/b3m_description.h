// The B3M protocol as the hosts know it (description.h).
#pragma once

#include "description.h"

namespace protocols::b3m {

extern const Description kDescription;

}  // namespace protocols::b3m
