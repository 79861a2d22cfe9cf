// A marker folder of each test's own, and the upgrade step run on it.
#pragma once

#include "Unit1.h"
#include "tempdir.h"

#include <gtest/gtest.h>

class TMarkerTest : public ::testing::Test
{
protected:
    TTempDir Dir;
    std::filesystem::path Folder = Dir.Path() / "RilHoKet4";
    std::filesystem::path File = Folder / "datqorbTXT.dat";
    String Message; // of the last failure

    // The code of the step's failure; 0 when it succeeded.
    int Step()
    {
        try {
            PrepniZnacku(File.u16string());
            return 0;
        } catch (const EInOutError& E) {
            Message = E.Message;
            return E.ErrorCode;
        }
    }
};
