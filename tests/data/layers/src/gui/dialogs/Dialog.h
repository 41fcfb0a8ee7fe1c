#pragma once
#include "widgets/Widget.h"
#include "mainwindow/Window.h"
