// Reports the facts that choose the completion box, as the framework reads them in a program of
// this one's name: a test copies it under the name of the program it runs, so that settings made
// per program apply alike.
#include "facts.h"

int main()
{
    return int(FactsToBits(BoxFacts()));
}
