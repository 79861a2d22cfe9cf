// A program that makes its QApplication itself, before the framework starts: the framework works
// with it and leaves it to the program, which destroys it as main returns. The process ends with
// 0, and no signal, when the framework took that QApplication and did not destroy it again at
// exit.
#include "framework/forms.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication Own(argc, argv);
    Application->Initialize();
    if (Application->Handle() != &Own)
        return 2;
    Application->Terminate();
    Application->Run();
    return 0;
}
