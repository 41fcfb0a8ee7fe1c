#pragma once
#include "common/Common.h"
#include "dialogs/Dialog.h"
