// UTF-16 text of Windows as UTF-8, for what the tests print, and UTF-8 as UTF-16 for Windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

inline std::string Narrow(const std::wstring& Text)
{
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string Result(Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), Result.data(), Length, nullptr,
                        nullptr);
    return Result;
}

inline std::wstring Widen(std::string_view Text)
{
    if (Text.empty())
        return {};
    int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring Result(Length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), Result.data(), Length);
    return Result;
}
