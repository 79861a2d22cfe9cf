// UTF-16 text of Windows as UTF-8, for what the tests print.
#pragma once

#include <windows.h>

#include <string>

inline std::string Narrow(const std::wstring& Text)
{
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string Result(Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), Result.data(), Length, nullptr,
                        nullptr);
    return Result;
}
