#include "windows_dialog.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>

namespace {

// What the DirectUIHWND tells through accessibility: itself, a pane, and one child element, the
// content as static text (no window of its own, as DirectUI's elements have none).
class TContentAccessible final : public IAccessible
{
public:
    TContentAccessible(HWND Window, std::wstring Content)
        : FWindow(Window), FContent(std::move(Content))
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override
    {
        if (!Object)
            return E_POINTER;
        if (IsEqualIID(Id, IID_IUnknown) || IsEqualIID(Id, IID_IDispatch) ||
            IsEqualIID(Id, IID_IAccessible)) {
            *Object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FReferences); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG Left = InterlockedDecrement(&FReferences);
        if (Left == 0)
            delete this;
        return Left;
    }

    // IDispatch: not offered; callers use the IAccessible methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override
    {
        *Count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override
    {
        return AccessibleObjectFromWindow(GetParent(FWindow), DWORD(OBJID_CLIENT), IID_IDispatch,
                                          reinterpret_cast<void**>(Parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override
    {
        *Count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Dispatch) override
    {
        *Dispatch = nullptr;
        return IsElement(Child) ? S_FALSE : E_INVALIDARG; // a simple element, no object
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override
    {
        *Name = nullptr;
        if (IsSelf(Child))
            return S_FALSE;
        if (!IsElement(Child))
            return E_INVALIDARG;
        *Name = SysAllocStringLen(FContent.data(), UINT(FContent.size()));
        return *Name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* Value) override
    {
        *Value = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* Description) override
    {
        *Description = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override
    {
        if (!IsSelf(Child) && !IsElement(Child))
            return E_INVALIDARG;
        Role->vt = VT_I4;
        Role->lVal = IsSelf(Child) ? ROLE_SYSTEM_PANE : ROLE_SYSTEM_STATICTEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override
    {
        if (!IsSelf(Child) && !IsElement(Child))
            return E_INVALIDARG;
        State->vt = VT_I4;
        State->lVal = IsSelf(Child) ? 0 : STATE_SYSTEM_READONLY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* Help) override
    {
        *Help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT, long* Topic) override
    {
        *File = nullptr;
        *Topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* Shortcut) override
    {
        *Shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focus) override
    {
        Focus->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selection) override
    {
        Selection->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* Action) override
    {
        *Action = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height,
                                          VARIANT Child) override
    {
        if (!IsSelf(Child) && !IsElement(Child))
            return E_INVALIDARG;
        RECT Bounds;
        GetWindowRect(FWindow, &Bounds);
        *Left = Bounds.left;
        *Top = Bounds.top;
        *Width = Bounds.right - Bounds.left;
        *Height = Bounds.bottom - Bounds.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* End) override
    {
        End->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long, long, VARIANT* Child) override
    {
        Child->vt = VT_I4;
        Child->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    static bool IsSelf(const VARIANT& Child)
    {
        return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF;
    }
    static bool IsElement(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == 1; }

    LONG FReferences = 1;
    HWND FWindow;
    std::wstring FContent;
};

struct TDialog
{
    const wchar_t* Title;
    const wchar_t* Content;
    TContentAccessible* Accessible = nullptr;
    HFONT Font = nullptr;
    TWindowsDialogEnd End = TWindowsDialogEnd::Closed;
};

TDialog* DialogOf(HWND Window)
{
    return reinterpret_cast<TDialog*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

// The sink passes its button's clicks on to the DirectUIHWND, as Windows' does.
LRESULT CALLBACK SinkProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WM_COMMAND)
        return SendMessageW(GetParent(Window), Message, W, L);
    return DefWindowProcW(Window, Message, W, L);
}

LRESULT CALLBACK DirectUiProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    HWND Dialog = GetAncestor(Window, GA_ROOT);
    switch (Message) {
    case WM_GETOBJECT:
        if (LONG(L) == LONG(OBJID_CLIENT) && DialogOf(Dialog) && DialogOf(Dialog)->Accessible)
            return LresultFromObject(IID_IAccessible, W, DialogOf(Dialog)->Accessible);
        break;
    case WM_COMMAND:
        if (HIWORD(W) == BN_CLICKED && DialogOf(Dialog)) {
            DialogOf(Dialog)->End = TWindowsDialogEnd::ButtonWindow;
            PostMessageW(Dialog, WM_APP, 0, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT Paint;
        HDC Context = BeginPaint(Window, &Paint);
        if (TDialog* State = DialogOf(Dialog)) {
            RECT Text;
            GetClientRect(Window, &Text);
            InflateRect(&Text, -12, -12);
            HGDIOBJ Old = SelectObject(Context, State->Font);
            SetBkMode(Context, TRANSPARENT);
            DrawTextW(Context, State->Content, -1, &Text, DT_LEFT | DT_TOP | DT_WORDBREAK);
            SelectObject(Context, Old);
        }
        EndPaint(Window, &Paint);
        return 0;
    }
    }
    return DefWindowProcW(Window, Message, W, L);
}

void RegisterClasses()
{
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    if (!GetClassInfoExW(Class.hInstance, L"DirectUIHWND", &Class)) {
        Class.lpfnWndProc = DirectUiProc;
        Class.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        Class.lpszClassName = L"DirectUIHWND";
        RegisterClassExW(&Class);
    }
    if (!GetClassInfoExW(Class.hInstance, L"CtrlNotifySink", &Class)) {
        Class.lpfnWndProc = SinkProc;
        Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        Class.lpszClassName = L"CtrlNotifySink";
        RegisterClassExW(&Class);
    }
}

void Build(HWND Dialog, TDialog& State)
{
    SetWindowLongPtrW(Dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&State));
    SetWindowTextW(Dialog, State.Title);
    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    State.Font = CreateFontIndirectW(&Metrics.lfMessageFont);
    RECT Client;
    GetClientRect(Dialog, &Client);
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    HWND Surface = CreateWindowExW(0, L"DirectUIHWND", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                   Client.right, Client.bottom, Dialog, nullptr, Instance, nullptr);
    State.Accessible = new TContentAccessible(Surface, State.Content);
    HWND Sink =
        CreateWindowExW(0, L"CtrlNotifySink", L"", WS_CHILD | WS_VISIBLE, Client.right - 100,
                        Client.bottom - 42, 88, 30, Surface, nullptr, Instance, nullptr);
    HWND Ok = CreateWindowExW(0, L"Button", L"OK",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 88, 30,
                              Sink, reinterpret_cast<HMENU>(INT_PTR(IDOK)), Instance, nullptr);
    SendMessageW(Ok, WM_SETFONT, WPARAM(State.Font), FALSE);
    SetFocus(Ok);
}

INT_PTR CALLBACK DialogProc(HWND Dialog, UINT Message, WPARAM W, LPARAM L)
{
    switch (Message) {
    case WM_INITDIALOG: Build(Dialog, *reinterpret_cast<TDialog*>(L)); return FALSE;
    case TDM_CLICK_BUTTON:
        DialogOf(Dialog)->End =
            W == IDOK ? TWindowsDialogEnd::ClickButtonOk : TWindowsDialogEnd::ClickButtonOther;
        EndDialog(Dialog, 0);
        return TRUE;
    case WM_APP: EndDialog(Dialog, 0); return TRUE;
    case WM_COMMAND:
        // Escape and the close box come as IDCANCEL; the button's own clicks go to DirectUI.
        if (LOWORD(W) == IDCANCEL) {
            DialogOf(Dialog)->End = TWindowsDialogEnd::Closed;
            EndDialog(Dialog, 0);
        }
        return TRUE;
    case WM_CLOSE:
        DialogOf(Dialog)->End = TWindowsDialogEnd::Closed;
        EndDialog(Dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// A dialog template without controls: the window is the system's #32770.
struct alignas(DWORD) TTemplate
{
    DLGTEMPLATE Header;
    WORD Menu, Class, Title;
};

} // namespace

TWindowsDialogEnd ShowWindowsDialog(HWND Owner, const wchar_t* Title, const wchar_t* Content)
{
    RegisterClasses();
    TTemplate Template = {};
    Template.Header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    Template.Header.cx = 180;
    Template.Header.cy = 70;
    TDialog State{Title, Content};
    INT_PTR Result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &Template.Header, Owner,
                                             DialogProc, reinterpret_cast<LPARAM>(&State));
    if (State.Accessible) {
        State.Accessible->Release();
    }
    if (State.Font)
        DeleteObject(State.Font);
    return Result == -1 ? TWindowsDialogEnd::Failed : State.End;
}
