// Texts of the program and of its framework: UTF-16 on every platform, converted only where a
// backend hands them to the system.
#pragma once

#include <string>
#include <string_view>

using String = std::u16string;

std::string ToUtf8(std::u16string_view Text);
String FromUtf8(std::string_view Text);
