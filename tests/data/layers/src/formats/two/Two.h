#pragma once
#include "formats/one/One.h"
