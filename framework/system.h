// Texts of the program and of its framework: UTF-16 on every platform, converted only where a
// backend hands them to the system. And the code the process ends with.
#pragma once

#include <string>
#include <string_view>

using String = std::u16string;

std::string ToUtf8(std::u16string_view Text);
String FromUtf8(std::string_view Text);

// The code the program's entry returns, and so the process's exit code: 0, or the code of the
// last failure the framework reported that no later handler got past (TApplication).
extern int ExitCode;
