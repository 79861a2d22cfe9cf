#include "boxreader.h"

#include "accessible.h"
#include "utf8.h"

#include <commctrl.h>
#include <oleacc.h>

namespace {

std::wstring ClassName(HWND Window)
{
    wchar_t Name[256] = L"";
    int Length = GetClassNameW(Window, Name, 256);
    return std::wstring(Name, Length > 0 ? Length : 0);
}

BOOL CALLBACK Collect(HWND Window, LPARAM Data)
{
    reinterpret_cast<std::vector<HWND>*>(Data)->push_back(Window);
    return TRUE;
}

// Every window below Window, in the order of the window tree.
std::vector<HWND> Descendants(HWND Window)
{
    std::vector<HWND> Found;
    EnumChildWindows(Window, Collect, reinterpret_cast<LPARAM>(&Found));
    return Found;
}

HWND DirectUiOf(HWND Window)
{
    if (ClassName(Window) != L"#32770")
        return nullptr;
    for (HWND Child : Descendants(Window))
        if (ClassName(Child) == L"DirectUIHWND")
            return Child;
    return nullptr;
}

bool IsButton(HWND Window)
{
    return _wcsicmp(ClassName(Window).c_str(), L"Button") == 0;
}

bool HoldsIcon(HWND Static)
{
    if ((GetWindowLongPtrW(Static, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return false;
    DWORD_PTR Icon = 0;
    return SendMessageTimeoutW(Static, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &Icon) && Icon;
}

} // namespace

// WM_GETTEXT rather than GetWindowTextW, which does not ask other processes' controls.
std::wstring TitleOf(HWND Window)
{
    wchar_t Text[1024] = L"";
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutW(Window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(Text),
                             SMTO_ABORTIFHUNG, 5000, &Length))
        return L"";
    return std::wstring(Text, Length);
}

bool IsTaskDialog(HWND Window)
{
    return DirectUiOf(Window) != nullptr;
}

TBoxReading ReadBox(HWND Window)
{
    TBoxReading Box;
    Box.Class = ClassName(Window);
    Box.Title = TitleOf(Window);
    HWND DirectUi = DirectUiOf(Window);
    Box.TaskDialog = DirectUi != nullptr;
    for (HWND Child : Descendants(Window)) {
        if (!IsWindowVisible(Child))
            continue;
        if (IsButton(Child)) {
            Box.Buttons.push_back({GetDlgCtrlID(Child), TitleOf(Child), Child});
        } else if (!Box.TaskDialog && _wcsicmp(ClassName(Child).c_str(), L"Static") == 0) {
            if (HoldsIcon(Child))
                Box.Icon = true;
            else if (std::wstring Text = TitleOf(Child); !Text.empty())
                Box.Texts.push_back(Text);
        }
    }
    if (Box.TaskDialog)
        for (const TAccessible& Element : AccessibleElements(DirectUi)) {
            if (Element.Role == ROLE_SYSTEM_STATICTEXT || Element.Role == ROLE_SYSTEM_TEXT)
                Box.Texts.push_back(Element.Name);
            else if (Element.Role == ROLE_SYSTEM_GRAPHIC)
                Box.Icon = true;
        }
    return Box;
}

int OkIdOf(const TBoxReading& Box)
{
    if (Box.TaskDialog)
        return IDOK;
    for (const TBoxButton& Button : Box.Buttons)
        if (Button.Id == IDOK)
            return IDOK;
    return Box.Buttons.size() == 1 ? Box.Buttons[0].Id : 0;
}

bool PressBoxButton(HWND Window, int Id)
{
    if (Id == 0)
        return false;
    if (IsTaskDialog(Window))
        return PostMessageW(Window, TDM_CLICK_BUTTON, WPARAM(Id), 0);
    for (HWND Child : Descendants(Window))
        if (IsButton(Child) && IsWindowVisible(Child) && GetDlgCtrlID(Child) == Id)
            return PostMessageW(Child, BM_CLICK, 0, 0);
    return false;
}

std::string DescribeBox(const TBoxReading& Box)
{
    std::wstring Text = (Box.TaskDialog ? L"task dialog " : L"box ") + Box.Class + L" \"" +
                        Box.Title + L"\", texts:";
    for (const std::wstring& Said : Box.Texts)
        Text += L" \"" + Said + L"\"";
    Text += L", buttons:";
    for (const TBoxButton& Button : Box.Buttons)
        Text += L" " + std::to_wstring(Button.Id) + L" \"" + Button.Text + L"\"";
    if (Box.Icon)
        Text += L", an icon";
    return Narrow(Text);
}
