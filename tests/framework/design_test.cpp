// Reading a window's design text.
#include "framework/design.h"

#include <gtest/gtest.h>

TEST(Design, ReadsObjectsSettingsAndChildren)
{
    TDesignObject Form = ParseDesign(R"(object Form1: TForm1
  Caption = 'Quarbo TEST'
  ClientHeight = 99
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  Color = clBtnFace
  Empty = []
  object Setup: TButton
    Caption = 'It''s'#269'ok'
    OnClick = SetupClick
  end
end
)");
    EXPECT_EQ(Form.Name, "Form1");
    EXPECT_EQ(Form.ClassName, "TForm1");
    ASSERT_EQ(Form.Properties.size(), 6u);
    EXPECT_EQ(Form.Properties[0].Name, "Caption");
    EXPECT_EQ(Form.Properties[0].Value.Kind, TDesignValue::Text);
    EXPECT_EQ(Form.Properties[0].Value.Str, u"Quarbo TEST");
    EXPECT_EQ(Form.Properties[1].Value.Number, 99);
    EXPECT_EQ(Form.Properties[2].Name, "Font.Height");
    EXPECT_EQ(Form.Properties[2].Value.Number, -11);
    EXPECT_EQ(Form.Properties[3].Value.Kind, TDesignValue::Set);
    EXPECT_EQ(Form.Properties[3].Value.Items, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(Form.Properties[4].Value.Kind, TDesignValue::Identifier);
    EXPECT_EQ(Form.Properties[4].Value.Ident, "clBtnFace");
    EXPECT_TRUE(Form.Properties[5].Value.Items.empty());
    ASSERT_EQ(Form.Children.size(), 1u);
    const TDesignObject& Button = Form.Children[0];
    EXPECT_EQ(Button.Name, "Setup");
    EXPECT_EQ(Button.ClassName, "TButton");
    EXPECT_EQ(Button.Properties[0].Value.Str, u"It's\u010Dok");
    EXPECT_EQ(Button.Properties[1].Value.Ident, "SetupClick");
}

TEST(Design, ReadsAnyAsciiSpacingAndNamesOfLettersDigitsAndUnderscores)
{
    // Windows' line ends, tabs, vertical tabs and form feeds between the words; lines counted
    // by their line feeds alone.
    TDesignObject Form = ParseDesign("object Form_1: TForm1\r\n\tLeft\v=\f18\r\n"
                                     "  object Button2: T_Button\r\n  end\r\nend\r\n");
    EXPECT_EQ(Form.Name, "Form_1");
    ASSERT_EQ(Form.Properties.size(), 1u);
    EXPECT_EQ(Form.Properties[0].Name, "Left");
    EXPECT_EQ(Form.Properties[0].Value.Number, 18);
    ASSERT_EQ(Form.Children.size(), 1u);
    EXPECT_EQ(Form.Children[0].Name, "Button2");
    EXPECT_EQ(Form.Children[0].ClassName, "T_Button");
    try {
        ParseDesign("object Form1: TForm1\r\n\r\n  Left = -\r\nend\r\n");
        ADD_FAILURE() << "accepted a number without digits";
    } catch (const EReadError& E) {
        EXPECT_NE(std::string(E.what()).find("line 3"), std::string::npos) << E.what();
    }
}

TEST(Design, RefusesBrokenTextSayingWhere)
{
    const std::pair<const char*, const char*> Table[] = {
        {"object Form1: TForm1\n  Caption = 'open\nend\n", "line 2"},
        {"object Form1: TForm1\n  Left = 1\n", "end of the design"},
        {"object Form1 TForm1\nend\n", "line 1"},
        {"object Form1: TForm1\n  Left =\nend\n", "end of the design"},
        {"object Form1: TForm1\n  Left = -\nend\n", "line 2"},
        {"object Form1: TForm1\nend\nend\n", "line 3"},
        {"object Form1: TForm1\n  Caption = #99999\nend\n", "line 2"},
        {"object Form1: TForm1\n  Caption = 'a'#\nend\n", "line 2: number expected"},
        {"object Form1: TForm1\n  Left = 99999999999999999999\nend\n", "line 2: number out"},
        {"object Form1: TForm1\n  Left = -2147483647\n  Top = 2147483648\nend\n", "line 3"},
        {"thing Form1: TForm1\nend\n", "line 1"},
        // A name is ASCII letters, digits and '_' only, whatever the locale: no letter of
        // UTF-8, no digit first.
        {"object Form1: TForm1\n  Zna\xC4\x8Dka = 1\nend\n", "line 2: '=' expected"},
        {"object Form1: TForm1\n  1Left = 1\nend\n", "line 2: name expected"},
    };
    for (auto [Text, Where] : Table) {
        try {
            ParseDesign(Text);
            ADD_FAILURE() << "accepted: " << Text;
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(Where), std::string::npos)
                << E.what() << " for: " << Text;
        }
    }
}
