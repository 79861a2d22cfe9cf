// Answers the modal boxes a test's own code shows: records what each said, then presses OK.
#pragma once

#include "framework/system.h"

#include <memory>
#include <vector>

struct TBox
{
    String Title;
    String Text;
    bool StopIcon = false;
};

class TBoxAnswerer
{
public:
    TBoxAnswerer();
    ~TBoxAnswerer();
    TBoxAnswerer(const TBoxAnswerer&) = delete;
    TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

    // The boxes answered so far, in order.
    std::vector<TBox> Boxes() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
