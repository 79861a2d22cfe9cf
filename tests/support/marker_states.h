// The table of states the marker's path can be in, for the test programs that run the program
// against each: how a state is made, what the program must answer, what the run does to the
// marker; one test a state, named after it; and the exit code that goes with an answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

// What a state does to the marker when the step succeeds.
enum class TChange { None, Created, Deleted };

// A state; Fixture is the test that makes it, Text the kind of text the program answers in.
template <class Fixture, class Text> struct TMarkerState
{
    const char* Name;
    void (*Prepare)(Fixture& Test);
    Text Answer;
    TChange Change;
};

template <class Fixture, class Text>
void PrintTo(const TMarkerState<Fixture, Text>& State, std::ostream* Out)
{
    *Out << State.Name;
}

// The name of a state's test.
struct TStateName
{
    template <class State> std::string operator()(const ::testing::TestParamInfo<State>& Info) const
    {
        return Info.param.Name;
    }
};

// The exit code the README gives for a run that ended on an answer (UTF-8) once its window was
// closed: 0 after the completion, 75 for a copy that found another at work, else the failure's
// own code ("Invalid filename." 3, "File access denied." 5, "I/O error N." N); -1 for any other
// answer.
inline long ExitCodeOf(const std::string& Answer)
{
    if (Answer == "Upgrade dokončeno.")
        return 0;
    if (Answer == "Another copy of Setup is running.")
        return 75;
    if (Answer == "Invalid filename.")
        return 3;
    if (Answer == "File access denied.")
        return 5;
    const std::string Prefix = "I/O error ";
    if (Answer.rfind(Prefix, 0) == 0)
        return std::strtol(Answer.c_str() + Prefix.size(), nullptr, 10);
    return -1;
}
