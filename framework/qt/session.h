// The desktop's session: what the program tells its session manager, and the session's end.
#pragma once

#include "../system.h"

class QApplication;

// The program joins the session (Qt connects to the session manager that SESSION_MANAGER
// names) as one that is never started again by it: a session that restores programs at the
// next login must not run the step once more. When the session ends (the manager tells it to
// die: the user logs out), the program ends there and then with OutsideEndCode(): 1, as a run
// that did not get through, or, once its message is up, the code that says its work was done;
// and leaves its windows, in use by the loops on the stack, to the system.
void JoinSession(QApplication& App);

// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C, a closed terminal) end the program as the
// session's end does, with the same code.
void EndOnSignals();
