#include "boxvisitor.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

TBoxVisitor* Current = nullptr;

struct TFound
{
    HWND Box = nullptr, Ok = nullptr;
};

BOOL CALLBACK FindOk(HWND Child, LPARAM Data)
{
    wchar_t Text[16] = {};
    GetWindowTextW(Child, Text, 16);
    if (ClassOf(Child) == L"Button" && lstrcmpW(Text, L"OK") == 0) {
        reinterpret_cast<TFound*>(Data)->Ok = Child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindBox(HWND Window, LPARAM Data)
{
    std::wstring Class = ClassOf(Window);
    if (!IsWindowVisible(Window) || !IsWindowEnabled(Window) ||
        (Class != L"#32770" && Class != L"TMessageForm"))
        return TRUE;
    auto& Found = *reinterpret_cast<TFound*>(Data);
    EnumChildWindows(Window, FindOk, Data);
    // The own box has its OK; Windows' task dialog draws its buttons itself.
    if (!Found.Ok && Class != L"#32770")
        return TRUE;
    Found.Box = Window;
    return FALSE;
}

BOOL CALLBACK AddEnabled(HWND Window, LPARAM Data)
{
    auto& List = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(Data);
    if (Window != List.first && IsWindowVisible(Window) && IsWindowEnabled(Window))
        List.second.push_back(Window);
    return TRUE;
}

} // namespace

std::wstring ClassOf(HWND Window)
{
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    return Class;
}

std::vector<HWND> EnabledWindows(HWND Except)
{
    std::pair<HWND, std::vector<HWND>> List{Except, {}};
    EnumThreadWindows(GetCurrentThreadId(), AddEnabled, reinterpret_cast<LPARAM>(&List));
    return List.second;
}

TBoxVisitor::TBoxVisitor(std::function<void(HWND)> Visit) : FVisit(std::move(Visit))
{
    Current = this;
    FTimer = SetTimer(nullptr, 0, 20, Tick);
}

TBoxVisitor::~TBoxVisitor()
{
    KillTimer(nullptr, FTimer);
    Current = nullptr;
}

void CALLBACK TBoxVisitor::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (!Current)
        return;
    if (Current->FLast && !IsWindowVisible(Current->FLast))
        Current->FLast = nullptr; // gone: a later box may have its handle
    TFound Found;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&Found));
    if (!Found.Box || Found.Box == Current->FLast)
        return;
    Current->FLast = Found.Box;
    ++Current->FVisited;
    Current->FVisit(Found.Box);
    if (Found.Ok)
        PostMessageW(Found.Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Found.Ok));
    else
        PostMessageW(Found.Box, TDM_CLICK_BUTTON, IDOK, 0);
}
