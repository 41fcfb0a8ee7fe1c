#pragma once
#include "os/Os.h"
#include "fileops/Steps.h"
