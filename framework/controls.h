// What every control has: a place in its parent, a caption, the settings its design gives.
#pragma once

#include "backend.h"
#include "classes.h"
#include "design.h"

#include <cstdint>

using TColor = int32_t;
// System colours, by the platform's colour index.
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clBtnFace = TColor(0xFF00000F);

struct TFont
{
    String Name = u"Tahoma";
    int Height = -11; // pixels at the design's resolution; negative: of the characters alone
    int Charset = 1;  // DEFAULT_CHARSET
    TColor Color = clWindowText;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// What a control that ends a modal window gives its window: mrNone ends nothing.
using TModalResult = int;
constexpr TModalResult mrNone = 0;

class TControl : public TComponent
{
public:
    using TComponent::TComponent;

    TControl* Parent = nullptr; // the window or control that holds it
    int Left = 0, Top = 0, Width = 0, Height = 0;
    String Caption;
    // A button's: what its click hands its parent; a window's: what it was handed last.
    TModalResult ModalResult = mrNone;

    // The native window or widget, once the parent has made it.
    TWindowHandle Handle() const { return FHandle; }

    // Takes one setting of the design; false when the control has no such setting.
    virtual bool ReadProperty(const TDesignProperty& Property);
    // Binds a handler to one of the control's events; false when it has no such event.
    virtual bool SetEvent(const std::string& Name, TNotifyEvent Handler);

protected:
    TWindowHandle FHandle = nullptr;
};

// Reading a setting's value, or EReadError when it has another kind.
int64_t DesignInteger(const TDesignProperty& Property);
String DesignText(const TDesignProperty& Property);
std::string DesignIdent(const TDesignProperty& Property);
