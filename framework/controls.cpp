#include "controls.h"

namespace {

[[noreturn]] void Mismatch(const TDesignProperty& Property)
{
    throw EReadError(FromUtf8("Invalid property value: " + Property.Name));
}

} // namespace

int64_t DesignInteger(const TDesignProperty& Property)
{
    if (Property.Value.Kind != TDesignValue::Integer)
        Mismatch(Property);
    return Property.Value.Number;
}

String DesignText(const TDesignProperty& Property)
{
    if (Property.Value.Kind != TDesignValue::Text)
        Mismatch(Property);
    return Property.Value.Str;
}

std::string DesignIdent(const TDesignProperty& Property)
{
    if (Property.Value.Kind != TDesignValue::Identifier)
        Mismatch(Property);
    return Property.Value.Ident;
}

bool TControl::ReadProperty(const TDesignProperty& Property)
{
    const std::string& N = Property.Name;
    if (N == "Left")
        Left = int(DesignInteger(Property));
    else if (N == "Top")
        Top = int(DesignInteger(Property));
    else if (N == "Width")
        Width = int(DesignInteger(Property));
    else if (N == "Height")
        Height = int(DesignInteger(Property));
    else if (N == "Caption")
        Caption = DesignText(Property);
    else
        return false;
    return true;
}

bool TControl::SetEvent(const std::string&, TNotifyEvent)
{
    return false;
}
