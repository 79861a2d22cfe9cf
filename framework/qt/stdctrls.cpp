#include "../stdctrls.h"

#include "native.h"

#include <QPushButton>

void TButton::CreateHandle()
{
    auto* Button = new QPushButton(ToQ(Caption), Parent->Handle());
    FHandle = Button;
    Button->setObjectName(ToQ(Name));
    Button->setGeometry(Left, Top, Width, Height);
    Button->setAutoDefault(true); // the focused button is its window's default: Enter presses it
}

void TButton::DestroyHandle()
{
    delete FHandle;
    FHandle = nullptr;
}
