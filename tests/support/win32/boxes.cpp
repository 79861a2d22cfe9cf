#include "boxes.h"
#include "win32/boxreader.h"

#include <windows.h>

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

bool IsBox(HWND Window)
{
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    return IsWindowVisible(Window) && IsWindowEnabled(Window) &&
           (lstrcmpW(Class, L"#32770") == 0 || lstrcmpW(Class, L"TMessageForm") == 0);
}

BOOL CALLBACK FindBox(HWND Window, LPARAM Data)
{
    if (!IsBox(Window))
        return TRUE;
    *reinterpret_cast<HWND*>(Data) = Window;
    return FALSE;
}

String Text(const std::wstring& Wide)
{
    return String(reinterpret_cast<const char16_t*>(Wide.c_str()));
}

// The box as the tests see it, once it shows its button and, as a task dialog, its text; false
// before.
bool Read(HWND Window, TBox& Box)
{
    TBoxReading Reading = ReadBox(Window);
    if (OkIdOf(Reading) == 0 || Reading.Buttons.empty() ||
        (Reading.TaskDialog && Reading.Texts.empty()))
        return false;
    Box.Class = Text(Reading.Class);
    Box.Title = Text(Reading.Title);
    Box.StopIcon = Reading.Icon;
    Box.ThroughAccessibility = Reading.TaskDialog;
    // The first text that is not the title is the message.
    for (const std::wstring& Said : Reading.Texts)
        if (Said != Reading.Title) {
            Box.Text = Text(Said);
            break;
        }
    RECT Bounds;
    GetWindowRect(Window, &Bounds);
    Box.Left = Bounds.left;
    Box.Top = Bounds.top;
    Box.Width = Bounds.right - Bounds.left;
    Box.Height = Bounds.bottom - Bounds.top;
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
        HWND Window = nullptr;
        EnumThreadWindows(Impl->Thread, FindBox, reinterpret_cast<LPARAM>(&Window));
        TBox Box;
        if (Window && Read(Window, Box)) {
            TCount Count{Window};
            EnumThreadWindows(Impl->Thread, CountEnabled, reinterpret_cast<LPARAM>(&Count));
            Box.EnabledOthers = Count.Enabled;
            {
                TLocked Guard(Impl->Lock);
                Impl->Boxes.push_back(Box);
            }
            PressBoxButton(Window, OkIdOf(ReadBox(Window)));
            // The box goes before it is looked for again.
            for (int i = 0; i < 200 && IsWindow(Window) && IsWindowVisible(Window); ++i)
                Sleep(10);
        }
        Sleep(20);
    }
    return 0;
}

} // namespace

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
