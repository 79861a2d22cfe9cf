// The native objects behind the framework's classes, on Windows.
#pragma once

struct HWND__;
using TWindowHandle = HWND__*;      // HWND: a form's or a control's window
using TApplicationHandle = HWND__*; // HWND: the application's hidden window
