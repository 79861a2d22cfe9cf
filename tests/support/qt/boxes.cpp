#include "boxes.h"

#include "framework/qt/native.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Whether Box keeps input from the window Other: a click on Other, delivered as the platform
// delivers the user's (through Qt's window-system interface), reaches none of its widgets.
bool Blocks(const QWidget& Box, const QWidget& Other)
{
    struct TPressSeen : QObject
    {
        const QWidget* Other = nullptr;
        bool Seen = false;
        bool eventFilter(QObject* Receiver, QEvent* Event) override
        {
            auto* Widget = qobject_cast<QWidget*>(Receiver);
            if (Event->type() == QEvent::MouseButtonPress && Widget &&
                (Widget == Other || Other->isAncestorOf(Widget)))
                Seen = true;
            return false;
        }
    } Press;
    Press.Other = &Other;
    if (QWindow* Window = Other.windowHandle()) {
        qApp->installEventFilter(&Press);
        QTest::mouseClick(Window, Qt::LeftButton, {}, QPoint(1, 1));
        qApp->removeEventFilter(&Press);
    }
    return !Press.Seen;
}

// The box's button in the accept role: its OK.
QAbstractButton* OkOf(const QMessageBox& Box)
{
    for (QAbstractButton* Button : Box.buttons())
        if (Box.buttonRole(Button) == QMessageBox::AcceptRole)
            return Button;
    return nullptr;
}

} // namespace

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
        TBox Seen;
        Seen.Class = FromQ(QString::fromLatin1(Box->metaObject()->className()));
        Seen.Title = FromQ(Box->windowTitle());
        Seen.Text = FromQ(Box->text());
        Seen.StopIcon = Box->icon() == QMessageBox::Critical;
        QRect Frame = Box->frameGeometry();
        Seen.Left = Frame.x();
        Seen.Top = Frame.y();
        Seen.Width = Frame.width();
        Seen.Height = Frame.height();
        for (QWidget* Other : QApplication::topLevelWidgets())
            if (Other != Box && Other->isVisible() && Other->isEnabled() && !Blocks(*Box, *Other))
                ++Seen.EnabledOthers;
        Impl->Boxes.push_back(Seen);
        if (QAbstractButton* Ok = OkOf(*Box))
            Ok->click();
    });
    Impl->Timer.start(20);
}

TBoxAnswerer::~TBoxAnswerer() = default;

std::vector<TBox> TBoxAnswerer::Boxes() const
{
    return Impl->Boxes;
}
