// A case of the Qt e2e tests around a marker of the program's: the marker's folder gone before and
// after the case, the folder above it there, and a home folder for the program that whoever it
// runs as may write to (Qt's per-user files go there, also as root).
#pragma once

#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <utility>

class TMarkerCase : public ::testing::Test
{
protected:
    explicit TMarkerCase(std::filesystem::path MarkerFolder) : FFolder(std::move(MarkerFolder)) {}

    TTempDir Home;

    void SetUp() override
    {
        Clean();
        std::filesystem::create_directories(FFolder.parent_path());
        std::filesystem::permissions(Home.Path(), std::filesystem::perms::all);
    }
    void TearDown() override { Clean(); }

    // The marker's folder removed with all in it, also when a case took its permissions away.
    void Clean() const
    {
        namespace fs = std::filesystem;
        std::error_code Ignored;
        if (fs::exists(FFolder, Ignored))
            fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(FFolder, Ignored);
    }

private:
    std::filesystem::path FFolder;
};
