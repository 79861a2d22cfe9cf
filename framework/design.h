// A window's design: the text resource read while the window is constructed, naming its
// settings, its controls and the handlers bound to their events.
//
//   object Form1: TForm1
//     Caption = 'Quarbo TEST'
//     OnCreate = FormCreate
//     object Setup: TButton
//       Left = 18
//     end
//   end
#pragma once

#include "sysutils.h"

#include <cstdint>
#include <string>
#include <vector>

struct TDesignValue
{
    enum TKind { Integer, Text, Identifier, Set } Kind = Integer;
    int64_t Number = 0;
    String Str;                     // Text
    std::string Ident;              // Identifier
    std::vector<std::string> Items; // Set
};

struct TDesignProperty
{
    std::string Name; // dotted for nested settings, as in Font.Name
    TDesignValue Value;
};

struct TDesignObject
{
    std::string Name;
    std::string ClassName;
    std::vector<TDesignProperty> Properties;
    std::vector<TDesignObject> Children;
};

class EReadError : public Exception
{
public:
    using Exception::Exception;
};

TDesignObject ParseDesign(std::string_view Text);

// The design resource of that name, from the program's resources.
std::string LoadDesignResource(const std::string& ResourceName);
