// How the simulated device and the command line report what went wrong: an operation that can
// fail answers a Result (support/result.h), either its value or an Error that says, in one
// sentence a user can act on, what is wrong. The command line turns an Error into one line on
// stderr and an exit status (see tools/commands/command.h).
#pragma once

#include "support/result.h"

namespace sim {

using support::Error;
using support::failure;
using support::Result;
using support::Status;
using support::usageError;

}  // namespace sim
