// What assistive technology is told of the framework's windows.
#pragma once

// Tells assistive technology what the framework's windows are, where Qt says less.
void DescribeForAccessibility();
