#include "session.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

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
            std::_Exit(OutsideEndCode());
        return false;
    }
};

void EndHere(int)
{
    _exit(OutsideEndCode());
}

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

void EndOnSignals()
{
    struct sigaction End = {};
    End.sa_handler = EndHere;
    sigemptyset(&End.sa_mask);
    for (int Signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(Signal, &End, nullptr);
}
