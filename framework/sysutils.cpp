#include "sysutils.h"

Exception::Exception(String Msg) : Message(std::move(Msg)), FWhat(ToUtf8(Message)) {}

EAbort::EAbort() : Exception(u"Operation aborted") {}

EInOutError::EInOutError(int Code) : Exception(InOutErrorMessage(Code)), ErrorCode(Code) {}

String InOutErrorMessage(int Code)
{
    switch (Code) {
    case 2: return u"File not found";
    case 3: return u"Invalid filename";
    case 4: return u"Too many open files";
    case 5: return u"File access denied";
    case 100: return u"Read beyond end of file";
    case 101: return u"Disk full";
    case 106: return u"Invalid numeric input";
    default: return u"I/O error " + FromUtf8(DecimalText(Code));
    }
}
