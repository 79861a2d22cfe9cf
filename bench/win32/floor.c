/* The floor under Wine: what the fair reference does (fair.cpp), in the same order, as a plain C
   program with no C runtime at all: its own entry point, no start-up code, no static
   constructors or destructors, no heap; only KERNEL32, USER32 and GDI32. It carries the
   program's own resources (Setup.rc: the icons, the design, the manifest, the version). */
#include "box.h"
#include "flip.h"

/* The one C library function the compiler may call by itself (to clear a structure). */
void* memset(void* To, int Value, size_t Size)
{
    unsigned char* Byte = (unsigned char*)To;
    while (Size--)
        *Byte++ = (unsigned char)Value;
    return To;
}

static LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    return DefWindowProcW(Window, Message, W, L);
}

/* Hidden, at the centre of the work area, owner of the box. */
static HWND MakeApplicationWindow(HINSTANCE Instance)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    RECT Work;
    Class.lpfnWndProc = FormProc;
    Class.hInstance = Instance;
    Class.hIcon = LoadIconW(Instance, L"MAINICON");
    Class.lpszClassName = L"FloorApplication";
    RegisterClassExW(&Class);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    return CreateWindowExW(0, L"FloorApplication", L"Floor",
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           (Work.left + Work.right) / 2, (Work.top + Work.bottom) / 2, 0, 0, NULL,
                           NULL, Instance, NULL);
}

static int Run(HINSTANCE Instance)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    DWORD Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT Outer = {0, 0, 248, 99};
    HWND Application, Form, Button;
    HFONT Font;
    HICON Big, Small;
    MSG Message;

    Application = MakeApplicationWindow(Instance);
    if (!Application)
        return 1;
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = FormProc;
    Class.hInstance = Instance;
    Class.hIcon = LoadIconW(Instance, L"MAINICON");
    Class.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = L"FloorForm";
    RegisterClassExW(&Class);
    Form = CreateWindowExW(WS_EX_APPWINDOW, L"FloorForm", L"Quarbo TEST", Style, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, Instance, NULL);
    if (!Form)
        return 1;
    Button =
        CreateWindowExW(0, L"Button", L"Setup", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        18, 24, 75, 25, Form, (HMENU)(INT_PTR)100, Instance, NULL);
    Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    SendMessageW(Button, WM_SETFONT, (WPARAM)Font, FALSE);
    AdjustWindowRectEx(&Outer, Style, FALSE, WS_EX_APPWINDOW);
    SetWindowPos(Form, NULL, 0, 0, Outer.right - Outer.left, Outer.bottom - Outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (!Flip(L"C:\\RilHoKet4\\datqorbTXT.dat"))
        return 1;
    if (!ShowBox(Instance, Application, L"Floor", L"Upgrade dokončeno."))
        return 1;
    PostQuitMessage(0);

    Big = (HICON)LoadImageW(Instance, L"UNIT1", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                            GetSystemMetrics(SM_CYICON), 0);
    Small = (HICON)LoadImageW(Instance, L"UNIT1", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON), 0);
    SendMessageW(Form, WM_SETICON, ICON_BIG, (LPARAM)Big);
    SendMessageW(Form, WM_SETICON, ICON_SMALL, (LPARAM)Small);
    ShowWindow(Form, SW_SHOWNORMAL);
    UpdateWindow(Form);
    while (GetMessageW(&Message, NULL, 0, 0) > 0) {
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

/* The process's entry point (the linker's -e): no C runtime runs before or after it. */
void FloorStart(void)
{
    ExitProcess((UINT)Run(GetModuleHandleW(NULL)));
}
