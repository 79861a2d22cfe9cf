#include "session.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>

#include <cstdlib>

namespace {

// Qt hands the session manager's order to die to the application as a request to quit; the
// framework itself never asks Qt to quit (its loops are ended by Terminate).
class TSessionEnd : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == qApp && Event->type() == QEvent::Quit)
            std::_Exit(1);
        return false;
    }
};

void NeverRestart(QSessionManager& Manager)
{
    Manager.setRestartHint(QSessionManager::RestartNever);
}

} // namespace

void JoinSession(QApplication& App)
{
    App.installEventFilter(new TSessionEnd(&App));
    // Before the state is saved and before Qt sends the properties: both ask.
    QObject::connect(&App, &QGuiApplication::commitDataRequest, NeverRestart);
    QObject::connect(&App, &QGuiApplication::saveStateRequest, NeverRestart);
}
