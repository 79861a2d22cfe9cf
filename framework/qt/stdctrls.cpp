#include "../stdctrls.h"

#include "../forms.h"
#include "qtapi.h"

#include <QPushButton>

void TButton::CreateHandle()
{
    auto* Button = new QPushButton(ToQ(Caption), Parent->Handle());
    FHandle = Button;
    Button->setObjectName(ToQ(Name));
    Button->setGeometry(Left, Top, Width, Height);
    QObject::connect(Button, &QPushButton::clicked,
                     [this] { GuardedCall(this, [this] { Click(); }); });
}

void TButton::DestroyHandle()
{
    delete FHandle;
    FHandle = nullptr;
}
