// Qt as the backend uses it.
#pragma once

#include "../system.h"

#include <QIcon>
#include <QString>

#include <string>

class QFontMetrics;
class QMessageBox;
class QWidget;

inline QString ToQ(const String& Text)
{
    return QString::fromUtf16(Text.data(), qsizetype(Text.size()));
}

inline String FromQ(const QString& Text)
{
    return String(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

// The window a dialog of the application belongs to: the active form's, else the active
// window, else none.
QWidget* DialogOwner();

// Gives a box its one button, OK: an ordinary button in the accept role, pressed by Enter (the
// default button) and by Escape (the box's escape button), with the text of Qt's own OK and,
// as on a message box of Windows, no picture on it. A standard OK button would take its
// picture from the icon theme, whose index is read and parsed for it: a quarter of a start.
void AddOkButton(QMessageBox& Box);

// Shows the framework's box, modal, with one OK, and returns once it is dismissed: the stop icon
// or none; at X, Y when one of them is not -1, else centred in the work area. Language: the
// text's language, for assistive technology; empty when it is not known.
void ShowBox(bool StopIcon, const String& Title, const String& Text, QWidget* Owner, int X, int Y,
             const char* Language);

// How wide a top-level window of the title Title must be for a window manager to show the whole
// title in its title bar. The window manager draws the title in a face of its own, which the
// program cannot know (a bold one, often larger than a dialog's text), between its buttons
// (about as wide as the title bar is high each: an icon, minimise, maximise, close) and a
// margin: the title is measured in the face Metrics (the window's own, already loaded: loading
// another face only to measure the title would cost a tenth of the whole start) and given half
// as much again. A window manager draws in the X server's resolution when the desktop sets none
// for its programs (no Xft.dpi), where Qt keeps 96 dpi: the measure is then scaled by the
// server's resolution against Qt's. On Wayland the title bar is Qt's own (its decorations), whose
// title is centred across the whole bar.
int TitleWidth(const QString& Title, const QFontMetrics& Metrics);

// Names the class of the application's windows (WM_CLASS on X) after the executable's file name
// FileName, for a desktop that groups windows by it: Qt names it after the application, and an
// application whose name is empty would have none.
void NameWindowClass(const QString& FileName);

// Tells assistive technology what the framework's windows are, where Qt says less.
void DescribeForAccessibility();

// The property of a box that holds the language of its text (a BCP 47 tag: "cs", "en"), which
// assistive technology is told; none when it is not known.
inline constexpr char TextLanguageProperty[] = "textLanguage";

// The pictures of an icon among the program's resources that a window's icon carries: the
// sizes a window manager draws (up to 48 pixels square). The larger pictures stay undecoded
// (the 256-pixel one alone would be most of the start-up's icon work); desktops take those
// from the icon theme, through the desktop entry the application names.
QIcon IconResource(const std::string& Name);
