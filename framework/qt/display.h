// Opening the display: the QApplication made, or the process ended with one line that says why
// no display could be opened.
#pragma once

#include "../system.h"

#include <functional>

class QApplication;

// Makes the QApplication through Make, which opens the display. When no display can be opened
// (no platform plugin of the name asked for, no X server, one that refuses the connection, one
// that accepts it and never answers, one that goes away meanwhile), says why in one line on
// standard error, "<Title>: no display could be opened: <why>", and ends the process with exit
// code 1. Qt's own messages of the while come afterwards, when the display was opened.
QApplication* OpenDisplay(const std::function<QApplication*()>& Make, const String& Title);
