// Forms and the application object.
#pragma once

#include "controls.h"
#include "stdctrls.h"

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The members of a form class that its design may name: controls and handlers.
template <class T> struct TPublished
{
    std::string DesignName; // the design's resource
    std::vector<std::pair<std::string, std::function<bool(T&, TComponent*)>>> Fields;
    std::vector<std::pair<std::string, void (T::*)(TObject*)>> Methods;
};

// A published field that holds a control of class C.
template <class T, class C> std::function<bool(T&, TComponent*)> Field(C* T::*Member)
{
    return [Member](T& Form, TComponent* Control) {
        C* Typed = dynamic_cast<C*>(Control);
        if (Typed)
            Form.*Member = Typed;
        return Typed != nullptr;
    };
}

// How a design finds the members it names, whatever the form's class.
struct TDesignBinder
{
    // False when the form's field of that name holds another class of control.
    std::function<bool(const std::string&, TComponent*)> SetField;
    std::function<TNotifyEvent(const std::string&)> FindMethod;
};

class TForm : public TControl
{
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int ClientWidth = 0, ClientHeight = 0;
    TColor Color = clBtnFace;
    TFont Font;
    std::string Icon; // the name of the window's icon among the program's resources
    int PixelsPerInch = 96;
    int TextHeight = 13;
    TNotifyEvent OnCreate;
    std::string WindowClass; // the form's class, as its design names it

    // The controls on the form, in the order the design creates them.
    const std::vector<TControl*>& Controls() const { return FControls; }

    bool ReadProperty(const TDesignProperty& Property) override;
    bool SetEvent(const std::string& Name, TNotifyEvent Handler) override;

    // Reads the design, makes the window and its controls, then fires OnCreate. An exception
    // from OnCreate is reported and construction still completes.
    void InitDesign(const std::string& DesignName, const TDesignBinder& Binder);

    // Backend.
    void CreateHandle();
    void Show(); // as the process was asked to show its first window

    // Passes a user's press of one of the form's buttons on to it, whatever sent it (a key, a
    // click, an assistive technology's action, a message to the button): the backends' event
    // loops come in here. A press is dropped while the application is on its way out (it was
    // queued behind the end) and while a handler of a form still runs (its box is up, its loop
    // passing on what comes meanwhile): a step runs once at a time.
    void Press(TButton& Button);

private:
    std::vector<TControl*> FControls;
    void DoCreate();
    // Backend: the form's controls unavailable while a press runs; enabled again, the focus
    // back where it was.
    void EnableControls(bool Enable);
    void DestroyHandle(); // backend
};

class TApplication : public TComponent
{
public:
    TApplication();
    ~TApplication() override;

    bool MainFormOnTaskBar = false;
    TForm* MainForm = nullptr;

    void Initialize();

    // Makes a form of class T: Reference holds it from before its construction on.
    template <class T> void CreateForm(T*& Reference);

    // Shows the main form and runs the message loop until Terminate's request arrives.
    void Run();
    // Asks the message loop to stop, and returns at once. Until the loop is over the application
    // is on its way out: presses still queued (keys, clicks) press no button.
    void Terminate();
    // True from Terminate's call until the loop has ended on it (or, taken outside every loop,
    // until the request is taken).
    bool Ending() const { return FEnding; }
    // Handles the messages waiting, without waiting for more.
    void ProcessMessages();
    // True once the message loop has taken the request to stop.
    bool Terminated() const { return FTerminated; }

    // The executable's file name without its folder, cut at its first full stop, with every
    // character after the first lower-cased: taken once, as the process starts.
    String Title() const { return FTitle; }

    // Reports an exception that reached the framework, unless it is EAbort, and keeps its code
    // as the process's exit code (ExitCode): an EInOutError's own, 1 for any other. A handler
    // that completes later (GuardedCall) sets it back to 0.
    void HandleException(TObject* Sender);
    void ShowException(const Exception& E);

    // Backend: the application's own native object, which owns its dialogs when no form does.
    TApplicationHandle Handle() const { return FHandle; }
    // Backend: the process ends from inside an event loop, where the forms and the native
    // application are still in use; they are left to the system instead of being destroyed.
    void Abandon();
    // Backend, at the end of Initialize, Alone what TakeInstanceLock said at its start: when
    // another copy of the program runs, says so in the error box and ends the process with
    // ExitAnotherCopyRuns, before any form is made; else returns, the lock held for the process.
    void EndUnlessAlone(bool Alone);

private:
    String FTitle;
    bool FTerminated = false;
    bool FEnding = false;
    TApplicationHandle FHandle = nullptr;
    void DestroyHandle(); // backend
};

extern TApplication* const Application;

// Backend: the window a dialog of the application belongs to: the active form's, else the
// thread's active window, else the application's own (Windows: its hidden window; Qt: none).
TWindowHandle DialogOwner();

// Runs a handler called from the event loop: whatever it throws goes to the application. One
// that completes mends an earlier failure: the process no longer ends with its code.
template <class F> void GuardedCall(TObject* Sender, F&& Handler)
{
    try {
        Handler();
        ExitCode = 0;
    } catch (...) {
        Application->HandleException(Sender);
    }
}

String TitleFromFileName(const String& FileName);

// What the error box says: the exception's message, with a full stop added when its last
// character comes after the full stop in character code.
String ExceptionText(const Exception& E);

// The members of Form that its design may name.
template <class T> TDesignBinder BinderFor(T& Form)
{
    const TPublished<T>& Names = T::Published;
    return {[&Form, &Names](const std::string& Name, TComponent* Control) {
                for (auto& [FieldName, Set] : Names.Fields)
                    if (FieldName == Name)
                        return Set(Form, Control);
                return true; // a control needs no field of its own
            },
            [&Form, &Names](const std::string& Name) -> TNotifyEvent {
                for (const auto& Entry : Names.Methods)
                    if (Entry.first == Name)
                        return [&Form, Method = Entry.second](TObject* Sender) {
                            (Form.*Method)(Sender);
                        };
                return nullptr;
            }};
}

template <class T> void TApplication::CreateForm(T*& Reference)
{
    void* Memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(Memory);
    T* Form;
    try {
        Form = new (Memory) T(this);
    } catch (...) {
        Reference = nullptr;
        ::operator delete(Memory);
        throw;
    }
    try {
        Form->InitDesign(T::Published.DesignName, BinderFor(*Form));
    } catch (...) {
        // A form whose design cannot be read is not made.
        Reference = nullptr;
        delete Form;
        throw;
    }
    if (!MainForm)
        MainForm = Form;
}
