#include "../design.h"

#include "native.h"

std::string LoadDesignResource(const std::string& ResourceName)
{
    HRSRC Resource = FindResourceA(Instance(), ResourceName.c_str(), MAKEINTRESOURCEA(10));
    HGLOBAL Loaded = Resource ? LoadResource(Instance(), Resource) : nullptr;
    const char* Data = Loaded ? static_cast<const char*>(LockResource(Loaded)) : nullptr;
    if (!Data)
        throw EReadError(FromUtf8("Resource " + ResourceName + " not found"));
    return std::string(Data, SizeofResource(Instance(), Resource));
}
