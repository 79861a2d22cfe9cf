#include "boxes.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

// A thread of its own watches the test's thread for dialog windows.
struct TBoxAnswerer::TImpl
{
    DWORD Thread = GetCurrentThreadId();
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    std::vector<TBox> Boxes;
    std::thread Watcher;
};

namespace {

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
    return Found.Ok ? FALSE : TRUE;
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

} // namespace

TBoxAnswerer::TBoxAnswerer() : Impl(std::make_unique<TImpl>())
{
    Impl->Watcher = std::thread([Impl = Impl.get()] {
        while (!Impl->Stop) {
            TFound Found;
            EnumThreadWindows(Impl->Thread, FindBox, reinterpret_cast<LPARAM>(&Found));
            if (Found.Ok) {
                TCount Count{Found.Window};
                EnumThreadWindows(Impl->Thread, CountEnabled, reinterpret_cast<LPARAM>(&Count));
                Found.Box.EnabledOthers = Count.Enabled;
                {
                    std::lock_guard<std::mutex> Guard(Impl->Lock);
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
    });
}

TBoxAnswerer::~TBoxAnswerer()
{
    Impl->Stop = true;
    Impl->Watcher.join();
}

std::vector<TBox> TBoxAnswerer::Boxes() const
{
    std::lock_guard<std::mutex> Guard(Impl->Lock);
    return Impl->Boxes;
}
