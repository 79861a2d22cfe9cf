#include "accessible.h"

#include <oleacc.h>

namespace {

// The COM library for the calling thread, for the time of one reading.
class TCom
{
public:
    TCom() : FDone(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~TCom()
    {
        if (FDone)
            CoUninitialize();
    }
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;

private:
    bool FDone;
};

void Walk(IAccessible* Object, std::vector<TAccessible>& Found, int Depth);

// Wine's accessibility gives every window's client area the one role "client": a button and a
// text are then told apart by the window's class.
long RefinedRole(long Role, IAccessible* Object)
{
    HWND Window = nullptr;
    if (Role != ROLE_SYSTEM_CLIENT || FAILED(WindowFromAccessibleObject(Object, &Window)) ||
        !Window)
        return Role;
    wchar_t Class[64] = L"";
    GetClassNameW(Window, Class, 64);
    if (lstrcmpiW(Class, L"Button") == 0)
        return ROLE_SYSTEM_PUSHBUTTON;
    if (lstrcmpiW(Class, L"Static") == 0)
        return ROLE_SYSTEM_STATICTEXT;
    return Role;
}

// Whether the element had a role; what it is and says goes into Found when it has a name.
bool Read(IAccessible* Object, VARIANT Child, std::vector<TAccessible>& Found)
{
    VARIANT Role;
    VariantInit(&Role);
    BSTR Name = nullptr;
    long RoleValue = 0;
    bool HasRole = SUCCEEDED(Object->get_accRole(Child, &Role)) && Role.vt == VT_I4;
    if (HasRole)
        RoleValue = Role.lVal;
    VariantClear(&Role);
    if (Child.lVal == CHILDID_SELF)
        RoleValue = RefinedRole(RoleValue, Object);
    VARIANT State;
    VariantInit(&State);
    long StateValue =
        SUCCEEDED(Object->get_accState(Child, &State)) && State.vt == VT_I4 ? State.lVal : 0;
    VariantClear(&State);
    if (SUCCEEDED(Object->get_accName(Child, &Name)) && Name) {
        if (SysStringLen(Name) > 0)
            Found.push_back({RoleValue, std::wstring(Name, SysStringLen(Name)), StateValue});
        SysFreeString(Name);
    }
    return HasRole;
}

// A child window's object that tells nothing of itself (as Wine's do): its client area instead.
void ReadWindowClient(IAccessible* Object, std::vector<TAccessible>& Found, int Depth)
{
    HWND Window = nullptr;
    IAccessible* Client = nullptr;
    if (FAILED(WindowFromAccessibleObject(Object, &Window)) || !Window ||
        FAILED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&Client))) ||
        !Client)
        return;
    VARIANT Self;
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    Read(Client, Self, Found);
    Walk(Client, Found, Depth + 1);
    Client->Release();
}

void Walk(IAccessible* Object, std::vector<TAccessible>& Found, int Depth)
{
    long Count = 0;
    if (Depth > 12 || FAILED(Object->get_accChildCount(&Count)) || Count <= 0 || Count > 500)
        return;
    std::vector<VARIANT> Children(Count);
    long Obtained = 0;
    if (FAILED(AccessibleChildren(Object, 0, Count, Children.data(), &Obtained)))
        return;
    for (long I = 0; I < Obtained; ++I) {
        VARIANT& Child = Children[I];
        if (Child.vt == VT_DISPATCH && Child.pdispVal) {
            IAccessible* Inner = nullptr;
            if (SUCCEEDED(Child.pdispVal->QueryInterface(IID_IAccessible,
                                                         reinterpret_cast<void**>(&Inner)))) {
                VARIANT Self;
                Self.vt = VT_I4;
                Self.lVal = CHILDID_SELF;
                if (Read(Inner, Self, Found))
                    Walk(Inner, Found, Depth + 1);
                else
                    ReadWindowClient(Inner, Found, Depth);
                Inner->Release();
            }
        } else if (Child.vt == VT_I4) {
            Read(Object, Child, Found);
        }
        VariantClear(&Child);
    }
}

} // namespace

std::vector<TAccessible> AccessibleElements(HWND Window)
{
    TCom Com;
    std::vector<TAccessible> Found;
    IAccessible* Client = nullptr;
    if (FAILED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&Client))) ||
        !Client)
        return Found;
    Walk(Client, Found, 0);
    Client->Release();
    return Found;
}

TAccessibleClient AccessibleClientOf(HWND Window)
{
    TCom Com;
    TAccessibleClient Result;
    IAccessible* Client = nullptr;
    if (FAILED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&Client))) ||
        !Client)
        return Result;
    VARIANT Self;
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    VARIANT Role;
    VariantInit(&Role);
    if (SUCCEEDED(Client->get_accRole(Self, &Role)) && Role.vt == VT_I4) {
        Result.Read = true;
        Result.Role = Role.lVal;
    }
    VariantClear(&Role);
    for (auto [Get, Into] : {std::pair{&IAccessible::get_accName, &Result.Name},
                             std::pair{&IAccessible::get_accDescription, &Result.Description}}) {
        BSTR Text = nullptr;
        if (SUCCEEDED((Client->*Get)(Self, &Text)) && Text) {
            *Into = std::wstring(Text, SysStringLen(Text));
            SysFreeString(Text);
        }
    }
    Client->Release();
    return Result;
}
