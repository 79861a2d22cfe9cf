// The framework's one box, for ShowMessagePos and for errors (implemented in dialogs.cpp).
#pragma once

#include "../system.h"

class QMessageBox;
class QWidget;

// Gives a box its one button, OK: an ordinary button in the accept role, pressed by Enter (the
// default button) and by Escape (the box's escape button), with the text of Qt's own OK and,
// as on a message box of Windows, no picture on it. A standard OK button would take its
// picture from the icon theme, whose index is read and parsed for it: a quarter of a start.
void AddOkButton(QMessageBox& Box);

// Shows the framework's box, modal, with one OK, and returns once it is dismissed: the stop icon
// or none; at X, Y when one of them is not -1, else centred in the work area. Language: the
// text's language (a BCP 47 tag), for assistive technology; empty when it is not known.
void ShowBox(bool StopIcon, const String& Title, const String& Text, QWidget* Owner, int X, int Y,
             const String& Language);
