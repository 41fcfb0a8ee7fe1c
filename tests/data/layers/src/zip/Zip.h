#pragma once
#include "os/Os.h"
