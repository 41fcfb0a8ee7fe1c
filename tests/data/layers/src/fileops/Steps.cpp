#include "Steps.h"
