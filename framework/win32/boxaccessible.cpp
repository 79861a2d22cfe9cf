/*
 * Answers WM_GETOBJECT for a box, so that a screen reader learns that it is a dialog and what its
 * text says. BoxAccessibility gets the system's standard object for the client area, wraps it in a
 * TBoxAccessible and passes the wrapper on through LresultFromObject. The wrapper gives the box's
 * own role and description and forwards the other accessibility calls to the standard object,
 * whose reference it owns. When a function is missing or either object cannot be made,
 * DefWindowProcW answers instead.
 */
#include "boxaccessible.h"

#include "systemfunctions.h"

#include <oleacc.h>

#include <new>

namespace {

// The interfaces' ids, given here so that the program links no library for them.
const IID UnknownId = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID DispatchId = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID EnumVariantId = {
    0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID AccessibleId = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Active Accessibility's functions and the text allocator, looked up when first asked for:
// loaded only when a screen reader or another client asks the box.
struct TAccessibility
{
    // These pointers can be null; BoxAccessibility tests all three before it makes a wrapper.
    HRESULT(WINAPI* CreateStdAccessibleObject)(HWND, LONG, REFIID, void**);
    LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, IUnknown*);
    BSTR(WINAPI* SysAllocString)(const OLECHAR*);
};

const TAccessibility& Accessibility()
{
    // The static is filled once, on the first call, and kept for the life of the process, so a
    // lookup that failed is not tried again.
    static const TAccessibility Functions = [] {
        HMODULE Oleacc = SystemLibrary(L"oleacc.dll"), Oleaut = SystemLibrary(L"oleaut32.dll");
        TAccessibility F;
        // The type is taken from the member itself, so the cast follows when a signature above
        // changes.
        F.CreateStdAccessibleObject = LibraryFunction<decltype(F.CreateStdAccessibleObject)>(
            Oleacc, "CreateStdAccessibleObject");
        F.LresultFromObject =
            LibraryFunction<decltype(F.LresultFromObject)>(Oleacc, "LresultFromObject");
        F.SysAllocString = LibraryFunction<decltype(F.SysAllocString)>(Oleaut, "SysAllocString");
        return F;
    }();
    return Functions;
}

// An accessibility call names its target by a VARIANT: CHILDID_SELF as a VT_I4 means the object
// itself, and other values are left to the standard object.
bool IsSelf(const VARIANT& Child)
{
    return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF;
}

// The system's object for the box's client area, with the dialog's role and the text as its
// description; everything else as the system's object answers it.
class TBoxAccessible final : public IAccessible
{
public:
    // Takes over the caller's reference to Standard, without an AddRef, and gives it up in the
    // last Release. The text is copied, because a client may keep the object after
    // BoxAccessibility has returned.
    TBoxAccessible(IAccessible* Standard, const String& Text) : FStandard(Standard), FText(Text) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override
    {
        if (!Object)
            return E_POINTER;
        // IAccessible derives from IDispatch, and that from IUnknown, so one pointer serves all
        // three ids.
        if (IsEqualIID(Id, UnknownId) || IsEqualIID(Id, DispatchId) ||
            IsEqualIID(Id, AccessibleId)) {
            *Object = static_cast<IAccessible*>(this);
            // The caller gets a reference of its own, which it must release.
            AddRef();
            return S_OK;
        }
        // Its children as the system's object lists them.
        if (IsEqualIID(Id, EnumVariantId))
            return FStandard->QueryInterface(Id, Object);
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&FReferences)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because FReferences is gone after delete this.
        LONG Left = InterlockedDecrement(&FReferences);
        if (Left == 0) {
            FStandard->Release();
            delete this;
        }
        return ULONG(Left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override
    {
        return FStandard->GetTypeInfoCount(Count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override
    {
        return FStandard->GetTypeInfo(Index, Locale, Info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Id, LPOLESTR* Names, UINT Count, LCID Locale,
                                            DISPID* Ids) override
    {
        // The ids given out here are meant for Invoke, so both calls have to go to the same
        // object.
        return FStandard->GetIDsOfNames(Id, Names, Count, Locale, Ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID Member, REFIID Id, LCID Locale, WORD Flags,
                                     DISPPARAMS* Parameters, VARIANT* Result, EXCEPINFO* Exception,
                                     UINT* Wrong) override
    {
        return FStandard->Invoke(Member, Id, Locale, Flags, Parameters, Result, Exception, Wrong);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override
    {
        if (!IsSelf(Child))
            return FStandard->get_accRole(Child, Role);
        if (!Role)
            return E_POINTER;
        // The type tag tells the client which field of the VARIANT to read, so it is set together
        // with lVal.
        Role->vt = VT_I4;
        Role->lVal = ROLE_SYSTEM_DIALOG;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override
    {
        if (!IsSelf(Child))
            return FStandard->get_accDescription(Child, Description);
        if (!Description)
            return E_POINTER;
        *Description =
            Accessibility().SysAllocString(reinterpret_cast<const OLECHAR*>(FText.c_str()));
        // The string now belongs to the caller, which frees it. Null from the allocator means that
        // memory ran out.
        return *Description ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override
    {
        // From here on the wrapper adds nothing: arguments, results and error codes pass through
        // unchanged, and checking the out pointers is left to the standard object.
        return FStandard->get_accParent(Parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override
    {
        return FStandard->get_accChildCount(Count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Dispatch) override
    {
        return FStandard->get_accChild(Child, Dispatch);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override
    {
        return FStandard->get_accName(Child, Name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override
    {
        return FStandard->get_accValue(Child, Value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override
    {
        return FStandard->get_accState(Child, State);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override
    {
        return FStandard->get_accHelp(Child, Help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override
    {
        return FStandard->get_accHelpTopic(File, Child, Topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override
    {
        return FStandard->get_accKeyboardShortcut(Child, Shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focus) override
    {
        return FStandard->get_accFocus(Focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selection) override
    {
        return FStandard->get_accSelection(Selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override
    {
        return FStandard->get_accDefaultAction(Child, Action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override
    {
        return FStandard->accSelect(Flags, Child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height,
                                          VARIANT Child) override
    {
        return FStandard->accLocation(Left, Top, Width, Height, Child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override
    {
        return FStandard->accNavigate(Direction, Start, End);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long X, long Y, VARIANT* Child) override
    {
        return FStandard->accHitTest(X, Y, Child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override
    {
        return FStandard->accDoDefaultAction(Child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override
    {
        return FStandard->put_accName(Child, Name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override
    {
        return FStandard->put_accValue(Child, Value);
    }

private:
    // Private, so that the object can only end through Release: it cannot live on the stack or be
    // deleted from outside.
    ~TBoxAccessible() = default;
    // Starts at 1 for the maker, BoxAccessibility, which releases that reference once
    // LresultFromObject has run.
    LONG FReferences = 1;
    // One owned reference, valid as long as the wrapper lives, so the forwarding methods use it
    // without a test.
    IAccessible* FStandard;
    String FText;
};

} // namespace

LRESULT BoxAccessibility(HWND Window, WPARAM W, LPARAM L, const String& Text)
{
    const TAccessibility& F = Accessibility();
    void* Standard = nullptr;
    // The object id is a 32-bit signed value, so L is cut to LONG before comparing: 0xFFFFFFFC
    // matches OBJID_CLIENT (-4) whether or not the upper half of a 64-bit L is sign-extended.
    // Creating the standard object comes last in the chain, so when an earlier test fails there is
    // nothing to release.
    if (LONG(L) != OBJID_CLIENT || !F.CreateStdAccessibleObject || !F.LresultFromObject ||
        !F.SysAllocString ||
        FAILED(F.CreateStdAccessibleObject(Window, OBJID_CLIENT, AccessibleId, &Standard)))
        return DefWindowProcW(Window, WM_GETOBJECT, W, L);
    // With nothrow a failed allocation gives null, which is tested next, instead of an exception.
    auto* Object = new (std::nothrow) TBoxAccessible(static_cast<IAccessible*>(Standard), Text);
    if (!Object) {
        // No wrapper has taken over the standard object's reference, so it is given back here.
        static_cast<IAccessible*>(Standard)->Release();
        return DefWindowProcW(Window, WM_GETOBJECT, W, L);
    }
    // W has to be the one that came with this message. The result is kept before the Release
    // below, which may destroy the wrapper.
    LRESULT Result = F.LresultFromObject(AccessibleId, W, Object);
    Object->Release(); // the system holds its own reference while a client uses it
    return Result;
}
