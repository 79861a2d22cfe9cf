// Answers the modal boxes a test's own code shows: records what each said, then presses OK.
#pragma once

#include "framework/system.h"

#include <memory>
#include <vector>

struct TBox
{
    String Class; // the platform's name for the kind of window
    String Title;
    String Text;
    bool StopIcon = false;
    int Left = 0, Top = 0, Width = 0, Height = 0; // on the screen
    int EnabledOthers = 0; // other visible windows of the thread that took input meanwhile
    // Read through the platform's accessibility interface, as a box whose texts are no windows
    // of their own must be; no icon is seen that way.
    bool ThroughAccessibility = false;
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
