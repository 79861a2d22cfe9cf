#include "forms.h"

#include "sysutils.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>

namespace {

TColor ColorValue(const TDesignProperty& Property)
{
    if (Property.Value.Kind == TDesignValue::Integer)
        return TColor(Property.Value.Number);
    std::string Name = DesignIdent(Property);
    if (Name == "clBtnFace")
        return clBtnFace;
    if (Name == "clWindowText")
        return clWindowText;
    throw EReadError(FromUtf8("Invalid property value: " + Property.Name + " = " + Name));
}

int CharsetValue(const TDesignProperty& Property)
{
    if (Property.Value.Kind == TDesignValue::Integer)
        return int(Property.Value.Number);
    if (DesignIdent(Property) != "DEFAULT_CHARSET")
        throw EReadError(FromUtf8("Invalid property value: " + Property.Name));
    return 1;
}

void ReadFontStyle(TFont& Font, const TDesignProperty& Property)
{
    if (Property.Value.Kind != TDesignValue::Set)
        throw EReadError(FromUtf8("Invalid property value: " + Property.Name));
    Font.Bold = Font.Italic = Font.Underline = Font.StrikeOut = false;
    for (const std::string& Item : Property.Value.Items) {
        if (Item == "fsBold")
            Font.Bold = true;
        else if (Item == "fsItalic")
            Font.Italic = true;
        else if (Item == "fsUnderline")
            Font.Underline = true;
        else if (Item == "fsStrikeOut")
            Font.StrikeOut = true;
        else
            throw EReadError(FromUtf8("Invalid property value: " + Property.Name + " " + Item));
    }
}

bool IsEvent(const std::string& Name)
{
    return Name.size() > 2 && Name[0] == 'O' && Name[1] == 'n' && Name[2] >= 'A' && Name[2] <= 'Z';
}

// Applies one object of the design to the control made for it.
void ReadObject(TControl& Control, const TDesignObject& Object, const TDesignBinder& Binder)
{
    for (const TDesignProperty& Property : Object.Properties) {
        std::string Where = Object.Name + "." + Property.Name;
        if (IsEvent(Property.Name)) {
            std::string Method = DesignIdent(Property);
            TNotifyEvent Handler = Binder.FindMethod(Method);
            if (!Handler)
                throw EReadError(FromUtf8("Error reading " + Where + ": no method " + Method));
            if (!Control.SetEvent(Property.Name, std::move(Handler)))
                throw EReadError(FromUtf8("Error reading " + Where + ": no such event"));
        } else if (!Control.ReadProperty(Property)) {
            throw EReadError(FromUtf8("Error reading " + Where + ": Property " + Property.Name +
                                      " does not exist"));
        }
    }
}

} // namespace

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {}

TForm::~TForm()
{
    DestroyComponents(); // the controls go before the window that holds them
    DestroyHandle();
}

bool TForm::ReadProperty(const TDesignProperty& Property)
{
    const std::string& N = Property.Name;
    if (N == "Left" || N == "Top")
        ; // the system places the window; only its size comes from the design
    else if (N == "ClientWidth")
        ClientWidth = int(DesignInteger(Property));
    else if (N == "ClientHeight")
        ClientHeight = int(DesignInteger(Property));
    else if (N == "Color")
        Color = ColorValue(Property);
    else if (N == "Font.Charset")
        Font.Charset = CharsetValue(Property);
    else if (N == "Font.Color")
        Font.Color = ColorValue(Property);
    else if (N == "Font.Height")
        Font.Height = int(DesignInteger(Property));
    else if (N == "Font.Name")
        Font.Name = DesignText(Property);
    else if (N == "Font.Style")
        ReadFontStyle(Font, Property);
    else if (N == "Icon")
        Icon = ToUtf8(DesignText(Property));
    else if (N == "PixelsPerInch")
        PixelsPerInch = int(DesignInteger(Property));
    else if (N == "TextHeight")
        TextHeight = int(DesignInteger(Property));
    else
        return TControl::ReadProperty(Property);
    return true;
}

bool TForm::SetEvent(const std::string& Name, TNotifyEvent Handler)
{
    if (Name != "OnCreate")
        return false;
    OnCreate = std::move(Handler);
    return true;
}

void TForm::InitDesign(const std::string& DesignName, const TDesignBinder& Binder)
{
    TDesignObject Root = ParseDesign(LoadDesignResource(DesignName));
    Name = FromUtf8(Root.Name);
    WindowClass = Root.ClassName;
    ReadObject(*this, Root, Binder);
    for (const TDesignObject& Child : Root.Children) {
        if (Child.ClassName != "TButton")
            throw EReadError(FromUtf8("Class " + Child.ClassName + " not found"));
        auto* Control = new TButton(this);
        Control->Name = FromUtf8(Child.Name);
        Control->Parent = this;
        FControls.push_back(Control);
        if (!Binder.SetField(Child.Name, Control))
            throw EReadError(FromUtf8("Invalid class for " + Child.Name));
        ReadObject(*Control, Child, Binder);
    }
    CreateHandle();
    DoCreate();
}

namespace {

// Whether a handler of a form runs: the creation handler, or a press of one of its buttons.
bool Handling = false;

} // namespace

void TForm::DoCreate()
{
    // The window is not seen yet: its buttons need not be shown unavailable.
    if (!OnCreate)
        return;
    Handling = true;
    GuardedCall(this, [this] { OnCreate(this); });
    Handling = false;
}

void TForm::Press(TButton& Button)
{
    // Once the application asked to end, its step is done: a press that was queued behind the
    // request (a burst of keys, a double click) must not run it again.
    if (Application->Ending() || Handling)
        return;
    Handling = true;
    EnableControls(false);
    GuardedCall(&Button, [&Button] { Button.Click(); });
    EnableControls(true);
    Handling = false;
}

TApplication::TApplication() : TComponent(nullptr), FTitle(TitleFromFileName(GetModuleName())) {}

TApplication::~TApplication()
{
    DestroyComponents(); // every form goes before the application's own window
    MainForm = nullptr;
    DestroyHandle();
}

void TApplication::Abandon()
{
    ReleaseComponents();
    MainForm = nullptr;
    FHandle = nullptr;
}

void TApplication::EndUnlessAlone(bool Alone)
{
    if (Alone)
        return;
    String Text = u"Another copy of ";
    Text += Title();
    Text += u" is running";
    ShowException(Exception(Text));
    std::_Exit(ExitAnotherCopyRuns);
}

String TitleFromFileName(const String& FileName)
{
    size_t Slash = FileName.find_last_of(u"\\/");
    String Name = Slash == String::npos ? FileName : FileName.substr(Slash + 1);
    Name = Name.substr(0, Name.find(u'.'));
    // The first character stays as it is, also when it is a pair of surrogates.
    size_t First = Name.size() > 1 && Name[0] >= 0xD800 && Name[0] < 0xDC00 ? 2 : 1;
    if (Name.size() > First)
        Name.replace(First, String::npos, LowerCase(Name.substr(First)));
    return Name;
}

namespace {

// An input/output error's code as the process's exit code. Where exit codes have eight bits
// (Linux), a code the system would read as 0 ends as 1.
int FailureCode(int Code)
{
    return Code % 256 == 0 ? 1 : Code;
}

} // namespace

void TApplication::HandleException(TObject*)
{
    try {
        try {
            throw;
        } catch (const EAbort&) {
        } catch (const EInOutError& E) {
            ExitCode = FailureCode(E.ErrorCode);
            ShowException(E);
        } catch (const Exception& E) {
            ExitCode = 1;
            ShowException(E);
        } catch (const std::exception& E) {
            ExitCode = 1;
            ShowException(Exception(FromUtf8(E.what())));
        } catch (...) {
            ExitCode = 1;
            ShowException(Exception(u"Unknown exception"));
        }
    } catch (...) {
        // Nothing is left to report a failure of the report with.
    }
}

String ExceptionText(const Exception& E)
{
    String Text = E.Message;
    if (!Text.empty() && Text.back() > u'.')
        Text += u'.';
    return Text;
}

namespace {

TApplication TheApplication;

// An exception that leaves the program's entry (CreateForm or Run, from a design that cannot be
// read, a window that cannot be made) is reported like every other failure, and the process
// ends with a failure code. The stack is left as it was: nothing is destroyed under it.
[[noreturn]] void ReportUncaught()
{
    // Only the type is asked for: an exception_ptr would bring the runtime's machinery for
    // carrying exceptions between threads along.
    if (abi::__cxa_current_exception_type())
        TheApplication.HandleException(&TheApplication);
    std::_Exit(1);
}

const std::terminate_handler EarlierTerminate = std::set_terminate(ReportUncaught);

} // namespace

TApplication* const Application = &TheApplication;
