#include "boxes.h"

#include "framework/qt/qtapi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Whether a modal Box keeps input from the window Other, as Qt's modality says: every window
// for an application-modal box, its parent's window for a window-modal one.
bool Blocks(const QWidget& Box, const QWidget& Other)
{
    switch (Box.windowModality()) {
    case Qt::ApplicationModal: return true;
    case Qt::WindowModal:
        for (const QWidget* Parent = Box.parentWidget(); Parent; Parent = Parent->parentWidget())
            if (Parent->window() == &Other)
                return true;
        return false;
    default: return false;
    }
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
