// Texts of the program and of its framework: UTF-16 on every platform, converted only where a
// backend hands them to the system. And the code the process ends with.
#pragma once

#include <string>
#include <string_view>

using String = std::u16string;

std::string ToUtf8(std::u16string_view Text);
String FromUtf8(std::string_view Text);
// Value in decimal digits, after a minus sign when it is negative.
std::string DecimalText(int Value);

// The code the program's entry returns, and so the process's exit code: 0, or the code of the
// last failure the framework reported that no later handler got past (TApplication).
extern int ExitCode;

// The framework's own exit codes, beside 0, 1 and a failure's code (3, 5, 32, ...): codes that
// no failure of a file gives, on either system.
// Another copy of the program runs: this one did nothing and said so.
constexpr int ExitAnotherCopyRuns = 75;
// The program's work was done and its message shown (ShowMessagePos), and the process was then
// ended from outside before it got to its end: the session ended, the display went away, or a
// signal to end came (SIGTERM, SIGINT, SIGHUP).
constexpr int ExitEndedAfterItsMessage = 76;

// From here on a process ended from outside has done its work: ShowMessagePos calls it as the
// message comes up.
void MessageShown();
// The code a process ended from outside ends with: 1 until MessageShown, then
// ExitEndedAfterItsMessage. Safe to call from a signal handler.
int OutsideEndCode();
