// Reads back the built Setup.exe: what its PE headers say, which DLLs it needs, and the resources
// that Windows and the shell look at (manifest, version information, icons) plus the window's
// design.
#include "win32/kit.h"
#include "win32/utf8.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <dbghelp.h>
#include <shlwapi.h>
#include <xmllite.h>

#include "setupversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Files and strings

std::wstring SetupExePath()
{
    return TestFile(SETUP_EXE_PATH, L"Setup.exe");
}

std::string ReadWholeFile(const std::wstring& Path)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the file, error " + std::to_string(GetLastError()));
    std::string Bytes;
    char Buffer[65536];
    DWORD Read = 0;
    while (ReadFile(File, Buffer, sizeof Buffer, &Read, nullptr) && Read > 0)
        Bytes.append(Buffer, Read);
    CloseHandle(File);
    return Bytes;
}

std::string Lower(std::string Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Text;
}

std::string Trim(std::string_view Text)
{
    const char* Space = " \t\r\n";
    size_t First = Text.find_first_not_of(Space);
    if (First == std::string_view::npos)
        return {};
    size_t Last = Text.find_last_not_of(Space);
    return std::string(Text.substr(First, Last - First + 1));
}

// ---------------------------------------------------------------------------------------------
// The PE file, read from its bytes by the system's image helpers (dbghelp)

class TPeFile
{
public:
    explicit TPeFile(std::string Bytes) : Bytes(std::move(Bytes))
    {
        if (this->Bytes.size() < sizeof(IMAGE_DOS_HEADER))
            throw std::runtime_error("read past the end of the file at 0");
        Nt = ImageNtHeader(Base());
        if (!Nt)
            throw std::runtime_error("no MZ or no PE signature");
        Within(Nt, offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + sizeof(WORD));
        if (Nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
            Within(&Nt->OptionalHeader, sizeof(IMAGE_OPTIONAL_HEADER32));
        Within(IMAGE_FIRST_SECTION(Nt),
               Nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER));
    }

    const IMAGE_FILE_HEADER& File() const { return Nt->FileHeader; }
    WORD OptionalHeaderMagic() const { return Nt->OptionalHeader.Magic; }

    // Only valid for a 32-bit optional header.
    IMAGE_OPTIONAL_HEADER32 Optional32() const
    {
        if (OptionalHeaderMagic() != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
            throw std::runtime_error("not a 32-bit optional header");
        return Nt->OptionalHeader;
    }

    IMAGE_DATA_DIRECTORY Directory(unsigned Index) const
    {
        auto Optional = Optional32();
        if (Index >= Optional.NumberOfRvaAndSizes)
            return {};
        return Optional.DataDirectory[Index];
    }

    size_t RvaToOffset(DWORD Rva) const
    {
        // Null for an RVA in no section or in a section's uninitialised part.
        auto* At = static_cast<const char*>(ImageRvaToVa(Nt, Base(), Rva, nullptr));
        if (!At)
            throw std::runtime_error("RVA " + std::to_string(Rva) +
                                     " is in no section's initialised part");
        Within(At, 1);
        return size_t(At - Bytes.data());
    }

    std::string StringAtRva(DWORD Rva) const
    {
        size_t Offset = RvaToOffset(Rva);
        size_t End = Bytes.find('\0', Offset);
        if (End == std::string::npos)
            throw std::runtime_error("unterminated string");
        return Bytes.substr(Offset, End - Offset);
    }

    // The DLL names of the ordinary import directory, in file order.
    std::vector<std::string> ImportedDlls() const
    {
        std::vector<std::string> Names;
        for (auto* Descriptor =
                 DirectoryData<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT);
             Descriptor; ++Descriptor) {
            Within(Descriptor, sizeof *Descriptor);
            if (Descriptor->Name == 0 && Descriptor->FirstThunk == 0)
                break;
            Names.push_back(StringAtRva(Descriptor->Name));
        }
        return Names;
    }

    // The DLL names of the delay-load directory. Old linkers wrote addresses, not RVAs, there:
    // bit 0 of the attributes tells which.
    std::vector<std::string> DelayImportedDlls() const
    {
        struct TDelayDescriptor
        {
            DWORD Attributes, DllName, ModuleHandle, Iat, Int, BoundIat, UnloadIat, TimeStamp;
        };
        std::vector<std::string> Names;
        DWORD ImageBase = Optional32().ImageBase;
        for (auto* Descriptor = DirectoryData<TDelayDescriptor>(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
             Descriptor; ++Descriptor) {
            Within(Descriptor, sizeof *Descriptor);
            if (Descriptor->DllName == 0)
                break;
            DWORD Rva = (Descriptor->Attributes & 1) ? Descriptor->DllName
                                                     : Descriptor->DllName - ImageBase;
            Names.push_back(StringAtRva(Rva));
        }
        return Names;
    }

    // The bytes of every section that holds code, as they lie in the file.
    std::vector<std::string_view> CodeSections() const
    {
        std::vector<std::string_view> Code;
        const IMAGE_SECTION_HEADER* Section = IMAGE_FIRST_SECTION(Nt);
        for (unsigned I = 0; I < File().NumberOfSections; ++I, ++Section) {
            if (!(Section->Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)))
                continue;
            size_t Offset = Section->PointerToRawData;
            size_t Size = std::min<size_t>(Section->SizeOfRawData, Section->Misc.VirtualSize);
            Within(Bytes.data() + Offset, Size);
            Code.emplace_back(Bytes.data() + Offset, Size);
        }
        return Code;
    }

private:
    std::string Bytes;
    IMAGE_NT_HEADERS32* Nt = nullptr;

    void* Base() const { return const_cast<char*>(Bytes.data()); }

    // What the image helpers found lies inside the file.
    void Within(const void* At, size_t Size) const
    {
        size_t Offset = size_t(static_cast<const char*>(At) - Bytes.data());
        if (static_cast<const char*>(At) < Bytes.data() || Offset > Bytes.size() ||
            Bytes.size() - Offset < Size)
            throw std::runtime_error("read past the end of the file at " + std::to_string(Offset));
    }

    // A directory's first entry, in the file as it lies on disk; null when there is none.
    template <typename T> const T* DirectoryData(USHORT Index) const
    {
        if (Directory(Index).VirtualAddress == 0)
            return nullptr;
        ULONG Size = 0;
        auto* Data = static_cast<const T*>(ImageDirectoryEntryToData(Base(), FALSE, Index, &Size));
        if (!Data)
            throw std::runtime_error("directory " + std::to_string(Index) +
                                     " is in no section's initialised part");
        return Data;
    }
};

// ---------------------------------------------------------------------------------------------
// The executable's resources, through the loader

class TResourceModule
{
public:
    explicit TResourceModule(const std::wstring& Path = SetupExePath())
        : Module(LoadLibraryExW(Path.c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
        if (!Module)
            throw std::runtime_error("LoadLibraryExW failed, error " +
                                     std::to_string(GetLastError()));
    }
    ~TResourceModule() { FreeLibrary(Module); }
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;

    bool Has(LPCWSTR Name, LPCWSTR Type) const { return FindResourceW(Module, Name, Type); }

    // The resource's bytes; empty with a test failure when it is missing.
    std::string_view Data(LPCWSTR Name, LPCWSTR Type) const
    {
        HRSRC Info = FindResourceW(Module, Name, Type);
        if (!Info) {
            ADD_FAILURE() << "resource " << Describe(Name) << " of type " << Describe(Type)
                          << " not found, error " << GetLastError();
            return {};
        }
        HGLOBAL Loaded = LoadResource(Module, Info);
        const void* Bytes = Loaded ? LockResource(Loaded) : nullptr;
        if (!Bytes) {
            ADD_FAILURE() << "resource " << Describe(Name) << " cannot be loaded";
            return {};
        }
        return {static_cast<const char*>(Bytes), size_t(SizeofResource(Module, Info))};
    }

    // Names of one type in resource-directory order: "#n" for numeric ids.
    std::vector<std::wstring> Names(LPCWSTR Type) const
    {
        std::vector<std::wstring> Result;
        EnumResourceNamesW(Module, Type, AddName, reinterpret_cast<LONG_PTR>(&Result));
        return Result;
    }

    // The languages one resource is there in.
    std::vector<WORD> Languages(LPCWSTR Name, LPCWSTR Type) const
    {
        std::vector<WORD> Result;
        EnumResourceLanguagesW(Module, Type, Name, AddLanguage,
                               reinterpret_cast<LONG_PTR>(&Result));
        return Result;
    }

    static std::string Describe(LPCWSTR Name)
    {
        if (IS_INTRESOURCE(Name))
            return "#" + std::to_string(uintptr_t(Name));
        return Narrow(Name);
    }

private:
    HMODULE Module;

    static BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD Language, LONG_PTR Param)
    {
        reinterpret_cast<std::vector<WORD>*>(Param)->push_back(Language);
        return TRUE;
    }

    static BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR Name, LONG_PTR Param)
    {
        auto* List = reinterpret_cast<std::vector<std::wstring>*>(Param);
        List->push_back(IS_INTRESOURCE(Name) ? L"#" + std::to_wstring(uintptr_t(Name))
                                             : std::wstring(Name));
        return TRUE;
    }
};

// ---------------------------------------------------------------------------------------------
// The manifest's XML, read by the system's XmlLite: elements, attributes, text; namespaces
// resolved

struct TXmlElement
{
    std::string Prefix;
    std::string LocalName;
    std::string Namespace;
    std::map<std::string, std::string> Attributes;
    std::string Text;
    std::vector<std::unique_ptr<TXmlElement>> Children;
    TXmlElement* Parent = nullptr;

    std::string Attribute(const std::string& Name) const
    {
        auto It = Attributes.find(Name);
        return It == Attributes.end() ? std::string() : It->second;
    }
    bool HasAttribute(const std::string& Name) const { return Attributes.count(Name) != 0; }

    // The elements reached from here through children with these local names.
    std::vector<const TXmlElement*> Find(const std::vector<std::string>& Path) const
    {
        std::vector<const TXmlElement*> Level{this};
        for (const auto& Name : Path) {
            std::vector<const TXmlElement*> Next;
            for (const TXmlElement* Element : Level)
                for (const auto& Child : Element->Children)
                    if (Child->LocalName == Name)
                        Next.push_back(Child.get());
            Level = std::move(Next);
        }
        return Level;
    }
};

// A document read whole; an exception where XmlLite finds it malformed (a DTD included).
class TXmlReader
{
public:
    explicit TXmlReader(std::string_view Text) : Text(Text) {}

    std::unique_ptr<TXmlElement> Read()
    {
        wchar_t System[MAX_PATH];
        UINT Length = GetSystemDirectoryW(System, MAX_PATH);
        if (!Length || Length >= MAX_PATH)
            Fail("no system folder", 0);
        HMODULE Library = LoadLibraryW((std::wstring(System, Length) + L"\\xmllite.dll").c_str());
        using TCreate = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
        auto Create = Library ? reinterpret_cast<TCreate>(reinterpret_cast<void*>(
                                    GetProcAddress(Library, "CreateXmlReader")))
                              : nullptr;
        if (!Create)
            Fail("no XmlLite in the system folder", 0);
        TComPointer<IXmlReader> Reader;
        TComPointer<IStream> Stream;
        Stream.P = SHCreateMemStream(reinterpret_cast<const BYTE*>(Text.data()), UINT(Text.size()));
        Check(Stream.P ? S_OK : E_OUTOFMEMORY, "no stream");
        Check(Create(__uuidof(IXmlReader), reinterpret_cast<void**>(&Reader.P), nullptr), "reader");
        Check(Reader.P->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit),
              "DtdProcessing");
        Check(Reader.P->SetInput(Stream.P), "input");

        std::unique_ptr<TXmlElement> Root;
        TXmlElement* Current = nullptr;
        XmlNodeType Type;
        HRESULT Result;
        while ((Result = Reader.P->Read(&Type)) == S_OK) {
            switch (Type) {
            case XmlNodeType_Element: {
                auto Element = std::make_unique<TXmlElement>();
                std::string Name = Narrow(Get(Reader.P, &IXmlReader::GetQualifiedName));
                size_t Colon = Name.find(':');
                Element->Prefix = Colon == std::string::npos ? "" : Name.substr(0, Colon);
                Element->LocalName = Narrow(Get(Reader.P, &IXmlReader::GetLocalName));
                Element->Namespace = Narrow(Get(Reader.P, &IXmlReader::GetNamespaceUri));
                // Wine's XmlLite takes a prefix that nothing declares, and drops it; Windows'
                // refuses it.
                if (Element->Prefix != Narrow(Get(Reader.P, &IXmlReader::GetPrefix)))
                    Fail("undeclared prefix " + Element->Prefix, S_OK);
                bool Empty = Reader.P->IsEmptyElement();
                for (HRESULT More = Reader.P->MoveToFirstAttribute(); More == S_OK;
                     More = Reader.P->MoveToNextAttribute()) {
                    std::string Name = Narrow(Get(Reader.P, &IXmlReader::GetQualifiedName));
                    // Wine's XmlLite takes an attribute given twice; Windows' refuses it.
                    if (!Element->Attributes
                             .emplace(Name, Narrow(Get(Reader.P, &IXmlReader::GetValue)))
                             .second)
                        Fail("attribute " + Name + " given twice", S_OK);
                }
                Element->Parent = Current;
                TXmlElement* Raw = Element.get();
                if (Current)
                    Current->Children.push_back(std::move(Element));
                else
                    Root = std::move(Element);
                if (!Empty)
                    Current = Raw;
                break;
            }
            case XmlNodeType_EndElement: Current = Current->Parent; break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
            case XmlNodeType_Whitespace:
                if (Current)
                    Current->Text += Narrow(Get(Reader.P, &IXmlReader::GetValue));
                break;
            default: break; // the declaration, comments, processing instructions
            }
        }
        Check(Result == S_FALSE ? S_OK : Result, "the document");
        if (!Root)
            Fail("no root element", S_OK);
        return Root;
    }

private:
    std::string_view Text;

    template <class T> struct TComPointer
    {
        T* P = nullptr;
        ~TComPointer()
        {
            if (P)
                P->Release();
        }
    };

    [[noreturn]] static void Fail(const std::string& Why, HRESULT Result)
    {
        char Code[16];
        std::snprintf(Code, sizeof Code, "%08lX", static_cast<unsigned long>(Result));
        throw std::runtime_error("XML: " + Why + ", 0x" + Code);
    }
    static void Check(HRESULT Result, const std::string& What)
    {
        if (FAILED(Result))
            Fail(What, Result);
    }
    static std::wstring Get(IXmlReader* Reader,
                            HRESULT (STDMETHODCALLTYPE IXmlReader::*Member)(LPCWSTR*, UINT*))
    {
        LPCWSTR Value = nullptr;
        UINT Length = 0;
        Check((Reader->*Member)(&Value, &Length), "a name or value");
        return std::wstring(Value, Length);
    }
};

constexpr const char* AsmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr const char* AsmV3 = "urn:schemas-microsoft-com:asm.v3";

class SetupExeManifest : public ::testing::Test
{
protected:
    TResourceModule Module;
    std::unique_ptr<TXmlElement> Root;

    void SetUp() override
    {
        std::string_view Data = Module.Data(MAKEINTRESOURCEW(1), RT_MANIFEST);
        ASSERT_FALSE(Data.empty());
        Root = TXmlReader(Data).Read();
        ASSERT_EQ(Root->LocalName, "assembly");
        ASSERT_EQ(Root->Namespace, AsmV1);
    }

    // The one element at this path below the root; a failure when there are none or several.
    const TXmlElement* One(const std::vector<std::string>& Path)
    {
        auto Found = Root->Find(Path);
        std::string Joined;
        for (const auto& Name : Path)
            Joined += "/" + Name;
        EXPECT_EQ(Found.size(), 1u) << "elements at " << Joined;
        return Found.size() == 1 ? Found.front() : nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Version information

class TVersionInfo
{
public:
    TVersionInfo()
    {
        std::wstring Path = SetupExePath();
        DWORD Ignored = 0;
        DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Ignored);
        if (Size == 0)
            throw std::runtime_error("no version information, error " +
                                     std::to_string(GetLastError()));
        Block.resize(Size);
        if (!GetFileVersionInfoW(Path.c_str(), 0, Size, Block.data()))
            throw std::runtime_error("GetFileVersionInfoW failed");
    }

    // The value's bytes; an empty view when it is absent.
    std::string_view Value(const std::wstring& SubBlock) const
    {
        void* Data = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(Block.data(), SubBlock.c_str(), &Data, &Length) || !Data)
            return {};
        return {static_cast<const char*>(Data), Length};
    }

    std::wstring String(const std::wstring& SubBlock) const
    {
        void* Data = nullptr;
        UINT Length = 0;
        if (!VerQueryValueW(Block.data(), SubBlock.c_str(), &Data, &Length) || !Data)
            return L"<absent>";
        std::wstring Result(static_cast<const wchar_t*>(Data), Length);
        while (!Result.empty() && Result.back() == L'\0')
            Result.pop_back();
        return Result;
    }

private:
    std::vector<char> Block;
};

// ---------------------------------------------------------------------------------------------
// Icons

#pragma pack(push, 2)
struct TGroupIconHeader
{
    WORD Reserved, Type, Count;
};
struct TGroupIconEntry
{
    BYTE Width, Height, ColorCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInRes;
    WORD Id;
};
#pragma pack(pop)

struct TIconImage
{
    int Size;
    int BitCount;
    bool Png;
};

struct TIconGroup
{
    const wchar_t* Name;
    std::vector<TIconImage> Images;
};

void PrintTo(const TIconGroup& Group, std::ostream* Out)
{
    *Out << Narrow(Group.Name);
}

const TIconGroup IconGroups[] = {
    // The application's icon, what the shell shows.
    {L"MAINICON",
     {{16, 32, false}, {24, 32, false}, {32, 32, false}, {48, 32, false}, {256, 32, true}}},
    // The window's own icon.
    {L"UNIT1", {{48, 24, false}, {32, 24, false}, {16, 8, false}}},
};

std::vector<TGroupIconEntry> GroupEntries(std::string_view Data)
{
    std::vector<TGroupIconEntry> Entries;
    if (Data.size() < sizeof(TGroupIconHeader)) {
        ADD_FAILURE() << "icon group of " << Data.size() << " bytes";
        return Entries;
    }
    TGroupIconHeader Header;
    std::memcpy(&Header, Data.data(), sizeof Header);
    EXPECT_EQ(Header.Reserved, 0);
    EXPECT_EQ(Header.Type, 1) << "1 is an icon, 2 a cursor";
    EXPECT_EQ(Data.size(), sizeof Header + Header.Count * sizeof(TGroupIconEntry));
    for (size_t Offset = sizeof Header;
         Entries.size() < Header.Count && Offset + sizeof(TGroupIconEntry) <= Data.size();
         Offset += sizeof(TGroupIconEntry)) {
        TGroupIconEntry Entry;
        std::memcpy(&Entry, Data.data() + Offset, sizeof Entry);
        Entries.push_back(Entry);
    }
    return Entries;
}

uint32_t BigEndian32(std::string_view Bytes, size_t Offset)
{
    auto B = [&](size_t I) { return uint32_t(uint8_t(Bytes[Offset + I])); };
    return B(0) << 24 | B(1) << 16 | B(2) << 8 | B(3);
}

void CheckPngImage(std::string_view Data, const TIconImage& Expected)
{
    static constexpr std::string_view Signature("\x89PNG\r\n\x1A\n", 8);
    ASSERT_GE(Data.size(), 33u) << "PNG signature and header chunk";
    ASSERT_EQ(Data.substr(0, 8), Signature);
    EXPECT_EQ(BigEndian32(Data, 8), 13u) << "IHDR length";
    EXPECT_EQ(Data.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian32(Data, 16), uint32_t(Expected.Size)) << "width";
    EXPECT_EQ(BigEndian32(Data, 20), uint32_t(Expected.Size)) << "height";
    ASSERT_EQ(Expected.BitCount, 32);
    EXPECT_EQ(uint8_t(Data[24]), 8) << "bits per channel";
    EXPECT_EQ(uint8_t(Data[25]), 6) << "colour type: RGB with alpha";
}

void CheckDibImage(std::string_view Data, const TIconImage& Expected)
{
    BITMAPINFOHEADER Header;
    ASSERT_GE(Data.size(), sizeof Header);
    ASSERT_NE(Data.substr(0, 4), "\x89PNG");
    std::memcpy(&Header, Data.data(), sizeof Header);
    EXPECT_EQ(Header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(Header.biWidth, Expected.Size);
    EXPECT_EQ(Header.biHeight, 2 * Expected.Size) << "colour image and mask";
    EXPECT_EQ(Header.biPlanes, 1);
    EXPECT_EQ(Header.biBitCount, Expected.BitCount);
    EXPECT_EQ(Header.biCompression, DWORD(BI_RGB));

    // The header, the palette, the colour rows and the mask rows, each row padded to 32 bits.
    size_t Colors = Header.biBitCount <= 8
                        ? (Header.biClrUsed ? Header.biClrUsed : size_t(1) << Header.biBitCount)
                        : 0;
    size_t ColorRow = (size_t(Expected.Size) * Expected.BitCount + 31) / 32 * 4;
    size_t MaskRow = (size_t(Expected.Size) + 31) / 32 * 4;
    EXPECT_EQ(Data.size(),
              sizeof Header + Colors * sizeof(RGBQUAD) + (ColorRow + MaskRow) * Expected.Size);
}

class SetupExeIconGroup : public ::testing::TestWithParam<TIconGroup>
{
protected:
    TResourceModule Module;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(SetupExeHeaders, ThirtyTwoBitWindowsGuiProgramForIntel386)
{
    TPeFile Pe(ReadWholeFile(SetupExePath()));
    EXPECT_EQ(Pe.File().Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(Pe.File().Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE);
    EXPECT_FALSE(Pe.File().Characteristics & IMAGE_FILE_DLL);
    ASSERT_EQ(Pe.OptionalHeaderMagic(), IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(Pe.File().SizeOfOptionalHeader, sizeof(IMAGE_OPTIONAL_HEADER32));
    EXPECT_EQ(Pe.Optional32().Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

namespace {

// Where an exception handler is registered on the stack (32-bit structured exception handling),
// the code reads and writes the thread's handler list at fs:[0]: "mov eax, fs:[0]" (64 A1),
// "mov fs:[0], eax" (64 A3), or with any register or "push"/"pop"/"mov imm" (64 89/8B/FF/8F/C7
// with a ModRM naming an absolute address), each with the address 0. The places of such
// instructions in the code sections.
std::vector<size_t> ExceptionListAccesses(std::string_view Code)
{
    std::vector<size_t> Found;
    auto Byte = [&](size_t At) { return At < Code.size() ? uint8_t(Code[At]) : 0xFFu; };
    auto Zero32 = [&](size_t At) {
        return At + 4 <= Code.size() && Byte(At) == 0 && Byte(At + 1) == 0 && Byte(At + 2) == 0 &&
               Byte(At + 3) == 0;
    };
    for (size_t At = 0; At < Code.size(); ++At) {
        if (Byte(At) != 0x64)
            continue;
        uint8_t Op = Byte(At + 1);
        bool Absolute = (Op == 0xA1 || Op == 0xA3) && Zero32(At + 2);
        bool WithModRm = (Op == 0x89 || Op == 0x8B || Op == 0xFF || Op == 0x8F || Op == 0xC7) &&
                         (Byte(At + 2) & 0xC7) == 0x05 && Zero32(At + 3);
        if (Absolute || WithModRm)
            Found.push_back(At);
    }
    return Found;
}

} // namespace

// Its exceptions are table-based: no code of the image registers a handler, so the image says
// that no handler in it may be called (IMAGE_DLLCHARACTERISTICS_NO_SEH), which is what a
// scanner asks of a 32-bit program without a table of safe handlers.
TEST(SetupExeHeaders, RegistersNoExceptionHandlerAndIsMarkedSo)
{
    TPeFile Pe(ReadWholeFile(SetupExePath()));
    std::vector<std::string_view> Code = Pe.CodeSections();
    ASSERT_FALSE(Code.empty());
    for (std::string_view Section : Code)
        EXPECT_EQ(ExceptionListAccesses(Section), std::vector<size_t>{})
            << "code that reads or writes the handler list at fs:[0]";
    EXPECT_TRUE(Pe.Optional32().DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH);
}

// The scan itself, on code of the forms the compilers emit to register a handler and on code
// that only reads the thread's block elsewhere.
TEST(ExceptionListScan, FindsRegistrationsAndNothingElse)
{
    using namespace std::string_view_literals;
    const struct
    {
        std::string_view Code;
        std::vector<size_t> Found;
    } Cases[] = {
        {"\x64\xA1\x00\x00\x00\x00"sv, {0}},         // mov eax, fs:[0]
        {"\x90\x64\x89\x25\x00\x00\x00\x00"sv, {1}}, // mov fs:[0], esp
        {"\x64\xFF\x35\x00\x00\x00\x00"sv, {0}},     // push dword fs:[0]
        {"\x64\x8F\x05\x00\x00\x00\x00"sv, {0}},     // pop dword fs:[0]
        {"\x64\xA3\x00\x00\x00\x00\x64\x8B\x0D\x00\x00\x00\x00"sv, {0, 6}},
        {"\x64\xA1\x18\x00\x00\x00"sv, {}}, // mov eax, fs:[0x18]
        {"\x64\x8B\x40\x00"sv, {}},         // mov eax, fs:[eax]
        {"\x64\xA1\x00\x00"sv, {}},         // cut short
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ExceptionListAccesses(Case.Code), Case.Found);
}

TEST(SetupExeHeaders, ImportsOnlyWindowsOwnDlls)
{
    TPeFile Pe(ReadWholeFile(SetupExePath()));
    std::vector<std::string> Imported = Pe.ImportedDlls();
    std::multiset<std::string> Names;
    for (const auto& Name : Imported)
        Names.insert(Lower(Name));
    const std::multiset<std::string> Expected = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                                 "msvcrt.dll"};
    EXPECT_EQ(Names, Expected);

    for (const auto& Name : Pe.DelayImportedDlls())
        EXPECT_TRUE(Expected.count(Lower(Name))) << "delay-loaded " << Name;

    // Each one is a DLL of the system directory, not something shipped beside the program.
    wchar_t System[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(System, MAX_PATH), 0u);
    for (const auto& Name : Imported) {
        std::wstring Path = std::wstring(System) + L"\\" + Widen(Name);
        EXPECT_NE(GetFileAttributesW(Path.c_str()), INVALID_FILE_ATTRIBUTES)
            << Name << " is not in the system directory";
    }
}

TEST(SetupExeResources, ManifestIsTheOnlyOneAndHasIdOne)
{
    TResourceModule Module;
    EXPECT_EQ(Module.Names(RT_MANIFEST), std::vector<std::wstring>{L"#1"});
}

// The test programs carry one manifest each: those linked with the program's own resources
// the program's, the others the tests' own. Two linked into one program, one of them is lost.
TEST(TestProgramResources, OneManifestEachTheProgramsWhereItsResourcesAreLinkedIn)
{
    TResourceModule Setup;
    std::string_view Programs = Setup.Data(MAKEINTRESOURCEW(1), RT_MANIFEST);
    struct TCase
    {
        std::wstring Path;
        bool ProgramsResources;
    };
    for (const TCase& Case :
         {TCase{TestFile(UNIT1_TESTS_PATH, L"tests\\unit1_tests.exe"), true},
          TCase{TestFile(FRAMEWORK_TESTS_PATH, L"tests\\framework_tests.exe"), false}}) {
        SCOPED_TRACE(Narrow(Case.Path));
        TResourceModule Module(Case.Path);
        ASSERT_EQ(Module.Names(RT_MANIFEST), std::vector<std::wstring>{L"#1"});
        EXPECT_EQ(Module.Languages(MAKEINTRESOURCEW(1), RT_MANIFEST).size(), 1u);
        std::string_view Own = Module.Data(MAKEINTRESOURCEW(1), RT_MANIFEST);
        if (Case.ProgramsResources)
            EXPECT_EQ(Own, Programs);
        else
            EXPECT_NE(Own.find("name=\"Setup.Tests\""), std::string_view::npos) << Own;
    }
}

// The manifest's reader refuses what is not well-formed XML with namespaces, also where Wine's
// XmlLite would take it.
TEST(ManifestReader, RefusesMalformedDocuments)
{
    const char* Malformed[] = {
        "<a xmlns='u'><b></c></a>",                           // an end tag of another element
        "<a xmlns='u'><b>",                                   // elements left open
        "<a xmlns='u'/><a xmlns='u'/>",                       // a second root
        "<a xmlns='u'/>text",                                 // text after the root
        "<a xmlns='u' x='1' x='2'/>",                         // an attribute given twice
        "<a xmlns='u'><p:b/></a>",                            // a prefix that nothing declares
        "<a xmlns='u' x=1/>",                                 // an unquoted value
        "<!DOCTYPE a [<!ENTITY e 'x'>]><a xmlns='u'>&e;</a>", // a DTD
    };
    for (const char* Document : Malformed)
        EXPECT_THROW(TXmlReader(Document).Read(), std::runtime_error) << Document;
    auto Root =
        TXmlReader("\xEF\xBB\xBF<a xmlns='u' xmlns:q='v'>&lt;&amp;<q:b c='&apos;'/></a>").Read();
    EXPECT_EQ(Root->Namespace, "u");
    EXPECT_EQ(Root->Text, "<&");
    ASSERT_EQ(Root->Children.size(), 1u);
    EXPECT_EQ(Root->Children[0]->Prefix, "q");
    EXPECT_EQ(Root->Children[0]->Namespace, "v");
    EXPECT_EQ(Root->Children[0]->Attribute("c"), "'");
}

TEST_F(SetupExeManifest, IdentifiesTheProgramAsX86OfTheProjectsVersion)
{
    ASSERT_EQ(Root->Attribute("manifestVersion"), "1.0");
    const TXmlElement* Identity = One({"assemblyIdentity"});
    ASSERT_TRUE(Identity);
    EXPECT_EQ(Identity->Namespace, AsmV1);
    EXPECT_EQ(Identity->Attribute("type"), "win32");
    EXPECT_EQ(Identity->Attribute("name"), "Setup");
    EXPECT_EQ(Identity->Attribute("version"), SETUP_VERSION_TEXT);
    EXPECT_EQ(Identity->Attribute("processorArchitecture"), "x86");
}

TEST_F(SetupExeManifest, RunsAsInvokerWithoutUiAccess)
{
    const TXmlElement* Level =
        One({"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"});
    ASSERT_TRUE(Level);
    // Windows reads the trust information in asm.v2 too; the manifest gives it in asm.v3.
    EXPECT_EQ(Level->Namespace, AsmV3);
    EXPECT_EQ(Level->Attribute("level"), "asInvoker");
    EXPECT_EQ(Level->Attribute("uiAccess"), "false");
}

TEST_F(SetupExeManifest, IsPerMonitorV2DpiAwareWithAFallbackForOlderWindows)
{
    // Windows 10 1607 and later read dpiAwareness and ignore dpiAware; older ones read dpiAware.
    const TXmlElement* Awareness = One({"application", "windowsSettings", "dpiAwareness"});
    const TXmlElement* Aware = One({"application", "windowsSettings", "dpiAware"});
    ASSERT_TRUE(Awareness && Aware);
    EXPECT_EQ(Awareness->Parent->Parent->Namespace, AsmV3);
    EXPECT_EQ(Awareness->Namespace, "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    EXPECT_EQ(Aware->Namespace, "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    // dpiAwareness is a list: the first value this Windows knows is the one used.
    std::string First = Trim(Awareness->Text.substr(0, Awareness->Text.find(',')));
    EXPECT_EQ(Lower(First), "permonitorv2");
    EXPECT_EQ(Lower(Trim(Aware->Text)), "true/pm");
}

TEST_F(SetupExeManifest, DependsOnCommonControlsVersion6)
{
    const TXmlElement* Identity = One({"dependency", "dependentAssembly", "assemblyIdentity"});
    ASSERT_TRUE(Identity);
    EXPECT_EQ(Identity->Namespace, AsmV1);
    EXPECT_EQ(Identity->Attribute("type"), "win32");
    EXPECT_EQ(Identity->Attribute("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(Identity->Attribute("version"), "6.0.0.0");
    EXPECT_EQ(Lower(Identity->Attribute("publicKeyToken")), "6595b64144ccf1df");
    // Any architecture: the loader takes the common controls of the program's own, x86.
    EXPECT_EQ(Identity->Attribute("processorArchitecture"), "*");
}

TEST_F(SetupExeManifest, DeclaresWindowsVistaTo10AsSupported)
{
    const std::set<std::string> Expected = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    auto Supported = Root->Find({"compatibility", "application", "supportedOS"});
    std::set<std::string> Ids;
    for (const TXmlElement* OS : Supported) {
        EXPECT_EQ(OS->Namespace, "urn:schemas-microsoft-com:compatibility.v1");
        Ids.insert(Lower(OS->Attribute("Id")));
    }
    EXPECT_EQ(Supported.size(), Ids.size()) << "an id given twice";
    EXPECT_EQ(Ids, Expected);
}

TEST(SetupExeVersion, TheProjectsVersionIsFourNumbers)
{
    // The resources and the packages carry it in this form; the text and the numbers agree.
    const std::string Expected =
        std::to_string(SETUP_VERSION_MAJOR) + "." + std::to_string(SETUP_VERSION_MINOR) + "." +
        std::to_string(SETUP_VERSION_PATCH) + "." + std::to_string(SETUP_VERSION_TWEAK);
    EXPECT_EQ(std::string(SETUP_VERSION_TEXT), Expected);
    for (int Part :
         {SETUP_VERSION_MAJOR, SETUP_VERSION_MINOR, SETUP_VERSION_PATCH, SETUP_VERSION_TWEAK})
        EXPECT_TRUE(Part >= 0 && Part <= 0xFFFF) << Part << " does not fit a version resource";
}

TEST(SetupExeVersion, FixedPartIsTheProjectsVersionApplicationForWindows)
{
    TVersionInfo Info;
    std::string_view Data = Info.Value(L"\\");
    ASSERT_EQ(Data.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO Fixed;
    std::memcpy(&Fixed, Data.data(), sizeof Fixed);
    EXPECT_EQ(Fixed.dwSignature, 0xFEEF04BDu);
    const DWORD High = MAKELONG(SETUP_VERSION_MINOR, SETUP_VERSION_MAJOR);
    const DWORD Low = MAKELONG(SETUP_VERSION_TWEAK, SETUP_VERSION_PATCH);
    EXPECT_EQ(Fixed.dwFileVersionMS, High) << "major.minor of " SETUP_VERSION_TEXT;
    EXPECT_EQ(Fixed.dwFileVersionLS, Low) << "patch.tweak of " SETUP_VERSION_TEXT;
    EXPECT_EQ(Fixed.dwProductVersionMS, High) << "major.minor of " SETUP_VERSION_TEXT;
    EXPECT_EQ(Fixed.dwProductVersionLS, Low) << "patch.tweak of " SETUP_VERSION_TEXT;
    EXPECT_EQ(Fixed.dwFileFlags & Fixed.dwFileFlagsMask, 0u) << "no debug, pre-release or patch";
    EXPECT_EQ(Fixed.dwFileOS, DWORD(VOS__WINDOWS32));
    EXPECT_EQ(Fixed.dwFileType, DWORD(VFT_APP));
}

TEST(SetupExeVersion, OneTranslationUsEnglishWindowsLatin1)
{
    TVersionInfo Info;
    std::string_view Data = Info.Value(L"\\VarFileInfo\\Translation");
    ASSERT_EQ(Data.size(), 2 * sizeof(WORD)) << "exactly one language and code page";
    WORD Pair[2];
    std::memcpy(Pair, Data.data(), sizeof Pair);
    EXPECT_EQ(Pair[0], 0x0409);
    EXPECT_EQ(Pair[1], 1252);
}

TEST(SetupExeVersion, StringsOfTheTranslation)
{
    TVersionInfo Info;
    const std::pair<const wchar_t*, const wchar_t*> Strings[] = {
        {L"FileDescription", L"Setup"},
        {L"ProductName", L"Setup"},
        {L"FileVersion", L"" SETUP_VERSION_TEXT},
        {L"ProductVersion", L"" SETUP_VERSION_TEXT},
    };
    for (const auto& [Name, Value] : Strings)
        EXPECT_EQ(Narrow(Info.String(std::wstring(L"\\StringFileInfo\\040904E4\\") + Name)),
                  Narrow(Value))
            << Narrow(Name);
}

TEST(SetupExeIcons, ApplicationIconIsTheFirstGroup)
{
    // The shell shows the first icon group in resource-directory order.
    TResourceModule Module;
    auto Groups = Module.Names(RT_GROUP_ICON);
    ASSERT_FALSE(Groups.empty());
    EXPECT_EQ(Narrow(Groups.front()), "MAINICON");
    std::set<std::string> Names;
    for (const auto& Group : Groups)
        Names.insert(Narrow(Group));
    EXPECT_EQ(Names, (std::set<std::string>{"MAINICON", "UNIT1"}));
}

TEST(SetupExeIcons, EveryImageBelongsToOneGroup)
{
    TResourceModule Module;
    std::multiset<std::wstring> Referenced;
    for (const auto& Group : Module.Names(RT_GROUP_ICON))
        for (const auto& Entry : GroupEntries(Module.Data(Group.c_str(), RT_GROUP_ICON)))
            Referenced.insert(L"#" + std::to_wstring(Entry.Id));
    auto Images = Module.Names(RT_ICON);
    EXPECT_EQ(Referenced, std::multiset<std::wstring>(Images.begin(), Images.end()));
}

TEST_P(SetupExeIconGroup, HasTheseImages)
{
    const TIconGroup& Expected = GetParam();
    auto Entries = GroupEntries(Module.Data(Expected.Name, RT_GROUP_ICON));
    ASSERT_EQ(Entries.size(), Expected.Images.size());
    for (size_t I = 0; I < Entries.size(); ++I) {
        const TGroupIconEntry& Entry = Entries[I];
        const TIconImage& Image = Expected.Images[I];
        SCOPED_TRACE(std::to_string(Image.Size) + " x " + std::to_string(Image.Size) + " at " +
                     std::to_string(Image.BitCount) + " bits, icon #" + std::to_string(Entry.Id));
        // A size of 256 is written as 0 in a byte.
        EXPECT_EQ(Entry.Width ? Entry.Width : 256, Image.Size);
        EXPECT_EQ(Entry.Height ? Entry.Height : 256, Image.Size);
        EXPECT_EQ(Entry.Planes, 1);
        EXPECT_EQ(Entry.BitCount, Image.BitCount);

        std::string_view Data = Module.Data(MAKEINTRESOURCEW(Entry.Id), RT_ICON);
        ASSERT_FALSE(Data.empty());
        EXPECT_EQ(Data.size(), Entry.BytesInRes);
        if (Image.Png)
            CheckPngImage(Data, Image);
        else
            CheckDibImage(Data, Image);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, SetupExeIconGroup, ::testing::ValuesIn(IconGroups),
                         [](const auto& Info) { return Narrow(Info.param.Name); });

TEST(SetupExeResources, WindowDesignIsTheFormFile)
{
    TResourceModule Module;
    std::string_view Design = Module.Data(L"TFORM1", RT_RCDATA);
    constexpr std::string_view Start = "object Form1: TForm1";
    ASSERT_GE(Design.size(), Start.size());
    EXPECT_EQ(Design.substr(0, Start.size()), Start);
    EXPECT_EQ(Design, ReadWholeFile(TestFile(SETUP_SOURCE_DIR "/Unit1.dfm", L"tests\\Unit1.dfm")));
}

// ---------------------------------------------------------------------------------------------
// What a program for Windows Vista and later carries in its headers, read by the system's own
// reader of them (dbghelp), and what administrators' tools read of its version resource.

namespace {

// The built program mapped as a file, read only.
class TMappedFile
{
public:
    explicit TMappedFile(const std::wstring& Path)
    {
        File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + Narrow(Path));
        Mapping = CreateFileMappingW(File, nullptr, PAGE_READONLY, 0, 0, nullptr);
        View = Mapping ? MapViewOfFile(Mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!View)
            throw std::runtime_error("cannot map " + Narrow(Path));
    }
    ~TMappedFile()
    {
        UnmapViewOfFile(View);
        CloseHandle(Mapping);
        CloseHandle(File);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    void* Base() const { return View; }

private:
    HANDLE File = INVALID_HANDLE_VALUE;
    HANDLE Mapping = nullptr;
    void* View = nullptr;
};

std::wstring ShippedSetupExe()
{
    return TestFile(SETUP_EXE_PATH, L"Setup.exe");
}

// A string of the version resource's US English, Windows Latin 1 table, read as Explorer and
// AppLocker read it; empty when there is none.
std::wstring VersionString(const std::wstring& Path, const wchar_t* Name)
{
    DWORD Ignored = 0;
    DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Ignored);
    if (Size == 0)
        throw std::runtime_error("no version resource in " + Narrow(Path));
    std::vector<char> Block(Size);
    if (!GetFileVersionInfoW(Path.c_str(), 0, Size, Block.data()))
        throw std::runtime_error("cannot read the version resource of " + Narrow(Path));
    void* Value = nullptr;
    UINT Length = 0;
    std::wstring Key = std::wstring(L"\\StringFileInfo\\040904E4\\") + Name;
    if (!VerQueryValueW(Block.data(), Key.c_str(), &Value, &Length) || !Value || Length == 0)
        return {};
    std::wstring Text(static_cast<const wchar_t*>(Value), Length);
    while (!Text.empty() && Text.back() == L'\0')
        Text.pop_back();
    return Text;
}

// The copyright line of the licence that ships beside the program, as the file holds it.
std::string LicenceCopyrightLine()
{
    std::wstring Path = TestFile(SETUP_SOURCE_DIR "/LICENSE", L"LICENSE.txt");
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + Narrow(Path));
    std::string Text(65536, '\0');
    DWORD Read = 0;
    BOOL Ok = ReadFile(File, Text.data(), DWORD(Text.size()), &Read, nullptr);
    CloseHandle(File);
    if (!Ok)
        throw std::runtime_error("cannot read " + Narrow(Path));
    Text.resize(Read);
    for (size_t Start = 0; Start < Text.size();) {
        size_t End = Text.find('\n', Start);
        std::string Line = Text.substr(Start, End == std::string::npos ? End : End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.rfind("Copyright ", 0) == 0)
            return Line;
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    return {};
}

} // namespace

TEST(SetupExeHeadersForVista, SubsystemAndOperatingSystemVersionsAreWindowsVistas)
{
    // Windows Vista is Windows 6.0; the manifest declares it the oldest supported system.
    TMappedFile Image(ShippedSetupExe());
    const IMAGE_NT_HEADERS* Headers = ImageNtHeader(Image.Base());
    ASSERT_NE(Headers, nullptr) << "dbghelp finds no PE headers";
    ASSERT_EQ(Headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    const IMAGE_OPTIONAL_HEADER32& Optional = Headers->OptionalHeader;
    EXPECT_EQ(Optional.MajorSubsystemVersion, 6);
    EXPECT_EQ(Optional.MinorSubsystemVersion, 0);
    EXPECT_EQ(Optional.MajorOperatingSystemVersion, 6);
    EXPECT_EQ(Optional.MinorOperatingSystemVersion, 0);
}

TEST(SetupExeHeadersForVista, AwareOfTerminalServices)
{
    TMappedFile Image(ShippedSetupExe());
    const IMAGE_NT_HEADERS* Headers = ImageNtHeader(Image.Base());
    ASSERT_NE(Headers, nullptr) << "dbghelp finds no PE headers";
    EXPECT_TRUE(Headers->OptionalHeader.DllCharacteristics &
                IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE);
}

TEST(SetupExeVersionForAdministrators, FileNamesAndCopyrightAsShipped)
{
    // File rules of AppLocker and WDAC match the original file name; Explorer's Details show
    // the copyright. They name the file as the zip ships it and the licence beside it.
    const std::wstring Path = ShippedSetupExe();
    const std::string Copyright = LicenceCopyrightLine();
    ASSERT_FALSE(Copyright.empty()) << "the licence has no copyright line";
    EXPECT_EQ(Narrow(VersionString(Path, L"OriginalFilename")), "Setup.exe");
    EXPECT_EQ(Narrow(VersionString(Path, L"InternalName")), "Setup");
    EXPECT_EQ(Narrow(VersionString(Path, L"LegalCopyright")), Copyright);
    // The strings the program had before stay as they were.
    EXPECT_EQ(Narrow(VersionString(Path, L"FileDescription")), "Setup");
    EXPECT_EQ(Narrow(VersionString(Path, L"ProductName")), "Setup");
}
