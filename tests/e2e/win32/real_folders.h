// The fixture of the tests that use the real marker folder: refused where the folders may be
// someone's own (WhyNotTheRealFolders), C:\RilHoKet4 removed before and after each test.
#pragma once

#include "prefix.h"

#include <gtest/gtest.h>

class TRealFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Refused = WhyNotTheRealFolders();
        if (!Refused.empty())
            GTEST_FAIL() << Refused;
        RemoveTree(Folder);
        ASSERT_FALSE(Exists(Folder));
    }
    void TearDown() override { RemoveTree(Folder); }
};
