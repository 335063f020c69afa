// The store's errors are the program's one error type (`text/error.h`),
// named here as the store's code has always named them.
#pragma once

#include "text/error.h"

namespace store {

using outcome::Error;
using outcome::ErrorCode;

}  // namespace store
