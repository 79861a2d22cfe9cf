// Reports the facts that decide the completion box, as a program of its name sees them: a test
// copies it under the name of the program it runs, so that per-program settings apply alike.
#include "facts.h"

int main()
{
    return int(FactsToBits(ReadBoxFacts()));
}
