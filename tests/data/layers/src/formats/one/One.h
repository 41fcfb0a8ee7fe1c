#pragma once
#include "zip/Zip.h"
#include "formats/Face.h"
