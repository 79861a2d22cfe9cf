// The Windows answerer's way with task dialogs.
#pragma once

#include <atomic>

// Off (the default): a #32770 box whose OK is a child button window is answered through its
// child windows, as Wine draws task dialogs and as Windows draws its message boxes; one with no
// such button is a task dialog as Windows draws it, read through accessibility and answered with
// TDM_CLICK_BUTTON. On: every #32770 box is taken for a task dialog as Windows draws it, so that
// the way Windows needs can be shown under Wine too.
extern std::atomic<bool> TaskDialogsAsWindowsDrawsThem;
