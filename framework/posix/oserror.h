// The codes EInOutError uses, for the system's errno values.
#pragma once

int OSErrorCode(int Errno);
