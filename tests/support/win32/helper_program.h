// The helper programs of the Windows tests (boxes shown for the tests to read and answer):
// started by the tests, which say so in the environment they give them, or by someone who found
// one in the test kit, who is told what it is instead.
#pragma once

// The variable the tests set, for every program they start, to start a helper.
extern const wchar_t* const HelperVariable;

// Whether this program was started by the tests (HelperVariable is set).
bool StartedByTheTests();

// Tells whoever started this program on its own what it is, in one line: on the console it was
// started from, or in its output when that goes elsewhere, else in a message box. The exit code
// for that case: 2.
int SayWhatThisIs(const wchar_t* What);

// Sets HelperVariable for every program this process starts from now on.
void LetHelpersRun();
