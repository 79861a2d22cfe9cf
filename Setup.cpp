#include "Unit1.h"

int main()
{
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm<TForm1>(Form1);
    Application->Run();
    return ExitCode;
}
