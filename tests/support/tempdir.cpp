#include "tempdir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Everything below Folder writable again, so that it can be removed.
void MakeRemovable(const fs::path& Folder)
{
    std::error_code Ignored;
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, Ignored);
    for (auto It = fs::recursive_directory_iterator(Folder, Ignored);
         It != fs::recursive_directory_iterator(); It.increment(Ignored)) {
        if (!It->is_symlink())
            fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    }
}

} // namespace

TTempDir::TTempDir()
{
    static std::atomic<unsigned> Counter{0};
    auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int Try = 0; Try < 100; ++Try) {
        fs::path Candidate = fs::temp_directory_path() / ("setup-test-" + std::to_string(Stamp) +
                                                          "-" + std::to_string(Counter++));
        if (fs::create_directory(Candidate)) {
            FPath = Candidate;
            // Open to other users too: some tests run a part of themselves as one.
            fs::permissions(FPath, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir()
{
    std::error_code Ignored;
    MakeRemovable(FPath);
    fs::remove_all(FPath, Ignored);
}

String TTempDir::operator/(const std::u16string& Name) const
{
    return (FPath / fs::path(Name)).u16string();
}

fs::path PathOf(const String& Text)
{
    return fs::path(Text);
}

void WriteFile(const fs::path& File, const std::string& Content)
{
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out << Content;
    if (!Out)
        throw std::runtime_error("cannot write " + File.string());
}

std::string ReadFile(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Content;
    Content << In.rdbuf();
    return Content.str();
}

std::string Snapshot(const fs::path& Folder)
{
    std::set<std::string> Lines;
    std::error_code Error;
    for (auto It = fs::recursive_directory_iterator(Folder, Error);
         It != fs::recursive_directory_iterator(); It.increment(Error)) {
        std::string Line = It->path().lexically_relative(Folder).generic_string();
        if (It->is_symlink())
            Line += " -> " + fs::read_symlink(It->path()).generic_string();
        else if (It->is_directory())
            Line += "/";
        else
            Line += " = " + ReadFile(It->path());
        Lines.insert(Line);
    }
    std::string Out;
    for (const std::string& Line : Lines)
        Out += Line + "\n";
    return Out;
}
