#include "boxes.h"

#include "framework/qt/qtapi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// A timer of the test's thread: it fires inside the boxes' own event loops.
struct TBoxAnswerer::TImpl
{
    QTimer Timer;
    std::vector<TBox> Boxes;
};

TBoxAnswerer::TBoxAnswerer() : Impl(std::make_unique<TImpl>())
{
    QObject::connect(&Impl->Timer, &QTimer::timeout, [this] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible())
            return;
        Impl->Boxes.push_back(
            {FromQ(Box->windowTitle()), FromQ(Box->text()), Box->icon() == QMessageBox::Critical});
        if (QAbstractButton* Ok = Box->button(QMessageBox::Ok))
            Ok->click();
    });
    Impl->Timer.start(20);
}

TBoxAnswerer::~TBoxAnswerer() = default;

std::vector<TBox> TBoxAnswerer::Boxes() const
{
    return Impl->Boxes;
}
