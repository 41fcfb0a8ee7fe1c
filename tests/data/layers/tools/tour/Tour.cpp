#include "mainwindow/Window.h"
#include "cli/Cli.h"
