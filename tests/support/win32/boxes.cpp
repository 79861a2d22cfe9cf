#include "boxes.h"
#include "win32/accessible.h"
#include "win32/boxes_win32.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <stdexcept>

namespace {

// What the watching thread shares with the test's thread.
struct TWatch
{
    DWORD Thread = GetCurrentThreadId();
    std::atomic<bool> Stop{false};
    mutable SRWLOCK Lock = SRWLOCK_INIT;
    std::vector<TBox> Boxes;
};

class TLocked
{
public:
    explicit TLocked(SRWLOCK& Lock) : Lock(Lock) { AcquireSRWLockExclusive(&Lock); }
    TLocked(const TLocked&) = delete;
    TLocked& operator=(const TLocked&) = delete;
    ~TLocked() { ReleaseSRWLockExclusive(&Lock); }

private:
    SRWLOCK& Lock;
};

String TextOf(HWND Window)
{
    wchar_t Buffer[1024] = {};
    GetWindowTextW(Window, Buffer, 1024);
    return String(reinterpret_cast<const char16_t*>(Buffer));
}

bool IsBox(HWND Window)
{
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    return IsWindowVisible(Window) && IsWindowEnabled(Window) &&
           (lstrcmpW(Class, L"#32770") == 0 || lstrcmpW(Class, L"TMessageForm") == 0);
}

struct TFound
{
    TBox Box;
    HWND Window = nullptr;
    HWND Ok = nullptr;
};

BOOL CALLBACK ReadChild(HWND Child, LPARAM Data)
{
    auto& Found = *reinterpret_cast<TFound*>(Data);
    wchar_t Class[64] = {};
    GetClassNameW(Child, Class, 64);
    String Text = TextOf(Child);
    if (lstrcmpiW(Class, L"Button") == 0 && Text == u"OK")
        Found.Ok = Child;
    else if (lstrcmpiW(Class, L"Static") == 0) {
        if ((GetWindowLongW(Child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            Found.Box.StopIcon = Found.Box.StopIcon || SendMessageW(Child, STM_GETICON, 0, 0) != 0;
        else if (!Text.empty())
            Found.Box.Text = Text;
    }
    return TRUE;
}

BOOL CALLBACK FindBox(HWND Window, LPARAM Data)
{
    if (!IsBox(Window))
        return TRUE;
    auto& Found = *reinterpret_cast<TFound*>(Data);
    Found.Window = Window;
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    Found.Box.Class = String(reinterpret_cast<const char16_t*>(Class));
    Found.Box.Title = TextOf(Window);
    RECT Bounds;
    GetWindowRect(Window, &Bounds);
    Found.Box.Left = Bounds.left;
    Found.Box.Top = Bounds.top;
    Found.Box.Width = Bounds.right - Bounds.left;
    Found.Box.Height = Bounds.bottom - Bounds.top;
    EnumChildWindows(Window, ReadChild, Data);
    return FALSE;
}

// A task dialog as Windows draws it: one window of its own for the whole content, no child
// window per text or button. Its texts come through accessibility, and OK is pressed by the
// task dialog's own message. The first text that is not the title is taken for the message;
// false while the dialog shows no OK yet.
bool ReadAsTaskDialog(TFound& Found)
{
    bool HasOk = false;
    for (const std::wstring& Button : AccessibleButtons(Found.Window))
        HasOk = HasOk || Button == L"OK";
    if (!HasOk)
        return false;
    Found.Box.Text = String();
    Found.Box.StopIcon = false;
    Found.Box.ThroughAccessibility = true;
    for (const std::wstring& Text : AccessibleTexts(Found.Window)) {
        String Said(reinterpret_cast<const char16_t*>(Text.c_str()));
        if (Said != Found.Box.Title) {
            Found.Box.Text = Said;
            break;
        }
    }
    return true;
}

struct TCount
{
    HWND Box;
    int Enabled = 0;
};

BOOL CALLBACK CountEnabled(HWND Window, LPARAM Data)
{
    auto& Count = *reinterpret_cast<TCount*>(Data);
    if (Window != Count.Box && IsWindowVisible(Window) && IsWindowEnabled(Window))
        ++Count.Enabled;
    return TRUE;
}

DWORD WINAPI Watch(void* Data)
{
    auto* Impl = static_cast<TWatch*>(Data);
    while (!Impl->Stop) {
        TFound Found;
        EnumThreadWindows(Impl->Thread, FindBox, reinterpret_cast<LPARAM>(&Found));
        bool TaskDialog = Found.Window && Found.Box.Class == u"#32770" &&
                          (!Found.Ok || TaskDialogsAsWindowsDrawsThem);
        if (TaskDialog && ReadAsTaskDialog(Found)) {
            TCount Count{Found.Window};
            EnumThreadWindows(Impl->Thread, CountEnabled, reinterpret_cast<LPARAM>(&Count));
            Found.Box.EnabledOthers = Count.Enabled;
            {
                TLocked Guard(Impl->Lock);
                Impl->Boxes.push_back(Found.Box);
            }
            PostMessageW(Found.Window, TDM_CLICK_BUTTON, IDOK, 0);
            for (int i = 0; i < 200 && IsWindow(Found.Window); ++i)
                Sleep(10);
        } else if (!TaskDialog && Found.Ok) {
            TCount Count{Found.Window};
            EnumThreadWindows(Impl->Thread, CountEnabled, reinterpret_cast<LPARAM>(&Count));
            Found.Box.EnabledOthers = Count.Enabled;
            {
                TLocked Guard(Impl->Lock);
                Impl->Boxes.push_back(Found.Box);
            }
            PostMessageW(Found.Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Found.Ok));
            // The box goes before it is looked for again.
            for (int i = 0; i < 200 && IsWindow(Found.Ok); ++i)
                Sleep(10);
        }
        Sleep(20);
    }
    return 0;
}

} // namespace

std::atomic<bool> TaskDialogsAsWindowsDrawsThem{false};

// A thread of its own watches the test's thread for dialog windows.
struct TBoxAnswerer::TImpl : TWatch
{
    HANDLE Watcher = nullptr;
};

TBoxAnswerer::TBoxAnswerer() : Impl(std::make_unique<TImpl>())
{
    Impl->Watcher = CreateThread(nullptr, 0, Watch, static_cast<TWatch*>(Impl.get()), 0, nullptr);
    if (!Impl->Watcher)
        throw std::runtime_error("no thread for answering boxes");
}

TBoxAnswerer::~TBoxAnswerer()
{
    Impl->Stop = true;
    WaitForSingleObject(Impl->Watcher, INFINITE);
    CloseHandle(Impl->Watcher);
}

std::vector<TBox> TBoxAnswerer::Boxes() const
{
    TLocked Guard(Impl->Lock);
    return Impl->Boxes;
}
