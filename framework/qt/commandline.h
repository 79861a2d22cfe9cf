// The command line, which the program itself does not read: what a user asks of a command
// before running it is answered.
#pragma once

// With --help (or -h) or --version as the first argument, writes the program's resource HELP or
// VERSION to standard output and ends the process with 0, before anything else is done: no
// display is opened and no form made. Any other command line is left alone, as is one whose
// resource the program does not have.
void AnswerCommandLine();
