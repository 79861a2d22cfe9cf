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
    // The hint has to be set before Qt sends the client's properties, which it does at the end
    // of every save the manager asks for. Qt asks the application through one of two signals or
    // both, by the kind of save: a global one (SmSaveGlobal: the user's data) through
    // commitDataRequest alone, a local one (SmSaveLocal: the program's own state) through
    // saveStateRequest alone, one of both kinds through the two; a checkpoint as a logout.
    // With only one of them connected, a save of the other kind would leave the hint at Qt's
    // default, to be started again.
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
