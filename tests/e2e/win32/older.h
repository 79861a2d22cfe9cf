// A program started as on an older Windows, whose system libraries lack functions that Wine
// always exports: this process starts it as its debugger and, as each library of the system is
// mapped into it, changes the last letter of the hidden functions' names in that library's
// export table (the table stays sorted), so that looking them up by name finds nothing; then it
// lets the program go on alone. Names that Wine's own libraries import (those of the older
// Windows do not) are written back when the first of those libraries is mapped, so that it
// loads; the program has looked for them at its start, before.
#pragma once

#include "driver.h"

#include <memory>
#include <string>
#include <vector>

struct THiddenExport
{
    std::wstring Library; // as its export table names it, e.g. L"KERNEL32.dll"
    std::string Name;
    // The libraries that import it: when the first of them is mapped, the name is back.
    std::vector<std::wstring> WrittenBackFor;
};

// The functions that Windows Vista and 7 without the 2011 library-search update lack, among
// those the framework looks up: the library-search flags, and the per-monitor resolution of
// Windows 8.1 and 10.
const std::vector<THiddenExport>& Windows7WithoutTheUpdate();

// A program started with Hidden missing.
class TOlderProgram : public TProgram
{
public:
    // Folder: the folder it starts in, this one's unless given.
    TOlderProgram(const std::wstring& Executable, const std::vector<THiddenExport>& Hidden,
                  const std::wstring& Folder = L"");
    ~TOlderProgram() override;

    // What went wrong so far: a library whose table could not be read or written, a name not
    // found where it was to be hidden. Empty while all is well.
    std::string Failures() const;
    // The names hidden so far, as "library!name", each once.
    std::vector<std::string> HiddenSoFar() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
    static DWORD WINAPI Debug(void* State);
};
