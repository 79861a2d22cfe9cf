// Qt as the backend uses it.
#pragma once

#include "../system.h"

#include <QIcon>
#include <QString>

#include <string>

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

// Every picture of an icon among the program's resources.
QIcon IconResource(const std::string& Name);
