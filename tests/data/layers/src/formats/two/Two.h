#pragma once
#include "formats/one/One.h"
#include "formats/Box.h"
