#pragma once
// The search path lookups live in the paths module; this name stays for
// the callers that still include it.
#include "platform/Paths.h"
