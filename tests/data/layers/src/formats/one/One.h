#pragma once
#include "zip/Zip.h"
