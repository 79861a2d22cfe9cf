// A folder of its own for each test, removed with everything in it afterwards.
#pragma once

#include "framework/system.h"

#include <filesystem>

class TTempDir
{
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // A path inside the folder, as the framework takes it.
    String operator/(const std::u16string& Name) const;

private:
    std::filesystem::path FPath;
};

std::filesystem::path PathOf(const String& Text);

// Writes Content to a new file (or over an old one).
void WriteFile(const std::filesystem::path& File, const std::string& Content);
std::string ReadFile(const std::filesystem::path& File);

// Every entry below Folder, with each file's content: what a test compares before and after.
std::string Snapshot(const std::filesystem::path& Folder);
