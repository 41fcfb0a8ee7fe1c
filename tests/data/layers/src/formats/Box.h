#pragma once
#include "formats/one/One.h"
#include "formats/two/Two.h"
