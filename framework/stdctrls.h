// The push button.
#pragma once

#include "controls.h"

class TButton : public TControl
{
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    int TabOrder = 0;
    TNotifyEvent OnClick;

    // A click, as by the user: the modal result goes to the parent window, then OnClick fires.
    void Click();

    bool ReadProperty(const TDesignProperty& Property) override;
    bool SetEvent(const std::string& Name, TNotifyEvent Handler) override;

    // Backend: makes the native button inside the parent's window.
    void CreateHandle();

private:
    void DestroyHandle(); // backend
};
