#include "os/Os.h"
