#pragma once
#include "dialogs/Dialog.h"
#include "cli/Cli.h"
