// What assistive technology is told of the framework's windows.
#pragma once

// Tells assistive technology what the framework's windows are, where Qt says less.
void DescribeForAccessibility();

// The property of a box that holds the language of its text (a BCP 47 tag: "cs", "en"), which
// assistive technology is told; none when it is not known.
inline constexpr char TextLanguageProperty[] = "textLanguage";
