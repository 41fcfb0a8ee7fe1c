#include "Steps.h"
#include "formats/Box.h"
#include "formats/one/One.h"
#include "zip/Zip.h"
