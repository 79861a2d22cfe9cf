// The POSIX backend: the runtime's files on Linux, for the Qt build. Its list
// (framework/backend.h):
//   [-] handle.h    qt/handle.h
//   [x] sysutils.h  this file: paths narrowed to the system's (nativepath.cpp), its errors
//                   turned into Windows' codes (oserror.cpp)
//   [x] textfile.h  textfile.cpp
//   [-] design.h    qt/design.cpp
//   [-] stdctrls.h  qt/stdctrls.cpp
//   [-] forms.h     qt/forms.cpp
//   [-] dialogs.h   qt/dialogs.cpp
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
    auto Lower = [](char32_t c) {
        return char32_t(Utf8 ? towlower_l(wint_t(c), Utf8) : std::towlower(wint_t(c)));
    };
    String Out = Text;
    for (size_t i = 0; i < Out.size(); ++i) {
        char16_t c = Out[i];
        if (c < 0xD800 || c >= 0xE000) {
            Out[i] = char16_t(Lower(c));
        } else if (c < 0xDC00 && i + 1 < Out.size() && Out[i + 1] >= 0xDC00 &&
                   Out[i + 1] < 0xE000) {
            // A letter beyond the first plane, as its pair of surrogates.
            char32_t Code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (Out[i + 1] - 0xDC00);
            char32_t Low = Lower(Code);
            if (Low >= 0x10000) {
                Out[i] = char16_t(0xD800 + ((Low - 0x10000) >> 10));
                Out[i + 1] = char16_t(0xDC00 + ((Low - 0x10000) & 0x3FF));
            }
            ++i;
        }
    }
    return Out;
}
