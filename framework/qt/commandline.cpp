#include "commandline.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The process's first argument, read from the system: the program's entry takes none. Read with
// the system's own calls: a stream would set up the C++ library's locale for these few bytes.
std::string FirstArgument()
{
    std::string All;
    int File = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (File < 0)
        return "";
    char Buffer[4096];
    for (;;) {
        ssize_t Got = read(File, Buffer, sizeof Buffer);
        if (Got <= 0)
            break;
        All.append(Buffer, size_t(Got));
    }
    close(File);
    size_t End = All.find('\0');
    if (End == std::string::npos)
        return "";
    return All.substr(End + 1, All.find('\0', End + 1) - End - 1);
}

} // namespace

void AnswerCommandLine()
{
    std::string First = FirstArgument();
    const char* Resource = First == "--help" || First == "-h" ? ":/HELP"
                           : First == "--version"             ? ":/VERSION"
                                                              : nullptr;
    if (!Resource)
        return;
    QFile Text(QString::fromLatin1(Resource));
    if (!Text.open(QIODevice::ReadOnly))
        return;
    QByteArray Data = Text.readAll();
    bool Written =
        std::fwrite(Data.constData(), 1, size_t(Data.size()), stdout) == size_t(Data.size());
    Written = std::fflush(stdout) == 0 && Written;
    std::exit(Written ? 0 : 1);
}
