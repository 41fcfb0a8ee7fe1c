#pragma once
#include "common/Common.h"
#include "../os/Os.h"
#include "Missing.h"
