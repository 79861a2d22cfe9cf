// The text-file routines' three calls that make an empty file, as the upgrade step makes them.
#pragma once

#include "framework/system.h"

// Binds, rewrites and closes File: the first non-zero input/output result, or 0.
int RewriteEmpty(const String& File);
