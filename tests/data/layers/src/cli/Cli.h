#pragma once
#include "fileops/Steps.h"
#include "mainwindow/Window.h"
