/*
 * Joins the title and a hash of the program's path into one lock name.
 */
#include "instancelock.h"

#include <cstdint>

String InstanceLockName(const String& Title, const String& Program)
{
    uint64_t Hash = 14695981039346656037u; // FNV-1a, over the path's UTF-16 code units
    for (char16_t c : Program) {
        Hash ^= uint64_t(c);
        Hash *= 1099511628211u;
    }
    String Name = Title + u'-';
    // Top four bits first, so leading zeros stay: always 16 digits.
    for (int Shift = 60; Shift >= 0; Shift -= 4)
        Name += u"0123456789abcdef"[(Hash >> Shift) & 0xF];
    return Name;
}
