#include "icon.h"

#include <QImageReader>
#include <QPixmap>

namespace {
constexpr int LargestWindowIcon = 48;
}

QIcon IconResource(const std::string& Name)
{
    QImageReader Reader(QStringLiteral(":/") + QString::fromStdString(Name), "ico");
    QIcon Icon;
    for (int i = 0; i < Reader.imageCount(); ++i) {
        Reader.jumpToImage(i);
        if (Reader.size().width() > LargestWindowIcon)
            continue; // read from the icon's directory, so the picture is never decoded
        QImage Image = Reader.read();
        if (!Image.isNull())
            Icon.addPixmap(QPixmap::fromImage(Image));
    }
    return Icon;
}
