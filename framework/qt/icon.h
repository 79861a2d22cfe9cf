// The windows' icons, from the program's resources.
#pragma once

#include <QIcon>

#include <string>

// The pictures of an icon among the program's resources that a window's icon carries: the
// sizes a window manager draws (up to 48 pixels square). The larger pictures stay undecoded
// (the 256-pixel one alone would be most of the start-up's icon work); desktops take those
// from the icon theme, through the desktop entry the application names.
QIcon IconResource(const std::string& Name);
