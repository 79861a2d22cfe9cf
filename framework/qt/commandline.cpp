#include "commandline.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The process's first argument, read from the system: the program's entry takes none.
std::string FirstArgument()
{
    std::ifstream CommandLine("/proc/self/cmdline", std::ios::binary);
    std::string All((std::istreambuf_iterator<char>(CommandLine)),
                    std::istreambuf_iterator<char>());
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
