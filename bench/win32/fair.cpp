// What Setup.exe does under Wine, in the same order and with nothing in between: no framework,
// no design read. The application's hidden window (its class's icon the program's); the main
// window of the design's size (a 248 x 99 client area, in the design's font, the class's icon
// the program's), made hidden with its Setup button; the marker flipped with the same calls; the
// same kind of box (box.h), owned by the application's window; the quit request posted; the
// window shown, with its own icons loaded then; the quit request taken by the message loop; the
// windows destroyed.
#include "box.h"
#include "flip.h"

namespace {

LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    return DefWindowProcW(Window, Message, W, L);
}

// Hidden, at the centre of the work area, as the program's.
HWND MakeApplicationWindow(HINSTANCE Instance)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.lpfnWndProc = FormProc;
    Class.hInstance = Instance;
    Class.hIcon = LoadIconW(Instance, L"MAINICON");
    Class.lpszClassName = L"FairApplication";
    RegisterClassExW(&Class);
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    return CreateWindowExW(0, L"FairApplication", L"Fair",
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           (Work.left + Work.right) / 2, (Work.top + Work.bottom) / 2, 0, 0,
                           nullptr, nullptr, Instance, nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int)
{
    HWND Application = MakeApplicationWindow(Instance);
    if (!Application)
        return 1;
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = FormProc;
    Class.hInstance = Instance;
    Class.hIcon = LoadIconW(Instance, L"MAINICON");
    Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = L"FairForm";
    RegisterClassExW(&Class);
    DWORD Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    HWND Form = CreateWindowExW(WS_EX_APPWINDOW, L"FairForm", L"Quarbo TEST", Style, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                Instance, nullptr);
    if (!Form)
        return 1;
    HWND Button = CreateWindowExW(
        0, L"Button", L"Setup", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 18, 24, 75, 25,
        Form, reinterpret_cast<HMENU>(INT_PTR(100)), Instance, nullptr);
    HFONT Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    SendMessageW(Button, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    RECT Outer = {0, 0, 248, 99};
    AdjustWindowRectEx(&Outer, Style, FALSE, WS_EX_APPWINDOW);
    SetWindowPos(Form, nullptr, 0, 0, Outer.right - Outer.left, Outer.bottom - Outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (!Flip(L"C:\\RilHoKet4\\datqorbTXT.dat"))
        return 1;
    if (!ShowBox(Instance, Application, L"Fair", L"Upgrade dokončeno."))
        return 1;
    PostQuitMessage(0);

    HICON Big =
        static_cast<HICON>(LoadImageW(Instance, L"UNIT1", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                      GetSystemMetrics(SM_CYICON), 0));
    HICON Small =
        static_cast<HICON>(LoadImageW(Instance, L"UNIT1", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(Form, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Big));
    SendMessageW(Form, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Small));
    ShowWindow(Form, SW_SHOWNORMAL);
    UpdateWindow(Form);
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(Form, &Message)) {
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
    }
    DestroyWindow(Form);
    DestroyWindow(Application);
    DeleteObject(Font);
    DestroyIcon(Big);
    DestroyIcon(Small);
    return 0;
}
