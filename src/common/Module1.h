#pragma once

// The common routines every part of Tarvok relies on, in one include: path splitting, byte
// arithmetic, the time of day and the responsive wait, the fatal-error report and the guarded
// deletion.

#include "common/ByteArithmetic.h"
#include "common/FatalReport.h"
#include "common/GuardedDelete.h"
#include "common/Wait.h"
#include "os/LocalTime.h"
#include "os/Paths.h"
