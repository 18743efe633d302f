#pragma once

// Public interface of the Strongbox archive storage library.

#include "sbarchive.h"
#include "sbguids.h"
#include "sbhost.h"
#include "sbtypes.h"
