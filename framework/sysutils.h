// Exceptions and file routines of the runtime.
#pragma once

#include "system.h"

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(String Msg);
    const String Message;
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    std::string FWhat;
};

// A silent exception: reported by nobody.
class EAbort : public Exception
{
public:
    EAbort();
};

// A failed input/output call, with the system's or the runtime's error code.
class EInOutError : public Exception
{
public:
    explicit EInOutError(int Code);
    const int ErrorCode;
};

// The runtime's wording for an input/output error code.
String InOutErrorMessage(int Code);

// True when an entry that is not a directory is present at FileName (links followed).
bool FileExists(const String& FileName);

// Removes the file; false when it could not, with the reason left for GetLastOSError.
bool DeleteFile(const String& FileName);

// The error code of the last failed system call of this thread, in the codes EInOutError uses.
int GetLastOSError();

// The full path of the running executable.
String GetModuleName();

// Lower-cases every letter, by the platform's own rules.
String LowerCase(const String& Text);
