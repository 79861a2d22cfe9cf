// Texts as Qt takes them: the framework's UTF-16 strings to and from QString, unchanged.
#pragma once

#include "../system.h"

#include <QString>

inline QString ToQ(const String& Text)
{
    return QString::fromUtf16(Text.data(), qsizetype(Text.size()));
}

inline String FromQ(const QString& Text)
{
    return String(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}
