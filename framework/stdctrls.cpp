#include "stdctrls.h"

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {}

TButton::~TButton()
{
    DestroyHandle();
}

void TButton::Click()
{
    if (Parent)
        Parent->ModalResult = ModalResult;
    if (OnClick)
        OnClick(this);
}

bool TButton::ReadProperty(const TDesignProperty& Property)
{
    if (Property.Name == "TabOrder")
        TabOrder = int(DesignInteger(Property));
    else if (Property.Name == "ModalResult")
        ModalResult = int(DesignInteger(Property));
    else
        return TControl::ReadProperty(Property);
    return true;
}

bool TButton::SetEvent(const std::string& Name, TNotifyEvent Handler)
{
    if (Name != "OnClick")
        return false;
    OnClick = std::move(Handler);
    return true;
}
