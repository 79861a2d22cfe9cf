#include "../sysutils.h"

#include "nativepath.h"
#include "oserror.h"

#include <cerrno>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const String& FileName)
{
    struct stat St;
    return stat(TNativePath(FileName).c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DeleteFile(const String& FileName)
{
    return unlink(TNativePath(FileName).c_str()) == 0;
}

int GetLastOSError()
{
    return OSErrorCode(errno);
}

String GetModuleName()
{
    std::string Path(256, '\0');
    for (;;) {
        ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size());
        if (Length < 0)
            return String();
        if (size_t(Length) < Path.size()) {
            Path.resize(size_t(Length));
            return FromUtf8(Path);
        }
        Path.resize(Path.size() * 2);
    }
}

String LowerCase(const String& Text)
{
    static locale_t Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    String Out = Text;
    for (char16_t& c : Out) {
        if (c < 0xD800 || c >= 0xE000)
            c = char16_t(Utf8 ? towlower_l(wint_t(c), Utf8) : std::towlower(wint_t(c)));
    }
    return Out;
}
