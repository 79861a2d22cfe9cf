// The Qt backend, with posix/ for the runtime's files. Its list (framework/backend.h):
//   [x] handle.h    QWidget for windows, QApplication for the application (handle.h)
//   [-] sysutils.h  posix/sysutils.cpp
//   [-] textfile.h  posix/textfile.cpp
//   [x] design.h    design.cpp: the program's Qt resources
//   [x] stdctrls.h  stdctrls.cpp
//   [x] forms.h     this file
//   [x] dialogs.h   dialogs.cpp
// What it implements: forms as top-level widgets and buttons as QPushButton
// (stdctrls.cpp) at the design's sizes, the event loop, one kind of box for ShowMessagePos and
// for errors (QMessageBox, dialogs.cpp), its text's language told to AT-SPI (MessageLanguage for
// ShowMessagePos's, English for the runtime's errors), the window icons from the program's
// resources.
// What it leaves out: the start-up show command (ignored), the task dialog and so
// UseLatestCommonDialogs (one kind of box only), the taskbar button's owner
// (MainFormOnTaskBar: the window manager's business), scaling for the resolution (Qt's own),
// controls other than TButton, the design's Left and Top, Font.Color and TextHeight, modal
// forms.
// Opening the display is display.cpp's, the desktop's session and the signals that end the
// program session.cpp's, the command line commandline.cpp's, the windows' colormap on X
// colormap.cpp's.
#include "../forms.h"

#include "../instancelock.h"
#include "accessible.h"
#include "box.h"
#include "colormap.h"
#include "commandline.h"
#include "display.h"
#include "icon.h"
#include "native.h"
#include "session.h"
#include "title.h"
#include "windowclass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class TFormWidget : public QWidget
{
public:
    explicit TFormWidget(TForm* AForm) : QWidget(nullptr, Qt::Window), Form(AForm) {}
    TForm* const Form;
    QPointer<QWidget> Focus; // where the focus was as the controls were disabled
    bool TitleMeasured = false;

protected:
    void showEvent(QShowEvent* Event) override
    {
        QWidget::showEvent(Event);
        UseScreenColormap(*this); // before the window is mapped
    }
    void closeEvent(QCloseEvent* Event) override
    {
        if (Application->MainForm == Form)
            Application->Terminate();
        Event->accept();
    }
};

QColor ColorOf(TColor Color, const QPalette& Palette)
{
    if (Color == clBtnFace)
        return Palette.color(QPalette::Button);
    if (Color == clWindowText)
        return Palette.color(QPalette::WindowText);
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// QApplication keeps these for as long as it lives. The program reads no command line; Qt
// gets only a name for the application: its title, after which Qt names a window whose own
// title is empty (an empty title so stays empty).
int Argc = 1;
std::string ArgvZero;
char* Argv[] = {nullptr, nullptr};

// The QApplication that Initialize made; one made by another belongs to its maker.
QApplication* OwnApplication = nullptr;

void MakeApplication()
{
    OwnApplication = OpenDisplay([] { return new QApplication(Argc, Argv); }, Application->Title());
    JoinSession(*OwnApplication);
}

// Whether Run's loop has ended: from then on the process ends in order, from its entry.
bool LoopEnded = false;

// Qt ends the process by itself (exit(1)) when the display goes away (the X server ends, the
// session is logged out), wherever it is: inside an event loop, or in start-up while a window
// or a box is being made. The forms and the QApplication are then in use by the code on the
// stack: they are left to the system, not destroyed under it.
// Ended so after the program's message was shown, the process ends with the code that says the
// work was done (OutsideEndCode), not with Qt's 1.
void LeaveWhatIsInUse()
{
    if (!LoopEnded || QThread::currentThread()->loopLevel() > 0) {
        Application->Abandon();
        if (OutsideEndCode() != 1)
            std::_Exit(OutsideEndCode());
    }
}

} // namespace

TWindowHandle DialogOwner()
{
    return QApplication::activeWindow(); // a form's or another, Qt tracks one for the thread
}

void TForm::CreateHandle()
{
    auto* Widget = new TFormWidget(this);
    FHandle = Widget;
    Widget->setObjectName(ToQ(Name));
    Widget->setWindowTitle(ToQ(Caption));
    Widget->resize(ClientWidth, ClientHeight);

    QPalette Palette = Widget->palette();
    Palette.setColor(QPalette::Window, ColorOf(Color, Palette));
    Widget->setPalette(Palette);
    Widget->setAutoFillBackground(true);

    QFont Face(ToQ(Font.Name));
    Face.setStyleHint(QFont::SansSerif); // where the design's face is missing
    if (Font.Height < 0)
        Face.setPixelSize(-Font.Height);
    else if (Font.Height > 0)
        Face.setPixelSize(Font.Height * 3 / 4); // the cell, less its usual internal leading
    Face.setBold(Font.Bold);
    Face.setItalic(Font.Italic);
    Face.setUnderline(Font.Underline);
    Face.setStrikeOut(Font.StrikeOut);
    Widget->setFont(Face);

    if (!Icon.empty())
        Widget->setWindowIcon(IconResource(Icon));

    for (TControl* Control : Controls())
        if (auto* Button = dynamic_cast<TButton*>(Control)) {
            Button->CreateHandle();
            QObject::connect(static_cast<QPushButton*>(Button->Handle()), &QPushButton::clicked,
                             Widget, [this, Button] { Press(*Button); });
        }
}

void TForm::DestroyHandle()
{
    delete FHandle;
    FHandle = nullptr;
}

void TForm::EnableControls(bool Enable)
{
    auto* Window = static_cast<TFormWidget*>(FHandle);
    if (!Window)
        return;
    // Qt moves the focus away from a widget as it is disabled; it goes back where it was.
    if (!Enable)
        Window->Focus = Window->focusWidget();
    for (TControl* Control : Controls())
        if (Control->Handle())
            Control->Handle()->setEnabled(Enable);
    if (Enable && Window->Focus && Window->isAncestorOf(Window->Focus))
        Window->Focus->setFocus(Qt::OtherFocusReason);
}

void TForm::Show()
{
    auto* Widget = static_cast<TFormWidget*>(FHandle);
    // The design's width, or more where the window manager's title would not fit in it (its
    // face drawn in the X server's resolution, larger than the program's). Measured as the form
    // is first shown: its face is then loaded after whatever its creation showed.
    if (!Widget->TitleMeasured) {
        Widget->TitleMeasured = true;
        if (int Title = TitleWidth(Widget->windowTitle(), Widget->fontMetrics());
            Title > ClientWidth)
            Widget->resize(Title, ClientHeight);
    }
    Widget->show();
    Widget->activateWindow();
}

void TApplication::Initialize()
{
    AnswerCommandLine();
    EndOnSignals();
    bool Alone = TakeInstanceLock(Title());
    if (!QApplication::instance()) {
        ArgvZero = ToUtf8(Title());
        Argv[0] = ArgvZero.data();
        MakeApplication();
        std::atexit(LeaveWhatIsInUse);
    }
    FHandle = qApp;
    QApplication::setQuitOnLastWindowClosed(false); // the main form's closing ends the program
    DescribeForAccessibility();
    if (ArgvZero.empty()) // an empty title: Qt names the windows' class after nothing
        NameWindowClass(QFileInfo(ToQ(GetModuleName())).fileName());
    QApplication::setWindowIcon(IconResource("MAINICON"));
    // The desktop entry the .deb installs (packaging/quarbo-upgrade-marker.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("quarbo-upgrade-marker"));
    EndUnlessAlone(Alone);
}

void TApplication::DestroyHandle()
{
    if (FHandle && FHandle == OwnApplication) {
        delete OwnApplication;
        OwnApplication = nullptr;
    }
    FHandle = nullptr;
}

void TApplication::Run()
{
    if (MainForm)
        MainForm->Show();
    if (!FTerminated)
        QApplication::exec();
    FTerminated = true;
    LoopEnded = true;
    FEnding = false; // the loop is over: nothing it queued is handled any more
    // The application object is a static: left to itself it would take the forms and the
    // QApplication down after Qt's own statics, which were made after it and so go before it,
    // and a widget's destructor would use what is gone. At exit, the first thing to go is what
    // was registered last: this, registered again by each run of the loop, since Qt may make
    // statics of its own after an earlier one (a loop run and ended before the last).
    std::atexit([] {
        static bool Done = false;
        if (Done)
            return;
        Done = true;
        Application->DestroyComponents();
        Application->MainForm = nullptr;
        Application->DestroyHandle();
    });
}

void TApplication::Terminate()
{
    FEnding = true;
    QMetaObject::invokeMethod(
        QApplication::instance(),
        [this] {
            FTerminated = true;
            // Taken outside every event loop (ProcessMessages), the request is done: Qt would
            // otherwise keep it for the next loop, and the next box would end at once. Inside
            // one, the presses that Qt still delivers in the same pass are the end's.
            if (QThread::currentThread()->loopLevel() > 0)
                QApplication::exit(0);
            else
                FEnding = false;
        },
        Qt::QueuedConnection);
}

void TApplication::ProcessMessages()
{
    QApplication::processEvents();
}

void TApplication::ShowException(const Exception& E)
{
    if (!QApplication::instance()) { // before Initialize, or Initialize itself failed
        std::fputs((ToUtf8(Title() + u": " + ExceptionText(E)) + "\n").c_str(), stderr);
        return;
    }
    // The runtime's messages are English.
    ShowBox(true, Title(), ExceptionText(E), DialogOwner(), -1, -1, u"en");
}
