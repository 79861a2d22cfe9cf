// Text files of the runtime. Every routine leaves a pending input/output result, 0 on success,
// which IOCheck turns into EInOutError.
#pragma once

#include "system.h"

#include <cstdint>

struct TextFile
{
    String Name;
    intptr_t Handle = -1; // the platform's handle while the file is open
};

void AssignText(TextFile& F, const String& FileName);
void RewritText(TextFile& F); // opens for writing, creating or truncating the file
void Close(TextFile& F);

// Takes the pending result and clears it.
int IOResult();
// Raises EInOutError for a pending result other than 0, clearing it.
void IOCheck();

// For the backends: records the result of the call just made.
void SetInOutRes(int Code);

// The runtime's own code for a file that is not open.
constexpr int FileNotOpen = 103;
