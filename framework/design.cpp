#include "design.h"

#include <string_view>

namespace {

// The design's characters are classified as ASCII, whatever the C library's locale: names are
// letters, digits and '_'; a byte of a UTF-8 sequence is none of them.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

class TParser
{
public:
    explicit TParser(std::string_view Text) : S(Text) {}

    TDesignObject Document()
    {
        TDesignObject Root = Object();
        Skip();
        if (P != S.size())
            Fail("text after the last 'end'");
        return Root;
    }

private:
    std::string_view S;
    size_t P = 0;
    int Line = 1;

    [[noreturn]] void Fail(const std::string& What)
    {
        throw EReadError(FromUtf8("Error reading design, line " + DecimalText(Line) + ": " + What));
    }

    void Skip()
    {
        while (P < S.size() && IsSpace(S[P])) {
            if (S[P] == '\n')
                ++Line;
            ++P;
        }
    }

    std::string Ident()
    {
        Skip();
        if (P == S.size())
            Fail("unexpected end of the design");
        size_t Start = P;
        while (P < S.size() && IsIdentChar(S[P]))
            ++P;
        if (P == Start || IsDigit(S[Start]))
            Fail("name expected");
        return std::string(S.substr(Start, P - Start));
    }

    // The digits at the current place, as a number no larger than Limit.
    int64_t Number(int64_t Limit)
    {
        size_t Start = P;
        int64_t Value = 0;
        while (P < S.size() && IsDigit(S[P])) {
            Value = Value * 10 + (S[P++] - '0');
            if (Value > Limit)
                Fail("number out of range");
        }
        if (P == Start)
            Fail("number expected");
        return Value;
    }

    void Expect(char c)
    {
        Skip();
        if (P >= S.size() || S[P] != c)
            Fail(std::string("'") + c + "' expected");
        ++P;
    }

    TDesignObject Object()
    {
        TDesignObject Obj;
        if (Ident() != std::string_view("object"))
            Fail("'object' expected");
        Obj.Name = Ident();
        Expect(':');
        Obj.ClassName = Ident();
        for (;;) {
            std::string Name = Ident();
            if (Name == std::string_view("end"))
                return Obj;
            if (Name == std::string_view("object")) {
                P -= Name.size();
                Obj.Children.push_back(Object());
                continue;
            }
            while (Skip(), P < S.size() && S[P] == '.') {
                ++P;
                Name += '.';
                Name += Ident();
            }
            Expect('=');
            Obj.Properties.push_back({Name, Value()});
        }
    }

    TDesignValue Value()
    {
        Skip();
        TDesignValue V;
        if (P >= S.size())
            Fail("value expected");
        char c = S[P];
        if (c == '-' || IsDigit(c)) {
            V.Kind = TDesignValue::Integer;
            bool Negative = c == '-';
            P += Negative;
            V.Number = Negative ? -Number(0x7FFFFFFF) : Number(0x7FFFFFFF);
        } else if (c == '\'' || c == '#') {
            V.Kind = TDesignValue::Text;
            V.Str = Text();
        } else if (c == '[') {
            V.Kind = TDesignValue::Set;
            ++P;
            Skip();
            if (P < S.size() && S[P] == ']') {
                ++P;
                return V;
            }
            for (;;) {
                V.Items.push_back(Ident());
                Skip();
                if (P < S.size() && S[P] == ']') {
                    ++P;
                    return V;
                }
                Expect(',');
            }
        } else {
            V.Kind = TDesignValue::Identifier;
            V.Ident = Ident();
        }
        return V;
    }

    // 'quoted' runs, with '' for a quote, and #code for any UTF-16 unit, joined: 'Upgrade
    // dokon'#269'eno.'
    String Text()
    {
        std::string Utf8;
        String Out;
        for (;;) {
            if (P < S.size() && S[P] == '\'') {
                ++P;
                for (;;) {
                    if (P >= S.size() || S[P] == '\n')
                        Fail("unterminated text");
                    if (S[P] == '\'') {
                        if (P + 1 < S.size() && S[P + 1] == '\'') {
                            Utf8 += '\'';
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    Utf8 += S[P++];
                }
            } else if (P < S.size() && S[P] == '#') {
                ++P;
                int64_t Code = Number(0xFFFF);
                Out += FromUtf8(Utf8);
                Utf8.clear();
                Out += char16_t(Code);
            } else {
                return Out + FromUtf8(Utf8);
            }
        }
    }
};

} // namespace

TDesignObject ParseDesign(std::string_view Text)
{
    return TParser(Text).Document();
}
