#include "nativepath.h"

TNativePath::TNativePath(std::u16string_view Path)
{
    // One plain pass, which the compiler turns into vector code: narrow every unit, and note
    // whether any was beyond ASCII.
    if (Path.size() < sizeof(Short)) {
        char16_t Bits = 0;
        for (size_t i = 0; i < Path.size(); ++i) {
            Bits |= Path[i];
            Short[i] = char(Path[i]);
        }
        if (Bits < 0x80) {
            Short[Path.size()] = '\0';
            Narrowed = true;
            return;
        }
    }
    Long = ToUtf8(Path);
}
