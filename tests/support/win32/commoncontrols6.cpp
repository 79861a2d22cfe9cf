// Gives a Wine prefix two images of the common controls, as Windows has: the system folder's,
// version 5.81, for every program, and beside it in the side-by-side folder of common controls
// 6.0 one that reports version 6.16, for the programs whose manifest asks for common controls 6.
// Run once in the prefix when it is made (tools/wine-prefix).
//
// Wine's own comctl32.dll answers DllGetVersion with 5.81 in both places, and both places hold
// the same file, marked as Wine's builtin. The side-by-side copy made here is that file with
// two changes: the mark is gone, so that Wine loads the copy itself (as native, with the
// override below) rather than its builtin; and the export DllGetVersion leads to a function of
// a few instructions, placed in the unused end of the code section, that reports 6.16. The rest
// is Wine's code as it is. A patched copy rather than a forwarding library of our own: the
// common controls register their window classes in their own DllMain and keep per-module
// state, and a forwarder would have to repeat several hundred exports (many by ordinal only),
// each a chance to differ from Wine's; here only the answer to DllGetVersion differs.
//
// When the copy is in place and loads as it should (by its bare name, through this program's
// own manifest, which asks for common controls 6), the prefix is marked as made so: the tests
// take the box they expect from that mark, HKCU\Software\Setup tests, TwoCommonControlsImages.
#include <windows.h>

#include <dbghelp.h>
#include <imagehlp.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// DllGetVersion(DLLVERSIONINFO*) of common controls 6.16.7601, for the structure and for its
// longer form DLLVERSIONINFO2; any other size is refused as Windows' own refuses it. It uses
// no address of its own, so it needs no relocation wherever the image is loaded.
const unsigned char Version616[] = {
    0x8b, 0x44, 0x24, 0x04,                   //       mov  eax, [esp+4]
    0x8b, 0x08,                               //       mov  ecx, [eax]        ; cbSize
    0x83, 0xf9, 0x14,                         //       cmp  ecx, 20
    0x74, 0x0d,                               //       je   fill
    0x83, 0xf9, 0x20,                         //       cmp  ecx, 32
    0x74, 0x08,                               //       je   fill
    0xb8, 0x57, 0x00, 0x07, 0x80,             //       mov  eax, E_INVALIDARG
    0xc2, 0x04, 0x00,                         //       ret  4
    0xc7, 0x40, 0x04, 0x06, 0x00, 0x00, 0x00, // fill: mov  [eax+4], 6        ; major
    0xc7, 0x40, 0x08, 0x10, 0x00, 0x00, 0x00, //       mov  [eax+8], 16       ; minor
    0xc7, 0x40, 0x0c, 0xb1, 0x1d, 0x00, 0x00, //       mov  [eax+12], 7601    ; build
    0xc7, 0x40, 0x10, 0x02, 0x00, 0x00, 0x00, //       mov  [eax+16], DLLVER_PLATFORM_NT
    0x83, 0xf9, 0x20,                         //       cmp  ecx, 32
    0x75, 0x15,                               //       jne  done
    0xc7, 0x40, 0x14, 0x00, 0x00, 0x00, 0x00, //       mov  [eax+20], 0       ; dwFlags
    0xc7, 0x40, 0x18, 0x00, 0x00, 0xb1, 0x1d, //       mov  [eax+24], 7601 << 16
    0xc7, 0x40, 0x1c, 0x10, 0x00, 0x06, 0x00, //       mov  [eax+28], 6 << 16 | 16
    0x31, 0xc0,                               // done: xor  eax, eax          ; S_OK
    0xc2, 0x04, 0x00,                         //       ret  4
};

// Where Wine marks the files of its builtin libraries.
constexpr size_t MarkOffset = 0x40;
const char Mark[] = "Wine builtin DLL";

const wchar_t* const Key = L"Software\\Setup tests";

int Fail(const char* What, DWORD Error = GetLastError())
{
    std::fprintf(stderr, "commoncontrols6: %s (error %lu)\n", What, Error);
    return 1;
}

bool ReadWhole(const std::wstring& Path, std::vector<unsigned char>& Bytes)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    DWORD Size = GetFileSize(File, nullptr), Read = 0;
    Bytes.resize(Size);
    bool Done = Size != INVALID_FILE_SIZE && ReadFile(File, Bytes.data(), Size, &Read, nullptr) &&
                Read == Size;
    CloseHandle(File);
    return Done;
}

bool WriteWhole(const std::wstring& Path, const std::vector<unsigned char>& Bytes)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    DWORD Written = 0;
    bool Done = WriteFile(File, Bytes.data(), DWORD(Bytes.size()), &Written, nullptr) &&
                Written == Bytes.size();
    return CloseHandle(File) && Done;
}

// Wine's image made into the side-by-side one; an empty string, or what stood in the way.
std::string Patch(std::vector<unsigned char>& Image)
{
    if (Image.size() < MarkOffset + 16 || std::memcmp(&Image[MarkOffset], Mark, 16) != 0)
        return "the system folder's comctl32.dll is not Wine's builtin";
    std::memset(&Image[MarkOffset], 0, 16);

    IMAGE_NT_HEADERS* Headers = ImageNtHeader(Image.data());
    if (!Headers || Headers->FileHeader.Machine != IMAGE_FILE_MACHINE_I386)
        return "not a 32-bit image";
    ULONG Size = 0;
    auto* Exports = static_cast<IMAGE_EXPORT_DIRECTORY*>(
        ImageDirectoryEntryToData(Image.data(), FALSE, IMAGE_DIRECTORY_ENTRY_EXPORT, &Size));
    if (!Exports)
        return "no export table";
    auto At = [&](DWORD Rva) {
        return static_cast<unsigned char*>(ImageRvaToVa(Headers, Image.data(), Rva, nullptr));
    };
    auto* Names = reinterpret_cast<DWORD*>(At(Exports->AddressOfNames));
    auto* Ordinals = reinterpret_cast<WORD*>(At(Exports->AddressOfNameOrdinals));
    auto* Functions = reinterpret_cast<DWORD*>(At(Exports->AddressOfFunctions));
    if (!Names || !Ordinals || !Functions)
        return "an unreadable export table";
    DWORD* Entry = nullptr;
    for (DWORD I = 0; I < Exports->NumberOfNames && !Entry; ++I) {
        const char* Name = reinterpret_cast<const char*>(At(Names[I]));
        if (Name && std::strcmp(Name, "DllGetVersion") == 0 &&
            Ordinals[I] < Exports->NumberOfFunctions)
            Entry = &Functions[Ordinals[I]];
    }
    if (!Entry)
        return "no export DllGetVersion";

    // The section of Wine's own DllGetVersion: its file space past the code is unused.
    IMAGE_SECTION_HEADER* Section = IMAGE_FIRST_SECTION(Headers);
    IMAGE_SECTION_HEADER* Code = nullptr;
    for (WORD I = 0; I < Headers->FileHeader.NumberOfSections; ++I, ++Section)
        if (*Entry >= Section->VirtualAddress &&
            *Entry < Section->VirtualAddress + Section->Misc.VirtualSize)
            Code = Section;
    if (!Code || !(Code->Characteristics & IMAGE_SCN_MEM_EXECUTE))
        return "DllGetVersion is not in a code section";
    DWORD Offset = (Code->Misc.VirtualSize + 15) & ~DWORD(15);
    if (Offset + sizeof(Version616) > Code->SizeOfRawData)
        return "no room for the new DllGetVersion in the code section";
    std::memcpy(&Image[Code->PointerToRawData + Offset], Version616, sizeof(Version616));
    Code->Misc.VirtualSize = Offset + DWORD(sizeof(Version616));
    *Entry = Code->VirtualAddress + Offset;

    DWORD OldSum = 0, NewSum = 0;
    if (!CheckSumMappedFile(Image.data(), DWORD(Image.size()), &OldSum, &NewSum))
        return "no checksum";
    Headers->OptionalHeader.CheckSum = NewSum;
    return "";
}

// The side-by-side folders of common controls 6.0, as the prefix has them.
std::vector<std::wstring> SideBySideFolders(const std::wstring& Windows)
{
    std::vector<std::wstring> Folders;
    const std::wstring Root = Windows + L"\\winsxs\\";
    WIN32_FIND_DATAW Found;
    HANDLE Search = FindFirstFileW(
        (Root + L"x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.*").c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE)
        return Folders;
    do
        if (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Folders.push_back(Root + Found.cFileName);
    while (FindNextFileW(Search, &Found));
    FindClose(Search);
    return Folders;
}

bool SetText(const wchar_t* Path, const wchar_t* Name, const wchar_t* Text)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, Path, Name, REG_SZ, Text,
                           DWORD((wcslen(Text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

int main()
{
    wchar_t Buffer[MAX_PATH];
    UINT Length = GetWindowsDirectoryW(Buffer, MAX_PATH);
    if (!Length || Length >= MAX_PATH)
        return Fail("no Windows folder");
    const std::wstring Windows(Buffer, Length);
    if (GetModuleHandleW(L"comctl32.dll"))
        return Fail("the common controls are loaded already", 0);

    std::vector<unsigned char> Image;
    if (!ReadWhole(Windows + L"\\system32\\comctl32.dll", Image))
        return Fail("cannot read the system folder's comctl32.dll");
    std::string Refused = Patch(Image);
    if (!Refused.empty())
        return Fail(Refused.c_str(), 0);
    std::vector<std::wstring> Folders = SideBySideFolders(Windows);
    if (Folders.empty())
        return Fail("no side-by-side folder of common controls 6.0", 0);
    for (const std::wstring& Folder : Folders)
        if (!WriteWhole(Folder + L"\\comctl32.dll", Image))
            return Fail("cannot write the side-by-side comctl32.dll");
    // Native first: the side-by-side copy has no mark and loads itself; the system folder's is
    // marked, so Wine takes its builtin for it.
    if (!SetText(L"Software\\Wine\\DllOverrides", L"comctl32", L"native,builtin"))
        return Fail("cannot set the override");

    // This program's manifest asks for common controls 6: by its bare name it gets the copy.
    HMODULE Loaded = LoadLibraryW(L"comctl32.dll");
    if (!Loaded)
        return Fail("the side-by-side comctl32.dll does not load");
    wchar_t Path[MAX_PATH] = L"";
    GetModuleFileNameW(Loaded, Path, MAX_PATH);
    if (_wcsnicmp(Path, (Windows + L"\\winsxs\\").c_str(), Windows.size() + 8) != 0)
        return Fail("the common controls did not come from the side-by-side folder", 0);
    auto GetVersion = reinterpret_cast<HRESULT(CALLBACK*)(DLLVERSIONINFO*)>(
        reinterpret_cast<void*>(GetProcAddress(Loaded, "DllGetVersion")));
    DLLVERSIONINFO2 Version = {{sizeof(Version)}};
    DLLVERSIONINFO Short = {sizeof(Short)};
    if (!GetVersion || FAILED(GetVersion(&Version.info1)) || FAILED(GetVersion(&Short)) ||
        Version.info1.dwMajorVersion != 6 || Version.info1.dwMinorVersion != 16 ||
        Version.ullVersion != MAKEDLLVERULL(6, 16, 7601, 0) || Short.dwMajorVersion != 6 ||
        Short.dwMinorVersion != 16)
        return Fail("the side-by-side comctl32.dll does not report 6.16", 0);
    if (!GetProcAddress(Loaded, "TaskDialogIndirect"))
        return Fail("the side-by-side comctl32.dll has no task dialog", 0);
    // And beside it, the system folder's as it was, for every other program.
    HMODULE System = LoadLibraryW((Windows + L"\\system32\\comctl32.dll").c_str());
    auto SystemVersion = System
                             ? reinterpret_cast<HRESULT(CALLBACK*)(DLLVERSIONINFO*)>(
                                   reinterpret_cast<void*>(GetProcAddress(System, "DllGetVersion")))
                             : nullptr;
    DLLVERSIONINFO Old = {sizeof(Old)};
    if (System == Loaded || !SystemVersion || FAILED(SystemVersion(&Old)) ||
        Old.dwMajorVersion != 5)
        return Fail("the system folder's comctl32.dll is not the other image", 0);

    DWORD Two = 1;
    if (RegSetKeyValueW(HKEY_CURRENT_USER, Key, L"TwoCommonControlsImages", REG_DWORD, &Two,
                        sizeof(Two)) != ERROR_SUCCESS)
        return Fail("cannot mark the prefix");
    std::printf(
        "commoncontrols6: side by side 6.16 in %d folder(s), %lu.%lu in the system folder\n",
        int(Folders.size()), Old.dwMajorVersion, Old.dwMinorVersion);
    return 0;
}
