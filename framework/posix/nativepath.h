// A path in the form the system calls take it: UTF-8. The usual short ASCII path is narrowed on
// the stack, so that a file routine allocates nothing.
#pragma once

#include "../system.h"

#include <string>

class TNativePath
{
public:
    explicit TNativePath(std::u16string_view Path);
    TNativePath(const TNativePath&) = delete;
    TNativePath& operator=(const TNativePath&) = delete;

    const char* c_str() const { return Narrowed ? Short : Long.c_str(); }

private:
    bool Narrowed = false;
    char Short[256];
    std::string Long;
};
