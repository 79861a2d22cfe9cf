// A robot at the keyboard of the program, linked into a build of the unchanged Setup.cpp: it starts
// with the application object (a start-up function of Qt's), answers every message box with its
// OK button and, while the main window is up and no box is, takes the steps named in the
// environment variable SETUP_ROBOT_STEPS (one a line) one after the other:
//   describe       reports the main window and its buttons
//   mkdir=PATH     makes the folder PATH
//   click          clicks the button "Setup" with the mouse
//   close          closes the main window
//   queue=KIND:N   right after the next OK it presses, puts N presses of Setup into Qt's queue
//                  of posted events: KIND keys (Enter to the main window, which hands them to
//                  its focus, Setup, as it does the window system's) or clicks (on Setup)
// What the robot sees goes to standard output, one JSON object a line; the last, "returned", is
// written once the program's main has returned.
#include "Unit1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

void Emit(const QJsonObject& Event)
{
    QByteArray Line = QJsonDocument(Event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(Line.data(), 1, size_t(Line.size()), stdout);
    std::fflush(stdout);
}

// A robot that does not get through its steps ends the process rather than leave it hanging.
constexpr unsigned WatchdogSeconds = 40;

void OnWatchdog(int)
{
    static const char Line[] = "{\"event\":\"timeout\"}\n";
    (void)!write(STDOUT_FILENO, Line, sizeof Line - 1);
    _exit(3);
}

// The sizes an icon has pictures for, smallest first.
QJsonArray SizesOf(const QIcon& Icon)
{
    QList<int> Widths;
    for (QSize Size : Icon.availableSizes())
        Widths.append(Size.width());
    std::sort(Widths.begin(), Widths.end());
    QJsonArray Sizes;
    for (int Width : Widths)
        Sizes.append(Width);
    return Sizes;
}

QString IconName(QMessageBox::Icon Icon)
{
    switch (Icon) {
    case QMessageBox::NoIcon: return QStringLiteral("NoIcon");
    case QMessageBox::Information: return QStringLiteral("Information");
    case QMessageBox::Warning: return QStringLiteral("Warning");
    case QMessageBox::Critical: return QStringLiteral("Critical");
    case QMessageBox::Question: return QStringLiteral("Question");
    }
    return QStringLiteral("Unknown");
}

// Top-level windows that are not dialogs: the program has one, its main form.
QList<QWidget*> MainWindows()
{
    QList<QWidget*> Found;
    for (QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->isWindow() && !qobject_cast<QDialog*>(Widget))
            Found.append(Widget);
    return Found;
}

QWidget* MainWindow()
{
    QList<QWidget*> Found = MainWindows();
    return Found.size() == 1 ? Found.front() : nullptr;
}

QPushButton* SetupButton(QWidget* Window)
{
    for (QPushButton* Button : Window->findChildren<QPushButton*>())
        if (Button->text() == QStringLiteral("Setup"))
            return Button;
    return nullptr;
}

// The box's button in the accept role: its OK.
QAbstractButton* OkOf(const QMessageBox& Box)
{
    for (QAbstractButton* Button : Box.buttons())
        if (Box.buttonRole(Button) == QMessageBox::AcceptRole)
            return Button;
    return nullptr;
}

class TRobot
{
public:
    explicit TRobot(std::deque<std::string> Steps) : FSteps(std::move(Steps)) {}

    void Start()
    {
        FTimer = new QTimer(QCoreApplication::instance()); // goes with the application
        FTimer->setInterval(20);
        QObject::connect(FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer->start();
    }

    size_t StepsLeft() const { return FSteps.size(); }

private:
    std::deque<std::string> FSteps;
    QTimer* FTimer = nullptr;
    bool FBusy = false; // a step is under way; boxes it brings up are still answered
    QList<QPointer<QWidget>> FAnswered;
    std::string FQueueKind; // presses to queue after the next OK, and how many
    int FQueueCount = 0;

    void Tick()
    {
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            Answer(Modal);
            return;
        }
        QWidget* Window = MainWindow();
        if (FBusy || FSteps.empty() || !Window || !Window->isVisible())
            return;
        std::string Step = FSteps.front();
        FSteps.pop_front();
        FBusy = true;
        // Not from inside the timer's own handler: the timer would not fire again until the
        // handler returned, and a step may bring up a box that has to be answered first.
        QMetaObject::invokeMethod(
            FTimer,
            [this, Step] {
                Take(Step);
                FBusy = false;
            },
            Qt::QueuedConnection);
    }

    void Answer(QWidget* Modal)
    {
        for (const QPointer<QWidget>& Seen : FAnswered)
            if (Seen == Modal)
                return; // OK was clicked already, its loop has not ended yet
        FAnswered.append(Modal);

        QJsonObject Event{{"event", "box"}, {"class", Modal->metaObject()->className()}};
        Event["title"] = Modal->windowTitle();
        QWidget* Window = MainWindow();
        Event["windowVisible"] = Window && Window->isVisible();
        auto* Box = qobject_cast<QMessageBox*>(Modal);
        if (!Box) {
            Emit(Event);
            Modal->close();
            return;
        }
        Event["text"] = Box->text();
        Event["icon"] = IconName(Box->icon());
        QJsonArray Buttons;
        for (QAbstractButton* Button : Box->buttons())
            Buttons.append(Button->text());
        Event["buttons"] = Buttons;
        Emit(Event);

        if (QAbstractButton* Ok = OkOf(*Box))
            QTest::mouseClick(Ok, Qt::LeftButton);
        else
            Box->reject();
        if (FQueueCount > 0)
            QueuePresses();
    }

    // The presses go in behind everything already queued: the box's own loop has been told to
    // end, and the step that showed it has yet to go on.
    void QueuePresses()
    {
        QWidget* Window = MainWindow();
        QPushButton* Button = Window ? SetupButton(Window) : nullptr;
        QJsonObject Event{{"event", "queued"},
                          {"kind", QString::fromStdString(FQueueKind)},
                          {"count", FQueueCount}};
        Event["ok"] = Button && Window->windowHandle();
        Emit(Event);
        for (; Button && FQueueCount > 0; --FQueueCount) {
            if (FQueueKind == "keys") {
                for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(
                        Window->windowHandle(),
                        new QKeyEvent(Type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
            } else {
                QPointF Middle = QRectF(Button->rect()).center();
                QPointF OnScreen = Button->mapToGlobal(Middle);
                for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(
                        Button, new QMouseEvent(Type, Middle, OnScreen, Qt::LeftButton,
                                                Type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                 : Qt::NoButton,
                                                Qt::NoModifier));
            }
        }
        FQueueCount = 0;
    }

    void Take(const std::string& Step)
    {
        if (Step == "describe") {
            Describe();
            return;
        }
        QJsonObject Event{{"event", "step"}, {"step", QString::fromStdString(Step)}};
        QWidget* Window = MainWindow();
        if (Step.rfind("mkdir=", 0) == 0) {
            Event["ok"] = QDir().mkdir(QString::fromStdString(Step.substr(6)));
            Emit(Event);
        } else if (Step == "click") {
            QPushButton* Button = Window ? SetupButton(Window) : nullptr;
            Event["ok"] = Button != nullptr;
            Emit(Event); // before what the click brings up
            if (Button)
                QTest::mouseClick(Button, Qt::LeftButton);
        } else if (Step.rfind("queue=", 0) == 0) {
            size_t Colon = Step.find(':');
            FQueueKind = Step.substr(6, Colon == std::string::npos ? 0 : Colon - 6);
            FQueueCount = Colon == std::string::npos ? 0 : std::atoi(Step.c_str() + Colon + 1);
            Event["ok"] = (FQueueKind == "keys" || FQueueKind == "clicks") && FQueueCount > 0;
            Emit(Event);
        } else if (Step == "close") {
            Event["ok"] = Window != nullptr;
            Emit(Event);
            if (Window)
                Window->close();
        } else {
            Event["ok"] = false;
            Emit(Event);
        }
    }

    void Describe()
    {
        QList<QWidget*> Windows = MainWindows();
        QJsonObject Event{{"event", "window"}, {"windows", int(Windows.size())}};
        if (Windows.size() == 1) {
            QWidget* Window = Windows.front();
            Event["title"] = Window->windowTitle();
            Event["visible"] = Window->isVisible();
            Event["iconSizes"] = SizesOf(Window->windowIcon());
            Event["applicationIconSizes"] = SizesOf(QApplication::windowIcon());
            Event["desktopEntry"] = QGuiApplication::desktopFileName();
            Event["clientWidth"] = Window->width();
            Event["clientHeight"] = Window->height();
            QJsonArray Buttons;
            for (QPushButton* Button : Window->findChildren<QPushButton*>()) {
                QRect Place = Button->geometry();
                Buttons.append(QJsonObject{{"text", Button->text()},
                                           {"left", Place.x()},
                                           {"top", Place.y()},
                                           {"width", Place.width()},
                                           {"height", Place.height()},
                                           {"visible", Button->isVisible()},
                                           {"enabled", Button->isEnabled()}});
            }
            Event["buttons"] = Buttons;
            Event["children"] = int(Window->findChildren<QWidget*>().size());
            Event["design"] = DesignOf(*Window);
        }
        Emit(Event);
    }

    // What the window is made as, read from its widgets as Qt holds them.
    static QJsonObject DesignOf(QWidget& Window)
    {
        QJsonObject Design;
        const Qt::WindowFlags Flags = Window.windowFlags();
        QJsonArray Hints;
        const std::pair<Qt::WindowType, const char*> Known[] = {
            {Qt::WindowTitleHint, "title"},
            {Qt::WindowSystemMenuHint, "system menu"},
            {Qt::WindowMinimizeButtonHint, "minimise"},
            {Qt::WindowMaximizeButtonHint, "maximise"},
            {Qt::WindowCloseButtonHint, "close"},
            {Qt::FramelessWindowHint, "frameless"},
            {Qt::MSWindowsFixedSizeDialogHint, "fixed size"},
            {Qt::WindowStaysOnTopHint, "on top"},
        };
        for (const auto& [Hint, Name] : Known)
            if (Flags.testFlag(Hint))
                Hints.append(Name);
        Design["hints"] = Hints;
        Design["type"] = int(Flags & Qt::WindowType_Mask);
        Design["sizeable"] = Window.minimumSize() != Window.maximumSize();
        Design["background"] = Window.palette().color(Window.backgroundRole()).name();
        Design["fillsBackground"] = Window.autoFillBackground();
        QPushButton* Button = SetupButton(&Window);
        const QFont Face = Button ? Button->font() : Window.font();
        const QFontInfo Used(Face);
        Design["faceAsked"] = Face.family();
        Design["faceUsed"] = Used.family();
        Design["pixelSize"] = Used.pixelSize();
        Design["bold"] = Used.bold();
        Design["italic"] = Used.italic();
        Design["underline"] = Used.underline();
        Design["strikeOut"] = Used.strikeOut();
        // The widgets the Tab key goes to, in order, from the window on.
        QJsonArray Tabs;
        for (QWidget* Next = Window.nextInFocusChain(); Next && Next != &Window;
             Next = Next->nextInFocusChain())
            if ((Next->focusPolicy() & Qt::TabFocus) && Next->isVisible() && Next->isEnabled())
                Tabs.append(Next->objectName());
        Design["tabOrder"] = Tabs;
        return Design;
    }
};

TRobot* Robot = nullptr; // lives to the end of the process

std::deque<std::string> StepsFromEnvironment()
{
    std::deque<std::string> Steps;
    QList<QByteArray> Lines = qgetenv("SETUP_ROBOT_STEPS").split('\n');
    for (const QByteArray& Line : Lines)
        if (!Line.isEmpty())
            Steps.push_back(Line.toStdString());
    return Steps;
}

void Returned()
{
    Emit({{"event", "returned"},
          {"terminated", Application->Terminated()},
          {"stepsLeft", int(Robot->StepsLeft())}});
}

// Made with the application object, before the program creates its form.
void StartTheRobot()
{
    // The desktop's colours, as a theme of the robot's own gives them: a button face unlike the
    // colour of windows, so that a window in either is told apart.
    QPalette Desktop = QApplication::palette();
    Desktop.setColor(QPalette::Button, QColor(0xd4, 0xd0, 0xc8));
    Desktop.setColor(QPalette::Window, QColor(0xf8, 0xf8, 0xf8));
    QApplication::setPalette(Desktop);
    std::signal(SIGALRM, OnWatchdog);
    alarm(WatchdogSeconds);
    Emit({{"event", "start"},
          {"uid", int(getuid())},
          {"program", QString::fromStdU16String(GetModuleName())}});
    Robot = new TRobot(StepsFromEnvironment());
    Robot->Start();
    std::atexit(Returned);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartTheRobot)
