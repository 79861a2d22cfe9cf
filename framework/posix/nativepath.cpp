#include "nativepath.h"

TNativePath::TNativePath(std::u16string_view Path)
{
    // Two plain passes over the text, which the compiler turns into vector code: is it all
    // ASCII, then the narrowing copy.
    if (Path.size() < sizeof(Short)) {
        char16_t Bits = 0;
        for (char16_t c : Path)
            Bits |= c;
        if (Bits < 0x80) {
            for (size_t i = 0; i < Path.size(); ++i)
                Short[i] = char(Path[i]);
            Short[Path.size()] = '\0';
            Narrowed = true;
            return;
        }
    }
    Long = ToUtf8(Path);
}
