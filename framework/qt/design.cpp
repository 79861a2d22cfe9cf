#include "../design.h"

#include <QFile>

std::string LoadDesignResource(const std::string& ResourceName)
{
    QFile Resource(QStringLiteral(":/") + QString::fromStdString(ResourceName));
    if (!Resource.open(QIODevice::ReadOnly))
        throw EReadError(FromUtf8("Resource " + ResourceName + " not found"));
    QByteArray Data = Resource.readAll();
    return std::string(Data.constData(), size_t(Data.size()));
}
