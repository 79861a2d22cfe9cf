// The application's title for the executable's file name, for every test program that names a
// copy of the program and reads the title back: the file name without its folder, cut at its
// first full stop, every character after the first lower-cased. Texts in UTF-8.
#pragma once

struct TTitleCase
{
    const char* FileName;
    const char* Title;
    // Which builds start a copy of the program under the name, end to end: the others take the
    // rule from the framework alone (on Windows a run is slow, and a name without ".exe" is
    // started as no program).
    enum TStarted { Nowhere, OnLinux, Everywhere } Started;
};

inline constexpr TTitleCase TitleCases[] = {
    {"SETUP.EXE", "Setup", TTitleCase::Everywhere},
    {"tool.new.exe", "tool", TTitleCase::Everywhere},
    {"Setup", "Setup", TTitleCase::Nowhere},
    {"MyTool", "Mytool", TTitleCase::Nowhere},
    {"x", "x", TTitleCase::OnLinux},
    {"ŘÍZENÍ.Bin", "Řízení", TTitleCase::OnLinux},
    {"ÚKOL.EXE", "Úkol", TTitleCase::Nowhere},
    {"ПРОГРАММА.EXE", "Программа", TTitleCase::Nowhere},
    // A name that begins with a full stop gives an empty title.
    {".hidden", "", TTitleCase::OnLinux},
    {".hidden.bin", "", TTitleCase::OnLinux},
    // Letters beyond the first plane, two UTF-16 units each, lower-cased as one.
    {"\U00010400\U00010401\U00010402", "\U00010400\U00010429\U0001042A", TTitleCase::OnLinux},
    {"\U00010400x.bin", "\U00010400x", TTitleCase::Nowhere},
};

// Whether the programs of this build start a copy under the case's name.
inline bool StartedHere(const TTitleCase& Case)
{
#ifdef _WIN32
    return Case.Started == TTitleCase::Everywhere;
#else
    return Case.Started != TTitleCase::Nowhere;
#endif
}
